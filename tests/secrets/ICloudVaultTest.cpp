#include "app/secrets/ICloudVault.h"

#include "app/core/ProfileStore.h"
#include "app/core/ProjectFolders.h"
#include "app/core/UserDefaults.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/ProfileSpace.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/secrets/FolderCopy.h"
#include "app/secrets/ProjectBackupService.h"
#include "app/secrets/VaultFolder.h"
#include "tests/core/RunTask.h"
#include "tests/secrets/SecretsTestSupport.h"
#include "tests/support/ManualClock.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSysInfo>
#include <QThreadPool>
#include <QTemporaryDir>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using coretest::runTask;
using VaultError = ICloudVault::VaultError;

namespace {

using secretstest::writeFile;

template <typename T> std::optional<VaultError::Kind> vaultErrorOf(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const VaultError &error) {
        return error.kind();
    }
    return std::nullopt;
}

class ICloudVaultTest : public testsupport::TempProfileTest
{
protected:
    void SetUp() override
    {
        // Upload's temporary folders land in the test's own folder.
        oldTemp = qgetenv("TMPDIR");
        QDir().mkpath(folders.root() + "/tmp");
        qputenv("TMPDIR", (folders.root() + "/tmp").toLocal8Bit());
        ContainerResolver::shared().reset();
        VaultFolder::setClock(clock);
        container = ModelContainer::open(storeDir.filePath("VandrelStore.store"));
        container->mainContext()->setAutosaveDelay(std::nullopt);
    }

    void TearDown() override
    {
        if (oldTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTemp);
        ContainerResolver::shared().reset();
        VaultFolder::setClock(nullptr);
        ProfileSpace::setCurrent(ProfileSpace());
    }

    ModelContext *context() const { return container->mainContext(); }

    QString useVaultFolder()
    {
        // A folder the user chose: it is there.
        const QString root = folders.root() + "/vault";
        QDir().mkpath(root);
        VaultFolder::choose(root);
        return root;
    }

    std::shared_ptr<Project> addProject(const QString &name, const QDateTime &updatedAt)
    {
        auto project = Project::make(
            name, {TargetPlatform::ios, TargetPlatform::android}, {LocaleCode("en-US")}, LocaleCode("en-US"), "Brief");
        project->setUpdatedAt(updatedAt);
        context()->insert(project);
        context()->save();
        return project;
    }

    // What a copy of the project tells the user: its error's text, or "(copied)".
    static QString uploadMessage(const std::shared_ptr<Project> &project)
    {
        try {
            runTask(ICloudVault::upload(project));
        } catch (const BrevanoError &error) {
            return error.userMessage();
        }
        return QStringLiteral("(copied)");
    }

    QString libraryFile(const Project &project, const QString &relative) const
    {
        return ProfileStore::projectFolder(project) + "/" + relative;
    }

    // Runs the task while moving the manual clock on whenever something sleeps on it.
    template <typename T> T runMovingClock(QCoro::Task<T> task)
    {
        bool done = false;
        std::optional<T> result;
        std::exception_ptr error;
        auto wrapper = [](QCoro::Task<T> inner, bool *finished, std::optional<T> *out,
                           std::exception_ptr *caught) -> QCoro::Task<void> {
            try {
                out->emplace(co_await std::move(inner));
            } catch (...) {
                *caught = std::current_exception();
            }
            *finished = true;
        };
        auto running = wrapper(std::move(task), &done, &result, &error);
        for (int round = 0; !done && round < 100000; ++round) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (clock->sleeperCount() > 0)
                clock->advance(400ms);
        }
        EXPECT_TRUE(done);
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }

    QByteArray oldTemp;
    std::shared_ptr<testsupport::ManualClock> clock = std::make_shared<testsupport::ManualClock>();
    QTemporaryDir storeDir;
    std::unique_ptr<ModelContainer> container;
    const QDateTime older = QDateTime::fromString("2025-03-01T09:30:00Z", Qt::ISODate);
    const QDateTime newer = QDateTime::fromString("2025-04-01T09:30:00Z", Qt::ISODate);
};

