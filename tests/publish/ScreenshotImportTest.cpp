/*
 * Runs the screenshot, preview and feature graphic imports on a temporary project folder, then
 * checks what reached the disk, the project's orientation, the publish manifest and the error
 * list. Every test starts from a fresh directory and an iOS and watchOS project held in memory.
 * Screenshot imports report a refusal by returning false and sending a message, while the other
 * imports throw ProjectMediaError. Many tests place older files first, because the rules on
 * numbering, replacing and keeping only show against existing content. Some also read the kept
 * folder listing before an import, so that a stale listing would be noticed afterwards.
 */
#include "app/publish/ScreenshotImport.h"

#include "MediaFixtures.h"
#include "app/core/ProjectFolders.h"
#include "app/model/MediaFiles.h"
#include "app/model/Project.h"
#include "app/model/ProjectPlatforms.h"
#include "app/model/PublishManifest.h"
#include "app/publish/ProjectMediaError.h"
#include "tests/core/RunTask.h"
#include "tests/support/SmallDisk.h"

#include <QImageReader>
#include <QTemporaryDir>

using namespace mediafixtures;
namespace SI = ScreenshotImport;

namespace {

// Its text must match the "en-US" that shots() and the manifest keys spell out.
const LocaleCode en("en-US");

// The slot starts in the platform's default orientation. An import may turn it to suit the
// picture, as the landscape test shows for iOS.
DeviceSlot slotOf(TargetPlatform platform)
{
    return DeviceSlot::make(platform, ProjectPlatforms::defaultOrientation(platform));
}

// SetUp does not create folder(), so a test can tell whether an import made it.
class ScreenshotImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No orientation is set here, so a later value in platformOrientations() comes from an
        // import.
        project = Project::make("Hiker", {TargetPlatform::ios, TargetPlatform::watchos}, {en}, en, "");
    }

    QString folder() const { return dir.filePath("project"); }
    QString pictures() const { return dir.filePath("pictures"); }
    // The device is the folder's name, not the platform. The default "iphone" goes with import()'s
    // default of iOS; for the watch, pass the id from its ScreenshotSize.
    QString shots(const QString &device = "iphone") const
    {
        return QDir(folder()).filePath("screenshots/source/" + device + "/en-US");
    }
    // Sorted by name, so a whole folder can be compared with one list, and a leftover or missing
    // file fails the test. Hidden files are not listed.
    QStringList names(const QString &path) const { return QDir(path).entryList(QDir::Files, QDir::Name); }

    // Clears the messages of the previous call first, so errors describes the latest import alone.
    // The default screen 3 is stored as 03-screen.
    bool import(const QString &picture, TargetPlatform platform = TargetPlatform::ios, int screen = 3)
    {
        errors.clear();
        return SI::importScreenshots(picture, *project, folder(), slotOf(platform), en, screen,
            [this](const QString &message) { errors.append(message); });
    }

    QTemporaryDir dir;
    // Shared because the background import takes the pointer itself, while the direct one takes a
    // reference.
    std::shared_ptr<Project> project;
    QStringList errors;
};

} // namespace

TEST_F(ScreenshotImportTest, AcceptsOnlyScreenshotFormats)
{
    const QString gif = write(pictures(), "shot.gif", "GIF89a");
    EXPECT_FALSE(import(gif));
    EXPECT_EQ(errors, QStringList {"Only PNG, JPEG and HEIC are accepted for screenshots."});
    // The refusal comes before anything is written: no project folder and no orientation are left
    // behind.
    EXPECT_FALSE(QFileInfo::exists(folder()));
    EXPECT_FALSE(project->platformOrientations().has_value());

    // The extension is matched without regard to case, and the stored name gets a lower-case one.
    const QString upper = saveImage(pictures(), "shot.PNG", bands(1290, 2796, {Qt::red}), "png");
    EXPECT_TRUE(import(upper));
    EXPECT_EQ(names(shots()), QStringList {"03-screen.png"});
}

