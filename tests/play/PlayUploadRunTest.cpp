// The main Google Play publish step: one edit, listing copy, feature graphics, icon, screenshot
// groups and changed slots in that order, one commit.
#include "app/play/PlayAddress.h"
#include "app/play/PlayUploader.h"
#include "tests/play/PlayTestSupport.h"

#include <QJsonDocument>

using namespace playtest;
using PlayUploader::Progress;
using PlayUploader::UploadError;
using PlayUploader::UploadPlan;
using testsupport::FakeResponse;

namespace {

QString flag(const char *code)
{
    return LocaleCode::flag(LocaleCode(QString::fromLatin1(code)));
}

// There is no default case, so compilers that check enum switches can point out a part added
// later. The return after it covers values outside the enum.
QString partName(Progress::Part part)
{
    switch (part) {
    case Progress::Part::listing:
        return "listing";
    case Progress::Part::icon:
        return "icon";
    case Progress::Part::featureGraphic:
        return "featureGraphic";
    case Progress::Part::screenshots:
        return "screenshots";
    }
    return {};
}

// Fixture for whole publish runs. Tests build an UploadPlan from small image files, run it, and
// compare three views of the same run: the progress reports, the requests the fake received, and
// what the fake holds after the commit.
class PlayUploadRunTest : public PlayTest
{
protected:
    PlayUploadRunTest() { play.addApp(package); }

    PlayUploader::Result run(const UploadPlan &plan, ExistingContentMode mode = ExistingContentMode::append)
    {
        return wait(start(plan, mode));
    }

    // The report is stored before onReport is called, so a hook that cancels the run still leaves
    // its triggering report in the list. A test that sets runContext replaces the default context
    // completely.
    QCoro::Task<PlayUploader::Result> start(const UploadPlan &plan, ExistingContentMode mode)
    {
        return PlayUploader::upload(
            {keyFile()}, package, plan, mode,
            [this](const Progress &progress) -> QCoro::Task<void> {
                reports.append(progress);
                if (onReport)
                    onReport(progress);
                co_return;
            },
            runContext ? *runContext : context());
    }

    // "part platform locale mark: message" per report.
    QStringList lines() const
    {
        QStringList out;
        for (const Progress &p : reports) {
            // A report without a mark announces the start of an item, and one with a mark ends it,
            // so an item normally yields a pair.
            const QString mark = !p.mark ? QStringLiteral("start")
                : p.mark->isDone()       ? QStringLiteral("done")
                                         : QStringLiteral("failed");
            out.append(QStringLiteral("%1 %2 %3 %4: %5")
                           .arg(partName(p.part), rawValue(p.platform), p.locale.rawValue, mark, p.message));
        }
        return out;
    }

    // Method and path of the publisher requests (the token request left out).
    QStringList publisherRequests()
    {
        QStringList out;
        const QString prefix = "/androidpublisher/v3/applications/" + package;
        for (QString line : requestLines(play.server())) {
            if (line.contains("/token"))
                continue;
            // The longer upload prefix has to be replaced first. "/upload" plus the prefix plus
            // "/edits/1/…" becomes "UPLOAD/edits/1/…"; in the other order the inner part would
            // vanish and leave "/upload/edits/1/…".
            line.replace("/upload" + prefix, "UPLOAD").replace(prefix, "");
            out.append(line);
        }
        return out;
    }

    // Writes each image to a file of its own and lists them in the given order. An empty list is
    // allowed and gives a group that only names its slot.
    PlayUploader::PlatformLocaleGroup group(
        TargetPlatform platform, const char *locale, const QList<QByteArray> &images)
    {
        PlayUploader::PlatformLocaleGroup out {platform, LocaleCode(QString::fromLatin1(locale)), {}};
        for (const QByteArray &bytes : images)
            out.screenshots.append({imageFile(QString::number(++fileCount) + ".png", bytes), "shot"});
        return out;
    }

    PlayUploader::FeatureGraphicItem image(const char *locale, const QByteArray &bytes)
    {
        return {LocaleCode(QString::fromLatin1(locale)), imageFile(QString::number(++fileCount) + ".png", bytes)};
    }

    // A 400 in the store's error format. The tests expect this message back after the words "The
    // Play Store said: ".
    static FakeResponse refused(const QString &message)
    {
        return FakeResponse::json(
            400, QJsonDocument(QJsonObject {{"error", QJsonObject {{"message", message}}}}).toJson());
    }