TEST_F(ICloudVaultTest, WithoutAFolderEveryOperationButTheLookupsIsUnavailable)
{
    const auto project = addProject("App", older);
    for (const QJsonValue &setting : {QJsonValue(), QJsonValue(""), QJsonValue("  "), QJsonValue("relative/vault")}) {
        SCOPED_TRACE(setting.toString().toStdString());
        ContainerResolver::shared().reset();
        UserDefaults::standard().setValue(VaultFolder::settingKey(), setting);

        EXPECT_EQ(runTask(ICloudVault::vaultFolder()), std::nullopt);
        EXPECT_EQ(vaultErrorOf(ICloudVault::upload(project)), VaultError::Kind::unavailable);
        EXPECT_EQ(vaultErrorOf(ICloudVault::listVaulted()), VaultError::Kind::unavailable);
        EXPECT_EQ(vaultErrorOf(ICloudVault::restore(project->id(), *context())), VaultError::Kind::unavailable);
        EXPECT_EQ(vaultErrorOf(ICloudVault::remove(project->id())), VaultError::Kind::unavailable);
        EXPECT_EQ(vaultErrorOf(ICloudVault::removeProfile(QUuid::createUuid())), VaultError::Kind::unavailable);
        EXPECT_EQ(vaultErrorOf(ICloudVault::removeProfile(ProfileSpace::defaultID())), std::nullopt);
        EXPECT_EQ(runTask(ICloudVault::findVaulted(QString("com.example.app"), std::nullopt)), std::nullopt);
        EXPECT_FALSE(runTask(ICloudVault::refreshContainer()));
    }

    EXPECT_EQ(VaultError(VaultError::Kind::unavailable).userMessage(),
        "The vault folder isn't available. Check that it exists and can be written, then try again.");
    EXPECT_EQ(VaultError(VaultError::Kind::downloadTimeout).userMessage(),
        "Timed out reading the vault folder. Check that it can be reached and try again.");

    // Choosing, changing and clearing the folder in a running program are seen at once.
    const QString root = useVaultFolder();
    EXPECT_TRUE(runTask(ICloudVault::refreshContainer()));
    EXPECT_EQ(runTask(ICloudVault::vaultFolder()), root + "/Projects");
    UserDefaults::standard().setValue(VaultFolder::settingKey(), root + "2");
    EXPECT_EQ(runTask(ICloudVault::vaultFolder()), root + "2/Projects");
    UserDefaults::standard().setValue(VaultFolder::settingKey(), QString());
    EXPECT_FALSE(runTask(ICloudVault::refreshContainer()));
}

TEST_F(ICloudVaultTest, ListsUploadedProjectsNewestFirstAndLeavesOutWhatIsNotAProject)
{
    const QString root = useVaultFolder();
    const auto named = addProject("Named App", older);
    named->setBundleID(QString("com.example.named"));
    writeFile(libraryFile(*named, "screenshots/source/iphone/en-US/1.png"), "x");
    writeFile(libraryFile(*named, "screenshots/source/iphone/en-US/2.png"), "x");
    writeFile(libraryFile(*named, "screenshots/source/ipad/de-DE/1.png"), "x");
    writeFile(libraryFile(*named, "screenshots/source/iphone/.DS_Store"), "x");
    const auto untitled = addProject("", newer);
    untitled->setPackageName(QString("com.example.untitled"));

    runTask(ICloudVault::upload(named));
    runTask(ICloudVault::upload(untitled));

    const QString vault = root + "/Projects";
    // A hidden copy, a plain file and a folder without a project record never become rows.
    ASSERT_TRUE(FolderCopy::exists(vault + "/" + ProfileSpace::lowerID(named->id())));
    FolderCopy::copyTree(vault + "/" + ProfileSpace::lowerID(named->id()), vault + "/.hidden-copy");
    writeFile(vault + "/notes.txt", "x");
    QDir().mkpath(vault + "/stray/assets");

    const QDateTime started = clock->now();
    const QList<ICloudVault::VaultedProject> rows = runMovingClock(ICloudVault::listVaulted());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id, untitled->id());
    EXPECT_EQ(rows[0].name, "Untitled Project");
    EXPECT_EQ(rows[0].packageName, "com.example.untitled");
    EXPECT_EQ(rows[0].screenshotCount, 0);
    EXPECT_EQ(rows[1].id, named->id());
    EXPECT_EQ(rows[1].name, "Named App");
    EXPECT_EQ(rows[1].updatedAt, older);
    EXPECT_EQ(rows[1].bundleID, "com.example.named");
    EXPECT_EQ(rows[1].platforms, (QList<TargetPlatform> {TargetPlatform::ios, TargetPlatform::android}));
    EXPECT_EQ(rows[1].screenshotCount, 3);
    // The folder without a record was waited for, up to its limit, before it was left out.
    EXPECT_GE(started.secsTo(clock->now()), 20);
}

TEST_F(ICloudVaultTest, ReadingTheVaultNamesTheBackupsItCouldNotRead)
{
    const QString root = useVaultFolder();
    const auto good = addProject("Good", older);
    runTask(ICloudVault::upload(good));
    const QString vault = root + "/Projects";
    // A damaged record, one damaged past its name, a backup without one, and what is no backup:
    // an empty project folder (a cut copy's) and a folder of the user's own.
    const QString damaged = ProfileSpace::lowerID(QUuid::createUuid());
    writeFile(vault + "/" + damaged + "/project.json", "{ not json");
    const QString named = ProfileSpace::lowerID(QUuid::createUuid());
    writeFile(vault + "/" + named + "/project.json", R"({"name": " Weather Diary ", "platforms": 7})");
    const QString recordless = ProfileSpace::lowerID(QUuid::createUuid());
    writeFile(vault + "/" + recordless + "/assets/icon.png", "x");
    QDir().mkpath(vault + "/" + ProfileSpace::lowerID(QUuid::createUuid()));
    QDir().mkpath(vault + "/notes/assets");

    const ICloudVault::VaultListing listing = runMovingClock(ICloudVault::readVault());
    ASSERT_EQ(listing.projects.size(), 1);
    EXPECT_EQ(listing.projects.first().id, good->id());
    QMap<QString, QStringList> unreadable;
    for (const auto &backup : listing.unreadable) {
        unreadable.insert(backup.folder, {backup.reason, backup.name});
        EXPECT_EQ(backup.path, vault + "/" + backup.folder);
    }
    EXPECT_EQ(unreadable,
        (QMap<QString, QStringList> {{damaged, {"Its project record is damaged or cannot be read.", ""}},
            {named, {"Its project record is damaged or cannot be read.", "Weather Diary"}},
            {recordless, {"Its project record did not arrive in time.", ""}}}));
    // The projects alone, as the lookups use them.
    EXPECT_EQ(runMovingClock(ICloudVault::listVaulted()).size(), 1);
}

