// Screenshot sets and screenshots: the operations, the live read, whole-set uploads and the
// application of a reviewed screen-sync plan.
#include "app/core/UserFacing.h"
#include "tests/appstore/ASCTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace asctest;
using ASCUploader::UploadError;
using testsupport::FakeResponse;

// Holds an app with one editable iOS version and one en-US localization. Each initializer uses the
// id made by the one before it, so the declaration order of the three fields must stay as it is.
class ASCScreenshots : public ASCTest
{
protected:
    QString app = fake.addApp("com.example");
    QString iosVersion = fake.addVersion(app, "IOS", "PREPARE_FOR_SUBMISSION");
    QString english = fake.addVersionLocalization(iosVersion, "en-US");

    // The content follows from the name, so tests can work out size and checksum: "one.png" holds
    // "PNG-one.png", which is 11 bytes.
    QUrl png(const QString &name) { return writeFile(name, "PNG-" + name.toUtf8()); }
};

TEST_F(ASCScreenshots, SetLookupMatchesTheDisplayTypeExactly)
{
    // The set differs from the wanted type in case alone, so it must not be found by the lookups
    // below.
    fake.addScreenshotSet(english, "app_iphone_67");
    // This queued answer serves the first lookup. Its first entry matches but has no id and is
    // passed over, so "s2" is the result, and the duplicate "s3" loses to it.
    fake.server().enqueue("GET", "/v1/appStoreVersionLocalizations/.*/appScreenshotSets",
        FakeResponse::json(200,
            R"({"data":[{"attributes":{"screenshotDisplayType":"APP_IPHONE_67"}},)"
            R"({"id":"s2","attributes":{"screenshotDisplayType":"APP_IPHONE_67"}},)"
            R"({"id":"s3","attributes":{"screenshotDisplayType":"APP_IPHONE_67"}}]})"));
    EXPECT_EQ(run(api()->findScreenshotSet(english, "APP_IPHONE_67")), "s2");
    // The queued answer is used up, so this lookup sees the fake's own data, where the lower-case
    // set doesn't match.
    EXPECT_EQ(run(api()->findScreenshotSet(english, "APP_IPHONE_67")), std::nullopt);
    // With no exact match, a new set is created next to the lower-case one, which makes two sets
    // in the localization.
    const QString created = run(api()->ensureScreenshotSet(english, "APP_IPHONE_67"));
    EXPECT_EQ(fake.attributes(created).value("screenshotDisplayType"), "APP_IPHONE_67");
    EXPECT_EQ(fake.screenshotSetIDs(english).size(), 2);
}

TEST_F(ASCScreenshots, ListingFollowsTheStoresOrderAndBuildsPreviews)
{
    const QString set = fake.addScreenshotSet(english, "APP_IPHONE_67");
    // The sizes drive the preview links: the longer side becomes 1152 and the other is scaled with
    // it. 1290 x 2796 gives 1152 * 1290 / 2796 = 531.5, rounded to 532, and 2880 x 1800 gives 1152
    // x 720. A width of 0 gives no usable ratio, so the third screenshot has no preview.
    const QString a = fake.addScreenshot(set, "aaa", 1290, 2796);
    const QString b = fake.addScreenshot(set, std::nullopt, 2880, 1800);
    const QString c = fake.addScreenshot(set, "ccc", 0, 100);
    // The order answer names c, an id that isn't in the listing, and a. The unknown id is dropped,
    // and b, which the answer leaves out, is still listed, after the ones it names. The result is
    // c, a, b.
    fake.server().enqueue("GET", "/v1/appScreenshotSets/.*/relationships/appScreenshots",
        FakeResponse::json(
            200, QStringLiteral(R"({"data":[{"id":"%1"},{"id":"ghost"},{"id":"%2"}]})").arg(c, a).toUtf8()));
    const auto shots = run(api()->listScreenshots(set));
    ASSERT_EQ(shots.size(), 3);
    EXPECT_EQ(shots[0].id, c);
    EXPECT_EQ(shots[1].id, a);
    EXPECT_EQ(shots[2].id, b);
    EXPECT_EQ(shots[1].checksum, "aaa");
    EXPECT_EQ(shots[2].checksum, std::nullopt);
    EXPECT_EQ(shots[1].preview, QUrl("https://images.example/" + a + "/532x1152bb.png"));
    EXPECT_EQ(shots[2].preview, QUrl("https://images.example/" + b + "/1152x720bb.png"));
    EXPECT_EQ(shots[0].preview, std::nullopt);

    // A failed order request leaves the listing order and is not an error.
    fake.server().enqueue("GET", "/v1/appScreenshotSets/.*/relationships/appScreenshots", FakeResponse::text(500, "x"));
    const auto fallback = run(api()->listScreenshots(set));
    ASSERT_EQ(fallback.size(), 3);
    EXPECT_EQ(fallback[0].id, a);
    EXPECT_EQ(fallback[2].id, c);
}

