#include "app/secrets/DataExport.h"

#include "app/core/KeyringAnswers.h"
#include "app/core/ProfileStore.h"
#include "app/core/SecretStore.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/ProfileSpace.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/FolderCopy.h"
#include "app/secrets/KeyBundle.h"
#include "app/secrets/ProjectBackupService.h"
#include "app/secrets/VaultSync.h"
#include "tests/core/RunTask.h"
#include "tests/secrets/SecretsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using coretest::runTask;

const QUuid otherProfile(QStringLiteral("7d3f1a20-5b1c-4e4f-9a61-2f0c8e7b9d10"));

using secretstest::entries;
using secretstest::readFile;
using secretstest::writeFile;

class DataExportTest : public secretstest::StoreFilesTest
{
protected:
    void SetUp() override
    {
        StoreFilesTest::SetUp();
        store = openStore(QStringLiteral("a.store"));
    }
    void TearDown() override
    {
        // Imports schedule vault uploads; none may outlive the test's store.
        for (const auto &project : context().fetch<Project>())
            VaultSync::shared().cancel(project->id());
        store.reset();
        StoreFilesTest::TearDown();
    }

    ModelContext &context() { return *store->mainContext(); }

    std::shared_ptr<Project> addProject(const QString &name, QUuid id = QUuid::createUuid())
    {
        auto project = Project::make(name, {TargetPlatform::ios}, {LocaleCode(QStringLiteral("en-US"))},
            LocaleCode(QStringLiteral("en-US")), QStringLiteral("A brief"), Listing::empty(), id);
        context().insert(project);
        context().save();
        return project;
    }

    // The profile switched to a fresh one: its own store and library folder.
    void switchToFreshProfile()
    {
        store.reset();
        ProfileSpace::setCurrent(ProfileSpace(otherProfile));
        store = openStore(QStringLiteral("b.store"));
    }

    DataExport::ExportResult exportAll(
        const QString &parent, const QDateTime &now = QDateTime(QDate(2026, 12, 15), QTime(9, 47, 0)))
    {
        return runTask(
            DataExport::exportProjects(context().fetch<Project>(), false, parent, {}, [now] { return now; }));
    }

    void renameTable(const QString &from, const QString &to)
    {
        secretstest::rawExec(store->storePath(), QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"").arg(from, to));
    }

    QTemporaryDir outside;
    std::unique_ptr<ModelContainer> store;
};

} // namespace