TEST_F(ICloudVaultTest, MissingVaultFolderListsEmptyWithoutWaiting)
{
    useVaultFolder();
    EXPECT_TRUE(runTask(ICloudVault::listVaulted()).isEmpty());
}

TEST_F(ICloudVaultTest, SecondUploadReplacesTheCopyCompletely)
{
    const QString root = useVaultFolder();
    const auto project = addProject("App", older);
    writeFile(libraryFile(*project, "screenshots/source/iphone/en-US/old.png"), "old");
    runTask(ICloudVault::upload(project));

    QFile::remove(libraryFile(*project, "screenshots/source/iphone/en-US/old.png"));
    writeFile(libraryFile(*project, "screenshots/source/iphone/en-US/new.png"), "new");
    project->setName("Renamed");
    runTask(ICloudVault::upload(project));

    const QString vault = root + "/Projects";
    const QString copy = vault + "/" + ProfileSpace::lowerID(project->id());
    EXPECT_FALSE(QFileInfo::exists(copy + "/assets/screenshots/source/iphone/en-US/old.png"));
    EXPECT_TRUE(QFileInfo::exists(copy + "/assets/screenshots/source/iphone/en-US/new.png"));
    QFile record(copy + "/project.json");
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_EQ(ProjectBackupService::decode(record.readAll()).name, "Renamed");
    // No staging folder, set-aside copy or lock file stays behind; no temporary folder either.
    EXPECT_EQ(secretstest::entries(vault), QStringList {ProfileSpace::lowerID(project->id())});
    EXPECT_TRUE(secretstest::entries(folders.root() + "/tmp").isEmpty());
}