TEST_F(ASCScreenshots, EmptySetStillAsksForTheOrderAndDeletesNothing)
{
    const QString set = fake.addScreenshotSet(english, "APP_IPHONE_67");
    EXPECT_TRUE(run(api()->listScreenshots(set)).isEmpty());
    // The order is requested even though the listing came back empty, so request counts in other
    // tests have to allow for it.
    EXPECT_EQ(fake.server().requests("GET", ".*/relationships/appScreenshots").size(), 1);
    run(api()->deleteScreenshots(set));
    EXPECT_TRUE(fake.server().requests("DELETE", ".*").isEmpty());
}

TEST_F(ASCScreenshots, DeletionStopsAtTheFirstRefusal)
{
    const QString set = fake.addScreenshotSet(english, "APP_IPHONE_67");
    const QString a = fake.addScreenshot(set);
    const QString b = fake.addScreenshot(set);
    fake.addScreenshot(set);
    // The first deletion goes through, the second is refused, and the third is not tried, hence
    // two DELETE requests. Nothing is rolled back: the first screenshot stays gone although the
    // call as a whole fails.
    fake.server().enqueue("DELETE", "/v1/appScreenshots/" + b, FakeResponse::text(409, "locked"));
    const auto error = uploadErrorOf(api()->deleteScreenshots(set));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 409);
    EXPECT_EQ(error->text(), "locked");
    EXPECT_EQ(fake.server().requests("DELETE", ".*").size(), 2);
    EXPECT_FALSE(fake.screenshotIDs(set).contains(a));
}

TEST_F(ASCScreenshots, UploadCommitsWithTheFilesChecksumAndReordering)
{
    const QString set = fake.addScreenshotSet(english, "APP_IPHONE_67");
    // The file has 11 bytes, so parts of 3 bytes split it into 3 + 3 + 3 + 2, the four parts
    // expected below. The short last part is the edge case.
    fake.setPartSize(3);
    const QUrl file = png("one.png");
    // The name given with the file, not the name on disk, is the one the store receives.
    const auto shot = run(api()->uploadScreenshot(set, {file, "01-home.png"}));
    const auto upload = fake.upload(shot.remoteID);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->fileName, "01-home.png");
    EXPECT_EQ(upload->fileSize, 11);
    EXPECT_EQ(upload->parts, 4);
    EXPECT_EQ(upload->bytes, QByteArray("PNG-one.png"));
    EXPECT_TRUE(upload->committed);
    EXPECT_EQ(shot.checksum, md5Of("PNG-one.png"));
    // The checksum sent with the commit must equal the one the fake computed from the bytes it
    // received, so a lost or misordered part would show here.
    EXPECT_EQ(upload->committedChecksum, upload->receivedMD5);
    // The part uploads must go out without the authorization header that the API requests use.
    EXPECT_FALSE(upload->authorizationOnParts);

    // An empty order is still sent, as an explicit empty data array, and isn't treated as nothing
    // to do.
    run(api()->reorderScreenshots(set, {}));
    const auto order = fake.server().requests("PATCH", ".*/relationships/appScreenshots").last();
    EXPECT_EQ(QJsonDocument::fromJson(order.body).object(), (QJsonObject {{"data", QJsonArray {}}}));
}

