// App previews and the header and search images: the operations and their publish steps.
#include "tests/appstore/ASCTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace asctest;
using namespace std::chrono_literals;
using ASCUploader::UploadError;
using testsupport::FakeResponse;

namespace {

// The errors key is added only when there is something in it, so state("FAILED") stands for a
// failure that comes without a reason.
QJsonObject state(const QString &name, const QJsonArray &errors = {})
{
    QJsonObject object {{"state", name}};
    if (!errors.isEmpty())
        object.insert("errors", errors);
    return object;
}

} // namespace

class ASCPreviews : public ASCTest
{
protected:
    // The three members build on each other, app, then version, then localization, so their order
    // of declaration has to stay as it is.
    QString app = fake.addApp("com.example");
    QString iosVersion = fake.addVersion(app, "IOS", "PREPARE_FOR_SUBMISSION");
    QString english = fake.addVersionLocalization(iosVersion, "en-US");

    // Writes count files and lists them as one group. A count of 0 gives a group without previews,
    // which the upload treats differently when replacing and when appending.
    ASCUploader::PreviewGroup group(TargetPlatform platform, const QString &locale, int count)
    {
        ASCUploader::PreviewGroup g {platform, LocaleCode(locale), {}};
        for (int i = 1; i <= count; ++i) {
            // Gives names such as ios-en-US-1.mp4, which the expected failure texts repeat. The
            // name is also part of the content, so no two files of a group share a checksum.
            const QString name = QStringLiteral("%1-%2-%3.mp4").arg(rawValue(platform), locale).arg(i);
            g.previews.append({writeFile(name, "MOV-" + name.toUtf8()), name});
        }
        return g;
    }
};

TEST_F(ASCPreviews, PreviewSetMatchesTypeExactlyAndTakesTheFirst)
{
    // Differs from the wanted type only in case and must be passed over, unlike locales, which are
    // compared without regard to case.
    fake.addPreviewSet(english, "iphone_67");
    const QString first = fake.addPreviewSet(english, "IPHONE_67");
    fake.addPreviewSet(english, "IPHONE_67");
    // Two sets match exactly. The earlier one is used and no third is made.
    EXPECT_EQ(run(api()->ensurePreviewSet(english, "IPHONE_67")), first);
    const QString created = run(api()->ensurePreviewSet(english, "DESKTOP"));
    EXPECT_EQ(fake.attributes(created).value("previewType"), "DESKTOP");
}

TEST_F(ASCPreviews, MimeTypeFromTheExtension)
{
    // The extension is compared without regard to case, so MP4 and mp4 give the same type.
    EXPECT_EQ(ASCAPI::videoMimeType(QUrl::fromLocalFile("/a/b.MP4")), "video/mp4");
    EXPECT_EQ(ASCAPI::videoMimeType(QUrl::fromLocalFile("/a/b.m4v")), "video/x-m4v");
    EXPECT_EQ(ASCAPI::videoMimeType(QUrl::fromLocalFile("/a/b.mov")), "video/quicktime");
    // A name without an extension falls back to the type that .mov has.
    EXPECT_EQ(ASCAPI::videoMimeType(QUrl::fromLocalFile("/a/b")), "video/quicktime");
}

