/*
 * Checks the screenshots tab's state object and its device rows without building a widget. The
 * tests create a project, put small files where the tab looks for them, give a command, and then
 * compare the tab's answers with the files on disk, the project's maps and the publish manifest.
 * The tab finds pictures by folder and file name, so the fixture helpers have to spell those paths
 * exactly. Remote flags are installed through a static call rather than per tab, so the fixture
 * clears them after a test.
 */
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/design/MarketingScreen.h"
#include "app/model/Project.h"
#include "app/model/ProjectPlatforms.h"
#include "app/model/ProjectScreens.h"
#include "app/model/PublishManifest.h"
#include "app/model/RemoteFlags.h"
#include "app/ui/screenshots/DeviceScreenRow.h"
#include "app/ui/screenshots/ScreenshotsTab.h"
#include "tests/core/RunTask.h"
#include "tests/support/TempProfile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// The default project lists this language first, which makes it the project's main one. The tests
// rely on a new tab showing it: pictures saved under the second language leave the screen count
// alone.
const LocaleCode en("en-US");
const LocaleCode de("de-DE");

class ScreenshotsTabTest : public testsupport::TempProfileTest
{
protected:
    // A filler manifest entry. The tests look at whether entries exist and how many remain, so the
    // time and the count in it carry no meaning.
    static PublishManifest::Entry entry()
    {
        PublishManifest::Entry e;
        e.uploadedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
        e.screenshotCount = 3;
        return e;
    }

    // An empty function drops the override, so a flag set by one test cannot leak into the next.
    void TearDown() override { RemoteFlags::install({}); }

    static void enableGoogle(bool on)
    {
        // The lambda captures the flag by value because it is called long after this function has
        // returned.
        RemoteFlags::install([on](const QString &key) -> std::optional<bool> {
            if (key == QLatin1String("enable_google"))
                return on;
            // No answer for other keys, so the override touches a single flag.
            return std::nullopt;
        });
    }

    std::shared_ptr<Project> makeProject(QList<TargetPlatform> platforms, QList<LocaleCode> locales = {en, de})
    {
        // The first language is also passed as the main one, so the list must not be empty.
        return Project::make("Sample", platforms, locales, locales.first(), "");
    }

    // A picture of the given size as screen `screen` of a device folder.
    static QString addSource(const Project &project, const QString &device, const LocaleCode &locale, int screen,
        QSize size = {30, 60}, const QString &extension = "png")
    {
        // Pictures lie under device, then language. The tests use this to plant files for a hidden
        // device, another language or an outdated folder name.
        const QString folder = ProfileStore::projectFolder(project) + "/screenshots/source/" + device + "/" + locale.rawValue;
        QDir().mkpath(folder);
        // The number is padded to two digits: screen 2 becomes "02-screen.png".
        const QString path = folder + QStringLiteral("/%1-screen.").arg(screen, 2, 10, QLatin1Char('0')) + extension;
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and would not compile
        // in a function that returns a path.
        EXPECT_TRUE(image.save(path));
        return path;
    }
    static QString addVideo(const Project &project, const QString &device, const LocaleCode &locale, int screen)
    {
        // Previews sit in a tree of their own beside the pictures, so renumbering a screen has to
        // touch both trees.
        const QString folder = ProfileStore::projectFolder(project) + "/videos/" + device + "/" + locale.rawValue;
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/%1-preview.mov").arg(screen, 2, 10, QLatin1Char('0'));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The content is no real movie; the tests ask just whether the file exists. It is flushed
        // and closed when the QFile goes out of scope.
        file.write("movie");
        return path;
    }
};