TEST_F(ASCScreenshots, DisplayTypesAndPlatformCodes)
{
    // A watch has its own display type but no version of its own: its screenshots belong to the
    // IOS version. The two mappings therefore can't be derived from each other.
    EXPECT_EQ(ASCUploader::displayType(TargetPlatform::watchos), "APP_WATCH_ULTRA");
    EXPECT_EQ(ASCUploader::platformCode(TargetPlatform::watchos), "IOS");
    EXPECT_EQ(ASCUploader::displayType(TargetPlatform::macos), "APP_DESKTOP");
    EXPECT_EQ(ASCUploader::platformCode(TargetPlatform::visionos), "VISION_OS");
    for (const TargetPlatform google :
        {TargetPlatform::android, TargetPlatform::androidTablet, TargetPlatform::chromeOS}) {
        EXPECT_EQ(ASCUploader::displayType(google), std::nullopt);
        EXPECT_EQ(ASCUploader::platformCode(google), std::nullopt);
    }
    // Platforms without a display type are left out, and a type shared by several platforms counts
    // once. The expected 7 is the number of distinct types and changes when a platform brings a
    // new one.
    QSet<QString> types;
    for (const TargetPlatform platform : allCases<TargetPlatform>()) {
        if (const auto type = ASCUploader::displayType(platform))
            types.insert(*type);
    }
    EXPECT_EQ(types.size(), 7);
}

TEST_F(ASCScreenshots, FailureMessageNamesTheDeviceForRefusedDisplayTypes)
{
    // The diagnostic store is shared across the process, so entries left by other tests would
    // upset the counts checked below.
    UserFacing::DiagnosticStore::shared().clear();
    // The upper-case text shows that the phrase is matched without regard to case. A recognized
    // refusal gets its own message and leaves no diagnostic entry.
    const auto refused = UploadError::httpError(409, "DISPLAY TYPE NOT ALLOWED here");
    const QString text = ASCUploader::failureMessage(refused, TargetPlatform::macos);
    EXPECT_EQ(text,
        "App Store Connect won't accept a Mac screenshot set on this version. Confirm the app supports Mac under App "
        "Information → supported devices, and that there isn't already a Mac screenshot set on the version (Apple "
        "allows only one per language + device — delete it and retry).");
    EXPECT_TRUE(UserFacing::DiagnosticStore::shared().entries().isEmpty());

    // With 310 characters in front of it, the phrase comes too late in the text to be recognized.
    // The error then gets the general publishing message, and one entry goes to the diagnostic
    // store.
    const auto late = UploadError::httpError(409, QString(310, u'x') + "display type not allowed");
    EXPECT_EQ(ASCUploader::failureMessage(late, TargetPlatform::ios),
        UserFacing::fallbackMessage(UserFacing::Activity::publishing));
    EXPECT_EQ(UserFacing::DiagnosticStore::shared().entries().size(), 1);
}

// --- Live read ----------------------------------------------------------------------------------

TEST_F(ASCScreenshots, LiveReadLooksEachPlatformVersionUpOnce)
{
    const QString set = fake.addScreenshotSet(english, "APP_IPHONE_67");
    const QString shot = fake.addScreenshot(set, "sum");
    // A version waiting for review can't be edited, so looking it up for tvOS fails. This gives
    // the read a platform that fails next to ones that work.
    const QString tvVersion = fake.addVersion(app, "TV_OS", "WAITING_FOR_REVIEW");
    Q_UNUSED(tvVersion);
    // Six slots are requested and five come back, because Android has no display type here.
    // iPhone, iPad and watch share the IOS version and need one lookup between them. The failed
    // TV_OS lookup isn't kept, so each of the two tvOS slots asks again: 1 + 2 = 3 requests.
    const auto live = run(ASCUploader::liveScreenshots(credentials(), "com.example",
        {{TargetPlatform::ios, LocaleCode("en-US")}, {TargetPlatform::ipados, LocaleCode("en-US")},
            {TargetPlatform::watchos, LocaleCode("de-DE")}, {TargetPlatform::tvos, LocaleCode("en-US")},
            {TargetPlatform::tvos, LocaleCode("fr-FR")}, {TargetPlatform::android, LocaleCode("en-US")}},
        context()));
    EXPECT_EQ(fake.server().requests("GET", "/v1/apps/.*/appStoreVersions").size(), 3); // IOS once, TV_OS twice
    EXPECT_EQ(live.size(), 5);
    const LiveSet phone = live.value(StoreSlot {"APP_IPHONE_67", LocaleCode("en-US")});
    ASSERT_FALSE(phone.isFailed());
    ASSERT_EQ(phone.shots.size(), 1);
    EXPECT_EQ(phone.shots.first().id, shot);
    // A missing set reads as an empty list, not as a failure. The same holds for the watch slot
    // below, where even the de-DE localization is missing.
    EXPECT_EQ(live.value(StoreSlot {"APP_IPAD_PRO_3GEN_129", LocaleCode("en-US")}), LiveSet::ofShots({}));
    EXPECT_EQ(live.value(StoreSlot {"APP_WATCH_ULTRA", LocaleCode("de-DE")}), LiveSet::ofShots({}));
    // A version that can't be used marks its slots as failed, which callers must tell apart from
    // an empty set. The other slots keep their results.
    EXPECT_TRUE(live.value(StoreSlot {"APP_APPLE_TV", LocaleCode("fr-FR")}).isFailed());
    // The read must not change the store: what is missing is reported as empty and isn't created
    // on the way.
    for (const auto &request : fake.server().requests())
        EXPECT_EQ(request.method, "GET");
}