// The staged copy of a project sits in the shared temporary folder while it waits for the vault:
// only this user may enter it.
TEST_F(ICloudVaultTest, UploadStagesTheCopyInAPrivateFolder)
{
    const QString root = useVaultFolder();
    const auto project = addProject("App", older);
    writeFile(libraryFile(*project, "notes.txt"), "private notes");
    const QString copy = root + "/Projects/" + ProfileSpace::lowerID(project->id());
    ASSERT_TRUE(QDir().mkpath(root + "/Projects"));
    // Another writer of the copy in this process keeps the upload waiting with its staged copy
    // in place.
    std::promise<void> release;
    std::promise<void> holding;
    std::thread writer([&] {
        VaultFolder::coordinateWriting(copy, VaultFolder::Intent::replacing, [&](const QString &) {
            holding.set_value();
            release.get_future().wait();
        });
    });
    holding.get_future().wait();
    auto uploading = ICloudVault::upload(project);
    const QString temp = folders.root() + "/tmp";
    QString staged;
    // Staging runs in the background; a loaded machine can take seconds before it starts.
    for (int i = 0; i < 3000 && staged.isEmpty(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QDirIterator it(temp, {"project.json"}, QDir::Files, QDirIterator::Subdirectories);
        if (it.hasNext())
            staged = it.next();
    }
    ASSERT_FALSE(staged.isEmpty()) << "the upload staged no copy";
    const QStringList top = secretstest::entries(temp);
    ASSERT_EQ(top.size(), 1);
    const QFileInfo folder(temp + "/" + top.first());
    EXPECT_TRUE(folder.isDir());
    EXPECT_EQ(folder.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A copy held up in the vault folder does not hold the program's exit, which waits for the
    // shared thread pool.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(0));

    release.set_value();
    writer.join();
    runTask(std::move(uploading));
    EXPECT_TRUE(QFileInfo::exists(copy + "/assets/notes.txt"));
    EXPECT_TRUE(secretstest::entries(temp).isEmpty());
}

TEST_F(ICloudVaultTest, FailedCopyLeavesThePreviousCopyInPlace)
{
    const QString root = useVaultFolder();
    const auto project = addProject("App", older);
    writeFile(libraryFile(*project, "kept.txt"), "kept");
    runTask(ICloudVault::upload(project));

    const QString vault = root + "/Projects";
    const QString copy = vault + "/" + ProfileSpace::lowerID(project->id());
    EXPECT_THROW(ICloudVault::coordinatedReplace(root, copy, folders.root() + "/no-such-source"), FolderCopy::CopyError);

    EXPECT_TRUE(QFileInfo::exists(copy + "/project.json"));
    EXPECT_TRUE(QFileInfo::exists(copy + "/assets/kept.txt"));
    EXPECT_EQ(secretstest::entries(vault), QStringList {ProfileSpace::lowerID(project->id())});
}

TEST_F(ICloudVaultTest, FindsTheFirstRowMatchingByBundleIdElsePackageName)
{
    useVaultFolder();
    const auto first = addProject("First", newer);
    first->setBundleID(QString("b.one"));
    first->setPackageName(QString("pkg.one"));
    const auto second = addProject("Second", older);
    second->setBundleID(QString("com.example.beta"));
    second->setPackageName(QString("com.example.shared"));
    runTask(ICloudVault::upload(first));
    runTask(ICloudVault::upload(second));

    struct Case
    {
        std::optional<QString> bundleID;
        std::optional<QString> packageName;
        std::optional<QUuid> expected;
    };
    const QList<Case> cases {
        {std::nullopt, std::nullopt, std::nullopt},
        {QString(""), QString(" \t "), std::nullopt},
        {QString("  COM.Example.Beta\t"), std::nullopt, second->id()},
        {std::nullopt, QString("com.example.SHARED "), second->id()},
        {QString("\ncom.example.beta"), std::nullopt, std::nullopt}, // line breaks are not trimmed
        {QString("unknown"), QString("also.unknown"), std::nullopt},
        // Listing order wins: the newer row matches by package name before the older by bundle id.
        {QString("com.example.beta"), QString("pkg.one"), first->id()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            c.bundleID.value_or("<none>").toStdString() + " / " + c.packageName.value_or("<none>").toStdString());
        const auto found = runTask(ICloudVault::findVaulted(c.bundleID, c.packageName));
        EXPECT_EQ(found ? std::optional<QUuid>(found->id) : std::nullopt, c.expected);
    }
}

TEST_F(ICloudVaultTest, RestoreBringsBackTheProjectWithItsIdAndFiles)
{
    useVaultFolder();
    const auto project = addProject("Round Trip", older);
    Release::make("2.0")->setProject(project);
    context()->save();
    writeFile(libraryFile(*project, "screenshots/source/iphone/en-US/1.png"), "png");
    const QUuid id = project->id();
    runTask(ICloudVault::upload(project));

    const QString folder = ProfileStore::projectFolder(*project);
    context()->remove(project.get());
    context()->save();
    QDir(folder).removeRecursively();

    const auto restored = runTask(ICloudVault::restore(id, *context()));
    EXPECT_EQ(restored->id(), id);
    EXPECT_EQ(restored->name(), "Round Trip");
    EXPECT_EQ(restored->releases().size(), 1);
    EXPECT_EQ(context()->find<Project>(id), restored);
    QFile file(folder + "/screenshots/source/iphone/en-US/1.png");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "png");

    // A project that is not in the vault passes the wait and is not a backup.
    EXPECT_THROW(runTask(ICloudVault::restore(QUuid::createUuid(), *context())), ProjectBackupService::BackupError);
}

TEST_F(ICloudVaultTest, RemovesCopiesAndProfileFoldersAndMissingOnesAreNoError)
{
    const QString root = useVaultFolder();
    const auto project = addProject("App", older);
    const QUuid profileID("{6A1F0C3E-9B2D-4E7A-8C5F-1D2E3F4A5B6C}");

    EXPECT_NO_THROW(runTask(ICloudVault::remove(project->id())));
    EXPECT_NO_THROW(runTask(ICloudVault::removeProfile(profileID)));

    runTask(ICloudVault::upload(project));
    const QString copy = root + "/Projects/" + ProfileSpace::lowerID(project->id());
    ASSERT_TRUE(QFileInfo::exists(copy));
    runTask(ICloudVault::remove(project->id()));
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(secretstest::entries(root + "/Projects").isEmpty());

    const QString profileFolder = root + "/Profiles/6a1f0c3e-9b2d-4e7a-8c5f-1d2e3f4a5b6c";
    writeFile(profileFolder + "/Projects/x/project.json", "x");
    runTask(ICloudVault::removeProfile(profileID));
    EXPECT_FALSE(QFileInfo::exists(profileFolder));
    // The default profile's removal never touches the vault.
    runTask(ICloudVault::removeProfile(ProfileSpace::defaultID()));
    EXPECT_TRUE(QFileInfo::exists(root + "/Projects"));
}

// A link in the vault (at the copy's place, or a Profiles folder that leads into the user's files)
// is never followed by a removal: what it leads to stays, and the removal says it failed.
TEST_F(ICloudVaultTest, ARemovalNeverFollowsALinkInTheVault)
{
    const QString root = useVaultFolder();
    const auto project = addProject("App", older);
    const QUuid profileID = QUuid::createUuid();
    const QString user = folders.path("user");
    const QString id = ProfileSpace::lowerID(project->id());
    writeFile(user + "/" + ProfileSpace::lowerID(profileID) + "/keep.txt", "canary");
    writeFile(user + "/" + id + "/keep.txt", "canary");
    QDir().mkpath(root + "/Projects");
    ASSERT_TRUE(QFile::link(user + "/" + id, root + "/Projects/" + id));
    ASSERT_TRUE(QFile::link(user, root + "/Profiles"));

    EXPECT_THROW(runTask(ICloudVault::remove(project->id())), VaultFolder::Error);
    EXPECT_THROW(runTask(ICloudVault::removeProfile(profileID)), VaultFolder::Error);
    EXPECT_TRUE(QFileInfo::exists(user + "/" + id + "/keep.txt"));
    EXPECT_TRUE(QFileInfo::exists(user + "/" + ProfileSpace::lowerID(profileID) + "/keep.txt"));
    EXPECT_TRUE(QFileInfo(root + "/Projects/" + id).isSymLink()) << "left as it stands";
}

// Another vault at the vault folder's place (another drive with a vault of its own) loses nothing
// to this one: no copy of it is removed, no profile folder, no leftover swept.
TEST_F(ICloudVaultTest, NothingIsRemovedFromAnotherVaultAtTheFoldersPlace)
{
    const QString root = useVaultFolder();
    const auto project = addProject("App", older);
    const QUuid profileID("{6A1F0C3E-9B2D-4E7A-8C5F-1D2E3F4A5B6C}");
    runTask(ICloudVault::upload(project));
    const QString copy = root + "/Projects/" + ProfileSpace::lowerID(project->id());
    const QString profileFolder = root + "/Profiles/6a1f0c3e-9b2d-4e7a-8c5f-1d2e3f4a5b6c";
    writeFile(profileFolder + "/Projects/x/project.json", "x");
    const QString leftover = root + "/Projects/.staging-" + ProfileSpace::lowerID(project->id())
        + "-0123456789abcdef0123456789abcdef/project.json";
    writeFile(leftover, "half a copy");
    // The other vault's own mark.
    writeFile(root + "/" + VaultFolder::markFileName(), R"({"vault":"0a9b8c7d-6e5f-4a3b-8c1d-2e3f4a5b6c7d"})");
    const QStringList before = secretstest::entries(root + "/Projects");

    EXPECT_THROW(runTask(ICloudVault::remove(project->id())), VaultFolder::Error);
    EXPECT_THROW(runTask(ICloudVault::removeProfile(profileID)), VaultFolder::Error);
    runTask(ICloudVault::sweepLeftovers());
    EXPECT_TRUE(QFileInfo::exists(copy + "/project.json"));
    EXPECT_TRUE(QFileInfo::exists(profileFolder + "/Projects/x/project.json"));
    EXPECT_TRUE(QFileInfo::exists(leftover));
    EXPECT_EQ(secretstest::entries(root + "/Projects"), before) << "not even a lock file";
}

TEST_F(ICloudVaultTest, PathsUseLowerCaseIdsAndTheProfileLayout)
{
    const QString root = useVaultFolder();
    EXPECT_EQ(runTask(ICloudVault::vaultFolder()), root + "/Projects");

    const QUuid profileID("{C0FFEE00-ABCD-4EF0-9A8B-7C6D5E4F3A2B}");
    ProfileSpace::setCurrent(ProfileSpace(profileID));
    const QString profileVault = root + "/Profiles/c0ffee00-abcd-4ef0-9a8b-7c6d5e4f3a2b/Projects";
    EXPECT_EQ(runTask(ICloudVault::vaultFolder()), profileVault);

    const auto project = addProject("App", older);
    runTask(ICloudVault::upload(project));
    const QString expected = project->id().toString(QUuid::WithoutBraces).toLower();
    EXPECT_EQ(secretstest::entries(profileVault), QStringList {expected});
    EXPECT_FALSE(QFileInfo::exists(root + "/Projects"));
}

TEST_F(ICloudVaultTest, DownloadWaitsPassCurrentFilesAtOnceAndTimeOutOnMissingOnes)
{
    const QString folder = folders.root() + "/item";
    writeFile(folder + "/project.json", "x");
    const QDateTime started = clock->now();
    runTask(ICloudVault::waitForDownload(folder + "/project.json", 20s));
    runTask(ICloudVault::downloadFolder(folder, 120s));
    runTask(ICloudVault::downloadFolder(folder + "/missing", 120s));
    EXPECT_EQ(clock->now(), started);

    try {
        runMovingClock([](QString file) -> QCoro::Task<int> {
            auto waiting = ICloudVault::waitForDownload(file, 2s);
            co_await std::move(waiting);
            co_return 0;
        }(folder + "/absent.json"));
        FAIL() << "expected a time-out";
    } catch (const VaultError &error) {
        EXPECT_EQ(error.kind(), VaultError::Kind::downloadTimeout);
    }
    EXPECT_GE(started.msecsTo(clock->now()), 2000);
    EXPECT_LE(started.msecsTo(clock->now()), 2800);
}

} // namespace