TEST_F(ASCPreviews, DeliveryStates)
{
    const QString set = fake.addPreviewSet(english, "IPHONE_67");
    const QString preview = fake.addPreview(set);
    using Kind = ASCAPI::DeliveryState::Kind;
    struct Case
    {
        QJsonObject answer;
        ASCAPI::DeliveryState expected;
    };
    // Only the exact words COMPLETE and FAILED end the processing. Lower-case complete and a
    // missing state both count as still processing. For a failure the descriptions and codes are
    // joined with a space and an empty entry adds nothing, giving "Audio missing E42". Without
    // entries the reason is absent, not an empty string.
    const QList<Case> cases {
        {state("COMPLETE"), {Kind::complete, std::nullopt}},
        {state("complete"), {Kind::processing, std::nullopt}},
        {state("PROCESSING"), {Kind::processing, std::nullopt}},
        {state(
             "FAILED", {QJsonObject {{"description", "Audio missing"}}, QJsonObject {{"code", "E42"}}, QJsonObject {}}),
            {Kind::failed, QString("Audio missing E42")}},
        {state("FAILED"), {Kind::failed, std::nullopt}},
        {QJsonObject {}, {Kind::processing, std::nullopt}},
    };
    for (const Case &c : cases) {
        // The answer is set before the case's own preview is added, and that new id is the one
        // asked about.
        fake.setPreviewStates({c.answer});
        const QString id = fake.addPreview(set);
        EXPECT_EQ(run(api()->deliveryState("appPreviews", id)), c.expected);
    }
    Q_UNUSED(preview);
    // The request is limited to the delivery state, as nothing else of the preview is needed while
    // polling.
    EXPECT_EQ(fake.server().requests().last().query.queryItemValue("fields[appPreviews]"), "assetDeliveryState");
}

TEST_F(ASCPreviews, ReplaceUploadsWatchesAndCounts)
{
    // The set already holds one old preview, which replace mode has to remove before the new ones
    // arrive.
    const QString set = fake.addPreviewSet(english, "IPHONE_67");
    fake.addPreview(set);
    fake.setPreviewStates({state("PROCESSING"), state("COMPLETE")});
    ProgressLog log;
    // The middle group is empty on purpose. In replace mode its old previews are still deleted,
    // which is why the log shows three deletions but uploads for two groups.
    const auto result = run(ASCUploader::uploadPreviews(credentials(), "com.example",
        {group(TargetPlatform::ios, "en-US", 2), group(TargetPlatform::iphoneDuo, "en-US", 0),
            group(TargetPlatform::ipados, "en-US", 1)},
        ExistingContentMode::replace, log.handler(), context()));
    EXPECT_EQ(result.sentCount, 3);
    EXPECT_TRUE(result.failures.isEmpty());
    // All three families are sent to the same iOS version, so it is looked up once and not once
    // for each group.
    EXPECT_EQ(fake.server().requests("GET", "/v1/apps/.*/appStoreVersions").size(), 1);
    // Two new files went in and one old preview was there. A size of 2 instead of 3 shows that the
    // old one is gone.
    EXPECT_EQ(fake.previewIDs(set).size(), 2);
    const auto uploads = fake.uploads();
    ASSERT_EQ(uploads.size(), 3);
    EXPECT_EQ(uploads[0].reservedAttributes.value("mimeType"), "video/mp4");
    // The checksum sent with the commit must be the MD5 of the bytes the server really received.
    EXPECT_EQ(uploads[0].committedChecksum, uploads[0].receivedMD5);
    const QString flag = LocaleCode::flag(LocaleCode("en-US"));
    // The order is part of the check: in each group the deletion comes before its uploads, and the
    // wait comes once, after the last group, for all 3 files together.
    EXPECT_EQ(log.messages(),
        (QStringList {"Replace mode: deleting existing app previews in en-US",
            flag + " en-US: iPhone app preview 1 of 2", flag + " en-US: iPhone app preview 2 of 2",
            "Replace mode: deleting existing app previews in en-US",
            "Replace mode: deleting existing app previews in en-US", flag + " en-US: iPad app preview 1 of 1",
            "Waiting for Apple to process 3 app preview(s)…"}));
    // Two rounds of 5 seconds: the first finds them processing, the second complete.
    EXPECT_EQ(clock->slept(), 10s);
}