TEST_F(ASCScreenshots, LiveReadThrowsOnlyForTheApp)
{
    // The app is looked up even when no slots are requested, so an unknown app fails here too.
    EXPECT_EQ(uploadErrorOf(ASCUploader::liveScreenshots(credentials(), "com.none", {}, context()))->kind(),
        UploadError::Kind::appNotFound);
    // A platform the store doesn't cover is left out of the result without an error.
    EXPECT_TRUE(run(ASCUploader::liveScreenshots(
                        credentials(), "com.example", {{TargetPlatform::chromeOS, LocaleCode("en-US")}}, context()))
                    .isEmpty());
}

// --- Whole-set uploads ----------------------------------------------------------------------------

class ASCScreenshotUpload : public ASCScreenshots
{
protected:
    // Builds a group with count files named like "ios-en-US-1.png", numbered from 1, where the
    // sent name equals the name on disk. A count of 0 gives a group without screenshots, which
    // replace mode treats as a request to empty the set.
    ASCUploader::PlatformLocaleGroup group(TargetPlatform platform, const QString &locale, int count)
    {
        ASCUploader::PlatformLocaleGroup g {platform, LocaleCode(locale), {}};
        for (int i = 1; i <= count; ++i) {
            const QString name = QStringLiteral("%1-%2-%3.png").arg(rawValue(platform), locale).arg(i);
            g.screenshots.append({png(name), name});
        }
        return g;
    }
};

TEST_F(ASCScreenshotUpload, ReplaceEmptiesTheSetAndRecordsTheOutcome)
{
    const QString set = fake.addScreenshotSet(english, "APP_IPHONE_67");
    fake.addScreenshot(set);
    fake.addScreenshot(set);
    ProgressLog log;
    const auto result = run(ASCUploader::uploadScreenshots(credentials(), "com.example",
        {group(TargetPlatform::ios, "en-US", 3)}, ExistingContentMode::replace, log.handler(), context()));
    EXPECT_EQ(result.sentCount, 3);
    EXPECT_TRUE(result.failures.isEmpty());
    ASSERT_EQ(result.outcomes.size(), 1);
    const ScreenChangeOutcome &outcome = result.outcomes.first();
    EXPECT_EQ(outcome.slot, "APP_IPHONE_67");
    // The numbers are zero-based positions in the group's own screenshot list. In replace mode
    // nothing existing survives, so there are no existing slots among them.
    EXPECT_EQ(outcome.order,
        (QList<ScreenSync::Slot> {
            ScreenSync::Slot::uploaded(0), ScreenSync::Slot::uploaded(1), ScreenSync::Slot::uploaded(2)}));
    EXPECT_EQ(fake.server().requests("DELETE", ".*").size(), 2);
    QStringList ids;
    for (const auto &shot : outcome.shots)
        ids.append(shot.remoteID);
    // The remote ids in the outcome must follow the order in the store, because the outcome
    // describes the set as it now stands.
    EXPECT_EQ(fake.screenshotIDs(set), ids);
    const QString flag = LocaleCode::flag(LocaleCode("en-US"));
    EXPECT_EQ(log.messages(),
        (QStringList {"Resolving iPhone / en-US localization", "Resolving screenshot set (APP_IPHONE_67)",
            "Replace mode: deleting existing screenshots in en-US", flag + " en-US — iPhone screenshot 1 of 3",
            flag + " en-US — iPhone screenshot 2 of 3", flag + " en-US — iPhone screenshot 3 of 3"}));
    // Three reports carry a mark, one for each screenshot sent. The steps for resolving and
    // deleting add none, so a progress count based on marks ends at the number of screenshots.
    EXPECT_EQ(
        std::count_if(log.reports.begin(), log.reports.end(), [](const auto &r) { return r.mark.has_value(); }), 3);
}

