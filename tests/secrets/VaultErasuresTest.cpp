#include "app/secrets/VaultErasures.h"

#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/ProfileSpace.h"
#include "app/model/Project.h"
#include "app/secrets/FolderCopy.h"
#include "app/secrets/ICloudVault.h"
#include "app/secrets/VaultFolder.h"
#include "tests/core/RunTask.h"
#include "tests/secrets/SecretsTestSupport.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/file.h>
#include <unistd.h>

using coretest::runTask;
using Entry = VaultErasures::Entry;
using secretstest::writeFile;

namespace {

// Runs the event loop until the condition holds; the bound is only there so a fault cannot hang
// the run.
bool eventually(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

class VaultErasuresTest : public testsupport::TempProfileTest
{
protected:
    void SetUp() override
    {
        oldTemp = qgetenv("TMPDIR");
        QDir().mkpath(folders.root() + "/tmp");
        qputenv("TMPDIR", (folders.root() + "/tmp").toLocal8Bit());
        ContainerResolver::shared().reset();
        container = ModelContainer::open(storeDir.filePath("VandrelStore.store"));
        container->mainContext()->setAutosaveDelay(std::nullopt);
        // The library of the open profile, as the application follows it.
        VaultErasures::setLibraryCheck([this](const QUuid &profile, const QUuid &project) -> std::optional<bool> {
            if (profile != ProfileSpace::current().id)
                return std::nullopt;
            const auto found = container->mainContext()->find<Project>(project);
            return found && !found->isDeleted();
        });
    }

    void TearDown() override
    {
        if (oldTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTemp);
        ContainerResolver::shared().reset();
        ProfileSpace::setCurrent(ProfileSpace());
        VaultErasures::setLibraryCheck({});
    }

    std::shared_ptr<Project> addProject(const QString &name)
    {
        auto project = Project::make(name, {TargetPlatform::ios}, {LocaleCode("en-US")}, LocaleCode("en-US"), "Brief");
        container->mainContext()->insert(project);
        container->mainContext()->save();
        writeFile(ProfileStore::projectFolder(*project) + "/kept.txt", "kept");
        return project;
    }

    static QString copyOf(const QString &root, const Project &project)
    {
        return root + "/Projects/" + ProfileSpace::lowerID(project.id());
    }

    static QList<QUuid> listed()
    {
        QList<QUuid> ids;
        for (const auto &row : runTask(ICloudVault::listVaulted()))
            ids.append(row.id);
        return ids;
    }

    // The text of what the call throws; empty when it throws nothing.
    template <typename T> static QString refusalOf(QCoro::Task<T> task)
    {
        try {
            runTask(std::move(task));
        } catch (const BrevanoError &error) {
            return error.userMessage();
        }
        return {};
    }

    QByteArray oldTemp;
    QTemporaryDir storeDir;
    std::unique_ptr<ModelContainer> container;
};

// "Also delete the vault backup" where the vault's own drive is not at its place: the erase is
// written down and told, the copy is offered and restored by nothing meanwhile, and the erase is
// made once the vault's drive is back, also by the next start. A drive away is a vault folder that
// is gone from its place; another drive is a folder at its place with another mark, or none.
TEST_F(VaultErasuresTest, AnEraseWaitsForTheVaultsOwnDriveAndHoldsItsCopyMeanwhile)
{
    const QString otherMark = QStringLiteral("0a9b8c7d-6e5f-4a3b-8c1d-2e3f4a5b6c7d");
    enum class Place { vault, away, anotherMark, noMark, damagedMark };
    const struct
    {
        const char *name;
        Place place;
        const char *told; // the start of what the user is told; empty: nothing
        const char *readRefused; // the start of what a read of the vault says meanwhile; empty: none
    } rows[] = {
        {"the vault's drive is there", Place::vault, "", ""},
        {"the vault's drive is away", Place::away,
            "\u201CApp\u201D is deleted. Its vault backup will be erased when the vault folder's drive is connected "
            "again; until then Restore doesn't offer it.",
            ""},
        {"another drive with a vault of its own at its place", Place::anotherMark,
            "\u201CApp\u201D is deleted. The drive at the vault folder's place isn't the one you chose, so its vault "
            "backup will be erased once the vault's drive is back; until then Restore doesn't offer it.",
            "The drive at the vault folder's place isn't the one you chose. No backup is restored from it."},
        {"a drive without a mark at its place", Place::noMark,
            "\u201CApp\u201D is deleted. The folder at the vault folder's place doesn't carry the vault's mark, so "
            "its vault backup will be erased once the vault's drive is back, or once you choose the vault folder "
            "again; until then Restore doesn't offer it.",
            "The folder at the vault folder's place doesn't carry the vault's mark"},
        {"the vault's drive with its mark damaged", Place::damagedMark,
            "\u201CApp\u201D is deleted. The folder at the vault folder's place doesn't carry the vault's mark",
            "The vault folder's mark (its hidden file \u201C.brevano-vault\u201D) is damaged"},
    };
    int n = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ContainerResolver::shared().reset();
        UserDefaults::standard().remove(VaultErasures::settingKey());
        const QString root = folders.root() + "/vault-" + QString::number(++n);
        const QString aside = root + ".away";
        ASSERT_TRUE(QDir().mkpath(root));
        VaultFolder::choose(root);
        const auto project = addProject("App");
        const auto kept = addProject("Kept");
        runTask(ICloudVault::upload(project));
        runTask(ICloudVault::upload(kept));
        const QString copy = copyOf(root, *project);
        ASSERT_TRUE(QFileInfo::exists(copy + "/project.json"));
        // The library no longer holds the project (the deletion), so the vault would offer it.
        container->mainContext()->remove(project.get());
        container->mainContext()->save();

        // What stands at the vault folder's place when the user deletes the project.
        const bool otherDrive = row.place == Place::anotherMark || row.place == Place::noMark;
        if (row.place != Place::vault && row.place != Place::damagedMark)
            ASSERT_TRUE(QDir().rename(root, aside));
        if (otherDrive) {
            // Another drive, holding an old copy of the same project that is not the vault's.
            writeFile(copy + "/project.json",
                secretstest::readFile(aside + "/Projects/" + ProfileSpace::lowerID(project->id()) + "/project.json"));
            if (row.place == Place::anotherMark)
                writeFile(root + "/" + VaultFolder::markFileName(), "{\"vault\":\"" + otherMark.toUtf8() + "\"}\n");
        }
        if (row.place == Place::damagedMark)
            writeFile(root + "/" + VaultFolder::markFileName(), "{\"vau");
        const QStringList otherBefore = otherDrive ? secretstest::entries(copy) : QStringList();

        auto erasures = std::make_unique<VaultErasures>();
        const std::optional<QString> told = runTask(erasures->erase(project->id(), project->name()));

        if (row.place == Place::vault) {
            EXPECT_FALSE(told.has_value()) << told->toStdString();
            EXPECT_FALSE(QFileInfo::exists(copy));
            EXPECT_TRUE(VaultErasures::waiting().isEmpty());
            EXPECT_TRUE(QFileInfo::exists(copyOf(root, *kept))) << "another project's copy stays";
            continue;
        }
        ASSERT_TRUE(told.has_value());
        EXPECT_TRUE(told->startsWith(QString::fromUtf8(row.told))) << told->toStdString();
        ASSERT_EQ(VaultErasures::waiting().size(), 1) << "the erase is written down";
        EXPECT_EQ(VaultErasures::heldFor(ProfileSpace::defaultID()), QSet<QUuid> {project->id()});
        if (otherDrive)
            EXPECT_EQ(secretstest::entries(copy), otherBefore) << "another drive's copy is not the one to erase";

        // Meanwhile nothing offers or restores a copy from what stands there.
        if (*row.readRefused) {
            const QString refused = refusalOf(ICloudVault::readVault());
            EXPECT_TRUE(refused.startsWith(QString::fromUtf8(row.readRefused))) << refused.toStdString();
        } else {
            EXPECT_TRUE(listed().isEmpty()) << "a folder that is gone holds no backups";
        }
        const QString notRestored = refusalOf(ICloudVault::restore(kept->id(), *container->mainContext()));
        EXPECT_FALSE(notRestored.isEmpty());

        // The next start, with the vault's drive back; before the erase is made, the vault offers
        // the other projects only, and the erased one is restored by nothing.
        erasures.reset();
        if (otherDrive)
            ASSERT_TRUE(QDir(root).removeRecursively());
        if (row.place != Place::damagedMark)
            ASSERT_TRUE(QDir().rename(aside, root));
        else
            EXPECT_FALSE(VaultFolder::choose(root).has_value()) << "chosen again, the mark is mended";
        EXPECT_EQ(listed(), QList<QUuid> {kept->id()});
        EXPECT_TRUE(refusalOf(ICloudVault::restore(project->id(), *container->mainContext()))
                        .startsWith("This vault backup is erased as you asked"));
        EXPECT_EQ(container->mainContext()->find<Project>(project->id()), nullptr);

        VaultErasures next;
        QList<QUuid> erased;
        QObject::connect(&next, &VaultErasures::erased, [&erased](const QUuid &id) { erased.append(id); });
        runTask(next.finishWaiting());
        EXPECT_EQ(erased, QList<QUuid> {project->id()});
        EXPECT_FALSE(QFileInfo::exists(copy)) << "erased once the vault's drive is back";
        EXPECT_TRUE(VaultErasures::waiting().isEmpty());
        EXPECT_TRUE(QFileInfo::exists(copyOf(root, *kept) + "/project.json"));
        EXPECT_EQ(listed(), QList<QUuid> {kept->id()});
    }
}

// The erase is written down before it is tried, and a try the folder refuses (another writer holds
// the copy) waits and says why; a project that is back in the library gets its new copy, which no
// erase that waited removes.
TEST_F(VaultErasuresTest, AnEraseOutlivesARefusalAndNeverTakesANewerCopy)
{
    const QString root = folders.root() + "/vault";
    ASSERT_TRUE(QDir().mkpath(root));
    VaultFolder::choose(root);
    const auto project = addProject("App");
    runTask(ICloudVault::upload(project));
    const QString copy = copyOf(root, *project);
    const auto returning = addProject("App");
    runTask(ICloudVault::upload(returning));
    // The deletion takes the project out of the library.
    container->mainContext()->remove(project.get());
    container->mainContext()->save();

    // Another process writes the copy: the erase cannot be made now.
    const int other = ::open(QFile::encodeName(copy + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    VaultErasures erasures;
    const std::optional<QString> told = runTask(erasures.erase(project->id(), project->name()));
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(*told,
        "\u201CApp\u201D is deleted, but its vault backup couldn't be erased yet. Another copy of the project is still "
        "being written to the vault folder. Try again later. Brevano erases it at the next chance; until then "
        "Restore doesn't offer it.");
    EXPECT_TRUE(QFileInfo::exists(copy + "/project.json"));
    EXPECT_EQ(VaultErasures::waiting().size(), 1);
    ::close(other);
    runTask(erasures.finishWaiting());
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(VaultErasures::waiting().isEmpty());

    // Waiting for the drive when the project comes back (imported again, with its id): its new copy
    // is the one the vault keeps.
    const QString returningCopy = copyOf(root, *returning);
    ASSERT_TRUE(QDir().rename(root, root + ".away"));
    EXPECT_TRUE(runTask(erasures.erase(returning->id(), returning->name())).has_value());
    ASSERT_TRUE(QDir().rename(root + ".away", root));
    writeFile(ProfileStore::projectFolder(*returning) + "/new.txt", "new");
    runTask(ICloudVault::upload(returning));
    EXPECT_TRUE(VaultErasures::waiting().isEmpty());
    runTask(erasures.finishWaiting());
    EXPECT_TRUE(QFileInfo::exists(returningCopy + "/assets/new.txt"));
    EXPECT_EQ(listed(), QList<QUuid> {returning->id()});
}

// The same on real drives: a drive unplugged, and another drive mounted at its place. The erase is
// made when the vault's own drive is mounted again, seen by the change of the mount table.
TEST_F(VaultErasuresTest, AnEraseIsMadeWhenTheVaultsDriveIsMountedAgain)
{
    testsupport::SmallDisk disk(folders.root() + "/drive", 4 * 1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a small disk here";
    VaultFolder::choose(disk.folder());
    const QString otherMark = QStringLiteral("0a9b8c7d-6e5f-4a3b-8c1d-2e3f4a5b6c7d");
    VaultErasures erasures;
    erasures.watchMounts();
    ASSERT_TRUE(erasures.watchesMounts());
    QList<QUuid> erased;
    QObject::connect(&erasures, &VaultErasures::erased, [&erased](const QUuid &id) { erased.append(id); });

    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "another drive at its place" : "unplugged");
        erased.clear();
        const auto project = addProject(swapped ? "Swapped" : "Unplugged");
        runTask(ICloudVault::upload(project));
        const QString copy = copyOf(disk.folder(), *project);
        ASSERT_TRUE(QFileInfo::exists(copy + "/project.json"));
        container->mainContext()->remove(project.get());
        container->mainContext()->save();
        if (!disk.unplug())
            GTEST_SKIP() << "no right to keep a disk aside here";
        if (swapped) {
            ASSERT_TRUE(disk.mountAgain());
            writeFile(
                disk.folder() + "/" + VaultFolder::markFileName(), "{\"vault\":\"" + otherMark.toUtf8() + "\"}\n");
            writeFile(copy + "/project.json", "{}");
        }
        const std::optional<QString> told = runTask(erasures.erase(project->id(), project->name()));
        ASSERT_TRUE(told.has_value());
        EXPECT_TRUE(
            told->contains(swapped ? "isn't the one you chose" : "when the vault folder's drive is connected again"))
            << told->toStdString();
        EXPECT_FALSE(refusalOf(ICloudVault::readVault()).isEmpty()) << "nothing is read from what stands there";
        if (swapped) {
            EXPECT_TRUE(QFileInfo::exists(copy + "/project.json")) << "the other drive keeps its files";
            disk.unmount();
        }
        EXPECT_TRUE(erased.isEmpty());

        ASSERT_TRUE(disk.plugBackIn());
        EXPECT_TRUE(eventually([&] { return !erased.isEmpty(); })) << "the mount is seen";
        EXPECT_EQ(erased, QList<QUuid> {project->id()});
        EXPECT_FALSE(QFileInfo::exists(copy));
        EXPECT_TRUE(VaultErasures::waiting().isEmpty());
    }
}


// An erase record names the vault by its mark and is made only on the copy it recorded, in the
// folder that carries that mark, reached through no link, and never of a project in the library. A
// record edited by hand or copied from elsewhere that points past that is dropped (or, where only
// its profile's library can tell, waits) and removes nothing: the user's files, the app's data
// folder and a live project's copy all stay. A link inside the copy is removed as a link.
TEST_F(VaultErasuresTest, AnEraseRecordRemovesNothingButTheVaultsOwnCopy)
{
    enum class Kept { dropped, waits };
    enum class Plant { nothing, linkInside, projectsLink, copyLink, swappedForLink, replaced, anotherOwner };
    struct Row
    {
        const char *name;
        Plant plant = Plant::nothing;
        bool erases = false; // the vault's own copy goes
        Kept kept = Kept::dropped; // else: what becomes of the record
    };
    const Row rows[] = {
        {"the vault's own copy, with a link inside to the user's files", Plant::linkInside, true},
        {"a folder of the user's, named with no mark"},
        {"a folder of the user's, named with the vault's mark", Plant::nothing, false, Kept::waits},
        {"the app's data folder"},
        {"a \"..\" spelling of the user's folder"},
        {"another profile's copy, that profile not open", Plant::nothing, false, Kept::waits},
        {"a Projects link into the user's files", Plant::projectsLink},
        {"an <id> link into the user's files", Plant::copyLink},
        {"a live project"},
        {"the copy swapped for a link after the erase was asked", Plant::swappedForLink},
        {"the copy replaced by another folder after the erase was asked", Plant::replaced},
        {"a copy another user owns", Plant::anotherOwner},
    };
    const QString user = folders.root() + "/user";
    const QString base = ProfileSpace::baseFolder();
    const QUuid otherProfile = QUuid::createUuid();
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.plant == Plant::anotherOwner && ::geteuid() != 0) {
            std::cerr << "row skipped: only root can give a folder to another user here\n";
            continue;
        }
        const QString name = QString::fromUtf8(row.name);
        ContainerResolver::shared().reset();
        const QString root = folders.root() + "/vault-" + QString::number(++n);
        ASSERT_TRUE(QDir().mkpath(root));
        ASSERT_FALSE(VaultFolder::choose(root).has_value());
        const QString mark = VaultFolder::record(root)->mark;
        ASSERT_FALSE(mark.isEmpty());
        const auto gone = addProject("Gone");
        const auto live = addProject("Live");
        runTask(ICloudVault::upload(gone));
        runTask(ICloudVault::upload(live));
        container->mainContext()->remove(gone.get());
        container->mainContext()->save();
        const QString id = ProfileSpace::lowerID(gone->id());
        const QString copy = copyOf(root, *gone);
        ASSERT_TRUE(QFileInfo::exists(copy + "/project.json"));

        // The canary: the user's files where a record might lead, and the app's data folder.
        QStringList canary {user + "/keep.txt", user + "/Projects/" + id + "/keep.txt",
            user + "/inner/keep.txt", base + "/Projects/" + id + "/keep.txt",
            root + "/Profiles/" + ProfileSpace::lowerID(otherProfile) + "/Projects/" + id + "/keep.txt",
            copyOf(root, *live) + "/project.json"};
        for (const QString &path : canary) {
            if (!QFileInfo::exists(path))
                writeFile(path, "canary");
        }

        Entry entry {gone->id(), ProfileSpace::defaultID(), root, mark, QString(), std::nullopt};
        if (name.startsWith("a folder of the user's"))
            entry.folder = user;
        if (name.contains("with no mark"))
            entry.mark.clear();
        if (name.startsWith("the app's data folder")) {
            entry.folder = base;
            entry.mark.clear();
        }
        if (name.contains("spelling"))
            entry.folder = root + "/../user";
        if (name.startsWith("another profile's"))
            entry.profile = otherProfile;
        if (name.startsWith("a live project"))
            entry.project = live->id();
        if (row.plant == Plant::linkInside)
            ASSERT_TRUE(QFile::link(user + "/inner", copy + "/inner"));
        if (row.plant == Plant::swappedForLink || row.plant == Plant::replaced)
            entry.copy = VaultErasures::copyIdentity(entry);
        switch (row.plant) {
        case Plant::nothing:
        case Plant::linkInside:
            break;
        case Plant::projectsLink:
            ASSERT_TRUE(QDir().rename(root + "/Projects", root + "/Projects.aside"));
            ASSERT_TRUE(QFile::link(user + "/Projects", root + "/Projects"));
            canary.removeAll(copyOf(root, *live) + "/project.json");
            canary << root + "/Projects.aside/" + id + "/project.json"
                   << root + "/Projects.aside/" + ProfileSpace::lowerID(live->id()) + "/project.json";
            break;
        case Plant::copyLink:
        case Plant::swappedForLink:
            ASSERT_TRUE(QDir().rename(copy, copy + ".aside"));
            ASSERT_TRUE(QFile::link(user + "/Projects/" + id, copy));
            canary << copy + ".aside/project.json";
            break;
        case Plant::replaced:
            ASSERT_TRUE(QDir().rename(copy, copy + ".aside"));
            writeFile(copy + "/keep.txt", "another folder");
            canary << copy + "/keep.txt" << copy + ".aside/project.json";
            break;
        case Plant::anotherOwner:
            ASSERT_EQ(::chown(QFile::encodeName(copy).constData(), 65534, 65534), 0);
            canary << copy + "/project.json";
            break;
        }
        if (!row.erases && row.plant == Plant::nothing && entry.folder == root && entry.project == gone->id()
            && entry.profile == ProfileSpace::defaultID())
            canary << copy + "/project.json";
        UserDefaults::standard().setValue(VaultErasures::settingKey(), QJsonArray {QJsonObject {
            {"project", entry.project.toString(QUuid::WithoutBraces)},
            {"profile", entry.profile.toString(QUuid::WithoutBraces)}, {"folder", entry.folder}, {"mark", entry.mark}}});
        if (entry.copy) {
            // Written as the erase records it.
            QJsonArray records = UserDefaults::standard().value(VaultErasures::settingKey())->toArray();
            QJsonObject record = records.at(0).toObject();
            record.insert("copy", QJsonObject {{"device", QString::number(entry.copy->device)},
                                      {"inode", QString::number(entry.copy->inode)}});
            UserDefaults::standard().setValue(VaultErasures::settingKey(), QJsonArray {record});
        }
        ASSERT_EQ(VaultErasures::waiting().size(), 1);

        VaultErasures erasures;
        runTask(erasures.finishWaiting());

        for (const QString &path : std::as_const(canary))
            EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString() << " is gone";
        if (row.erases) {
            EXPECT_FALSE(FolderCopy::exists(copy));
            EXPECT_TRUE(VaultErasures::waiting().isEmpty());
        } else {
            EXPECT_EQ(VaultErasures::waiting().size(), row.kept == Kept::waits ? 1 : 0);
        }
        // The next row starts afresh.
        UserDefaults::standard().remove(VaultErasures::settingKey());
        QDir(user).removeRecursively();
        QDir(base + "/Projects").removeRecursively();
        container->mainContext()->remove(live.get());
        container->mainContext()->save();
    }
}

} // namespace