TEST_F(ScreenshotImportTest, ReplacesTheScreensPictureInAnyFormat)
{
    write(shots(), "03-screen.jpg", "older jpeg");
    // A neighbour with the same extension shows that only the file of the imported screen is
    // replaced.
    write(shots(), "04-screen.jpg", "another screen");
    // The editor's kept listing of the folder, read before the import, follows it.
    EXPECT_EQ(MediaFiles::keptScreenshotFile(shots(), 3), QDir(shots()).filePath("03-screen.jpg"));
    const QString picture = saveImage(pictures(), "shot.jpg", bands(1000, 1000, {Qt::blue}), "jpg");
    EXPECT_TRUE(import(picture));
    // The new file is a PNG, so it does not overwrite 03-screen.jpg by name. The old file has to
    // be removed as well, or screen 3 would have two pictures.
    EXPECT_EQ(names(shots()), (QStringList {"03-screen.png", "04-screen.jpg"}));
    EXPECT_EQ(MediaFiles::keptScreenshotFile(shots(), 3), QDir(shots()).filePath("03-screen.png"));
    // A square picture counts as portrait: the iPhone's own size.
    EXPECT_EQ(QImageReader(QDir(shots()).filePath("03-screen.png")).size(), QSize(1290, 2796));
    EXPECT_EQ(ProjectPlatforms::orientation(*project, TargetPlatform::ios), Orientation::portrait);
}

TEST_F(ScreenshotImportTest, AFailedImportKeepsTheOldFileAndTheManifest)
{
    write(shots(), "03-screen.png", "older png");
    // A successful import replaces the screen's picture in any format, so both old files are at
    // risk here and both must survive the failure.
    write(shots(), "03-screen.heic", "older heic");
    PublishManifest manifest;
    // This is the very entry a successful import for iOS and en-US would drop.
    manifest.entries.insert("asc|ios|en-US", {QDateTime::currentDateTimeUtc(), 1, PublishManifest::Source::upload});
    PublishManifest::save(manifest, folder());

    // The extension is an accepted one, so the import gets past the format check and fails only
    // when the picture is read.
    const QString fake = write(pictures(), "fake.png", "not a picture");
    EXPECT_FALSE(import(fake));
    EXPECT_EQ(errors, QStringList {"Couldn't read image at fake.png."});
    EXPECT_EQ(read(QDir(shots()).filePath("03-screen.png")), QByteArray("older png"));
    EXPECT_EQ(read(QDir(shots()).filePath("03-screen.heic")), QByteArray("older heic"));
    EXPECT_EQ(PublishManifest::load(folder()).entries.keys(), QStringList {"asc|ios|en-US"});
}

TEST_F(ScreenshotImportTest, LandscapePicturesTurnTheSlotAndTheProject)
{
    // Wider than tall, and exactly the iPhone size turned on its side, so the stored picture keeps
    // 2796 × 1290.
    const QString wide = saveImage(pictures(), "wide.png", bands(2796, 1290, {Qt::red}), "png");
    EXPECT_TRUE(import(wide));
    EXPECT_EQ(ProjectPlatforms::orientation(*project, TargetPlatform::ios), Orientation::landscape);
    EXPECT_EQ(QImageReader(QDir(shots()).filePath("03-screen.png")).size(), QSize(2796, 1290));

    // Watch keeps the slot's orientation whatever the picture's shape, and the project is untouched.
    project->setPlatformOrientations(std::nullopt);
    // The first import set landscape, and the reset above clears it. Whatever the last check finds
    // can therefore only come from this watch import.
    EXPECT_TRUE(import(wide, TargetPlatform::watchos, 1));
    const ScreenshotSize watch = screenshotSize(TargetPlatform::watchos);
    EXPECT_EQ(QImageReader(QDir(shots(watch.id)).filePath("01-screen.png")).size(), QSize(watch.width, watch.height));
    EXPECT_FALSE(project->platformOrientations().has_value());
}

TEST_F(ScreenshotImportTest, ImportingDropsOnlyTheSlotsManifestEntries)
{
    const QString picture = saveImage(pictures(), "shot.png", bands(1290, 2796, {Qt::red}), "png");
    EXPECT_TRUE(import(picture));
    // With no manifest to clean, the import does not create one.
    EXPECT_FALSE(QFileInfo::exists(QDir(folder()).filePath("publish-manifest.json")));

    PublishManifest manifest;
    // One key matches the slot, one differs in locale and one in platform. Only the first may go,
    // so both parts have to be compared.
    for (const char *key : {"asc|ios|en-US", "asc|ios|de-DE", "asc|watchos|en-US"})
        manifest.entries.insert(key, {QDateTime::currentDateTimeUtc(), 1, PublishManifest::Source::upload});
    PublishManifest::save(manifest, folder());
    EXPECT_TRUE(import(picture));
    EXPECT_EQ(PublishManifest::load(folder()).entries.keys(), (QStringList {"asc|ios|de-DE", "asc|watchos|en-US"}));
}