TEST_F(ScreenshotsTabTest, LimitsAndCountsFollowPlatformsLanguageAndMaps)
{
    // With the flag off the Google device is hidden, as the next test shows, and the two upload
    // slots expected further down would not appear.
    enableGoogle(true);
    struct Case
    {
        QList<TargetPlatform> platforms;
        int max;
    };
    // Android alone allows 8 screens. Adding iOS raises the limit to 10, so the larger limit wins,
    // and a project without platforms gets 10 as well.
    for (const Case &c : {Case {{TargetPlatform::android}, 8}, Case {{TargetPlatform::android, TargetPlatform::ios}, 10},
             Case {{}, 10}}) {
        ScreenshotsTab tab(makeProject(c.platforms));
        EXPECT_EQ(tab.maxScreens(), c.max);
    }

    auto project = makeProject({TargetPlatform::ios, TargetPlatform::android});
    ScreenshotsTab tab(project);
    // An empty project still has one screen.
    EXPECT_EQ(tab.screenCount(), 1);
    addSource(*project, "iphone", en, 2);
    addSource(*project, "iphone", de, 5); // another language's files do not count
    // The count follows the highest number in use, not the number of files: one picture on screen
    // 2 gives 2.
    EXPECT_EQ(tab.screenCount(), 2);
    ProjectScreens::setHeadline(*project, tab.projectFolder(), "Hello", 3, de); // its maps do
    EXPECT_EQ(tab.screenCount(), 3);
    // Screen 3 has a headline but no picture and still counts as free, while the empty screen 1,
    // below the picture on screen 2, is not the answer.
    EXPECT_EQ(tab.firstFreeScreen(), 3);

    // Add selects one past the count; choosing a lower screen first drops it again.
    tab.selectScreen(3);
    tab.addScreen();
    EXPECT_EQ(tab.screenIndex(), 4);
    // Nothing is stored for screen 4; it exists just because it is selected.
    EXPECT_EQ(tab.screenCount(), 4);
    tab.selectScreen(2);
    EXPECT_EQ(tab.screenCount(), 3);

    // Upload slots and the Play notice by screen number.
    tab.selectScreen(9);
    // Screen 9 is past Android's 8 but within the 10 of iOS, so the Android slot drops out and the
    // "of 1" below follows from that.
    EXPECT_TRUE(tab.showsPlayLimit());
    ASSERT_EQ(tab.uploadSlots().size(), 1);
    EXPECT_EQ(tab.uploadSlots().first().platform, TargetPlatform::ios);
    EXPECT_EQ(tab.picturesCountText(), "0 of 1 added");
    EXPECT_EQ(tab.playLimitText(), "The Play Store takes up to 8 screenshots, so Screen 9 is for Apple devices only.");
    tab.selectScreen(2);
    EXPECT_EQ(tab.uploadSlots().size(), 2);
    // Two slots again, with the iPhone picture saved above filling one of them.
    EXPECT_EQ(tab.picturesCountText(), "1 of 2 added");
    EXPECT_TRUE(tab.hasAnyScreenshot(2));
    MarketingScreen::setMarketingScreen(*project, tab.projectFolder(), 2, true);
    // A marketing screen takes no uploaded pictures, so its slots vanish although the iPhone file
    // is still there.
    EXPECT_TRUE(tab.uploadSlots().isEmpty());

    // The chips: screen 1 cannot move left, the last cannot move right.
    const auto chips = tab.chips();
    // Screen 2 is selected, so the count is back to the 3 that the stored headline gives. Chips
    // are indexed from 0: chips[1] is screen 2.
    ASSERT_EQ(chips.size(), 3);
    EXPECT_FALSE(chips[0].canMoveLeft);
    EXPECT_TRUE(chips[0].canMoveRight);
    EXPECT_FALSE(chips[2].canMoveRight);
    EXPECT_TRUE(chips[1].selected);
    EXPECT_EQ(chips[0].displayName, "Screen 1");
}