TEST_F(ASCPreviews, UnsupportedFamiliesAndAppleFailures)
{
    fake.setPreviewStates({state("FAILED")});
    ProgressLog log;
    const auto result = run(ASCUploader::uploadPreviews(credentials(), "com.example",
        {group(TargetPlatform::watchos, "en-US", 1), group(TargetPlatform::ios, "en-US", 1)},
        ExistingContentMode::append, log.handler(), context()));
    // The iPhone file was uploaded, but Apple failed it during processing, so it is taken out of
    // the count again. The watch group was never sent.
    EXPECT_EQ(result.sentCount, 0);
    ASSERT_EQ(result.failures.size(), 2);
    EXPECT_EQ(result.failures[0].message, "ASC upload doesn't support Apple Watch yet.");
    // Apple gave no reason here, so the message names the file and what to check instead.
    EXPECT_EQ(result.failures[1].message,
        "Apple couldn't process app preview ios-en-US-1.mp4. Check that its sound runs the whole length of the "
        "video, then Convert it and publish again.");
    const QString flag = LocaleCode::flag(LocaleCode("en-US"));
    // Each failure is also written to the log, with the flag, the locale and the device in front
    // of the same sentence the result holds.
    EXPECT_TRUE(log.messages().contains(
        "❌ " + flag + " en-US Apple Watch preview: ASC upload doesn't support Apple Watch yet."));
    EXPECT_TRUE(log.messages().contains("❌ " + flag + " en-US iPhone: " + result.failures[1].message));
}

TEST_F(ASCPreviews, StillProcessingAtTheDeadlineIsNoFailure)
{
    // The only state is PROCESSING, so polling can end by the deadline alone.
    fake.setPreviewStates({state("PROCESSING")});
    ProgressLog log;
    const auto result = run(ASCUploader::uploadPreviews(credentials(), "com.example",
        {group(TargetPlatform::ios, "en-US", 1)}, ExistingContentMode::append, log.handler(), context()));
    // A file that is merely slow still counts as sent, in contrast to one that Apple reports as
    // failed. The user is told by the last log line.
    EXPECT_EQ(result.sentCount, 1);
    EXPECT_TRUE(result.failures.isEmpty());
    // At 5 seconds a round, 36 rounds make up the 180 seconds. The time passes on the virtual
    // clock, so the test does not really wait.
    EXPECT_EQ(clock->slept(), 180s);
    EXPECT_TRUE(log.messages().last().endsWith(
        "iPhone: app preview ios-en-US-1.mp4 is still processing at Apple. Check App Store Connect in a few minutes."));
}

TEST_F(ASCPreviews, PartFailureKeepsTheFirstFileCountedAndCancelEndsTheWait)
{
    fake.setPreviewStates({state("PROCESSING")});
    int reservations = 0;
    // Stands in front of the fake's own route: the second reservation fails, and the others are
    // handed on to fake.respond so that they behave as usual.
    fake.server().on("POST", "/v1/appPreviews", [&](const testsupport::RecordedRequest &request) {
        if (++reservations == 2)
            return FakeResponse::text(500, "busy");
        return fake.respond(request);
    });
    ProgressLog log;
    // The cancel comes at the moment the wait is announced, after the uploads and before the first
    // question about a state. That the wait is announced at all shows that the first file still
    // counted.
    log.hook = [&](const ASCUploader::Progress &p) {
        if (p.message.startsWith("Waiting for Apple"))
            cancel->cancel();
    };
    EXPECT_THROW(run(ASCUploader::uploadPreviews(credentials(), "com.example", {group(TargetPlatform::ios, "en-US", 3)},
                     ExistingContentMode::append, log.handler(), context())),
        Cancelled);
    // Three files were given but only two reservations were tried. After the failure of the second
    // the group stops, so a later file is not sent past a missing one.
    EXPECT_EQ(reservations, 2);
    EXPECT_EQ(fake.uploads().size(), 1);
    // No state was ever asked for: the cancel is noticed before the first poll and ends the call
    // with Cancelled.
    EXPECT_TRUE(fake.server().requests("GET", "/v1/appPreviews/.*").isEmpty());
}