TEST_F(ScreenshotImportTest, RefusesALocaleThatIsNoFolderName)
{
    // The picture is valid and already the right size, which leaves the locale as the one reason
    // for a refusal.
    const QString picture = saveImage(pictures(), "shot.png", bands(1290, 2796, {Qt::red}), "png");
    errors.clear();
    EXPECT_FALSE(SI::importScreenshots(picture, *project, folder(), slotOf(TargetPlatform::ios), LocaleCode("../../x"),
        1, [this](const QString &message) { errors.append(message); }));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x")));
}

TEST_F(ScreenshotImportTest, DownloadsArePlacedAfterTheHighestScreenWithCleanedNames)
{
    // Numbering goes by the highest number, not by the count of files: with only 02 present, the
    // next one is 03.
    write(shots(), "02-screen.png", "2");
    const QStringList downloads {write(pictures(), "01-imported.png", "a"), write(pictures(), "02-imported.png", "b")};
    // Reads the folder's listing before the download, so the same question afterwards shows that
    // the kept listing was renewed.
    EXPECT_FALSE(MediaFiles::keptScreenshotFile(shots(), 3));
    // A number already in the downloaded name is kept as part of it, so 01-imported.png becomes
    // 03-01-imported.png.
    EXPECT_EQ(SI::saveDownloadedScreenshots(downloads, folder(), "iphone", en),
        (QStringList {QDir(shots()).filePath("03-01-imported.png"), QDir(shots()).filePath("04-02-imported.png")}));
    EXPECT_EQ(MediaFiles::keptScreenshotFile(shots(), 3), QDir(shots()).filePath("03-01-imported.png"));

    // Each device folder is numbered on its own, so the iPad starts at 01 although the iPhone
    // already has 04.
    const QString other = QDir(folder()).filePath("screenshots/source/ipad/en-US");
    const QString longName = QString(45, QLatin1Char('a')) + ".JPG";
    const QStringList saved
        = SI::saveDownloadedScreenshots({write(pictures(), "Shot 1 (final).png", "c"), write(pictures(), longName, "d"),
                                            write(pictures(), "bare", "e")},
            folder(), "ipad", en);
    // Each space or bracket turns into its own dash, so "1 (" gives "1--". The 45 letters are cut
    // to 40 without touching the extension, and a name with no extension gets .png.
    EXPECT_EQ(names(other),
        (QStringList {"01-Shot-1--final-.png", "02-" + QString(40, QLatin1Char('a')) + ".JPG", "03-bare.png"}));
    EXPECT_EQ(read(saved.at(2)), QByteArray("e"));

    EXPECT_THROW(
        SI::saveDownloadedScreenshots({write(pictures(), "run.sh", "x")}, folder(), "ipad", en), ProjectMediaError);
}

TEST_F(ScreenshotImportTest, PreviewsAreNumberedAfterTheHighestAndReplacedInPlace)
{
    const QString videos = QDir(folder()).filePath("videos/iphone/en-US");
    write(videos, "01-preview.mov", "1");
    write(videos, "02-preview.mp4", "2");
    // Unlike downloads, previews lose their own names. The extension keeps its case, and a file
    // without one becomes .mov.
    const QStringList added = SI::importPreviews(
        {write(pictures(), "clip.MP4", "3"), write(pictures(), "raw", "4")}, folder(), "iphone", en);
    EXPECT_EQ(names(videos), (QStringList {"01-preview.mov", "02-preview.mp4", "03-preview.MP4", "04-preview.mov"}));
    EXPECT_EQ(added.size(), 2);

    const QString converted = write(pictures(), "converted.mov", "2 as mov");
    // The replacement keeps number 02 but takes the new file's extension, so the old .mp4 must go
    // or two files would share the number.
    EXPECT_EQ(SI::replaceMediaFile(QDir(videos).filePath("02-preview.mp4"), converted),
        QDir(videos).filePath("02-preview.mov"));
    EXPECT_EQ(names(videos), (QStringList {"01-preview.mov", "02-preview.mov", "03-preview.MP4", "04-preview.mov"}));
    EXPECT_EQ(read(QDir(videos).filePath("02-preview.mov")), QByteArray("2 as mov"));

    // A replacement that is not there: the old file stays.
    EXPECT_THROW(
        SI::replaceMediaFile(QDir(videos).filePath("01-preview.mov"), pictures() + "/gone.mp4"), ProjectMediaError);
    EXPECT_TRUE(QFileInfo::exists(QDir(videos).filePath("01-preview.mov")));

    SI::removeMediaFile(QDir(videos).filePath("04-preview.mov"));
    // Removing a file that is already gone is an error, not a silent success.
    EXPECT_THROW(SI::removeMediaFile(QDir(videos).filePath("04-preview.mov")), ProjectMediaError);
}