// A lock file left behind by a run that is gone (crashed, one in another PID namespace, one on
// another computer sharing a synced folder) never blocks a copy, whatever it says; the copy's own
// lock file goes again with it.
TEST_F(ICloudVaultTest, ALockFileLeftBehindNeverBlocks)
{
    const QString root = useVaultFolder();
    const auto project = addProject("App", older);
    const QString vault = root + "/Projects";
    const QString name = ProfileSpace::lowerID(project->id());
    const QString copy = vault + "/" + name;
    ASSERT_TRUE(QDir().mkpath(vault));
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray program = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();
    struct Case
    {
        const char *name;
        QByteArray content;
    };
    const Case cases[] = {
        {"another computer's", "4242\nBrevano\nother-laptop.local\n"},
        // The pid of a live process of this computer: a run in another PID namespace writes its own
        // numbers, which here name someone else.
        {"a live process of this computer", QByteArray::number(QCoreApplication::applicationPid()) + "\n" + program
                + "\n" + host + "\n"},
        {"empty", ""},
        {"not a lock file's text", QByteArray("\x00\xff garbage", 10)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(copy + ".lock", c.content);
        runTask(ICloudVault::upload(project));
        EXPECT_TRUE(QFileInfo::exists(copy + "/project.json"));
        EXPECT_EQ(secretstest::entries(vault), QStringList {name});
        FolderCopy::removeTree(copy);
    }
}

// A copy that cannot be written says why: another process writing the same copy (it fails at once,
// never waiting), a full vault folder, a read-only one.
TEST_F(ICloudVaultTest, ACopyThatCannotBeWrittenSaysWhy)
{
    const auto project = addProject("App", older);
    writeFile(libraryFile(*project, "screenshots/source/iphone/en-US/shot.png"), QByteArray(64 * 1024, 'x'));
    const auto messageOf = [&] { return uploadMessage(project); };

    const QString root = useVaultFolder();
    const QString copy = root + "/Projects/" + ProfileSpace::lowerID(project->id());
    ASSERT_TRUE(QDir().mkpath(root + "/Projects"));
    // Another open of the lock file stands for another process: the kernel lock keeps them apart.
    const int other = ::open(QFile::encodeName(copy + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(messageOf(),
        "Another copy of the project is still being written to the vault folder. Try again later.");
    ::close(other);
    EXPECT_EQ(messageOf(), "(copied)") << "the other writer is done";

    testsupport::SmallDisk disk(folders.root() + "/small", 512 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a small disk here";
    VaultFolder::choose(disk.folder());
    ASSERT_TRUE(QDir().mkpath(disk.folder() + "/Projects"));
    disk.fill();
    const QString full = messageOf();
    EXPECT_TRUE(full.contains("There is no space left on the disk")) << full.toStdString();
    EXPECT_FALSE(full.contains("Another copy")) << full.toStdString();
    disk.release();
    ASSERT_TRUE(disk.setReadOnly(true));
    const QString readOnly = messageOf();
    EXPECT_TRUE(readOnly.contains("can't be written: the disk that holds it is read-only"))
        << readOnly.toStdString();
    EXPECT_FALSE(readOnly.contains("make sure you may write")) << readOnly.toStdString();
    EXPECT_FALSE(readOnly.contains("Another copy")) << readOnly.toStdString();
    ASSERT_TRUE(disk.setReadOnly(false));
    EXPECT_EQ(messageOf(), "(copied)");
}

// A vault folder on a drive of its own (a USB disk, a network share): unplugged, the drive leaves
// its bare mount point behind on the local disk, and no copy may land there.
TEST_F(ICloudVaultTest, ACopyNeverLandsWhereAnUnpluggedDriveWas)
{
    const auto project = addProject("App", older);
    writeFile(libraryFile(*project, "kept.txt"), "kept");
    const auto messageOf = [&] { return uploadMessage(project); };
    testsupport::SmallDisk disk(folders.root() + "/drive", 4 * 1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a small disk here";

    for (const QString &chosen : {disk.folder(), disk.folder() + "/Brevano"}) {
        SCOPED_TRACE(chosen.toStdString());
        ASSERT_TRUE(QDir().mkpath(chosen));
        VaultFolder::choose(chosen);
        EXPECT_EQ(messageOf(), "(copied)");

        if (!disk.unplug())
            GTEST_SKIP() << "no right to keep a disk aside here";
        ASSERT_FALSE(disk.mounted());
        EXPECT_TRUE(messageOf().startsWith("The vault folder's drive isn't connected.")) << messageOf().toStdString();
        EXPECT_TRUE(secretstest::entries(disk.folder()).isEmpty()) << "nothing is written on the local disk";
        EXPECT_THROW(runTask(ICloudVault::readVault()), VaultFolder::Error) << "the bare mount point is no empty vault";

        ASSERT_TRUE(disk.plugBackIn());
        EXPECT_EQ(messageOf(), "(copied)") << "copies go on once the drive is back";
        EXPECT_TRUE(QFileInfo::exists(chosen + "/Projects/" + ProfileSpace::lowerID(project->id()) + "/project.json"));
        disk.unmount();
        ASSERT_TRUE(disk.mountAgain());
    }

    // The first copy into a folder on a read-only disk names the disk, not a folder it could
    // not make.
    VaultFolder::choose(disk.folder());
    ASSERT_TRUE(disk.setReadOnly(true));
    const QString readOnly = messageOf();
    EXPECT_TRUE(readOnly.contains("can't be written: the disk that holds it is read-only")) << readOnly.toStdString();
    ASSERT_TRUE(disk.setReadOnly(false));
    EXPECT_EQ(messageOf(), "(copied)");
}

// The vault's copies go to the drive the folder was chosen on and to no other: not to the disk
// below while it is unplugged, not to another drive mounted at its place, and for a folder chosen
// with an earlier version (no record of its drive) only once it is certain the folder is the
// vault. Every refusal is told and writes nothing where it was refused.
TEST_F(ICloudVaultTest, CopiesGoOnlyToTheChosenDrive)
{
    const auto project = addProject("App", older);
    writeFile(libraryFile(*project, "kept.txt"), "kept");
    const QString copyName = "/Projects/" + ProfileSpace::lowerID(project->id()) + "/project.json";
    const QString gone = "The vault folder's drive isn't connected.";
    const QString noMark = "The folder at the vault folder's place doesn't carry the vault's mark";
    const QString unconfirmed = "Brevano can't be sure the vault folder is the one you chose";
    const QString copied = "(copied)";
    enum class Step {
        chooseNow, // chosen with this version
        chooseEarlier, // chosen with an earlier version: only the folder's path was kept
        earlierCopies, // the earlier version's copies are on the drive
        copy,
        unplug,
        plugBackIn,
        swapDrive, // another, empty drive is mounted at the same place
    };
    struct Move
    {
        Step step;
        QString told = {}; // for a copy: what it tells (the start of it)
    };
    const struct
    {
        const char *name;
        QList<Move> moves;
    } rows[] = {
        {"this version, drive present", {{Step::chooseNow}, {Step::copy, copied}}},
        {"this version, unplugged and back",
            {{Step::chooseNow}, {Step::copy, copied}, {Step::unplug}, {Step::copy, gone}, {Step::plugBackIn},
                {Step::copy, copied}}},
        {"this version, another drive at the path",
            {{Step::chooseNow}, {Step::copy, copied}, {Step::unplug}, {Step::swapDrive}, {Step::copy, noMark},
                {Step::plugBackIn}, {Step::copy, copied}}},
        {"this version, another drive chosen again",
            {{Step::chooseNow}, {Step::copy, copied}, {Step::unplug}, {Step::swapDrive}, {Step::copy, noMark},
                {Step::chooseNow}, {Step::copy, copied}}},
        {"earlier version, drive present",
            {{Step::chooseEarlier}, {Step::earlierCopies}, {Step::copy, copied}, {Step::unplug}, {Step::copy, gone}}},
        {"earlier version, unplugged at the first copy",
            {{Step::chooseEarlier}, {Step::earlierCopies}, {Step::unplug}, {Step::copy, unconfirmed},
                {Step::plugBackIn}, {Step::copy, copied}, {Step::unplug}, {Step::copy, gone}}},
        {"earlier version, another filesystem at the path at the first copy",
            {{Step::chooseEarlier}, {Step::earlierCopies}, {Step::unplug}, {Step::swapDrive},
                {Step::copy, unconfirmed}, {Step::chooseNow}, {Step::copy, copied}}},
        {"earlier version, nothing copied yet", {{Step::chooseEarlier}, {Step::copy, unconfirmed}}},
    };
    int disks = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ContainerResolver::shared().reset();
        UserDefaults::standard().remove(VaultFolder::volumeKey());
        testsupport::SmallDisk disk(folders.root() + "/drive-" + QString::number(++disks), 4 * 1024 * 1024);
        if (!disk.mounted())
            GTEST_SKIP() << "no right to mount a small disk here";
        // A copy that goes lands on the drive in place; every refusal leaves what is there as it was.
        for (const Move &move : row.moves) {
            switch (move.step) {
            case Step::chooseNow:
                VaultFolder::choose(disk.folder());
                break;
            case Step::chooseEarlier:
                UserDefaults::standard().setValue(VaultFolder::settingKey(), disk.folder());
                break;
            case Step::earlierCopies:
                writeFile(disk.folder() + "/Projects/5d6e7f80-1a2b-4c3d-8e4f-5a6b7c8d9e0f/project.json", "{}");
                break;
            case Step::unplug:
                if (!disk.unplug())
                    GTEST_SKIP() << "no right to keep a disk aside here";
                break;
            case Step::plugBackIn:
                if (disk.mounted())
                    disk.unmount();
                ASSERT_TRUE(disk.plugBackIn());
                break;
            case Step::swapDrive:
                ASSERT_TRUE(disk.mountAgain());
                break;
            case Step::copy: {
                SCOPED_TRACE(move.told.toStdString());
                const QStringList before = secretstest::entries(disk.folder());
                const QString told = uploadMessage(project);
                EXPECT_TRUE(told.startsWith(move.told)) << told.toStdString();
                if (move.told == copied) {
                    EXPECT_TRUE(QFileInfo::exists(disk.folder() + copyName));
                    EXPECT_TRUE(disk.mounted()) << "never a copy on the disk below";
                } else {
                    EXPECT_EQ(secretstest::entries(disk.folder()), before) << "nothing is written there";
                    EXPECT_FALSE(QFileInfo::exists(disk.folder() + copyName));
                }
                break;
            }
            }
        }
    }
}

namespace {

// Sets a folder's modification time back, as if it had been left a while ago.
void ageFolder(const QString &path, std::chrono::seconds age)
{
    const timespec when {time(nullptr) - static_cast<time_t>(age.count()), 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

// Copies cut short (a quit past its limit, a killed process) leave their staging behind: the sweep
// takes what no running copy holds, brings back an old copy set aside just before the cut, and
// leaves everything a live writer holds.
TEST_F(ICloudVaultTest, TheSweepRemovesWhatCutCopiesLeftAndKeepsWhatIsHeld)
{
    const QString root = useVaultFolder();
    const QString vault = root + "/Projects";
    ASSERT_TRUE(QDir().mkpath(vault));
    const QString tag = "0123456789abcdef0123456789abcdef";
    const QString otherTag = "fedcba9876543210fedcba9876543210";
    const QString cut = "11111111-1111-4111-8111-111111111111"; // cut between the two renames
    const QString stale = "22222222-2222-4222-8222-222222222222"; // a copy in place, staging left
    const QString empty = "33333333-3333-4333-8333-333333333333"; // an empty project folder
    const QString held = "44444444-4444-4444-8444-444444444444"; // another process writes it now
    const QString locked = "55555555-5555-4555-8555-555555555555"; // only a lock file left
    writeFile(vault + "/.replaced-" + cut + "-" + tag + "/project.json", "old copy");
    writeFile(vault + "/.staging-" + cut + "-" + otherTag + "/project.json", "half a new copy");
    writeFile(vault + "/" + stale + "/project.json", "current");
    writeFile(vault + "/.staging-" + stale + "-" + tag + "/assets/shot.png", "half");
    ASSERT_TRUE(QDir().mkpath(vault + "/.staging-" + stale + "-" + otherTag));
    ASSERT_TRUE(QDir().mkpath(vault + "/" + empty));
    writeFile(vault + "/.staging-" + held + "-" + tag + "/project.json", "being written");
    writeFile(vault + "/" + locked + ".lock", "");
    writeFile(vault + "/.staging-notes", "not a staging folder of ours");
    const int other = ::open(QFile::encodeName(vault + "/" + held + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    const QString temp = folders.root() + "/tmp";
    const QString left = temp + "/" + ICloudVault::stagingPrefix() + "AAAAAA";
    const QString running = temp + "/" + ICloudVault::stagingPrefix() + "BBBBBB";
    const QString fresh = temp + "/" + ICloudVault::stagingPrefix() + "CCCCCC";
    const QString foreign = temp + "/unrelated";
    for (const QString &folder : {left, running, fresh, foreign}) {
        writeFile(folder + "/project/project.json", "{}");
        if (folder != fresh)
            ageFolder(folder, std::chrono::hours(1));
    }
    const int runningFd = ::open(QFile::encodeName(running).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(runningFd, 0);
    ASSERT_EQ(::flock(runningFd, LOCK_EX | LOCK_NB), 0);

    runTask(ICloudVault::sweepLeftovers());

    EXPECT_EQ(secretstest::entries(vault),
        (QStringList {".staging-" + held + "-" + tag, ".staging-notes", cut, stale, held + ".lock"}));
    QFile restored(vault + "/" + cut + "/project.json");
    ASSERT_TRUE(restored.open(QIODevice::ReadOnly));
    EXPECT_EQ(restored.readAll(), "old copy");
    EXPECT_EQ(secretstest::entries(temp), (QStringList {ICloudVault::stagingPrefix() + "BBBBBB",
                                              ICloudVault::stagingPrefix() + "CCCCCC", "unrelated"}));

    // Once the other writers are gone, what was theirs goes with the next sweep.
    ::close(other);
    ::close(runningFd);
    ageFolder(fresh, std::chrono::hours(1));
    runTask(ICloudVault::sweepLeftovers());
    EXPECT_EQ(secretstest::entries(vault), (QStringList {".staging-notes", cut, stale}));
    EXPECT_EQ(secretstest::entries(temp), QStringList {"unrelated"});
}

// A project whose folder is gone keeps its copy as it was (it may be the way back to the files),
// and the copy's files come back into the folder without touching the project's record.
TEST_F(ICloudVaultTest, AGoneFolderKeepsItsCopyAndGetsItsFilesBack)
{
    const QString root = useVaultFolder();
    const auto project = addProject("App", older);
    writeFile(libraryFile(*project, "screenshots/source/iphone/en-US/01-screen.png"), "shot");
    runTask(ICloudVault::upload(project));
    const QString folder = ProfileStore::projectFolder(*project);
    ProjectFolders().record(project->id());
    ASSERT_TRUE(QDir(folder).removeRecursively());

    project->setName("Renamed");
    runTask(ICloudVault::upload(project));
    const QString copy = root + "/Projects/" + ProfileSpace::lowerID(project->id());
    EXPECT_TRUE(QFileInfo::exists(copy + "/assets/screenshots/source/iphone/en-US/01-screen.png"));
    QFile record(copy + "/project.json");
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_EQ(ProjectBackupService::decode(record.readAll()).name, "App") << "the copy stays as it was";

    runTask(ICloudVault::restoreFiles(project->id(), folder));
    EXPECT_TRUE(QFileInfo::exists(libraryFile(*project, "screenshots/source/iphone/en-US/01-screen.png")));
    EXPECT_EQ(project->name(), "Renamed");

    // A folder the user put back meanwhile is theirs: nothing is copied over it.
    QFile::remove(libraryFile(*project, "screenshots/source/iphone/en-US/01-screen.png"));
    runTask(ICloudVault::restoreFiles(project->id(), folder));
    EXPECT_FALSE(QFileInfo::exists(libraryFile(*project, "screenshots/source/iphone/en-US/01-screen.png")));
}
