// The whole import against the loopback stores, their media host and the public lookup.
#include "app/appstore/ASCDownloader.h"
#include "app/core/ProfileStore.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/model/ReleaseStatus.h"
#include "app/publish/ProjectMediaError.h"
#include "tests/import/ImportTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

using namespace importtest;
using StoreImporter::Input;
using testsupport::FakeResponse;

namespace {

// Compared as the whole warnings list, so it must match the importer's text to the letter.
const QString noIcon = QStringLiteral(
    "No app icon found. We look at the App Store listing, your latest App Store Connect build, and the Play listing. "
    "An app that isn't released, has no build uploaded, and has no Play icon set has nothing to pull. Set one from "
    "the project's icon tile.");

// Fixture for complete runs. The input builders choose which stores take part, and the helpers
// below place pictures on the media host and point the store's answers at them.
class StoreImporterRunTest : public ImportTest
{
protected:
    // Each call makes a new random credential ID, so a test that compares the ID must keep the
    // input it passed to the run. An empty bundle ID stands for a key chosen without an app.
    Input appleInput(const QString &bundle = QStringLiteral("com.example.app"))
    {
        Input input;
        input.ascCredentials = ascCredentials();
        input.bundleID = bundle;
        input.ascCredentialID = QUuid::createUuid();
        return input;
    }
    Input playInput()
    {
        Input input;
        input.playCredentials = PlayUploader::Credentials {serviceAccount()};
        input.packageName = QStringLiteral("com.example.app");
        input.playCredentialID = QUuid::createUuid();
        return input;
    }
    // Starts from the App Store input and copies over the three Google Play fields; a Play field
    // added to playInput has to be copied here as well.
    Input bothInput()
    {
        Input input = appleInput();
        const Input google = playInput();
        input.playCredentials = google.playCredentials;
        input.packageName = google.packageName;
        input.playCredentialID = google.playCredentialID;
        return input;
    }
    // One iPhone screenshot of the App Store localization, served by the media host.
    void appleScreenshot(const QString &localization, const QString &name)
    {
        const QString shot = asc.addScreenshot(asc.addScreenshotSet(localization, "APP_IPHONE_67"));
        // The importer fills {w}, {h} and {f} of the template with the asset's width, height and
        // png, which gives 1290x2796bb.png. The picture served is only 3 by 6, as the address
        // depends on the stated size, not on the pixels.
        mediaURL("/apple/" + name + "/1290x2796bb.png", pngBytes(3, 6));
        asc.setAttributes(shot,
            {{"imageAsset",
                QJsonObject {{"templateUrl", media.baseUrl().toString() + "/apple/" + name + "/{w}x{h}bb.{f}"},
                    {"width", 1290}, {"height", 2796}}}});
    }
    // Makes the public lookup answer with this artwork path. The importer asks for the 1024 pixel
    // PNG beside it, so a test must serve that address, not the one given here.
    void artwork(const QString &path)
    {
        answerLookup(QJsonDocument(
            QJsonObject {{"results", QJsonArray {QJsonObject {{"artworkUrl512", media.baseUrl().toString() + path}}}}})
                .toJson());
    }
};

} // namespace

// The choice of stores is checked before the first progress line and before App Store Connect is
// contacted.
TEST_F(StoreImporterRunTest, NoStoreSelectedFailsBeforeAnything)
{
    const auto error
        = testsupport::errorOf<StoreImporter::ImportError>(StoreImporter::run(Input {}, progress(), context()));
    EXPECT_EQ(QString::fromUtf8(error.what()),
        "Pick at least one store (App Store Connect or Google Play) to import from.");
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(asc.server().requests().isEmpty());
}