TEST_F(ASCScreenshotUpload, AppendKeepsWhatIsThereAndRecordsNothing)
{
    const QString set = fake.addScreenshotSet(english, "APP_IPHONE_67");
    const QString existing = fake.addScreenshot(set);
    ProgressLog log;
    const auto result = run(ASCUploader::uploadScreenshots(credentials(), "com.example",
        {group(TargetPlatform::ios, "en-US", 3)}, ExistingContentMode::append, log.handler(), context()));
    EXPECT_EQ(result.sentCount, 3);
    // Append mode records no outcome even on success, as the set also holds screenshots that
    // aren't part of this upload.
    EXPECT_TRUE(result.outcomes.isEmpty());
    EXPECT_TRUE(fake.server().requests("DELETE", ".*").isEmpty());
    // The old screenshot keeps the first place and the new ones follow it: 1 + 3 = 4.
    EXPECT_EQ(fake.screenshotIDs(set).first(), existing);
    EXPECT_EQ(fake.screenshotIDs(set).size(), 4);
}

TEST_F(ASCScreenshotUpload, GroupsFailOnTheirOwnAndShareVersionLookups)
{
    fake.addVersion(app, "TV_OS", "WAITING_FOR_REVIEW");
    ProgressLog log;
    // Of the six groups, both iOS groups and the watch group succeed with one screenshot each.
    // Android isn't supported, and both tvOS groups meet the version in review. A failing group
    // doesn't stop those after it, and the failures keep the order of the groups.
    const auto result = run(ASCUploader::uploadScreenshots(credentials(), "com.example",
        {group(TargetPlatform::ios, "en-US", 1), group(TargetPlatform::android, "en-US", 1),
            group(TargetPlatform::ios, "de-DE", 1), group(TargetPlatform::tvos, "en-US", 1),
            group(TargetPlatform::tvos, "de-DE", 1), group(TargetPlatform::watchos, "en-US", 1)},
        ExistingContentMode::append, log.handler(), context()));
    EXPECT_EQ(result.sentCount, 3);
    ASSERT_EQ(result.failures.size(), 3);
    EXPECT_EQ(result.failures[0].platform, TargetPlatform::android);
    EXPECT_EQ(result.failures[0].message, "ASC upload doesn't support Android yet.");
    EXPECT_EQ(result.failures[1].message, ASCUploader::reviewLockMessage(QString("WAITING_FOR_REVIEW")));
    // IOS once; TV_OS asked again for its second group because a failed lookup is not kept.
    const auto versionRequests = fake.server().requests("GET", "/v1/apps/.*/appStoreVersions");
    EXPECT_EQ(versionRequests.size(), 3);
    // The de-DE localization didn't exist and was created for its upload. The watch group reused
    // the en-US one, since it shares the iOS version.
    EXPECT_EQ(fake.children("appStoreVersionLocalizations", iosVersion).size(), 2);
    const QString flag = LocaleCode::flag(LocaleCode("en-US"));
    EXPECT_TRUE(log.messages().contains("❌ " + flag + " en-US Android: ASC upload doesn't support Android yet."));
}

TEST_F(ASCScreenshotUpload, APartFailureLeavesEarlierShotsUncounted)
{
    // A part size above the file size sends each file in one piece, so the failure comes from the
    // second reservation alone.
    fake.setPartSize(1024);
    int reservations = 0;
    // This handler stands in for the fake's own one: it refuses the second reservation and passes
    // the others on, so they behave as usual.
    fake.server().on("POST", "/v1/appScreenshots", [&](const testsupport::RecordedRequest &request) {
        if (++reservations == 2)
            return FakeResponse::text(500, "storage busy");
        return fake.respond(request);
    });
    const auto result = run(ASCUploader::uploadScreenshots(credentials(), "com.example",
        {group(TargetPlatform::ios, "en-US", 3)}, ExistingContentMode::replace, {}, context()));
    // A group counts when all of it has arrived. The first screenshot is committed in the store,
    // yet the count stays 0 and no outcome is recorded, because the set is in a partial state.
    EXPECT_EQ(result.sentCount, 0);
    EXPECT_TRUE(result.outcomes.isEmpty());
    ASSERT_EQ(result.failures.size(), 1);
    // One upload exists: the second was refused at reservation, and the third wasn't started.
    EXPECT_EQ(fake.uploads().size(), 1);
    EXPECT_TRUE(fake.uploads().first().committed);
}

