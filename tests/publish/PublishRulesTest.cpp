// The publish run's pure rules: store codes and cells, retry narrowing, slots, item builders and
// the reading of a store's length rejection.
#include "app/model/Listing.h"
#include "app/model/Project.h"
#include "app/model/PublishedScreens.h"
#include "app/model/Release.h"
#include "app/model/RemoteFlags.h"
#include "app/model/ScreenSync.h"
#include "app/publish/LengthRejection.h"
#include "app/publish/StoreCodes.h"
#include "app/publish/UploadItems.h"
#include "tests/core/RunTask.h"
#include "tests/support/TempProfile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using Job = UploadBoard::Job;
using Store = UploadBoard::Store;

const LocaleCode en("en-US");
const LocaleCode de("de-DE");

void touch(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList names(const QList<QUrl> &files)
{
    QStringList result;
    for (const QUrl &file : files)
        result.append(file.fileName());
    return result;
}

TEST(StoreCodesTest, CodesSlotsAndUnits)
{
    EXPECT_EQ(StoreCodes::appStorePlatformCodes({AppleDevice::mac, AppleDevice::iphone}),
        (QStringList {"MAC_OS", "IOS"}));
    EXPECT_EQ(StoreCodes::appStorePlatformCode(TargetPlatform::watchos), "IOS");
    EXPECT_EQ(StoreCodes::appStorePlatformCode(TargetPlatform::android), std::nullopt);
    EXPECT_EQ(StoreCodes::appStoreSlot(TargetPlatform::watchos), "APP_WATCH_ULTRA");
    EXPECT_EQ(StoreCodes::playSlots(TargetPlatform::androidTablet),
        (QStringList {"tenInchScreenshots", "sevenInchScreenshots"}));
    EXPECT_TRUE(StoreCodes::playSlots(TargetPlatform::ios).isEmpty());
    EXPECT_EQ(StoreCodes::platformRawValues({TargetPlatform::ios, TargetPlatform::android, TargetPlatform::macos}),
        "android,ios,macos");

    struct Row
    {
        const char *name;
        QList<ScreenAction> actions;
        QList<ScreenChange> changes;
        qint64 units;
    };
    const QList<Row> rows {
        {"uploads count", {ScreenAction::replace, ScreenAction::add}, {ScreenChange::changed, ScreenChange::new_}, 2},
        {"a removal costs one step", {ScreenAction::keep, ScreenAction::keep, ScreenAction::remove},
            {ScreenChange::same, ScreenChange::same, ScreenChange::removed}, 1},
        {"nothing to do", {ScreenAction::keep, ScreenAction::skip}, {ScreenChange::same, ScreenChange::new_}, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ScreenChangeGroup group;
        group.actions = row.actions;
        group.changes = row.changes;
        EXPECT_EQ(StoreCodes::changeGroupUnits({group}), row.units);
    }
    ScreenChangeGroup idle;
    idle.platform = TargetPlatform::android;
    idle.locale = de;
    idle.actions = {ScreenAction::keep};
    idle.changes = {ScreenChange::same};
    ScreenChangeGroup busy = idle;
    busy.locale = en;
    busy.actions = {ScreenAction::replace};
    busy.changes = {ScreenChange::changed};
    const StoreCodes::Cells cells = StoreCodes::reviewedScreenshotCells({idle, busy}, TargetPlatform::android);
    EXPECT_EQ(cells, (StoreCodes::Cells {{"de-DE", 0}, {"en-US", 1}})); // the board drops the empty one
}

TEST(StoreCodesTest, RetryNarrowsRowsAndGroups)
{
    const QSet<LocaleCode> selected {en, de};
    EXPECT_EQ(StoreCodes::rowLocales(std::nullopt, Store::apple, Job::listing(), selected), selected);
    UploadRetry retry;
    retry.insert(Store::apple, Job::screenshots(TargetPlatform::ios), "en-US");
    EXPECT_TRUE(StoreCodes::rowLocales(retry, Store::apple, Job::listing(), selected).isEmpty());

    QList<ASCUploader::PlatformLocaleGroup> groups {{TargetPlatform::ios, en, {}}, {TargetPlatform::ipados, en, {}},
        {TargetPlatform::ios, de, {}}};
    const auto jobOf = [](const ASCUploader::PlatformLocaleGroup &g) { return Job::screenshots(g.platform); };
    EXPECT_EQ(StoreCodes::retryFiltered(groups, std::nullopt, Store::apple, jobOf).size(), 3);
    const auto kept = StoreCodes::retryFiltered(groups, retry, Store::apple, jobOf);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].platform, TargetPlatform::ios);
    EXPECT_EQ(kept[0].locale, en);
}