TEST_F(DataExportTest, WritesEachProjectUnderAUniqueFolderWithItsFilesAndAnIndex)
{
    const auto first = addProject(QStringLiteral("My App"));
    const auto second
        = addProject(QStringLiteral("my app"), QUuid(QStringLiteral("abcdef01-0000-4000-8000-000000000001")));
    // Same name and the same first six id characters: the suffixed name is taken as well.
    const auto third
        = addProject(QStringLiteral("my app"), QUuid(QStringLiteral("ABCDEF02-0000-4000-8000-000000000002")));
    writeFile(ProfileStore::projectFolder(*first) + QStringLiteral("/iphone/en-US/01.png"), "png bytes");

    QList<DataExport::Progress> reports;
    bool allOnMainThread = true;
    const auto result = runTask(DataExport::exportProjects(
        {first, second, third}, false, outside.path(),
        [&](const DataExport::Progress &progress) {
            reports.append(progress);
            allOnMainThread = allOnMainThread && QThread::currentThread() == qApp->thread();
        },
        [] { return QDateTime(QDate(2026, 12, 15), QTime(9, 47, 12)); }));

    EXPECT_EQ(result.folder, outside.filePath(QStringLiteral("Brevano Export 2026-12-15 094712")));
    EXPECT_EQ(result.projectCount, 3);
    const QStringList expectedFolders {"My-App", "my-app-abcdef", "my-app-abcdef-2"};
    const QList<DataExport::Progress> expectedReports {
        {0, 3, std::nullopt}, {0, 3, "My App"}, {1, 3, "my app"}, {2, 3, "my app"}, {3, 3, std::nullopt}};
    EXPECT_EQ(reports, expectedReports);
    EXPECT_TRUE(allOnMainThread);

    const QDir folder(result.folder);
    EXPECT_EQ(readFile(folder.filePath("My-App/assets/iphone/en-US/01.png")), "png bytes");
    // No folder on disk: the manifest alone.
    EXPECT_EQ(entries(folder.filePath("my-app-abcdef")), QStringList {"project.json"});
    const auto backup = ProjectBackupService::decode(readFile(folder.filePath("my-app-abcdef-2/project.json")));
    EXPECT_EQ(backup.id, third->id());

    const QByteArray indexBytes = readFile(folder.filePath("export.json"));
    EXPECT_TRUE(indexBytes.contains('\n'));
    EXPECT_LT(indexBytes.indexOf("exportedAt"), indexBytes.indexOf("formatVersion"));
    const QJsonObject index = QJsonDocument::fromJson(indexBytes).object();
    EXPECT_EQ(index["formatVersion"].toInt(), 1);
    EXPECT_EQ(
        index["exportedAt"].toString(), QDateTime(QDate(2026, 12, 15), QTime(9, 47, 12)).toUTC().toString(Qt::ISODate));
    EXPECT_TRUE(index["exportedAt"].toString().endsWith('Z'));
    const QJsonArray projects = index["projects"].toArray();
    ASSERT_EQ(projects.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(projects[i]["folder"].toString(), expectedFolders[i]);
    EXPECT_EQ(projects[1]["id"].toString(), "ABCDEF01-0000-4000-8000-000000000001");
    EXPECT_EQ(projects[1]["name"].toString(), "my app");
}

TEST_F(DataExportTest, AFailedCopyStopsBeforeTheIndexAndKeepsWhatWasWritten)
{
    QList<std::shared_ptr<Project>> projects;
    for (const QString &name : QStringList {"One", "Two", "Three", "Four", "Five"}) {
        projects.append(addProject(name));
        writeFile(ProfileStore::projectFolder(*projects.last()) + "/icon.png", "icon");
    }
    // The same export folder name within one second, with the third project's files already there.
    const QString folder = outside.filePath("Brevano Export 2026-12-15 094700");
    writeFile(folder + "/Three/assets/old.png", "earlier run");

    EXPECT_THROW(runTask(DataExport::exportProjects(projects, false, outside.path(), {},
                     [] { return QDateTime(QDate(2026, 12, 15), QTime(9, 47, 0)); })),
        FolderCopy::CopyError);
    EXPECT_EQ(entries(folder), (QStringList {"One", "Three", "Two"}));
    EXPECT_EQ(readFile(folder + "/Two/assets/icon.png"), "icon");
    EXPECT_EQ(entries(folder + "/Three/assets"), QStringList {"old.png"});
}

TEST_F(DataExportTest, UniqueFolderNamesIgnoreCaseAndCountOn)
{
    const QUuid id(QStringLiteral("12345678-0000-4000-8000-000000000000"));
    QSet<QString> used;
    EXPECT_EQ(DataExport::uniqueFolderName("project", id, used), "project");
    EXPECT_EQ(DataExport::uniqueFolderName("Project", id, used), "Project-123456");
    EXPECT_EQ(DataExport::uniqueFolderName("PROJECT", id, used), "PROJECT-123456-2");
    EXPECT_EQ(DataExport::uniqueFolderName("project-123456-3", id, used), "project-123456-3");
    EXPECT_EQ(DataExport::uniqueFolderName("project", id, used), "project-123456-4");
}

TEST_F(DataExportTest, NothingToExportWritesNothing)
{
    try {
        runTask(DataExport::exportProjects({}, false, outside.path(), {}));
        FAIL() << "expected an error";
    } catch (const DataExport::ExportError &error) {
        EXPECT_EQ(error.userMessage(), "There are no projects to export yet.");
    }
    EXPECT_TRUE(entries(outside.path()).isEmpty());
}

TEST_F(DataExportTest, KeysWithoutProjectsGiveAnEmptyIndexAndTheSealedKeysFile)
{
    QList<DataExport::Progress> reports;
    const auto result = runTask(DataExport::exportProjects(
        {}, true, outside.path(), [&](const DataExport::Progress &progress) { reports.append(progress); }));
    EXPECT_EQ(result.projectCount, 0);
    const QList<DataExport::Progress> expected {{0, 0, std::nullopt}, {0, 0, std::nullopt}};
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(entries(result.folder), QStringList {"export.json"});
    EXPECT_TRUE(QJsonDocument::fromJson(readFile(result.folder + "/export.json"))["projects"].toArray().isEmpty());

    // An empty profile has nothing to seal, whatever the caller believed.
    EXPECT_FALSE(runTask(DataExport::addKeys("secret words", context(), result.folder)));
    EXPECT_EQ(entries(result.folder), QStringList {"export.json"});

    const auto credential = CredentialSet::make("Team key", CredentialType::appStoreConnect);
    context().insert(credential);
    context().save();
    CredentialSync::writeSecret("p8 key", credential->id());
    EXPECT_TRUE(runTask(DataExport::addKeys("secret words", context(), result.folder)));
    const KeyBundle::Payload payload
        = KeyBundle::open(readFile(result.folder + "/credentials.encrypted.json"), "secret words");
    ASSERT_EQ(payload.credentials.size(), 1);
    EXPECT_EQ(payload.credentials[0].id, credential->id());
    ASSERT_EQ(payload.secrets.size(), 1);
    EXPECT_EQ(payload.secrets[0].data, "p8 key");

    // A keyring that cannot tell gives its own error and leaves the file that is there alone:
    // a keys file without the kept key would pass for a whole one.
    const QByteArray sealed = readFile(result.folder + "/credentials.encrypted.json");
    for (const auto status : {SecretStore::Status::locked, SecretStore::Status::notAnswering}) {
        secrets->setFailure(InMemorySecretStore::Operation::find, status);
        try {
            runTask(DataExport::addKeys("other words", context(), result.folder));
            ADD_FAILURE() << "keys were sealed without the kept key";
        } catch (const SecretStoreError &error) {
            EXPECT_EQ(error.status(), status);
        }
        EXPECT_EQ(readFile(result.folder + "/credentials.encrypted.json"), sealed);
    }
    secrets->setFailure(InMemorySecretStore::Operation::find, SecretStore::Status::success);
    KeyringAnswers::shared().note(SecretStore::Status::success);
}

TEST_F(DataExportTest, ImportRestoresAnExportIntoAnotherProfile)
{
    const auto project = addProject(QStringLiteral("Orbit"));
    for (const QString &version : {QStringLiteral("1.0"), QStringLiteral("1.1")}) {
        auto release = Release::make(version);
        context().insert(release);
        release->setProject(project);
    }
    context().save();
    writeFile(ProfileStore::projectFolder(*project) + "/iphone/en-US/01.png", "png bytes");
    const QUuid id = project->id();
    const auto exported = exportAll(outside.path());
    writeFile(exported.folder + "/credentials.encrypted.json", "sealed keys");

    switchToFreshProfile();
    const auto outcome = runTask(DataExport::importFolder(exported.folder, context()));
    EXPECT_EQ(outcome.imported, 1);
    EXPECT_EQ(outcome.skipped, 0);
    EXPECT_EQ(outcome.unreadable, 0);
    EXPECT_EQ(outcome.keyFiles, QList<QByteArray> {"sealed keys"});
    EXPECT_TRUE(VaultSync::shared().hasPending(id));

    const auto restored = context().find<Project>(id);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->name(), "Orbit");
    QStringList versions;
    for (const auto &release : restored->releases())
        versions.append(release->version());
    versions.sort();
    EXPECT_EQ(versions, (QStringList {"1.0", "1.1"}));
    EXPECT_EQ(readFile(ProfileStore::projectFolder(id) + "/iphone/en-US/01.png"), "png bytes");
    // Only the project's own folder sits in the library: no staging folder is left behind.
    EXPECT_EQ(entries(ProfileStore::libraryFolder()), QStringList {ProfileSpace::lowerID(id)});
}