TEST_F(ScreenshotsTabTest, CommandsRenumberFilesOfEveryPlatformWhileGoogleIsOff)
{
    enableGoogle(false);
    auto project = makeProject({TargetPlatform::ios, TargetPlatform::android});
    ScreenshotsTab tab(project);
    EXPECT_EQ(tab.deviceSlots().size(), 1); // the Google device is hidden
    // Numbered headlines make the order traceable: after a command, the text on a screen tells
    // which screen it came from.
    for (int screen = 1; screen <= 3; ++screen) {
        addSource(*project, "iphone", en, screen);
        addSource(*project, "android-phone", en, screen);
        ProjectScreens::setHeadline(*project, tab.projectFolder(), QStringLiteral("H%1").arg(screen), screen, en);
    }
    // The single preview shows by its number where screen 2 went: to 01 after the deletion, back
    // to 02 after the move.
    addVideo(*project, "android-phone", en, 2);
    const QString android = tab.projectFolder() + "/screenshots/source/android-phone/en-US/";

    // Deleting screen 1 moves the hidden Google device's files with the texts. Each question is
    // raised once while it waits.
    int renames = 0;
    int deletes = 0;
    QObject::connect(&tab, &ScreenshotsTab::renameRequested, [&] { ++renames; });
    QObject::connect(&tab, &ScreenshotsTab::deleteQuestionRequested, [&] { ++deletes; });
    tab.selectScreen(3);
    tab.askDelete(1);
    tab.askDelete(1);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(tab.deleteTitle(), "Delete Screen 1?");
    tab.confirmDelete();
    // Old screen 2 is now 1 and old screen 3 is now 2, so "H2" comes first and no file numbered 03
    // is left.
    EXPECT_EQ(ProjectScreens::headline(*project, 1, en), "H2");
    EXPECT_TRUE(QFile::exists(android + "02-screen.png"));
    EXPECT_FALSE(QFile::exists(android + "03-screen.png"));
    EXPECT_TRUE(QFile::exists(tab.projectFolder() + "/videos/android-phone/en-US/01-preview.mov"));
    EXPECT_EQ(tab.screenIndex(), 2); // the selection follows the new last screen

    // Moving past the ends does nothing; a move follows the screen.
    const int token = tab.refreshToken();
    // Two screens remain, so 1 to the left and 2 to the right both run off the end. An unchanged
    // refresh token shows that neither call counted as a change.
    tab.moveScreen(1, -1);
    tab.moveScreen(2, 1);
    EXPECT_EQ(tab.refreshToken(), token);
    tab.moveScreen(2, -1);
    EXPECT_EQ(tab.screenIndex(), 1);
    // The two screens swapped: "H3" moved from 2 to 1 and "H2" the other way, taking its preview
    // along.
    EXPECT_EQ(ProjectScreens::headline(*project, 1, en), "H3");
    EXPECT_TRUE(QFile::exists(tab.projectFolder() + "/videos/android-phone/en-US/02-preview.mov"));

    // Rename: the draft starts as the shown name; saving it stores it.
    tab.askRename(2);
    tab.askRename(2);
    EXPECT_EQ(renames, 1);
    EXPECT_EQ(tab.renameDraft(), "Screen 2");
    EXPECT_EQ(tab.renameTitle(), "Rename Screen 2");
    tab.saveRename();
    // Saving the untouched draft still stores it, turning the default name into an explicit one.
    // The map's keys are screen numbers as text.
    EXPECT_EQ(project->screenNames()->value("2"), "Screen 2");

    tab.duplicateScreen(2);
    // The copy comes after its source and becomes the selected screen.
    EXPECT_EQ(tab.screenIndex(), 3);
    EXPECT_EQ(tab.screenDisplayName(3), "Copy of Screen 2");
}

TEST_F(ScreenshotsTabTest, StartOverClearsScreensMapsManifestAndQuickDesignStyle)
{
    enableGoogle(false);
    auto project = makeProject({TargetPlatform::ios, TargetPlatform::android});
    ScreenshotsTab tab(project);
    addSource(*project, "iphone", en, 1);
    // A picture of the hidden Google device in the language not shown: starting over must reach
    // beyond what the tab displays.
    addSource(*project, "android-phone", de, 2);
    ProjectScreens::setScreenName(*project, "Hero", 4);
    PublishManifest manifest = PublishManifest::load(tab.projectFolder());
    manifest.entries.insert(PublishManifest::entryKey(PublishStore::asc, TargetPlatform::ios, en), entry());
    PublishManifest::save(manifest, tab.projectFolder());
    // The id is written in upper case without braces. The spelling must match the one the tab
    // removes, or the value planted here would survive and fail the check below.
    const QString styleKey = "quickDesign.style." + project->id().toString(QUuid::WithoutBraces).toUpper();
    UserDefaults::standard().setValue(styleKey, "bold");
    tab.selectScreen(4);

    tab.startOver();
    EXPECT_EQ(tab.screenIndex(), 1);
    EXPECT_EQ(tab.screenCount(), 1);
    // The maps are gone altogether, not merely left empty.
    EXPECT_FALSE(project->screenNames());
    EXPECT_FALSE(project->headlineByScreenLocale());
    EXPECT_TRUE(PublishManifest::load(tab.projectFolder()).entries.isEmpty());
    EXPECT_FALSE(UserDefaults::standard().contains(styleKey));
    EXPECT_FALSE(QFile::exists(tab.projectFolder() + "/screenshots/source/android-phone/de-DE/02-screen.png"));
}