    const QString package = QStringLiteral("com.example.app");
    QList<Progress> reports;
    // Optional hook, run on every report in the middle of the upload. Left empty, it is skipped.
    std::function<void(const Progress &)> onReport;
    std::optional<PlayContext> runContext;
    // Shared by group() and image(), so no two files of a test get the same name and overwrite
    // each other.
    int fileCount = 0;
};

// The edit is opened before the plan is looked at, so even an empty plan costs one request. With
// nothing written there is no commit.
TEST_F(PlayUploadRunTest, EmptyPlanOpensAnEditAndCommitsNothing)
{
    const auto result = run({});
    EXPECT_EQ(publisherRequests(), QStringList {"POST /edits"});
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(result.uploadedCount, 0);
    EXPECT_FALSE(result.iconUploaded);
    EXPECT_TRUE(result.failures.isEmpty() && result.listingFailures.isEmpty() && result.outcomes.isEmpty());
    EXPECT_EQ(play.commitCount(package), 0);
}

TEST_F(PlayUploadRunTest, WorksTheStepsInOrderAndCommitsOnce)
{
    UploadPlan plan;
    // The plan is filled in a different order from the one it is worked in: screenshots are set
    // first here but sent last.
    plan.items
        = {group(TargetPlatform::android, "en", {"p1", "p2"}), group(TargetPlatform::androidTablet, "de-DE", {"t1"})};
    plan.featureGraphics = {image("en", "fg")};
    plan.icon = image("en", "icon");
    plan.listings
        = {{LocaleCode("en"), "Title", "Short", "Full", QString("https://www.youtube.com/watch?v=abcdefghijk")},
            {LocaleCode("de-DE"), "Titel", "", "", std::nullopt}};
    // Only en-US has a listing beforehand. The PATCH for de-DE therefore finds none and is
    // followed by a PUT that creates it, which explains the extra request below.
    play.setListing(package, "en-US", {{"title", "Old"}});

    const auto result = run(plan);

    // One tablet group makes two pairs of reports, because its image goes to the ten-inch and then
    // to the seven-inch slot.
    EXPECT_EQ(lines(),
        (QStringList {
            "listing android en start: " + flag("en") + " en-US — listing copy",
            "listing android en done: ",
            "listing android de-DE start: " + flag("de-DE") + " de-DE — listing copy",
            "listing android de-DE done: ",
            "featureGraphic android en start: " + flag("en") + " en-US — feature graphic",
            "featureGraphic android en done: ",
            "icon android en start: " + flag("en") + " en-US: app icon",
            "icon android en done: ",
            "screenshots android en start: " + flag("en") + " en-US — phoneScreenshots screenshot 1 of 2",
            "screenshots android en done: ",
            "screenshots android en start: " + flag("en") + " en-US — phoneScreenshots screenshot 2 of 2",
            "screenshots android en done: ",
            "screenshots androidTablet de-DE start: " + flag("de-DE") + " de-DE — tenInchScreenshots screenshot 1 of 1",
            "screenshots androidTablet de-DE done: ",
            "screenshots androidTablet de-DE start: " + flag("de-DE")
                + " de-DE — sevenInchScreenshots screenshot 1 of 1",
            "screenshots androidTablet de-DE done: ",
        }));
    // In append mode the icon is still deleted before its upload, while the feature graphic and
    // the screenshots are only added.
    EXPECT_EQ(publisherRequests(),
        (QStringList {
            "POST /edits",
            "PATCH /edits/1/listings/en-US",
            "PATCH /edits/1/listings/de-DE",
            "PUT /edits/1/listings/de-DE",
            "POST UPLOAD/edits/1/listings/en-US/featureGraphic",
            "DELETE /edits/1/listings/en-US/icon",
            "POST UPLOAD/edits/1/listings/en-US/icon",
            "POST UPLOAD/edits/1/listings/en-US/phoneScreenshots",
            "POST UPLOAD/edits/1/listings/en-US/phoneScreenshots",
            "POST UPLOAD/edits/1/listings/de-DE/tenInchScreenshots",
            "POST UPLOAD/edits/1/listings/de-DE/sevenInchScreenshots",
            "POST /edits/1:commit",
        }));
    EXPECT_EQ(result.listingUpdatedCount, 2);
    EXPECT_EQ(result.featureGraphicCount, 1);
    EXPECT_TRUE(result.iconUploaded);
    // Counts uploads, not files: two phone images plus one tablet image sent to two slots make
    // four.
    EXPECT_EQ(result.uploadedCount, 4);
    // Outcomes describe the full content of a slot, which an append run does not establish, so
    // there are none.
    EXPECT_TRUE(result.outcomes.isEmpty());
    EXPECT_EQ(play.commitCount(package), 1);
    EXPECT_EQ(play.listing(package, "en-US").value("title").toString(), "Title");
    EXPECT_EQ(play.listing(package, "en-US").value("video").toString(), "https://www.youtube.com/watch?v=abcdefghijk");
    EXPECT_EQ(play.images(package, "en-US", "phoneScreenshots").size(), 2);
    EXPECT_EQ(play.images(package, "de-DE", "sevenInchScreenshots").first().bytes, "t1");
}

TEST_F(PlayUploadRunTest, ReplaceModeClearsEachTypeAndRecordsWhatTheSlotHolds)
{
    play.setImages(package, "en-US", "phoneScreenshots", {"old1", "old2"});
    play.setImages(package, "en-US", "featureGraphic", {"oldfg"});
    UploadPlan plan;
    plan.featureGraphics = {image("en", "fg")};
    // The last group is empty on purpose: ChromeOS uses the phone slot, and in replace mode an
    // empty group clears that slot for de-DE and uploads nothing.
    plan.items = {group(TargetPlatform::androidTablet, "en", {"a", "b"}), group(TargetPlatform::android, "en", {"p"}),
        group(TargetPlatform::chromeOS, "de-DE", {})};

    const auto result = run(plan, ExistingContentMode::replace);

    // Each slot is cleared right before its own uploads, not all of them at the start, so the
    // deletes and posts alternate.
    EXPECT_EQ(publisherRequests(),
        (QStringList {
            "POST /edits",
            "DELETE /edits/1/listings/en-US/featureGraphic",
            "POST UPLOAD/edits/1/listings/en-US/featureGraphic",
            "DELETE /edits/1/listings/en-US/tenInchScreenshots",
            "POST UPLOAD/edits/1/listings/en-US/tenInchScreenshots",
            "POST UPLOAD/edits/1/listings/en-US/tenInchScreenshots",
            "DELETE /edits/1/listings/en-US/sevenInchScreenshots",
            "POST UPLOAD/edits/1/listings/en-US/sevenInchScreenshots",
            "POST UPLOAD/edits/1/listings/en-US/sevenInchScreenshots",
            "DELETE /edits/1/listings/en-US/phoneScreenshots",
            "POST UPLOAD/edits/1/listings/en-US/phoneScreenshots",
            "DELETE /edits/1/listings/de-DE/phoneScreenshots",
            "POST /edits/1:commit",
        }));
    EXPECT_TRUE(
        lines().contains("screenshots androidTablet en start: Replace mode: clearing tenInchScreenshots for en-US"));
    // The feature graphic's start report follows its delete.
    EXPECT_EQ(lines().at(0), "featureGraphic android en start: " + flag("en") + " en-US — feature graphic");

    // Two tablet slots, then the en phone slot, then the emptied de-DE slot, in the order worked.
    // The tests below index by that order.
    ASSERT_EQ(result.outcomes.size(), 4);
    const auto &tenInch = result.outcomes.at(0);
    EXPECT_EQ(tenInch.slot, "tenInchScreenshots");
    // The record keeps the project's "en", not the "en-US" used in the request.
    EXPECT_EQ(tenInch.locale, LocaleCode("en"));
    EXPECT_EQ(tenInch.order, (QList<ScreenSync::Slot> {ScreenSync::Slot::uploaded(0), ScreenSync::Slot::uploaded(1)}));
    const auto live = play.images(package, "en-US", "tenInchScreenshots");
    ASSERT_EQ(live.size(), 2);
    // Id and checksum come from the store's replies and must match what is live after the commit.
    EXPECT_EQ(tenInch.shots.at(1).remoteID, live.at(1).id);
    EXPECT_EQ(tenInch.shots.at(1).checksum, live.at(1).sha256);
    EXPECT_EQ(result.outcomes.at(2).shots.size(), 1);
    // An emptied slot is recorded too, with no shots, which differs from having no outcome for it.
    EXPECT_TRUE(result.outcomes.at(3).shots.isEmpty());
    EXPECT_EQ(play.images(package, "en-US", "phoneScreenshots").size(), 1);
    EXPECT_EQ(play.images(package, "en-US", "featureGraphic").first().bytes, "fg");
}

// Only-what-changed sends its screenshots as changed slots: nothing is cleared.
TEST_F(PlayUploadRunTest, ChangedOnlyAndAppendClearNothing)
{
    for (const ExistingContentMode mode : {ExistingContentMode::changedOnly, ExistingContentMode::append}) {
        // The request log runs on across both modes, so it is emptied to let each pass judge only
        // its own run.
        play.server().clearRequests();
        UploadPlan plan;
        // The plan has no icon, since an icon is deleted before its upload in append mode too and
        // would break the check below.
        plan.featureGraphics = {image("en", "fg")};
        plan.items = {group(TargetPlatform::android, "en", {"p"})};
        const auto result = run(plan, mode);
        for (const QString &line : publisherRequests()) {
            EXPECT_FALSE(line.startsWith("DELETE")) << line.toStdString();
        }
        EXPECT_TRUE(result.outcomes.isEmpty());
    }
}

// One refused language does not stop the others: fr-FR is still written and the edit is committed
// with it.
TEST_F(PlayUploadRunTest, ListingFailuresAreRecordedAndTheRunGoesOn)
{
    UploadPlan plan;
    plan.listings = {{LocaleCode("en"), "T", "", "", std::nullopt}, {LocaleCode("fr-FR"), "T", "", "", std::nullopt}};
    play.setListing(package, "fr-FR", {{"title", "Old"}});
    play.server().enqueue("PATCH", ".*/listings/en-US", refused("Title is too long."));

    const auto result = run(plan);
    ASSERT_EQ(result.listingFailures.size(), 1);
    EXPECT_EQ(result.listingFailures.first().locale, LocaleCode("en"));
    EXPECT_EQ(result.listingFailures.first().message, "The Play Store said: Title is too long.");
    EXPECT_TRUE(result.failures.isEmpty());
    EXPECT_EQ(lines().at(1),
        "listing android en failed: ❌ " + flag("en") + " listing: The Play Store said: Title is too long.");
    // The mark holds the plain reason, while the report's message adds the cross, the flag and the
    // word "listing" for display.
    EXPECT_EQ(reports.at(1).mark, UploadMark::failed("The Play Store said: Title is too long."));
    EXPECT_EQ(result.listingUpdatedCount, 1);
    EXPECT_EQ(play.commitCount(package), 1);

    // Nothing written: nothing committed.
    play.server().enqueue("PATCH", ".*/listings/fr-FR", refused("No."));
    UploadPlan failing;
    failing.listings = {{LocaleCode("fr-FR"), "T", "", "", std::nullopt}};
    EXPECT_EQ(run(failing).listingFailures.size(), 1);
    // Still the one commit of the first run: a run in which the only listing was refused has
    // nothing to commit.
    EXPECT_EQ(play.commitCount(package), 1);
}

// The delete was refused, so the old icon is still in the draft and the failure is merely
// recorded. A failed upload after a successful delete is treated more strictly and ends the run.
TEST_F(PlayUploadRunTest, IconDeleteFailureSkipsTheUpload)
{
    UploadPlan plan;
    plan.icon = image("en", "icon");
    play.server().enqueue("DELETE", ".*/listings/en-US/icon", refused("Nope."));
    const auto result = run(plan);
    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_EQ(result.failures.first().message, "app icon: The Play Store said: Nope.");
    EXPECT_EQ(result.failures.first().platform, TargetPlatform::android);
    EXPECT_EQ(lines().last(), "icon android en failed: ❌ app icon: The Play Store said: Nope.");
    EXPECT_FALSE(result.iconUploaded);
    // Uploading in spite of the refused delete is ruled out: no upload request may appear.
    EXPECT_TRUE(play.server().requests("POST", "/upload.*").isEmpty());
    EXPECT_EQ(play.commitCount(package), 0);
}

TEST_F(PlayUploadRunTest, AccessGapEndsTheRunUncommitted)
{
    UploadPlan plan;
    plan.listings = {{LocaleCode("en"), "T", "", "", std::nullopt}};
    plan.featureGraphics = {image("en", "fg")};
    plan.icon = image("en", "icon");
    // A 401 in the middle of the run. The listing has already been written to the edit by then,
    // but without a commit it does not reach the store.
    play.server().enqueue("POST", "/upload.*/featureGraphic", FakeResponse::json(401, "{}"));
    const auto gap = caught<StoreAccessGap>(start(plan, ExistingContentMode::append));
    EXPECT_EQ(gap.identifier(), package);
    EXPECT_EQ(play.commitCount(package), 0);
    // Deleting the old icon is the first request of the icon step, so its absence shows that the
    // run stopped at the feature graphic.
    EXPECT_TRUE(play.server().requests("DELETE", ".*/icon").isEmpty());
}

TEST_F(PlayUploadRunTest, ScreenshotGroupFailuresStopTheirGroupOnly)
{
    UploadPlan plan;
    // Apple TV has no slot on Google Play and fails without a request, so the first queued reply
    // goes to image "1" and the second to image "2".
    plan.items = {group(TargetPlatform::tvos, "en", {"x"}), group(TargetPlatform::android, "en", {"1", "2", "3"}),
        group(TargetPlatform::android, "de-DE", {"d"})};
    play.server().enqueue("POST", "/upload.*", FakeResponse::json(200, R"({"image":{"id":"a","sha256":"h"}})"));
    play.server().enqueue("POST", "/upload.*", refused("Image too small."));

    const auto result = run(plan);
    ASSERT_EQ(result.failures.size(), 2);
    EXPECT_EQ(result.failures.at(0).platform, TargetPlatform::tvos);
    EXPECT_EQ(result.failures.at(0).message, "Google Play upload doesn't support Apple TV (Apple-only platform).");
    EXPECT_EQ(lines().at(0),
        "screenshots tvos en failed: ❌ " + flag("en")
            + " en Apple TV: Google Play upload doesn't support Apple TV (Apple-only platform).");
    EXPECT_EQ(result.failures.at(1).message, "The Play Store said: Image too small.");
    EXPECT_TRUE(lines().contains(
        "screenshots android en failed: ❌ " + flag("en") + " en Android: The Play Store said: Image too small."));
    // Image "1" and the German one got through. Image "3" was not sent because its group had
    // stopped at "2", so there are three upload requests and two successes.
    EXPECT_EQ(result.uploadedCount, 2);
    EXPECT_EQ(play.server().requests("POST", "/upload.*").size(), 3);
    // Append mode deleted nothing, so the partial group can be committed without costing a live
    // image.
    EXPECT_EQ(play.commitCount(package), 1);
}

// A delete followed by a failed upload must not reach the store: the run ends uncommitted, so the
// live images and the published-screens record stay as they were.
TEST_F(PlayUploadRunTest, FailedUploadAfterASuccessfulDeleteIsNotCommitted)
{
    const QStringList liveIDs = play.setImages(package, "en-US", "phoneScreenshots", {"live1", "live2"});
    UploadPlan plan;
    plan.listings = {{LocaleCode("en"), "New title", "", "", std::nullopt}};
    plan.items = {group(TargetPlatform::android, "en", {"n1", "n2"})};
    // The first upload is accepted and only the second refused. By then the draft has lost both
    // live images and holds just one new one, which is why it must not be published.
    play.server().enqueue(
        "POST", "/upload.*/phoneScreenshots", FakeResponse::json(200, R"({"image":{"id":"a","sha256":"h"}})"));
    play.server().enqueue("POST", "/upload.*/phoneScreenshots", refused("Image rejected."));

    const auto error = caught<UploadError>(start(plan, ExistingContentMode::replace));
    EXPECT_EQ(error.kind(), UploadError::Kind::replacementFailed);
    // Only the start of the message is compared. It names the slot and the project's locale, and
    // says plainly that nothing was published.
    EXPECT_TRUE(error.userMessage().startsWith("Nothing was published to Google Play: the phoneScreenshots screenshots "
                                               "for en had been taken out of the draft"));
    EXPECT_TRUE(lines().last().startsWith("screenshots android en failed: "));
    EXPECT_EQ(play.commitCount(package), 0);
    const auto live = play.images(package, "en-US", "phoneScreenshots");
    ASSERT_EQ(live.size(), 2);
    EXPECT_EQ(live.at(0).id, liveIDs.at(0));
    // The listing write itself had succeeded, but it belongs to the same edit and is dropped with
    // it.
    EXPECT_TRUE(play.listing(package, "en-US").isEmpty());

    // The same for the icon, which is replaced in every mode.
    play.setImages(package, "en-US", "icon", {"live icon"});
    UploadPlan iconPlan;
    iconPlan.icon = image("en", "new icon");
    play.server().enqueue("POST", "/upload.*/icon", refused("Wrong size."));
    // Append mode does not soften this, because the old icon was already deleted when the upload
    // was refused.
    EXPECT_EQ(
        caught<UploadError>(start(iconPlan, ExistingContentMode::append)).kind(), UploadError::Kind::replacementFailed);
    EXPECT_EQ(play.images(package, "en-US", "icon").first().bytes, "live icon");
}

// Files are read before anything is taken down, so a missing file costs no live image.
TEST_F(PlayUploadRunTest, UnreadableFileFailsBeforeAnythingIsDeleted)
{
    play.setImages(package, "en-US", "phoneScreenshots", {"live"});
    play.setImages(package, "en-US", "icon", {"live icon"});
    UploadPlan plan;
    plan.listings = {{LocaleCode("en"), "T", "", "", std::nullopt}};
    plan.icon = PlayUploader::FeatureGraphicItem {LocaleCode("en"), QUrl::fromLocalFile(files.filePath("gone.png"))};
    // The first file exists and only the second is missing. The whole group fails even so, before
    // its slot is cleared.
    auto missing = group(TargetPlatform::android, "en", {"a"});
    missing.screenshots.append({QUrl::fromLocalFile(files.filePath("gone.png")), "gone"});
    plan.items = {missing};

    const auto result = run(plan, ExistingContentMode::replace);
    // One failure for the icon and one for the screenshot group, not one per file.
    EXPECT_EQ(result.failures.size(), 2);
    EXPECT_TRUE(play.server().requests("DELETE", ".*").isEmpty());
    // Nothing was taken out of the draft, so the listing that was written can still be committed.
    EXPECT_EQ(play.commitCount(package), 1);
    EXPECT_EQ(play.images(package, "en-US", "phoneScreenshots").first().bytes, "live");
    EXPECT_EQ(play.images(package, "en-US", "icon").first().bytes, "live icon");
}

// A refused commit undoes the whole run, so it is thrown with its status instead of being added to
// the recorded failures.
TEST_F(PlayUploadRunTest, CommitFailureIsThrown)
{
    UploadPlan plan;
    plan.listings = {{LocaleCode("en"), "T", "", "", std::nullopt}};
    play.server().enqueue("POST", ".*:commit", refused("Edit conflict."));
    EXPECT_EQ(caught<UploadError>(start(plan, ExistingContentMode::append)).status(), 400);
}

TEST_F(PlayUploadRunTest, CancellationBetweenItemsEndsTheRun)
{
    PlayContext cancellable = context();
    cancellable.cancel = CancelToken::make();
    // The token has to be created before this copy, so that the run and the hook below share the
    // same one.
    runContext = cancellable;
    // Cancels on the first report with a mark, that is, once the first item is finished. The
    // lambda refers to a local variable, which holds because the run ends within this test.
    onReport = [&](const Progress &p) {
        if (p.mark)
            cancellable.cancel->cancel();
    };
    UploadPlan plan;
    plan.listings = {{LocaleCode("en"), "T", "", "", std::nullopt}, {LocaleCode("de-DE"), "T", "", "", std::nullopt}};
    caught<Cancelled>(start(plan, ExistingContentMode::append));
    // The start and the end of the first listing. The token is checked before the second item, so
    // de-DE is neither announced nor sent.
    EXPECT_EQ(reports.size(), 2);
    EXPECT_EQ(play.server().requests("PATCH", ".*").size(), 1);
    EXPECT_EQ(play.commitCount(package), 0);
}

// The language is checked locally: the item fails without a request of its own, and the log shows
// only the opening of the edit.
TEST_F(PlayUploadRunTest, ProjectLanguagesOutsideGooglePlaysSetFailTheirItem)
{
    UploadPlan plan;
    plan.listings = {{LocaleCode("xx-QQ"), "T", "", "", std::nullopt}};
    const auto result = run(plan);
    ASSERT_EQ(result.listingFailures.size(), 1);
    EXPECT_EQ(result.listingFailures.first().message, "Google Play doesn't have a listing language “xx-QQ”.");
    EXPECT_EQ(publisherRequests(), QStringList {"POST /edits"});
}

} // namespace
