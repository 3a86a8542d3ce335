/*
 * Takes projects from a model store through a backup folder (project.json plus a copy of the
 * project's files under assets) and back, then looks at the folder, the library and the store. The
 * usual path is to store a project, put files in the folder ProfileStore gives for it, write the
 * backup, remove or change something, and restore. Store and backups live in separate temporary
 * directories, so a check on one never counts entries of the other. The failure tests force an
 * error part of the way and then check that neither rows nor files are left over.
 */
#include "app/secrets/ProjectBackupService.h"

#include "app/core/ProfileStore.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/PersistenceError.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/secrets/FolderCopy.h"
#include "tests/secrets/SecretsTestSupport.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

using secretstest::readFile;
using secretstest::writeFile;

class ProjectBackupServiceTest : public testsupport::TempProfileTest
{
protected:
    void SetUp() override
    {
        container = ModelContainer::open(storeDir.filePath("VandrelStore.store"));
        // Without an autosave delay, a later hasChanges() or row count reflects explicit saves and
        // not a timer that happened to fire.
        context()->setAutosaveDelay(std::nullopt);
    }

    // Looked up on each call because the container owns the context: after a test reopens the
    // store, an earlier pointer would dangle.
    ModelContext *context() const { return container->mainContext(); }

    std::shared_ptr<Project> storedProject(const QString &name = "My App!")
    {
        auto project = Project::make(name, {TargetPlatform::ios, TargetPlatform::android}, {LocaleCode("en-US")},
            LocaleCode("en-US"), "A brief.");
        project->setMarketingTextByScreenLocale(QMap<QString, QString> {{"1|en-US|award", "Editor's choice"}});
        // The releases are linked to the project but not inserted themselves; inserting the
        // project has to bring them along, since tests later count two Release rows per project.
        Release::make("1.0")->setProject(project);
        Release::make("1.1")->setProject(project);
        context()->insert(project);
        context()->save();
        return project;
    }

    // Runs a statement on the store file through a connection of its own.
    void rawExec(const QString &statement) { secretstest::rawExec(storeDir.filePath("VandrelStore.store"), statement); }

    QStringList libraryEntries() const
    {
        // Hidden entries are listed too, so a leftover staging folder whose name starts with a dot
        // would still be noticed.
        return QDir(ProfileStore::libraryFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir storeDir;
    QTemporaryDir backupsDir;
    // Declared after storeDir and therefore destroyed before it: the store is closed before its
    // directory is deleted.
    std::unique_ptr<ModelContainer> container;
};

} // namespace

TEST(ProjectBackupServiceNames, FileSafeNames)
{
    // Each run of characters other than ASCII letters, digits and underscores becomes one hyphen,
    // hyphens at the ends are dropped, and an empty result turns into "project". In "Rock & Roll
    // 2" the three characters " & " give a single hyphen; in "Café" the é gives a trailing one,
    // which is trimmed to leave "Caf".
    const QList<std::pair<QString, QString>> cases {
        {"My App!", "My-App"},
        {"Rock & Roll 2", "Rock-Roll-2"},
        {"my_app", "my_app"},
        {"Café", "Caf"},
        {"Über-App", "ber-App"},
        {"--Hello--World--", "Hello-World"},
        {"a\u00e9\u00e9b", "a-b"},
        {"", "project"},
        {"   ", "project"},
        {"\U0001F680\U0001F680", "project"},
        {"\U0001F468\u200D\U0001F469 Family", "Family"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(ProjectBackupService::fileSafeName(text), expected) << text.toStdString();
}

TEST(ProjectBackupServiceNames, TimestampIsLocalTimeWithoutSeparatorsInTheTime)
{
    // A QDateTime built from a date and a time alone is in local time. The fields are padded with
    // zeros, so 23:05:09 gives 230509 and the names sort in time order.
    const QDateTime morning(QDate(2025, 3, 1), QTime(9, 30, 0));
    EXPECT_EQ(ProjectBackupService::timestamp(morning), "2025-03-01-093000");
    const QDateTime evening(QDate(2025, 12, 31), QTime(23, 5, 9));
    EXPECT_EQ(ProjectBackupService::timestamp(evening), "2025-12-31-230509");
}

TEST_F(ProjectBackupServiceTest, BackupFolderIsNamedAfterTheProjectAndTime)
{
    const auto project = storedProject("My App!");
    const QString folder = ProjectBackupService::backup(*project, backupsDir.path());
    EXPECT_EQ(QFileInfo(folder).absolutePath(), QDir(backupsDir.path()).absolutePath());
    // The clock decides the digits, so only their shape is checked; the anchors also rule out
    // anything before the name or after the time.
    EXPECT_TRUE(QRegularExpression("^My-App-backup-\\d{4}-\\d{2}-\\d{2}-\\d{6}$")
                    .match(QFileInfo(folder).fileName())
                    .hasMatch())
        << folder.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + "/project.json"));
    EXPECT_FALSE(FolderCopy::exists(folder + "/assets")) << "a project without a folder has no assets";

    const auto unnamed = storedProject("\U0001F680");
    const QString other = ProjectBackupService::backup(*unnamed, backupsDir.path());
    EXPECT_TRUE(QFileInfo(other).fileName().startsWith("project-backup-"));
}

// A file name holds 255 bytes: a long project name is cut to fit, not a failed backup.
TEST_F(ProjectBackupServiceTest, LongProjectNamesStillGiveABackupFolder)
{
    // Uncut, the name would take 330 bytes: 305 for the project, 8 for "-backup-" and 17 for the
    // time. With a limit of 255, 230 would be left for the project part, and the check below asks
    // for at least 200.
    const auto project = storedProject(QString(300, QLatin1Char('n')) + " tail");
    const QString folder = ProjectBackupService::backup(*project, backupsDir.path());
    const QString name = QFileInfo(folder).fileName();
    EXPECT_LE(name.toUtf8().size(), ProjectBackupService::maxFolderNameBytes);
    EXPECT_TRUE(name.startsWith(QString(200, QLatin1Char('n'))));
    // The cut has to fall inside the run of n's, dropping " tail" but keeping the suffix whole;
    // cutting the finished name at its end would lose the time.
    EXPECT_TRUE(name.contains("nnnn-backup-")) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + "/project.json"));
}