// Coming on screen moves older device folders to their current names; file changes and leaving
// queue the vault upload through the service the tab was given.
TEST_F(ScreenshotsTabTest, EnteringMigratesFoldersAndChangesQueueTheVault)
{
    auto project = makeProject({TargetPlatform::ios});
    QList<const Project *> queued;
    ScreenshotsTab::Services services;
    // The list is captured by reference and declared before the tab, so it is still alive when the
    // tab calls back.
    services.scheduleVault = [&](const std::shared_ptr<Project> &p) { queued << p.get(); };
    ScreenshotsTab tab(project, services);
    addSource(*project, "iphone-6.9", en, 1);

    tab.enter();
    EXPECT_TRUE(QFile::exists(tab.projectFolder() + "/screenshots/source/iphone/en-US/01-screen.png"));
    EXPECT_FALSE(QDir(tab.projectFolder() + "/screenshots/source/iphone-6.9").exists());
    EXPECT_TRUE(queued.isEmpty()) << "entering changes no project data the vault keeps";

    tab.duplicateScreen(1);
    tab.leave();
    // One entry comes from duplicating and one from leaving, both for the same project.
    EXPECT_EQ(queued, (QList<const Project *> {project.get(), project.get()}));
}

TEST_F(ScreenshotsTabTest, LanguageFallsBackWhenTheProjectDropsIt)
{
    auto project = makeProject({TargetPlatform::ios});
    ScreenshotsTab tab(project);
    tab.setLocale(de);
    project->setLocales({en});
    // No call on the tab comes in between: it must notice by itself that its language is gone and
    // fall back to the one left.
    EXPECT_EQ(tab.locale(), en);
    EXPECT_EQ(tab.languages(), QList<LocaleCode> {en});
}

TEST_F(ScreenshotsTabTest, DeviceRowTitlesShapesAndImport)
{
    enableGoogle(true);
    auto project = makeProject({TargetPlatform::ios, TargetPlatform::macos, TargetPlatform::visionos,
        TargetPlatform::watchos, TargetPlatform::chromeOS});
    ScreenshotsTab tab(project);
    QHash<TargetPlatform, DeviceSlot> slots;
    for (const DeviceSlot &slot : tab.deviceSlots())
        slots.insert(slot.platform, slot);
    // The row judges the file it is handed and does not look one up, so a picture saved as screen
    // 1 can be tested on this row for screen 2.
    const auto row = [&](TargetPlatform platform, std::optional<QString> file = std::nullopt) {
        return DeviceScreenRow(slots.value(platform), project, en, 2, file, {}, {});
    };
    EXPECT_EQ(row(TargetPlatform::macos).title(), QString::fromUtf8("Mac — Mac (Retina)"));
    EXPECT_EQ(row(TargetPlatform::visionos).title(), "Vision Pro");
    EXPECT_EQ(row(TargetPlatform::chromeOS).title(), "Chromebook");
    EXPECT_FALSE(row(TargetPlatform::watchos).hasOrientationPicker());
    EXPECT_TRUE(row(TargetPlatform::macos).hasOrientationPicker());

    const QString nearly = addSource(*project, "iphone", en, 1, {1290, 2795});
    // One pixel short of 2796 is already the wrong shape, yet the picture is still upright, so
    // there is no orientation warning.
    EXPECT_TRUE(row(TargetPlatform::ios, nearly).isWrongShape());
    EXPECT_EQ(row(TargetPlatform::ios, nearly).uploadedText(), QString::fromUtf8("Uploaded: 1290×2795 px"));
    EXPECT_FALSE(row(TargetPlatform::ios, nearly).showsOrientationWarning());
    const QString portrait = addSource(*project, "vision", en, 1, {100, 200});
    EXPECT_TRUE(row(TargetPlatform::visionos, portrait).showsOrientationWarning());

    // A landscape picture on the iPhone row turns the project's iPhone to landscape.
    const QString landscape = folders.path("in/wide.png");
    QDir().mkpath(QFileInfo(landscape).path());
    QImage(400, 200, QImage::Format_RGB32).save(landscape);
    int changes = 0;
    QStringList errors;
    // The first callback reports a change, the second an error message.
    DeviceScreenRow iphone(slots.value(TargetPlatform::ios), project, en, 2, std::nullopt, [&] { ++changes; },
        [&](const QString &m) { errors << m; });
    EXPECT_TRUE(coretest::runTask(iphone.importImage(landscape)));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(ProjectPlatforms::orientation(*project, TargetPlatform::ios), Orientation::landscape);
    // This slot was copied before the project turned to landscape and still leads to the stored
    // file.
    const auto stored = tab.sourceFile(slots.value(TargetPlatform::ios), 2);
    ASSERT_TRUE(stored);
    // The 400×200 picture was scaled to the slot's full landscape size on import.
    EXPECT_EQ(QImage(*stored).size(), QSize(2796, 1290));
    // The file is never created, so the message below comes from its type and not from reading it.
    EXPECT_FALSE(coretest::runTask(iphone.importImage(folders.path("in/clip.gif"))));
    EXPECT_EQ(errors, QStringList {"Only PNG, JPEG and HEIC are accepted for screenshots."});

    // Removing drops only the slot's platform and language from the manifest.
    PublishManifest manifest = PublishManifest::load(tab.projectFolder());
    manifest.entries.insert(PublishManifest::entryKey(PublishStore::asc, TargetPlatform::ios, en), entry());
    manifest.entries.insert(PublishManifest::entryKey(PublishStore::asc, TargetPlatform::macos, en), entry());
    PublishManifest::save(manifest, tab.projectFolder());
    DeviceScreenRow(slots.value(TargetPlatform::ios), project, en, 2, stored, [&] { ++changes; }, {}).removeFile();
    EXPECT_FALSE(QFile::exists(*stored));
    EXPECT_EQ(PublishManifest::load(tab.projectFolder()).entries.size(), 1);
    // One change from the import and one from the removal; the refused file added none.
    EXPECT_EQ(changes, 2);
}