TEST(StoreCodesTest, ReviewRequestsAndSlots)
{
    const QList<QUrl> files {QUrl::fromLocalFile("/x/01.png"), QUrl::fromLocalFile("/x/02.png")};
    QHash<StoreSlot, LiveSet> live;
    live.insert(StoreSlot {"APP_IPHONE_67", en}, LiveSet::ofShots({{"a", "sum", std::nullopt}}));
    live.insert(StoreSlot {"tenInchScreenshots", en}, LiveSet::ofFailure("unreadable"));
    const QList<StoreCodes::RenderedGroup> groups {
        {TargetPlatform::ios, en, files}, {TargetPlatform::android, en, files}, {TargetPlatform::ipados, de, files}};
    const auto requests = StoreCodes::appStoreReviewRequests(groups, live);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].live.size(), 1);
    EXPECT_EQ(requests[0].live[0].second.shots.size(), 1);
    EXPECT_EQ(requests[1].live[0].first, "APP_IPAD_PRO_3GEN_129");
    EXPECT_TRUE(requests[1].live[0].second.shots.isEmpty());

    const auto tablet = StoreCodes::playReviewRequest({TargetPlatform::androidTablet, en, files}, live);
    ASSERT_EQ(tablet.live.size(), 2);
    EXPECT_TRUE(tablet.live[0].second.isFailed());
    EXPECT_FALSE(tablet.live[1].second.isFailed());

    PlayUploader::PlatformLocaleGroup playGroup {TargetPlatform::androidTablet, de, {{files[0], "01.png"}}};
    const auto slots = StoreCodes::playImageSlots(playGroup);
    ASSERT_EQ(slots.size(), 2);
    EXPECT_EQ(slots[1].slot, "sevenInchScreenshots");
    EXPECT_EQ(slots[1].files, slots[0].files);
    EXPECT_FALSE(StoreCodes::appStoreSlot(ASCUploader::PlatformLocaleGroup {TargetPlatform::android, en, {}}));
    EXPECT_EQ(StoreCodes::appStoreSlot(ASCUploader::PlatformLocaleGroup {TargetPlatform::watchos, en, {}})->slot,
        "APP_WATCH_ULTRA");
}

class PublishItemsTest : public testsupport::TempProfileTest
{
protected:
    void SetUp() override
    {
        RemoteFlags::install([](const QString &) -> std::optional<bool> { return true; });
        project = Project::make("Plans", {TargetPlatform::ios, TargetPlatform::macos, TargetPlatform::android}, {en, de},
            en, "");
        folder = folders.path("project");
        QDir().mkpath(folder);
        choices.project = project;
        choices.projectFolder = folder;
        choices.selectedLocales = {en, de};
        choices.selectedPlatforms = {TargetPlatform::ios, TargetPlatform::macos, TargetPlatform::android};
    }
    void TearDown() override { RemoteFlags::install({}); }

    std::shared_ptr<Project> project;
    QString folder;
    UploadItems::Choices choices;
};