// A key alone is enough to run: the App Store isn't asked, and the project is built from defaults,
// with iOS taken from the chosen store, en-US as its language and 1.0.0 as its version.
TEST_F(StoreImporterRunTest, AppStoreKeyWithoutBundleIDBuildsAnEmptyProject)
{
    Input input = appleInput(QString());
    const auto out = run(input);
    EXPECT_EQ(lines, QStringList {"Assembling project…"});
    EXPECT_EQ(asc.apiRequestCount(), 0);
    EXPECT_TRUE(media.requests().isEmpty()); // no bundle ID and no listing: no icon candidate
    EXPECT_EQ(out.project->platforms(), QList<TargetPlatform> {TargetPlatform::ios});
    EXPECT_EQ(out.project->locales(), QList<LocaleCode> {LocaleCode("en-US")});
    EXPECT_EQ(out.project->defaultLocale(), LocaleCode("en-US"));
    EXPECT_EQ(out.project->listing(), Listing::empty());
    EXPECT_EQ(out.project->name(), "Imported");
    EXPECT_EQ(out.project->bundleID(), std::nullopt);
    EXPECT_EQ(out.project->ascCredentialID(), input.ascCredentialID);
    EXPECT_EQ(out.release->version(), "1.0.0");
    EXPECT_EQ(out.release->status(), ReleaseStatus::draft);
    // The release is handed back unattached; joining it to the project is left to the caller.
    EXPECT_EQ(out.release->project(), nullptr);
    // A missing icon is a warning and doesn't fail the import.
    EXPECT_EQ(out.warnings, QStringList {noIcon});
    EXPECT_EQ(out.screenshotCount + out.previewCount + out.featureGraphicCount + out.creativeCount, 0);
}

// Follows one store from the listing to the files on disk: texts and version from App Store
// Connect, two screenshots from the media host, and the icon through the public lookup.
TEST_F(StoreImporterRunTest, AppStoreAloneWritesScreenshotsAndTheLookupIcon)
{
    const QString localization = seedAppStoreApp();
    appleScreenshot(localization, "one");
    appleScreenshot(localization, "two");
    const QByteArray icon = pngBytes(16, 16, Qt::green);
    mediaURL("/art/1024x1024bb.png", icon);
    artwork("/art/512x512bb.jpg");

    Input input = appleInput();
    // A name given by the user is trimmed before it is used: "  My App  " becomes "My App".
    input.projectName = QStringLiteral("  My App  ");
    const auto out = run(input);

    EXPECT_EQ(out.project->name(), "My App");
    EXPECT_EQ(out.project->bundleID(), "com.example.app");
    EXPECT_TRUE(out.project->ascAppID().has_value());
    EXPECT_EQ(out.project->listing().fullDescription.value(LocaleCode("en-US")), "Apple text");
    EXPECT_EQ(out.release->version(), "2.0");
    EXPECT_EQ(out.release->status(), ReleaseStatus::live);
    EXPECT_EQ(out.release->whatsNew().value(LocaleCode("en-US")), "Apple news");
    EXPECT_EQ(out.screenshotCount, 2);
    EXPECT_TRUE(out.iconImported);
    EXPECT_TRUE(out.warnings.isEmpty());
    EXPECT_EQ(out.project->iconRelativePath(), "icon.png");
    EXPECT_EQ(projectFile(out, "icon.png"), icon);
    // The project's folder is named after its ID, in lower case and without braces.
    const QString id = out.project->id().toString(QUuid::WithoutBraces).toLower();
    const QStringList files = libraryFiles();
    // Two screenshots and one icon. The run writes media only, so a file for the project's own
    // data would make this four.
    EXPECT_EQ(files.size(), 3);
    EXPECT_TRUE(files.contains(id + "/icon.png"));
    EXPECT_EQ(files.filter(id + "/screenshots/source/iphone/en-US/").size(), 2);
    // The first and last lines fix the order of the run: the listing is looked up first and the
    // icon is fetched last, after the screenshots.
    EXPECT_EQ(lines.first(), "Looking up com.example.app on App Store Connect…");
    EXPECT_TRUE(lines.contains(LocaleCode::flag(LocaleCode("en-US")) + " en-US — downloading 2 iPhone screenshot(s)…"));
    EXPECT_EQ(lines.last(), "Downloading app icon…");
    // The lookup asked for the 1024 px PNG rendition.
    EXPECT_EQ(media.requests("GET", "/art/1024x1024bb.png").size(), 1);
}