TEST_F(ProjectBackupServiceTest, WriteAndRestoreRoundTripWithAssets)
{
    const auto project = storedProject();
    const QString projectFolder = ProfileStore::projectFolder(*project);
    writeFile(projectFolder + "/screenshots/source/iphone/en-US/1.png", "png-1");
    writeFile(projectFolder + "/manifest.json", "{}");

    // write() takes the exact folder, while backup() makes up a name inside the one it is given; a
    // fixed path lets the same folder be written twice.
    const QString folder = backupsDir.filePath("b");
    ProjectBackupService::write(*project, folder);
    EXPECT_EQ(readFile(folder + "/assets/screenshots/source/iphone/en-US/1.png"), "png-1");

    // A second write into the same folder replaces the first one's assets.
    QFile::remove(projectFolder + "/manifest.json");
    writeFile(projectFolder + "/icon.png", "icon");
    ProjectBackupService::write(*project, folder);
    // A file deleted from the project must not survive in the backup, or a restore would bring it
    // back.
    EXPECT_FALSE(FolderCopy::exists(folder + "/assets/manifest.json"));
    EXPECT_EQ(readFile(folder + "/assets/icon.png"), "icon");

    // The original goes away; the restore brings it back under its own id.
    const QUuid id = project->id();
    // The id has to be free in the store for the keep flag to take effect. Removing the files as
    // well means that what is read from projectFolder later can only have come from the restore.
    context()->remove(project.get());
    context()->save();
    FolderCopy::removeTree(projectFolder);

    const auto restored = ProjectBackupService::restore(folder, *context(), true);
    EXPECT_EQ(restored->id(), id);
    // restore() saves by itself; the caller has nothing left to commit.
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_EQ(restored->name(), "My App!");
    EXPECT_EQ(restored->marketingTextByScreenLocale(), (QMap<QString, QString> {{"1|en-US|award", "Editor's choice"}}));
    // An assertion, not an expectation, because the at() calls below need both elements to exist.
    ASSERT_EQ(restored->releases().size(), 2);
    EXPECT_EQ(restored->releases().at(0)->version(), "1.0");
    EXPECT_EQ(restored->releases().at(1)->version(), "1.1");
    EXPECT_EQ(readFile(projectFolder + "/screenshots/source/iphone/en-US/1.png"), "png-1");
    EXPECT_EQ(readFile(projectFolder + "/icon.png"), "icon");

    // The id is taken now: the second restore gets a fresh id and its own copy of the files.
    const auto again = ProjectBackupService::restore(folder, *context(), true);
    EXPECT_NE(again->id(), id);
    EXPECT_EQ(readFile(ProfileStore::projectFolder(*again) + "/icon.png"), "icon");
    // Changing one copy and reading the other shows that the two projects do not share a file, as
    // they would through a link.
    writeFile(ProfileStore::projectFolder(*again) + "/icon.png", "changed");
    EXPECT_EQ(readFile(projectFolder + "/icon.png"), "icon");
    EXPECT_EQ(context()->fetch<Project>().size(), 2);
    // Two projects with two releases each. Releases left behind by the removed original would make
    // this six.
    EXPECT_EQ(context()->fetch<Release>().size(), 4);

    // Without the keep flag the id is always fresh.
    const auto third = ProjectBackupService::restore(folder, *context(), false);
    EXPECT_NE(third->id(), id);
    EXPECT_NE(third->id(), again->id());
}