TEST_F(PublishItemsTest, RenderedScreenshotsFollowStoreLocalesAndNameOrder)
{
    const QString shots = folders.path("render/screenshots");
    for (const char *name : {"10.png", "2.png", "3.png"})
        touch(shots + "/android/en/" + name);
    touch(shots + "/android/en/notes.txt");
    touch(shots + "/android/de-DE/01.jpg");
    touch(shots + "/android/xx-nowhere/01.png");
    touch(shots + "/ios/en-US/01-screen.png");
    touch(shots + "/ios/.hidden/01.png");

    const auto play = UploadItems::renderedScreenshots(shots, {TargetPlatform::android}, true);
    ASSERT_EQ(play.size(), 1);
    EXPECT_EQ(play[0].locale, LocaleCode("en")); // counted through its Google Play code, kept as it is
    EXPECT_EQ(names(play[0].files), (QStringList {"10.png", "2.png", "3.png"}));
    const auto groups = UploadItems::appStoreScreenshotGroups(shots, {TargetPlatform::ios, TargetPlatform::macos});
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].screenshots[0].displayName, "01-screen.png");

    const QString render = folders.path("render");
    touch(render + "/feature-graphic/en-US/feature.png");
    touch(render + "/feature-graphic/de-DE/feature.jpeg");
    touch(render + "/feature-graphic/fr-FR/readme.txt");
    auto graphics = UploadItems::featureGraphicItems(render);
    std::sort(graphics.begin(), graphics.end(), [](const auto &a, const auto &b) { return a.locale < b.locale; });
    ASSERT_EQ(graphics.size(), 2);
    EXPECT_EQ(graphics[0].url.fileName(), "feature.jpeg");
}

TEST_F(PublishItemsTest, ListingPrivacyAndNotesItems)
{
    Listing listing;
    listing.name.insert(en, "Plans");
    listing.fullDescription.insert(de, "");
    listing.fullDescription.insert(en, "Plan it.");
    listing.privacyURL = "https://example.com/privacy";
    listing.termsURL = "https://example.com/terms";
    project->setListing(listing);

    choices.includePrivacyPolicy = false;
    choices.uploadsToAppStore = true;
    auto items = UploadItems::appStoreListingItems(choices, {en, de}, AppleDevice::iphone);
    ASSERT_EQ(items.size(), 2); // de-DE stays for its footer's terms link
    EXPECT_EQ(items[0].locale, de);
    EXPECT_EQ(items[0].name, "Plans"); // falls back to the default locale
    EXPECT_EQ(items[1].privacyURL, "");
    EXPECT_TRUE(items[1].description.startsWith("Plan it.\n\n"));
    choices.includePrivacyPolicy = true;
    EXPECT_EQ(UploadItems::appStoreListingItems(choices, {en}, AppleDevice::iphone)[0].privacyURL,
        "https://example.com/privacy");
    choices.includePrivacyPolicy = false;
    EXPECT_EQ(UploadItems::appStorePrivacyItems(choices, {en}).size(), 1); // the switch is the run's choice

    auto release = Release::make(QStringLiteral("1.0"));
    release->setWhatsNew(LocaleTexts {{en, "Fixes"}}, PlatformFamily::apple);
    choices.release = release;
    choices.noteDeviceChoice = {AppleDevice::iphone, AppleDevice::mac};
    choices.sendWhatsNewApple = true;
    const auto devices = UploadItems::releaseNoteDevices(choices);
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[1].second, "MAC_OS");
    auto entry = UploadItems::releaseNoteEntry(choices, devices[0], release, std::nullopt);
    EXPECT_EQ(entry.items.size(), 2); // de-DE falls back to en-US
    UploadRetry retry;
    retry.insert(Store::apple, Job::listing(), "en-US");
    EXPECT_TRUE(UploadItems::releaseNoteEntry(choices, devices[0], release, retry).items.isEmpty());
    choices.sendWhatsNewApple = false;
    EXPECT_TRUE(UploadItems::releaseNoteEntry(choices, devices[0], release, std::nullopt).items.isEmpty());
}

TEST_F(PublishItemsTest, PlayListingVideoLinks)
{
    struct Row
    {
        const char *name;
        std::optional<LocaleTexts> video;
        std::optional<QString> expected;
    };
    const QList<Row> rows {
        {"no map", std::nullopt, std::nullopt},
        {"blank link clears", LocaleTexts {{en, "  "}}, QString()},
        {"playlist is dropped", LocaleTexts {{en, "https://www.youtube.com/playlist?list=PL123"}}, std::nullopt},
        {"valid link normalised", LocaleTexts {{en, "https://youtu.be/dQw4w9WgXcQ"}},
            QString("https://www.youtube.com/watch?v=dQw4w9WgXcQ")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Listing listing;
        listing.name.insert(en, "Plans");
        listing.playVideoURL = row.video;
        project->setListing(listing);
        const auto items = UploadItems::playListingItems(choices, {en});
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].video, row.expected);
    }
}