// Names of up to 255 bytes, still unique when two long names share their beginning.
TEST_F(DataExportTest, LongProjectNamesAreShortenedAndStayUnique)
{
    const QString shared(300, QLatin1Char('a'));
    const auto first = addProject(shared + "-one");
    const auto second = addProject(shared + "-two");
    const auto result = exportAll(outside.path());
    EXPECT_EQ(result.projectCount, 2);
    const QStringList folders = entries(result.folder).filter(QRegularExpression("^a+"));
    ASSERT_EQ(folders.size(), 2) << folders.join(' ').toStdString();
    QSet<QUuid> ids;
    for (const QString &folder : folders) {
        EXPECT_LE(folder.toUtf8().size(), ProjectBackupService::maxFolderNameBytes);
        ids.insert(ProjectBackupService::decode(readFile(result.folder + "/" + folder + "/project.json")).id);
    }
    EXPECT_EQ(ids, (QSet<QUuid> {first->id(), second->id()}));
}

// Outside files that are no plain files, or far too large for their format, are not read: a
// named pipe would block the import and a link to a device would fill memory.
TEST_F(DataExportTest, ImportReadsOnlyPlainFilesOfAFittingSize)
{
    addProject(QStringLiteral("Orbit"));
    const auto exported = exportAll(outside.path());
    writeFile(exported.folder + "/credentials.encrypted.json", "sealed keys");
    const QString pipe = outside.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(outside.filePath("Piped/Keys")));
    ASSERT_TRUE(QFile::link(pipe, outside.filePath("Piped/project.json")));
    ASSERT_TRUE(QFile::link(pipe, outside.filePath("Piped/Keys/credentials.encrypted.json")));
    QFile huge(outside.filePath("Huge/credentials.encrypted.json"));
    ASSERT_TRUE(QDir().mkpath(outside.filePath("Huge")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(KeyBundle::maxFileBytes + 1));
    huge.close();

    switchToFreshProfile();
    const auto outcome = runTask(DataExport::importFolder(outside.path(), context()));
    EXPECT_EQ(outcome.imported, 1);
    EXPECT_EQ(outcome.unreadable, 1);
    EXPECT_EQ(outcome.keyFiles, QList<QByteArray> {"sealed keys"});
}