TEST_F(StoreImporterRunTest, PlayAloneWritesScreenshotsFeatureGraphicAndIcon)
{
    seedPlayApp({{"title", "Play Title"}, {"shortDescription", "Short"}, {"fullDescription", "Play text"}});
    play.setImages("com.example.app", "en-US", "featureGraphic", {"fg"});
    play.setImages("com.example.app", "en-US", "icon", {"icon"});
    // These are the addresses Google Play hands out. The importer appends =s0 before it downloads,
    // so the pictures below are registered with that ending; /play/missing has no such answer and
    // comes back as a 404.
    answerPlayImages("en-US", "phoneScreenshots", {mediaURL("/play/a"), mediaURL("/play/missing")});
    answerPlayImages("en-US", "featureGraphic", {mediaURL("/play/fg")});
    answerPlayImages("en-US", "icon", {mediaURL("/play/icon")});
    media.on("GET", "/play/a=s0", FakeResponse {200, pngBytes(), "image/png"});
    media.on("GET", "/play/fg=s0", FakeResponse {200, pngBytes(20, 10), "image/png"});
    media.on("GET", "/play/icon=s0", FakeResponse {200, jpegBytes(), "image/jpeg"});

    const auto out = run(playInput());
    // With no name in the input, the store's title names the project.
    EXPECT_EQ(out.project->name(), "Play Title");
    EXPECT_EQ(out.project->platforms(), QList<TargetPlatform> {TargetPlatform::android});
    EXPECT_EQ(out.project->packageName(), "com.example.app");
    EXPECT_EQ(out.project->listing().shortDescription.value(LocaleCode("en-US")), "Short");
    EXPECT_EQ(out.release->status(), ReleaseStatus::live);
    // The same version as in a project built without any listing.
    EXPECT_EQ(out.release->version(), "1.0.0");
    EXPECT_EQ(out.screenshotCount, 1); // the 404 is left out
    EXPECT_EQ(out.featureGraphicCount, 1);
    EXPECT_TRUE(out.iconImported);
    // The JPEG icon is stored as a PNG.
    EXPECT_TRUE(projectFile(out, "icon.png").startsWith("\x89PNG"));
    // The feature graphic is kept byte for byte at its 20 by 10 size, whereas the icon above is
    // converted.
    EXPECT_EQ(projectFile(out, "feature-graphic/en-US/feature.png"), pngBytes(20, 10));
}

// Two runs in one test: first both stores answer and their texts are merged, then App Store
// Connect doesn't know the app and the import goes on with Google Play alone.
TEST_F(StoreImporterRunTest, BothStoresMergeAndAnAppStoreGapKeepsThePlayListing)
{
    seedAppStoreApp();
    seedPlayApp({{"title", "Play Title"}, {"fullDescription", "Play text"}});
    const auto both = run(bothInput());
    EXPECT_EQ(both.project->platforms(), (QList<TargetPlatform> {TargetPlatform::ios, TargetPlatform::android}));
    // The App Store's text is shared; Google Play keeps its own where it differs.
    EXPECT_EQ(both.project->listing().fullDescription.value(LocaleCode("en-US")), "Apple text");
    EXPECT_EQ(both.project->listing().texts(Listing::Field::fullDescription, PlatformFamily::google)
                  .value(LocaleCode("en-US")),
        "Play text");
    // Gaps are reported only for a store that was skipped, so a full import has none.
    EXPECT_TRUE(both.accessGaps.isEmpty());

    // The key cannot see the app: the App Store is skipped with a gap, Google Play still read.
    lines.clear();
    Input refused = bothInput();
    // An app that isn't seeded in the App Store. The package name stays valid, so only one of the
    // two stores drops out.
    refused.bundleID = QStringLiteral("com.other.app");
    const auto out = run(refused);
    // Ends the test here if the list is empty, since first() below needs an element.
    ASSERT_EQ(out.accessGaps.size(), 1);
    EXPECT_EQ(out.accessGaps.first().store(), StoreAccessGap::Store::appStore);
    EXPECT_TRUE(lines.contains("Skipping the App Store listing for now."));
    EXPECT_EQ(out.project->name(), "Play Title");
    EXPECT_EQ(out.release->status(), ReleaseStatus::live);
    // The bundle ID comes from the input and is kept although the App Store listing was skipped.
    EXPECT_EQ(out.project->bundleID(), "com.other.app");
}