TEST_F(ASCScreenshotUpload, EmptyReplaceGroupRecordsAnEmptySetAndNoGroupsStillFindTheApp)
{
    const QString set = fake.addScreenshotSet(english, "APP_IPHONE_67");
    fake.addScreenshot(set);
    const auto result = run(ASCUploader::uploadScreenshots(credentials(), "com.example",
        {group(TargetPlatform::ios, "en-US", 0)}, ExistingContentMode::replace, {}, context()));
    // Emptying a set is a result of its own: the old screenshot is deleted and an outcome without
    // shots is recorded, although nothing was sent.
    ASSERT_EQ(result.outcomes.size(), 1);
    EXPECT_TRUE(result.outcomes.first().shots.isEmpty());
    EXPECT_TRUE(fake.screenshotIDs(set).isEmpty());

    ProgressLog log;
    // Without any groups the app is still looked up, so an unknown app is an error for the whole
    // call and not a failure of one group. It comes before the first progress report.
    EXPECT_EQ(uploadErrorOf(ASCUploader::uploadScreenshots(
                                credentials(), "com.none", {}, ExistingContentMode::replace, log.handler(), context()))
                  ->kind(),
        UploadError::Kind::appNotFound);
    EXPECT_TRUE(log.reports.isEmpty());
}

TEST_F(ASCScreenshotUpload, CancelStopsBeforeTheNextScreenshot)
{
    ProgressLog log;
    // Cancels as soon as the first screenshot is reported done, which is between two uploads. The
    // finished upload stays in the store and the second isn't reserved.
    log.hook = [&](const ASCUploader::Progress &p) {
        if (p.mark && p.mark->isDone())
            cancel->cancel();
    };
    // Cancelling ends the whole call with an exception. It isn't collected as a group failure the
    // way refused uploads are.
    EXPECT_THROW(run(ASCUploader::uploadScreenshots(credentials(), "com.example",
                     {group(TargetPlatform::ios, "en-US", 3)}, ExistingContentMode::append, log.handler(), context())),
        Cancelled);
    EXPECT_EQ(fake.uploads().size(), 1);
}

// --- Screen-sync plans ----------------------------------------------------------------------------

class ASCScreenshotChanges : public ASCScreenshots
{
protected:
    QString set = fake.addScreenshotSet(english, "APP_IPHONE_67");
    // The braces run the three calls from left to right, so the list matches the order in the
    // store. The field needs the set's id and must stay declared after it.
    QStringList live {fake.addScreenshot(set, "c0"), fake.addScreenshot(set), fake.addScreenshot(set, "c2")};

    // Builds a reviewed plan for the iPhone set. Changes, actions and files are parallel lists
    // with one entry per position, while the live list has the fixture's three screenshots
    // whatever the plan's length. A plan with four changes thus has a last position with a local
    // file but no live screenshot.
    ScreenChangeGroup plan(const QList<ScreenChange> &changes, const QList<ScreenAction> &actions)
    {
        ScreenChangeGroup group;
        group.platform = TargetPlatform::ios;
        group.locale = LocaleCode("en-US");
        group.slot = "APP_IPHONE_67";
        group.changes = changes;
        group.actions = actions;
        // Each position gets a file, even one that is kept or removed, so that a position in the
        // plan can be used directly as an index into the files.
        for (int i = 0; i < changes.size(); ++i)
            group.files.append(png(QStringLiteral("local-%1.png").arg(i)));
        // These must match the checksums the fixture gave its screenshots. The middle one is left
        // unknown to cover live screenshots without a checksum.
        const QList<std::optional<QString>> sums {QString("c0"), std::nullopt, QString("c2")};
        for (int i = 0; i < live.size(); ++i)
            group.live.append({live[i], sums[i], std::nullopt});
        return group;
    }
};