TEST_F(DataExportTest, TheSameProjectInTwoExportsIsRestoredOnce)
{
    addProject(QStringLiteral("Orbit"));
    const auto first = exportAll(outside.path(), QDateTime(QDate(2026, 1, 1), QTime(8, 0, 0)));
    const auto second = exportAll(outside.path(), QDateTime(QDate(2026, 2, 1), QTime(8, 0, 0)));
    writeFile(first.folder + "/credentials.encrypted.json", "keys one");
    writeFile(second.folder + "/credentials.encrypted.json", "keys two");
    writeFile(outside.filePath("Broken/project.json"), "{ not json");

    switchToFreshProfile();
    const auto outcome = runTask(DataExport::importFolder(outside.path(), context()));
    EXPECT_EQ(outcome.imported, 1);
    EXPECT_EQ(outcome.skipped, 1);
    EXPECT_EQ(outcome.unreadable, 1);
    EXPECT_EQ(outcome.keyFiles, (QList<QByteArray> {"keys one", "keys two"}));
    EXPECT_EQ(context().fetch<Project>().size(), 1);
}

TEST_F(DataExportTest, APickedProjectFolderIsImportedAloneWithTheKeysBelowIt)
{
    addProject(QStringLiteral("Orbit"));
    addProject(QStringLiteral("Comet"));
    const auto exported = exportAll(outside.path());
    writeFile(exported.folder + "/Comet/notes/credentials.encrypted.json", "keys below");

    switchToFreshProfile();
    const auto outcome = runTask(DataExport::importFolder(exported.folder + "/Comet", context()));
    EXPECT_EQ(outcome.imported, 1);
    EXPECT_EQ(outcome.keyFiles, QList<QByteArray> {"keys below"});
    ASSERT_EQ(context().fetch<Project>().size(), 1);
    EXPECT_EQ(context().fetch<Project>()[0]->name(), "Comet");
}

TEST_F(DataExportTest, SearchReachesTwoLevelsDownAndSkipsHiddenItems)
{
    const QDir pick(outside.path());
    writeFile(pick.filePath("a/b/project.json"), "{}");
    writeFile(pick.filePath("a/b/credentials.encrypted.json"), "k");
    writeFile(pick.filePath("c/d/e/project.json"), "{}");
    writeFile(pick.filePath("c/d/e/credentials.encrypted.json"), "k");
    writeFile(pick.filePath(".hidden/project.json"), "{}");
    writeFile(pick.filePath(".hidden/credentials.encrypted.json"), "k");
    writeFile(pick.filePath("a/.credentials.encrypted.json"), "k");
    writeFile(pick.filePath("a/Credentials.Encrypted.json"), "k");

    EXPECT_EQ(DataExport::findProjectFolders(pick.path()), QStringList {pick.filePath("a/b")});
    EXPECT_EQ(DataExport::findKeyFiles(pick.path()), QStringList {pick.filePath("a/b/credentials.encrypted.json")});

    // Only out-of-reach or hidden things: nothing found.
    QDir(pick.filePath("a")).removeRecursively();
    try {
        runTask(DataExport::importFolder(pick.path(), context()));
        FAIL() << "expected an error";
    } catch (const DataExport::ImportError &error) {
        EXPECT_EQ(error.kind(), DataExport::ImportError::Kind::nothingFound);
        EXPECT_EQ(error.userMessage(), "That folder has no Brevano projects or store keys in it.");
    }
}

TEST_F(DataExportTest, AFolderWithOnlyAKeysFileReturnsItsBytes)
{
    writeFile(outside.filePath("credentials.encrypted.json"), "sealed");
    const auto outcome = runTask(DataExport::importFolder(outside.path(), context()));
    EXPECT_EQ(outcome.keyFiles, QList<QByteArray> {"sealed"});
    EXPECT_EQ(outcome.imported + outcome.skipped + outcome.unreadable, 0);
}