TEST_F(PublishItemsTest, PreviewsThatFailTheirCheckAreSkippedWithTheirReason)
{
    touch(folder + "/videos/iphone/en-US/01.mov");
    touch(folder + "/videos/iphone/en-US/02.mp4");
    touch(folder + "/videos/iphone/en-US/03.m4v");
    touch(folder + "/videos/mac/en-US/01.mov");
    const UploadItems::PreviewChecker check = [](QString path, AppPreviewSpec spec) -> QCoro::Task<QStringList> {
        if (path.endsWith("02.mp4"))
            throw std::runtime_error("not a video");
        if (path.endsWith("03.m4v") || spec.previewType == "DESKTOP")
            co_return QStringList {"Too short.", "Wrong size."};
        co_return QStringList();
    };
    const auto previews = coretest::runTask(UploadItems::appPreviewGroups(choices, {en, de}, check));
    ASSERT_EQ(previews.groups.size(), 1);
    EXPECT_EQ(previews.groups[0].previews.size(), 1);
    ASSERT_EQ(previews.skipped.size(), 3);
    EXPECT_EQ(previews.skipped[0].message,
        "App preview 02.mp4 skipped: It couldn't be read as a video. Fix it on the Screenshots tab.");
    EXPECT_EQ(previews.skipped[1].message, "App preview 03.m4v skipped: Too short. Fix it on the Screenshots tab.");
    EXPECT_EQ(previews.skipped[2].platform, TargetPlatform::macos);

    // The App Store rules themselves: a text file is no video.
    choices.selectedPlatforms = {TargetPlatform::macos};
    const auto real = coretest::runTask(UploadItems::appPreviewGroups(choices, {en}, {}));
    ASSERT_EQ(real.skipped.size(), 1);
    EXPECT_EQ(real.skipped[0].message,
        "App preview 01.mov skipped: It couldn't be read as a video. Fix it on the Screenshots tab.");

    choices.selectedPlatforms = {TargetPlatform::watchos};
    project->setPlatforms({TargetPlatform::watchos});
    const auto none = coretest::runTask(UploadItems::appPreviewGroups(choices, {en}, check));
    EXPECT_TRUE(none.groups.isEmpty());
    EXPECT_TRUE(none.skipped.isEmpty());
}

TEST(LengthRejectionTest, ReadsFieldAndLanguage)
{
    Listing listing;
    listing.fullDescription.insert(LocaleCode("de-DE"), QString(4100, 'x'));
    listing.name.insert(LocaleCode("en-US"), "Plans");
    const QList<LocaleCode> locales {LocaleCode("de-DE"), LocaleCode("en-US")};
    struct Row
    {
        const char *text;
        std::optional<Listing::Field> field;
        const char *locale;
    };
    const QList<Row> rows {
        {"The full description is too long for language DE-de", Listing::Field::fullDescription, "de-DE"},
        {"Promotional text TOO LONG in language en", Listing::Field::shortDescription, "en-US"},
        {"Title and description too long, language de", Listing::Field::fullDescription, "de-DE"},
        {"Title too long", std::nullopt, ""},
        {"Title too long for language fr", std::nullopt, ""},
        {"Title is invalid for language en", std::nullopt, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        const auto violations = LengthRejection::tooLongViolations(row.text, listing, locales);
        ASSERT_EQ(violations.has_value(), row.field.has_value());
        if (!violations)
            continue;
        ASSERT_EQ(violations->size(), 1);
        const ListingViolation &v = violations->first();
        EXPECT_EQ(v.family, PlatformFamily::google);
        EXPECT_EQ(v.field, *row.field);
        EXPECT_EQ(v.locale, LocaleCode(row.locale));
    }
    const auto full = LengthRejection::tooLongViolations("full description too long, language de-DE", listing, locales);
    EXPECT_EQ(full->first().charCount, 4100);
    EXPECT_GT(full->first().limit, 3900);
}

} // namespace