TEST_F(ASCScreenshotChanges, ReplaceInTheMiddleKeepsTheOrder)
{
    ProgressLog log;
    const auto result = run(ASCUploader::applyScreenshotChanges(credentials(), "com.example",
        {plan({ScreenChange::same, ScreenChange::changed, ScreenChange::same},
            {ScreenAction::keep, ScreenAction::replace, ScreenAction::keep})},
        log.handler(), context()));
    EXPECT_EQ(result.sentCount, 1);
    ASSERT_EQ(result.outcomes.size(), 1);
    const auto &outcome = result.outcomes.first();
    // An existing slot counts positions in the live list and an uploaded slot counts positions in
    // the local files. Replacing the middle one gives existing 0, uploaded 1, existing 2.
    EXPECT_EQ(outcome.order,
        (QList<ScreenSync::Slot> {
            ScreenSync::Slot::existing(0), ScreenSync::Slot::uploaded(1), ScreenSync::Slot::existing(2)}));
    ASSERT_EQ(outcome.shots.size(), 3);
    // Kept screenshots go into the outcome with their live id and checksum, so it covers the full
    // set and not just what was sent.
    EXPECT_EQ(outcome.shots[0], (PublishedScreens::Shot {live[0], "c0"}));
    EXPECT_EQ(outcome.shots[2], (PublishedScreens::Shot {live[2], "c2"}));
    EXPECT_EQ(fake.screenshotIDs(set), (QStringList {live[0], outcome.shots[1].remoteID, live[2]}));
    const auto deletions = fake.server().requests("DELETE", ".*");
    ASSERT_EQ(deletions.size(), 1);
    EXPECT_EQ(deletions.first().path, "/v1/appScreenshots/" + live[1]);
    const QString flag = LocaleCode::flag(LocaleCode("en-US"));
    EXPECT_EQ(log.messages(),
        (QStringList {
            flag + " en-US, iPhone: taking down screenshot 2", flag + " en-US, iPhone: sending screenshot 2"}));
    // Requests in order: deletions, uploads, one order request.
    const auto requests = fake.server().requests();
    // Starting at -1 makes a missing reservation or order request fail the comparisons below, as
    // the single deletion checked above has an index of at least 0.
    qsizetype deleteAt = -1, orderAt = -1, reserveAt = -1;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (requests[i].method == "DELETE")
            deleteAt = i;
        if (requests[i].method == "POST" && requests[i].path == "/v1/appScreenshots")
            reserveAt = i;
        if (requests[i].path.endsWith("/relationships/appScreenshots") && requests[i].method == "PATCH")
            orderAt = i;
    }
    EXPECT_LT(deleteAt, reserveAt);
    EXPECT_LT(reserveAt, orderAt);
}

TEST_F(ASCScreenshotChanges, RemovalsOnlyReorderWhatIsKeptAndEndDone)
{
    ProgressLog log;
    const auto result = run(ASCUploader::applyScreenshotChanges(credentials(), "com.example",
        {plan({ScreenChange::same, ScreenChange::removed, ScreenChange::removed},
            {ScreenAction::keep, ScreenAction::remove, ScreenAction::remove})},
        log.handler(), context()));
    // The count covers uploads, so a plan that just removes screenshots reports 0 sent but still
    // records an outcome.
    EXPECT_EQ(result.sentCount, 0);
    ASSERT_EQ(result.outcomes.size(), 1);
    EXPECT_EQ(result.outcomes.first().shots, (QList<PublishedScreens::Shot> {{live[0], "c0"}}));
    EXPECT_EQ(fake.screenshotIDs(set), QStringList {live[0]});
    ASSERT_FALSE(log.reports.isEmpty());
    // With no upload to end on, the last report must still carry a finished mark, or progress
    // would appear to hang.
    EXPECT_TRUE(log.reports.last().mark && log.reports.last().mark->isDone());
}