// A gap is tolerated only while another store delivers. When both refuse, both skips are reported,
// the run throws the App Store's gap, the first one met, and no project is assembled.
TEST_F(StoreImporterRunTest, BothStoresRefusedFailsWithTheAppStoreGap)
{
    Input input = bothInput();
    input.bundleID = QStringLiteral("com.unknown");
    input.packageName = QStringLiteral("com.unknown");
    // Google Play refuses when the edit is opened, which is the first step of reading its listing.
    play.server().enqueue("POST", ".*/edits", FakeResponse::json(403, R"({"error":{"message":"denied"}})"));
    const auto gap = testsupport::errorOf<StoreAccessGap>(StoreImporter::run(input, progress(), context()));
    EXPECT_EQ(gap.store(), StoreAccessGap::Store::appStore);
    EXPECT_TRUE(lines.contains("Skipping the App Store listing for now."));
    EXPECT_TRUE(lines.contains("Skipping the Play Store listing for now."));
    EXPECT_FALSE(lines.contains("Assembling project…"));
}

// A server error is not an access gap. Skipping the store would give a project that silently lacks
// its App Store half, so the run ends instead.
TEST_F(StoreImporterRunTest, AnAppStoreNetworkErrorEndsTheRunBeforeGooglePlay)
{
    asc.server().enqueue("GET", "/v1/apps", FakeResponse::text(500, "down"));
    seedPlayApp({{"title", "Play Title"}});
    testsupport::errorOf<ASCDownloader::FetchError>(StoreImporter::run(bothInput(), progress(), context()));
    // No request at all reached Google Play, which also shows that the App Store is read first.
    EXPECT_TRUE(play.server().requests().isEmpty());
}

TEST_F(StoreImporterRunTest, ACancelledRunLeavesNoFolderBehind)
{
    const QString localization = seedAppStoreApp();
    appleScreenshot(localization, "one");
    mediaURL("/art/1024x1024bb.png", pngBytes());
    artwork("/art/512x512bb.jpg");
    // Cancelled once the screenshots are stored.
    onLine = [this](const QString &line) {
        // Cancels from inside the progress callback, so the point in the run is fixed by the line
        // reported and not by timing.
        if (line == "Downloading app icon…")
            cancel->cancel();
    };
    testsupport::errorOf<Cancelled>(StoreImporter::run(appleInput(), progress(), context()));
    // The screenshot stored before the cancellation has to be removed again, not only the
    // temporary downloads.
    EXPECT_TRUE(libraryFiles().isEmpty());
}

// The iPhone screenshot belongs to a slot that can be stored and the iPad one to a slot that
// can't, so the run fails with a project folder already in the library. That folder must go as a
// whole.
TEST_F(StoreImporterRunTest, AFailedHandOverRemovesTheNewProjectsFolder)
{
    const QString localization = seedAppStoreApp();
    appleScreenshot(localization, "one");
    // A second slot whose folder cannot be made: the "ipad" device folder is taken by a file.
    const QString shot = asc.addScreenshot(asc.addScreenshotSet(localization, "APP_IPAD_PRO_3GEN_129"));
    asc.setAttributes(shot,
        {{"imageAsset",
            QJsonObject {{"templateUrl", media.baseUrl().toString() + "/ipad/{w}x{h}bb.{f}"}, {"width", 2048},
                {"height", 2732}}}});
    mediaURL("/ipad/2048x2732bb.png", pngBytes());
    // The blocker can't be placed before the run, because the folder's name contains an ID that
    // the run creates. The progress line for the iPad slot is the moment when the folder exists
    // and the slot isn't stored yet.
    onLine = [](const QString &line) {
        if (!line.contains("iPad screenshot"))
            return;
        // The project's folder is the only one in the library by now.
        const QDir library(ProfileStore::libraryFolder());
        // value(0) gives an empty string when there is no folder, where at(0) would stop the
        // program.
        const QString project = library.entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
        QDir(library.filePath(project)).mkpath("screenshots/source");
        QFile blocker(library.filePath(project + "/screenshots/source/ipad"));
        // Opening for writing creates the empty file, which is all that is needed to block the
        // folder. A failed ASSERT leaves only this callback, not the test.
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    };
    testsupport::errorOf<ProjectMediaError>(StoreImporter::run(appleInput(), progress(), context()));
    EXPECT_TRUE(libraryFiles().isEmpty());
    // Looks for folders as well, so an emptied project folder left behind would fail the test.
    EXPECT_TRUE(QDir(ProfileStore::libraryFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}