TEST_F(ScreenshotImportTest, FeatureGraphicsKeepOneFilePerLocale)
{
    EXPECT_FALSE(SI::featureGraphicURL(folder(), en).has_value());
    SI::importFeatureGraphic(write(pictures(), "Graphic.PNG", "png graphic"), folder(), en);
    // The second graphic has another extension, so the first must be deleted rather than
    // overwritten to leave one file.
    SI::importFeatureGraphic(write(pictures(), "Graphic.JPG", "jpg graphic"), folder(), en);
    const QString graphics = QDir(folder()).filePath("feature-graphic/en-US");
    EXPECT_EQ(names(graphics), QStringList {"feature.jpg"});
    EXPECT_EQ(SI::featureGraphicURL(folder(), en), QDir(graphics).filePath("feature.jpg"));

    // A refused picture leaves the stored one.
    EXPECT_THROW(SI::importFeatureGraphic(write(pictures(), "x.gif", "gif"), folder(), en), ProjectMediaError);
    EXPECT_EQ(names(graphics), QStringList {"feature.jpg"});

    SI::removeFeatureGraphic(folder(), en);
    write(graphics, "feature.gif", "not looked for");
    // Empty for two reasons at once: the JPEG was removed, and a .gif is not accepted as a feature
    // graphic.
    EXPECT_FALSE(SI::featureGraphicURL(folder(), en).has_value());
}

// On a full disk the import says so and names the place, whether the picture is copied as it is
// or drawn at the slot's size first.
TEST_F(ScreenshotImportTest, AnImportOnAFullDiskNamesTheCause)
{
    // Already at the slot's size, so it is copied as it is; the next one has to be redrawn and
    // fails in another place.
    const QString exact = saveImage(pictures(), "exact.png", bands(1290, 2796, {Qt::red}), "png");
    const QString resized = saveImage(pictures(), "small.png", bands(100, 200, {Qt::red}), "png");
    testsupport::SmallDisk disk(folder(), 1 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a small disk here";
    // Made while there is still room, so that the failure comes from writing the picture and not
    // from creating its folder.
    QDir().mkpath(shots());
    disk.fill();
    const struct
    {
        QString picture;
        QString fixedText;
    } cases[] = {
        {exact, "Couldn't write \u201C03-screen.png\u201D."},
        {resized, "Couldn't write resized PNG to disk."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixedText.toStdString());
        EXPECT_FALSE(import(c.picture));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().startsWith(c.fixedText)) << errors.first().toStdString();
        EXPECT_TRUE(errors.first().contains("no space left on the disk")) << errors.first().toStdString();
        EXPECT_TRUE(errors.first().contains(QDir::toNativeSeparators(folder()))) << errors.first().toStdString();
    }
}

// A project whose folder was made and is gone gets no new folder from an import (in the window or
// off it): the screenshot is refused with a sentence, and nothing is written where it was.
TEST_F(ScreenshotImportTest, AnImportIntoAGoneProjectFolderWritesNothing)
{
    ProjectFolders record;
    const QString picture = saveImage(pictures(), "shot.png", bands(1290, 2796, {Qt::red}), "png");
    // Recording the folder is what makes the difference. In the tests that skip this step, an
    // import creates a missing project folder by itself.
    ASSERT_TRUE(record.make(project->id(), folder()));
    ASSERT_TRUE(QDir(folder()).removeRecursively());

    EXPECT_FALSE(import(picture));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(folder()));

    errors.clear();
    EXPECT_FALSE(coretest::runTask(SI::importScreenshotsInBackground(picture, project, folder(),
        slotOf(TargetPlatform::ios), en, 1, [this](const QString &message) { errors.append(message); })));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(folder()));
    EXPECT_FALSE(project->platformOrientations().has_value()) << "the project is not changed either";
    record.forget(project->id());
}