TEST_F(ProjectBackupServiceTest, FolderWithoutProjectJsonIsNotABackup)
{
    const QString folder = backupsDir.filePath("not-a-backup");
    // The folder has assets, so it is the absence of project.json that makes the restore refuse,
    // and the empty library below shows that no file was copied before that.
    writeFile(folder + "/assets/a.png", "A");
    try {
        ProjectBackupService::restore(folder, *context(), true);
        ADD_FAILURE() << "restore succeeded";
    } catch (const ProjectBackupService::BackupError &error) {
        EXPECT_EQ(error.kind(), ProjectBackupService::BackupError::Kind::notABackup);
        EXPECT_EQ(
            error.userMessage(), QString::fromUtf8("That folder isn't a Brevano backup — it has no project.json."));
    }
    EXPECT_TRUE(context()->fetch<Project>().isEmpty());
    EXPECT_TRUE(libraryEntries().isEmpty());
}

TEST_F(ProjectBackupServiceTest, LinksNeverTravelWithTheFiles)
{
    QTemporaryDir outside;
    writeFile(outside.filePath("secret.txt"), "secret");
    const auto project = storedProject();
    const QString projectFolder = ProfileStore::projectFolder(*project);
    writeFile(projectFolder + "/a.png", "A");
    // Creating the links is asserted, since the checks for their absence would pass for nothing if
    // they had never been made. One points to a file and one to a folder, which a copy of a tree
    // meets in different ways.
    ASSERT_TRUE(QFile::link(outside.filePath("secret.txt"), projectFolder + "/leak.txt"));
    ASSERT_TRUE(QFile::link(outside.path(), projectFolder + "/leak-folder"));

    const QString folder = backupsDir.filePath("b");
    ProjectBackupService::write(*project, folder);
    EXPECT_EQ(readFile(folder + "/assets/a.png"), "A");
    EXPECT_FALSE(FolderCopy::exists(folder + "/assets/leak.txt"));
    EXPECT_FALSE(FolderCopy::exists(folder + "/assets/leak-folder"));

    // A backup made elsewhere may carry links of its own; the restore leaves them behind.
    ASSERT_TRUE(QFile::link(outside.filePath("secret.txt"), folder + "/assets/planted.txt"));
    const auto restored = ProjectBackupService::restore(folder, *context(), false);
    const QString restoredFolder = ProfileStore::projectFolder(*restored);
    EXPECT_EQ(readFile(restoredFolder + "/a.png"), "A");
    EXPECT_FALSE(FolderCopy::exists(restoredFolder + "/planted.txt"));

    // An `assets` that is itself a link is not copied at all.
    const QString linked = backupsDir.filePath("linked");
    QDir().mkpath(linked);
    // With a valid project.json the restore itself succeeds, leaving the linked assets as the one
    // thing under test.
    ASSERT_TRUE(QFile::copy(folder + "/project.json", linked + "/project.json"));
    ASSERT_TRUE(QFile::link(outside.path(), linked + "/assets"));
    const auto fromLink = ProjectBackupService::restore(linked, *context(), false);
    // Following the link would have created this folder with secret.txt in it.
    EXPECT_FALSE(FolderCopy::exists(ProfileStore::projectFolder(*fromLink)));
}