// With nothing to send in append mode there is neither a log line nor a wait. An empty group in
// replace mode does log, because of its deletion.
TEST_F(ASCPreviews, NothingSentMeansNoWait)
{
    ProgressLog log;
    const auto result = run(ASCUploader::uploadPreviews(credentials(), "com.example",
        {group(TargetPlatform::ios, "en-US", 0)}, ExistingContentMode::append, log.handler(), context()));
    EXPECT_EQ(result.sentCount, 0);
    EXPECT_EQ(clock->slept(), 0ms);
    EXPECT_TRUE(log.messages().isEmpty());
}

// --- Header and search images ----------------------------------------------------------------------

class ASCCreatives : public ASCPreviews
{
protected:
    QString library = fake.addAssetLibrary(app);

    // The file is named after locale and placement, while the bytes are chosen by the caller. Two
    // items can thus be different files with the same image, which the upload has to notice.
    ASCUploader::CreativeItem item(const QString &locale, CreativePlacement placement, const QByteArray &bytes)
    {
        return {LocaleCode(locale), placement, writeFile(locale + rawValue(placement) + ".png", bytes)};
    }
};

TEST_F(ASCCreatives, SameImageIsUploadedOncePlacedTwiceAndReplacesOnlyItsType)
{
    // One old placement of each type. The run sends header images only, so the first must be
    // replaced and the search placement left alone.
    fake.addPlacement(english, "PRODUCT_PAGE_HEADER_ASSET", "old-image");
    const QString search = fake.addPlacement(english, "APP_STORE_SEARCH_RESULTS_ASSET", "old-search");
    ProgressLog log;
    const auto result = run(ASCUploader::uploadCreativeAssets(credentials(), "com.example",
        {item("en-US", CreativePlacement::header, "HEADER"), item("de-DE", CreativePlacement::header, "HEADER")},
        log.handler(), context()));
    // Both locales count as placed although one image was uploaded: the count is of placements,
    // not of files.
    EXPECT_EQ(result.placedCount, 2);
    EXPECT_TRUE(result.failures.isEmpty());
    ASSERT_EQ(fake.uploads().size(), 1);
    // The upload gets its own name, made from the placement and the first locale that uses the
    // image, not the name of the file on disk.
    EXPECT_EQ(fake.uploads().first().fileName, "header-en-US.png");
    EXPECT_EQ(fake.uploads().first().reservedAttributes.value("category"), "CREATIVE_ASSETS");
    const auto english_ = fake.placements(english);
    ASSERT_EQ(english_.size(), 2);
    // The search placement keeps its id, so it was not deleted and made again. The new header
    // comes after it and points to the uploaded image.
    EXPECT_EQ(english_[0].id, search);
    EXPECT_EQ(english_[1].type, "PRODUCT_PAGE_HEADER_ASSET");
    EXPECT_EQ(english_[1].imageID, fake.uploads().first().id);
    const QString flag = LocaleCode::flag(LocaleCode("en-US"));
    EXPECT_EQ(log.messages().first(), flag + " en-US: header image");
    for (const auto &report : log.reports)
        EXPECT_EQ(report.platform, TargetPlatform::ios);
}