// The tile's seal says "the store takes this": a file of another size, or one whose size cannot
// be read, is flagged instead.
TEST_F(ScreenshotsTabTest, TheSealStandsOnlyForAFileTheStoreTakes)
{
    auto project = makeProject({TargetPlatform::ios, TargetPlatform::visionos});
    ScreenshotsTab tab(project);
    QHash<TargetPlatform, DeviceSlot> slots;
    for (const DeviceSlot &slot : tab.deviceSlots())
        slots.insert(slot.platform, slot);
    const DeviceSlot iphone = slots.value(TargetPlatform::ios);
    // Taken from the slot, so the test keeps working if the device's listed size changes.
    const QSize exact(iphone.orientedSize.width, iphone.orientedSize.height);
    const QString unreadable = folders.path("in/broken.png");
    QDir().mkpath(QFileInfo(unreadable).path());
    QFile broken(unreadable);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    // Closed by hand so that the bytes are on disk before a row reads them.
    broken.close();
    struct Row
    {
        const char *name;
        TargetPlatform platform;
        std::optional<QString> file;
        DeviceScreenRow::Mark mark;
    };
    // Two iPhone pictures for the same screen and language would share one path and overwrite each
    // other, hence the made-up device folders. The row gets the path directly, so the folder name
    // does not matter here.
    const QList<Row> rows {
        {"no file", TargetPlatform::ios, std::nullopt, DeviceScreenRow::Mark::none},
        {"the exact size", TargetPlatform::ios, addSource(*project, "iphone-exact", en, 1, exact), DeviceScreenRow::Mark::ready},
        {"one pixel short", TargetPlatform::ios,
            addSource(*project, "iphone-short", en, 1, exact - QSize(0, 1)), DeviceScreenRow::Mark::flagged},
        {"the size turned", TargetPlatform::visionos, addSource(*project, "vision", en, 1, {100, 200}),
            DeviceScreenRow::Mark::flagged},
        {"a size that cannot be read", TargetPlatform::ios, unreadable, DeviceScreenRow::Mark::flagged},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DeviceScreenRow(slots.value(row.platform), project, en, 1, row.file, {}, {}).mark(), row.mark);
    }
}

// The screen's chip carries its tick only while every file of the screen is one the store takes.
TEST_F(ScreenshotsTabTest, AScreenChipIsTickedOnlyForFilesTheStoreTakes)
{
    auto project = makeProject({TargetPlatform::ios});
    ScreenshotsTab tab(project);
    // value(0) gives a default slot instead of reading out of bounds if the list is empty.
    const DeviceSlot iphone = tab.deviceSlots().value(0);
    const QSize exact(iphone.orientedSize.width, iphone.orientedSize.height);
    // Here the tab itself looks for the files, so they must lie in the folder named by the slot's
    // size id.
    addSource(*project, iphone.orientedSize.id, en, 1, exact);
    addSource(*project, iphone.orientedSize.id, en, 2, exact - QSize(0, 1));
    const QList<ScreenshotsTab::Chip> chips = tab.chips();
    ASSERT_EQ(chips.size(), 2);
    EXPECT_TRUE(chips[0].hasAny);
    EXPECT_FALSE(chips[0].hasRefused);
    EXPECT_TRUE(chips[1].hasAny);
    // Both chips have a file; the refused mark is what tells the finished screen from the other.
    EXPECT_TRUE(chips[1].hasRefused) << "a file one pixel short of the slot is no done screen";
}

} // namespace