TEST_F(ASCScreenshotChanges, NothingToDoSendsNothing)
{
    // The actions decide what happens, not the changes: a changed screen that is kept and a new
    // one that is skipped need no work. The group then ends before any version or set lookup and
    // records no outcome.
    const auto result = run(ASCUploader::applyScreenshotChanges(credentials(), "com.example",
        {plan({ScreenChange::same, ScreenChange::changed, ScreenChange::new_},
            {ScreenAction::keep, ScreenAction::keep, ScreenAction::skip})},
        {}, context()));
    EXPECT_EQ(result.sentCount, 0);
    EXPECT_TRUE(result.outcomes.isEmpty());
    EXPECT_EQ(fake.server().requests().size(), 1); // the app lookup
}

TEST_F(ASCScreenshotChanges, AddedScreenAndKeptScreenWithoutChecksum)
{
    auto group = plan({ScreenChange::same, ScreenChange::same, ScreenChange::same, ScreenChange::new_},
        {ScreenAction::keep, ScreenAction::keep, ScreenAction::keep, ScreenAction::add});
    const auto result = run(ASCUploader::applyScreenshotChanges(credentials(), "com.example", {group}, {}, context()));
    ASSERT_EQ(result.outcomes.size(), 1);
    const auto &outcome = result.outcomes.first();
    // The number is the position in the plan's files, not a count of uploads: the single added
    // screen is uploaded 3, not 0.
    EXPECT_EQ(outcome.order.last(), ScreenSync::Slot::uploaded(3));
    // An unknown live checksum is recorded as an empty string, so the kept screenshot still has
    // its place in the outcome.
    EXPECT_EQ(outcome.shots[1], (PublishedScreens::Shot {live[1], ""}));
    EXPECT_TRUE(fake.server().requests("DELETE", ".*").isEmpty());
}

TEST_F(ASCScreenshotChanges, UploadFailureAfterDeletionsRecordsNoOutcomeAndSendsNoOrder)
{
    auto group = plan({ScreenChange::changed, ScreenChange::changed, ScreenChange::same},
        {ScreenAction::replace, ScreenAction::replace, ScreenAction::keep});
    // The second file doesn't exist on disk, which comes to light when it is read for upload. By
    // then both replaced screenshots have been deleted, and they aren't restored. The group counts
    // nothing as sent, records no outcome and sends no order.
    group.files[1] = QUrl::fromLocalFile(files.path() + "/gone.png");
    const auto result = run(ASCUploader::applyScreenshotChanges(credentials(), "com.example", {group}, {}, context()));
    EXPECT_EQ(result.sentCount, 0);
    EXPECT_TRUE(result.outcomes.isEmpty());
    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_TRUE(result.failures.first().message.startsWith("Couldn't read gone.png: "));
    EXPECT_EQ(fake.server().requests("DELETE", ".*").size(), 2);
    EXPECT_TRUE(fake.server().requests("PATCH", ".*/relationships/appScreenshots").isEmpty());
}

TEST_F(ASCScreenshotChanges, PlanWithoutAFileFailsBeforeTakingAnythingDown)
{
    auto group = plan({ScreenChange::changed, ScreenChange::same, ScreenChange::same},
        {ScreenAction::replace, ScreenAction::keep, ScreenAction::keep});
    // Here the plan has no entry at all for a file it must send. That can be seen from the plan
    // itself, so the group fails before the first deletion and the live set stays as it was.
    group.files.clear();
    const auto result = run(ASCUploader::applyScreenshotChanges(credentials(), "com.example", {group}, {}, context()));
    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_TRUE(fake.server().requests("DELETE", ".*").isEmpty());
    EXPECT_EQ(fake.screenshotIDs(set), live);
}

TEST_F(ASCScreenshotChanges, DeletionPositionBeyondTheLiveListIsSkipped)
{
    // The fourth position is to be removed, but the live list ends at index 2. There is nothing to
    // delete there, so the step is passed over without a request, a message or a failure.
    auto group = plan({ScreenChange::same, ScreenChange::same, ScreenChange::same, ScreenChange::removed},
        {ScreenAction::keep, ScreenAction::keep, ScreenAction::keep, ScreenAction::remove});
    ProgressLog log;
    const auto result
        = run(ASCUploader::applyScreenshotChanges(credentials(), "com.example", {group}, log.handler(), context()));
    EXPECT_TRUE(result.failures.isEmpty());
    EXPECT_TRUE(fake.server().requests("DELETE", ".*").isEmpty());
    EXPECT_TRUE(log.messages().isEmpty());
}