TEST_F(ASCCreatives, ImageWaitsForProcessingAndGivesUp)
{
    struct Case
    {
        QStringList states;
        std::optional<QString> failure;
        std::chrono::milliseconds slept;
    };
    // The state is read before the first wait, so COMPLETE costs no time. UPLOAD_COMPLETE and an
    // empty state each cost 2 seconds, and lower-case processing, which is not PROCESSING, ends
    // the wait as a success: 2 × 2 = 4 s. REJECTED fails at once. PROCESSING is given up after 60
    // reads of 2 seconds each, 120 s, with the last state as the error text.
    const QList<Case> cases {
        {{"COMPLETE"}, std::nullopt, 0ms},
        {{"UPLOAD_COMPLETE", "", "processing"}, std::nullopt, 4s},
        {{"REJECTED"}, QString("REJECTED"), 0ms},
        {{"PROCESSING"}, QString("PROCESSING"), 120s},
    };
    for (const Case &c : cases) {
        // A new clock for each case keeps the slept time of one from being added to the next.
        auto freshClock = std::make_shared<VirtualClock>();
        fake.setImageStates(c.states);
        ASCAPI client(credentials(), freshClock);
        const QUrl file = writeFile("image.png", "IMG");
        if (!c.failure) {
            EXPECT_NO_THROW(run(client.uploadAssetLibraryImage(library, file, "header-en-US.png")));
        } else {
            const auto error = uploadErrorOf(client.uploadAssetLibraryImage(library, file, "header-en-US.png"));
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), UploadError::Kind::creativeProcessingFailed);
            EXPECT_EQ(error->text(), *c.failure);
        }
        EXPECT_EQ(freshClock->slept(), c.slept) << c.states.join(",").toStdString();
    }
    // The reads of the four cases in order: one, three, one and sixty. A further read after the
    // final state or after the time limit would change the sum.
    EXPECT_EQ(fake.server().requests("GET", "/v1/appAssetLibraryImages/.*").size(), 1 + 3 + 1 + 60);
}

TEST_F(ASCCreatives, LibraryRefusalMeansUnavailableAndItemFailuresAreWorded)
{
    // This app has a version but no asset library. It cannot be helped item by item, so the whole
    // call throws instead of returning a failure for each image.
    const QString other = fake.addApp("com.nolibrary");
    fake.addVersion(other, "IOS", "PREPARE_FOR_SUBMISSION");
    const auto unavailable = uploadErrorOf(ASCUploader::uploadCreativeAssets(
        credentials(), "com.nolibrary", {item("en-US", CreativePlacement::header, "H")}, {}, context()));
    ASSERT_TRUE(unavailable);
    EXPECT_EQ(unavailable->kind(), UploadError::Kind::creativeAssetsUnavailable);

    fake.server().clearRequests();
    // With no items the call returns before looking up the app, so even a bundle ID that does not
    // exist gives no error and no request.
    EXPECT_EQ(run(ASCUploader::uploadCreativeAssets(credentials(), "com.none", {}, {}, context())).placedCount, 0);
    EXPECT_TRUE(fake.server().requests().isEmpty());

    // The two refusals are used in turn by the first two placements. The third placement meets the
    // fake's normal answer and succeeds, which shows that one refused item does not stop the rest.
    fake.server().enqueue("POST", "/v1/appAssetLibraryPlacements",
        FakeResponse::json(409, R"({"errors":[{"detail":"Only APPROVED images can be placed"}]})"));
    fake.server().enqueue("POST", "/v1/appAssetLibraryPlacements",
        FakeResponse::json(409, R"({"errors":[{"detail":"The version is in a state that does not allow this"}]})"));
    ProgressLog log;
    // The three images have different bytes, so none of them shares an upload with another.
    const auto result = run(ASCUploader::uploadCreativeAssets(credentials(), "com.example",
        {item("en-US", CreativePlacement::header, "A"), item("en-US", CreativePlacement::searchResults, "B"),
            item("fr-FR", CreativePlacement::searchResults, "C")},
        log.handler(), context()));
    EXPECT_EQ(result.placedCount, 1);
    ASSERT_EQ(result.failures.size(), 2);
    // Apple's wording is replaced by what the user can do about it. The second refusal, about the
    // version's state, gets the general lock message, without a particular state, hence the
    // nullopt.
    EXPECT_EQ(result.failures[0].message,
        "Apple only places header and search images that have passed review. Publish them with your next version, "
        "which sends them to review with it.");
    EXPECT_EQ(result.failures[1].message, ASCUploader::reviewLockMessage(std::nullopt));
    EXPECT_TRUE(log.messages().contains("❌ " + LocaleCode::flag(LocaleCode("en-US"))
        + " en-US header and search images: " + result.failures[0].message));
}