TEST_F(DataExportTest, AProjectAlreadyInTheLibraryIsSkippedAndLeftAlone)
{
    const auto project = addProject(QStringLiteral("Orbit"));
    const QString file = ProfileStore::projectFolder(*project) + "/iphone/en-US/01.png";
    writeFile(file, "exported");
    const auto exported = exportAll(outside.path());
    project->setName("Renamed");
    context().save();
    writeFile(file, "edited since");

    const auto outcome = runTask(DataExport::importFolder(exported.folder, context()));
    EXPECT_EQ(outcome.imported, 0);
    EXPECT_EQ(outcome.skipped, 1);
    EXPECT_EQ(context().fetch<Project>().size(), 1);
    EXPECT_EQ(project->name(), "Renamed");
    EXPECT_EQ(readFile(file), "edited since");
    EXPECT_EQ(entries(ProfileStore::projectFolder(*project)), QStringList {"iphone"});
}

TEST_F(DataExportTest, LinksInOrAsAssetsAreNotFollowed)
{
    writeFile(outside.filePath("private/secret.txt"), "outside");
    const auto withLinks = addProject(QStringLiteral("Orbit"));
    const auto linkedAssets = addProject(QStringLiteral("Comet"));
    writeFile(ProfileStore::projectFolder(*withLinks) + "/icon.png", "icon");
    const QTemporaryDir exportParent;
    const auto exported = exportAll(exportParent.path());
    const QDir folder(exported.folder);
    ASSERT_TRUE(QFile::link(outside.filePath("private/secret.txt"), folder.filePath("Orbit/assets/secret.txt")));
    ASSERT_TRUE(QFile::link(outside.filePath("private"), folder.filePath("Orbit/assets/private")));
    ASSERT_TRUE(QFile::link(outside.filePath("private"), folder.filePath("Comet/assets")));

    switchToFreshProfile();
    const auto outcome = runTask(DataExport::importFolder(exported.folder, context()));
    EXPECT_EQ(outcome.imported, 2);
    EXPECT_EQ(entries(ProfileStore::projectFolder(withLinks->id())), QStringList {"icon.png"});
    EXPECT_FALSE(QFileInfo::exists(ProfileStore::projectFolder(linkedAssets->id())));
}

TEST_F(DataExportTest, AnUnreadableLibraryStopsTheImportBeforeAnythingChanges)
{
    const auto project = addProject(QStringLiteral("Orbit"));
    writeFile(ProfileStore::projectFolder(*project) + "/icon.png", "new");
    const auto exported = exportAll(outside.path());
    writeFile(ProfileStore::projectFolder(*project) + "/icon.png", "live");

    // The live project can't be read: the import must not take the library for empty and restore
    // the exported copy over it.
    const QUuid id = project->id();
    store.reset();
    store = openStore(QStringLiteral("a.store"));
    renameTable("Project", "Moved");
    try {
        runTask(DataExport::importFolder(exported.folder, context()));
        FAIL() << "expected the import to stop";
    } catch (const DataExport::ImportError &error) {
        EXPECT_EQ(error.kind(), DataExport::ImportError::Kind::libraryUnreadable);
    }
    renameTable("Moved", "Project");
    EXPECT_EQ(context().fetchChecked<Project>().size(), 1);
    QFile icon(ProfileStore::projectFolder(id) + "/icon.png");
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    EXPECT_EQ(icon.readAll(), "live");
}

TEST_F(DataExportTest, AFailedSaveLeavesNoProjectAndNoFiles)
{
    const auto project = addProject(QStringLiteral("Orbit"));
    writeFile(ProfileStore::projectFolder(*project) + "/icon.png", "icon");
    const auto exported = exportAll(outside.path());

    switchToFreshProfile();
    context().fetch<Project>();
    renameTable("Project", "Moved");
    const auto outcome = runTask(DataExport::importFolder(exported.folder, context()));
    EXPECT_EQ(outcome.imported, 0);
    EXPECT_EQ(outcome.unreadable, 1);
    EXPECT_TRUE(context().fetch<Project>().isEmpty());
    EXPECT_TRUE(entries(ProfileStore::libraryFolder()).isEmpty());

    // Nothing of the failed restore lingers: once the store takes writes again, the same folder imports.
    renameTable("Moved", "Project");
    const auto retry = runTask(DataExport::importFolder(exported.folder, context()));
    EXPECT_EQ(retry.imported, 1);
    EXPECT_EQ(entries(ProfileStore::projectFolder(project->id())), QStringList {"icon.png"});
}