TEST_F(ProjectBackupServiceTest, FailedSaveLeavesNoProjectAndNoFiles)
{
    const auto project = storedProject();
    writeFile(ProfileStore::projectFolder(*project) + "/a.png", "A");
    const QString folder = backupsDir.filePath("b");
    ProjectBackupService::write(*project, folder);
    // The original project's folder is already in this list, so the later comparison is against
    // the state before the attempt and not against an empty library.
    const QStringList before = libraryEntries();
    const int undoSteps = context()->undoStack()->count();

    // The trigger refuses new Project rows only, so the backup can still be read and the failure
    // comes from the database when the restore saves.
    rawExec("CREATE TRIGGER refuse BEFORE INSERT ON \"Project\" BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(ProjectBackupService::restore(folder, *context(), false), PersistenceError);
    EXPECT_EQ(context()->fetch<Project>().size(), 1);
    EXPECT_EQ(context()->fetch<Release>().size(), 2);
    EXPECT_EQ(libraryEntries(), before) << "no staging folder and no new project folder";

    // Undoing the failed attempt's step brings nothing back.
    if (context()->undoStack()->count() > undoSteps)
        context()->undoStack()->undo();
    EXPECT_EQ(context()->fetch<Project>().size(), 1);

    // With the trigger gone, this save would write anything the failed restore had left pending.
    // Reopening then counts what is in the store file, not objects still in memory.
    rawExec("DROP TRIGGER refuse");
    context()->save();
    // Released first, because a plain assignment would open the second container while the old one
    // still held the file.
    container.reset();
    container = ModelContainer::open(storeDir.filePath("VandrelStore.store"));
    EXPECT_EQ(context()->fetch<Project>().size(), 1);
    EXPECT_EQ(context()->fetch<Release>().size(), 2);
}

TEST_F(ProjectBackupServiceTest, RestoreWithoutAssetsLeavesTheLibraryFolderAlone)
{
    const auto project = storedProject();
    const QString folder = backupsDir.filePath("b");
    ProjectBackupService::write(*project, folder);
    ASSERT_FALSE(FolderCopy::exists(folder + "/assets"));
    const QUuid id = project->id();
    // Frees the id, so the restore below keeps it and maps to the very folder that holds the
    // marker.
    context()->remove(project.get());
    context()->save();

    // Something already at the restored id's folder stays as it was.
    writeFile(ProfileStore::projectFolder(id) + "/marker.txt", "marker");
    const auto restored = ProjectBackupService::restore(folder, *context(), true);
    EXPECT_EQ(restored->id(), id);
    EXPECT_EQ(readFile(ProfileStore::projectFolder(id) + "/marker.txt"), "marker");
}

// On a full disk the backup says so, naming the place, and leaves no half-made folder behind.
TEST_F(ProjectBackupServiceTest, ABackupOnAFullDiskSaysSoAndLeavesNoFolder)
{
    testsupport::SmallDisk disk(backupsDir.filePath("disk"), 256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a small disk here";
    const auto project = storedProject();
    const QString projectFolder = ProfileStore::projectFolder(*project);
    writeFile(projectFolder + "/screen.png", QByteArray(512 * 1024, 'x'));
    // Taken once, before any disk is filled, so the errors below come from writing and not from
    // reading the project.
    const ProjectBackupService::Snapshot snapshot = ProjectBackupService::snapshot(*project);

    struct Case
    {
        const char *name;
        ProjectBackupService::Snapshot snapshot;
        const char *fixedText;
        bool fill;
    };
    // The first case fails on its assets: a 512 KiB image cannot fit on a 256 KiB disk. The second
    // passes the same document with a null string and fills the disk beforehand, so the failure
    // falls on project.json.
    const Case cases[] = {
        {"assets larger than the disk", snapshot, "The project's files could not be copied.", false},
        {"no room for project.json", {snapshot.document, QString()}, "The backup could not be written.", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fill)
            disk.fill();

        const QString folder = disk.folder() + "/P0-backup-20260101-120000";
        // Stays empty when nothing is thrown, so the startsWith check below also catches a write
        // that wrongly succeeds.
        QString message;
        try {
            ProjectBackupService::writeSnapshot(c.snapshot, folder);
        } catch (const FolderCopy::CopyError &error) {
            message = error.userMessage();
        }
        disk.release();
        EXPECT_TRUE(message.startsWith(c.fixedText)) << message.toStdString();
        EXPECT_TRUE(message.contains("no space left on the disk")) << message.toStdString();
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(disk.folder()))) << message.toStdString();
        EXPECT_FALSE(FolderCopy::exists(folder));
    }
}

// A folder that was there before a failed write stays (the vault writes into its own folders).
TEST_F(ProjectBackupServiceTest, AFailedWriteIntoAnExistingFolderKeepsTheFolder)
{
    const auto project = storedProject();
    const QString folder = backupsDir.filePath("existing");
    writeFile(folder + "/keep.txt", "kept");
    // project.json cannot be written where a folder of that name stands.
    QDir().mkpath(folder + "/project.json/inside");
    // The inner folder keeps project.json from being an empty directory, which a rename could
    // replace on some systems. Cleaning up after the error must spare a folder this write did not
    // create, along with its other files.
    EXPECT_THROW(ProjectBackupService::writeSnapshot(ProjectBackupService::snapshot(*project), folder),
        FolderCopy::CopyError);
    EXPECT_EQ(readFile(folder + "/keep.txt"), "kept");
}
