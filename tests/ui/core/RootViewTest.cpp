/*
 * Drives a RootView over a store on disk in a temporary folder, while the vault, the haptics and
 * the library path behind it are answered by the fixture. A test first sets what the fake vault
 * answers, then calls the view as the user would, and reads back the view's state together with
 * what the fixture recorded. The answers are coroutines: runTask carries one through to its end,
 * waitUntil turns to work the view started by itself, and advancing the manual clock releases an
 * answer that is held. The view keeps a reference to the container's context, so a test that
 * replaces the container lets the view go first.
 */
#include "app/core/NotificationCenter.h"
#include "app/core/ProjectFolders.h"
#include "app/core/UserDefaults.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/ProfileSpace.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/secrets/FolderCopy.h"
#include "app/secrets/VaultSync.h"
#include "app/ui/core/RootView.h"
#include "tests/core/RunTask.h"
#include "tests/core/TelemetryRecorders.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QCoroTimer>
#include "tests/ui/core/WaitUntil.h"
#include <gtest/gtest.h>

using coretest::runTask;
using ICloudVault::VaultedProject;

namespace {

// Builds a project that is in no context yet. The update time is a fixed base plus the offset, so
// the order of a listing depends on the offsets alone: 10 and 20 give 1,700,000,010 and
// 1,700,000,020, whatever the time of the run.
std::shared_ptr<Project> makeProject(const QString &name, int updatedSecs = 0)
{
    auto project = Project::make(name, {TargetPlatform::ios}, {LocaleCode(QStringLiteral("en-US"))},
        LocaleCode(QStringLiteral("en-US")), QString());
    project->setUpdatedAt(QDateTime::fromSecsSinceEpoch(1'700'000'000 + updatedSecs, Qt::UTC));
    return project;
}

// Fills in the id and the name only, which is what these tests compare; the other fields keep
// their defaults.
VaultedProject vaulted(const QUuid &id, const QString &name)
{
    VaultedProject backup;
    backup.id = id;
    backup.name = name;
    return backup;
}

// A vault whose answers the test sets; the calls stay pending until released when `hold` is set.
struct FakeVault
{
    // The answer of the container check, read when a held check goes on and not when it starts.
    bool available = true;
    // Three states matter: a filled list, an empty list for a vault without backups, and no list
    // at all, which makes the reading throw a timeout.
    std::optional<QList<VaultedProject>> listing = QList<VaultedProject> {};
    QList<ICloudVault::UnreadableBackup> unreadable; // read beside `listing`
    QList<QUuid> removed;
    std::optional<QString> eraseNotice; // what an erase that waits tells
    // Counted before the reading can throw, so a reading that fails counts as well.
    int listCalls = 0;
    bool hold = false; // the container answer waits for the clock
};

// Holds everything a view needs and records what it does. Members are destroyed in reverse order,
// so the view, declared last, goes before the vault, the fake and the container that its services
// point into. Keep it last when adding a member.
class RootViewTest : public testsupport::TempProfileTest
{
public: // the table rows arrange the fixture
    coretest::ScopedTelemetry telemetry;
    // One clock for the vault's waiting uploads and for a held container answer: advancing it
    // moves both.
    std::shared_ptr<testsupport::ManualClock> clock = std::make_shared<testsupport::ManualClock>();
    std::unique_ptr<ModelContainer> container;
    VaultSync vault;
    QList<QUuid> uploads;
    FakeVault fake;
    QList<RootView::Haptic> haptics;
    int credentialRestores = 0;
    // Looked up through the fixture at each call, so a test can set or change it after the view
    // was made. Left empty, a restore ends without touching the disk.
    std::function<QCoro::Task<void>(QUuid, QString)> restoreFiles; // the vault's files into a folder
    std::unique_ptr<RootView> root;

    void SetUp() override
    {
        container = ModelContainer::open(folders.path(QStringLiteral("store/Test.store")));
        vault.setClock(clock);
        // An upload only leaves its project's id here, so a test can tell whether a scheduled one
        // was carried out.
        vault.setUpload([this](std::shared_ptr<Project> project) -> QCoro::Task<void> {
            uploads.append(project->id());
            co_return;
        });
        root = makeRoot();
    }

    ModelContext &context() { return *container->mainContext(); }

    // Each call gives a new view over the same context, vault and fake, as a new start of the
    // application would. With `root = makeRoot()` the new view is made before the old one is
    // destroyed; where the old one has to be gone first, call `root.reset()` before it.
    std::unique_ptr<RootView> makeRoot(std::function<QCoro::Task<void>()> beforeFirstRun = {})
    {
        RootView::Services services;
        services.beforeFirstRun = std::move(beforeFirstRun);
        services.refreshContainer = [this]() -> QCoro::Task<bool> {
            // A held check stops here until the clock is advanced by a second, which gives a test
            // room to act between the question and its answer.
            if (fake.hold) {
                auto sleeping = clock->sleep(std::chrono::seconds(1));
                co_await std::move(sleeping);
            }
            co_return fake.available;
        };
        services.readVault = [this]() -> QCoro::Task<ICloudVault::VaultListing> {
            ++fake.listCalls;
            if (!fake.listing)
                throw ICloudVault::VaultError(ICloudVault::VaultError::Kind::downloadTimeout);
            // The constant local copies both lists, so the fake still has them for the next
            // reading.
            const ICloudVault::VaultListing answer {*fake.listing, fake.unreadable};
            co_return answer;
        };
        services.removeFromVault = [this](QUuid id, QString) -> QCoro::Task<std::optional<QString>> {
            fake.removed.append(id);
            std::optional<QString> notice = fake.eraseNotice; // a copy: the answer is moved from
            co_return notice;
        };
        services.restoreCredentials = [this](ModelContext &) { ++credentialRestores; };
        services.haptic = [this](RootView::Haptic pattern) { haptics.append(pattern); };
        // The tests build the same path by hand to look at the disk, so a change here has to be
        // made in them too.
        services.projectFolder = [this](const Project &project) {
            return folders.path(QStringLiteral("Library/") + ProfileSpace::lowerID(project.id()));
        };
        services.vault = &vault;
        services.restoreFiles = [this](QUuid id, QString folder) -> QCoro::Task<void> {
            // Calling an empty std::function throws, so a test that sets no restore needs this
            // check.
            if (restoreFiles)
                co_await restoreFiles(id, folder);
        };
        return std::make_unique<RootView>(context(), services);
    }

    // Puts a project into the store past the view: it gets no release, no folder and no upload,
    // and the view's path stays as it was. Saving here means a later look at hasChanges sees only
    // what the view left unsaved.
    std::shared_ptr<Project> stored(const QString &name, int updatedSecs = 0)
    {
        auto project = makeProject(name, updatedSecs);
        context().insert(project);
        context().save();
        return project;
    }

    // Keeps the order in which the clicks were sent and leaves out events of other kinds, so a
    // test can compare the whole list.
    QStringList clicks() const
    {
        QStringList names;
        for (const auto &tracked : telemetry.framework->tracked) {
            if (tracked.kind == QLatin1String("click"))
                names << tracked.name;
        }
        return names;
    }

    // Writes under the key of the profile that is current at the call, so switch the profile first
    // if another one is meant.
    void setBackupEnabled(bool on)
    {
        UserDefaults::standard().setValue(ProfileSpace::currentScopedKey(VaultSync::enabledKey()), on);
    }
};

} // namespace

TEST_F(RootViewTest, ProjectsAreListedNewestFirstAndFollowChanges)
{
    auto older = stored(QStringLiteral("Older"), 10);
    auto newer = stored(QStringLiteral("Newer"), 20);
    int changes = 0;
    QObject::connect(root.get(), &RootView::changed, [&] { ++changes; });
    ASSERT_EQ(root->projects().size(), 2);
    EXPECT_EQ(root->projects().first(), newer);

    // Offset 100 now beats 20, so the older project moves to the front. Nothing is saved in
    // between: the list follows the change in memory.
    older->setUpdatedAt(QDateTime::fromSecsSinceEpoch(1'700'000'100, Qt::UTC));
    EXPECT_GT(changes, 0);
    EXPECT_EQ(root->projects().first(), older);
}

TEST_F(RootViewTest, BrowserActionsSendTheirClicksAndOpenTheirSheets)
{
    auto project = stored(QStringLiteral("Alpha"));
    root->newProject();
    root->importProject();
    root->openSettings();
    EXPECT_TRUE(root->showingNewProject());
    EXPECT_TRUE(root->showingImportProject());
    EXPECT_TRUE(root->showingSettings());
    EXPECT_EQ(clicks(), (QStringList {"browser_new_project", "browser_import_project", "browser_settings"}));

    // Opening the same project twice puts its id on the path twice; the path does not drop
    // duplicates, which is why a deletion has to take out every entry.
    root->open(project);
    root->open(project);
    EXPECT_EQ(root->path(), (QList<QUuid> {project->id(), project->id()}));
    root->edit(project);
    EXPECT_EQ(root->editTitle(), QStringLiteral("Edit Alpha"));
    root->finishEditing();
    EXPECT_FALSE(root->editingProject());
}

TEST_F(RootViewTest, TheNewProjectCommandPathSendsNoClick)
{
    auto project = stored(QStringLiteral("Open"));
    // A project is open, so the command is shown to work away from the project list as well.
    root->open(project);
    // The checks follow without a turn of the event loop, so the view has to react within the post
    // itself.
    NotificationCenter::defaultCenter().post(NotificationCenter::newProjectRequested);
    EXPECT_TRUE(root->showingNewProject());
    EXPECT_TRUE(clicks().isEmpty());
    root->closeNewProject();
    EXPECT_FALSE(root->showingNewProject());
}

TEST_F(RootViewTest, ACreatedProjectIsStoredWithItsFirstReleaseAndOpened)
{
    // With another project already open, the path check below tells replacing the path from adding
    // to it: the result is the new id alone.
    auto other = stored(QStringLiteral("Other"));
    root->open(other);
    auto project = makeProject(QStringLiteral("Fresh"));
    root->addCreatedProject(project);

    ASSERT_EQ(project->releases().size(), 1);
    EXPECT_EQ(project->releases().first()->version(), QStringLiteral("1.0.0"));
    // Nothing unsaved is left, so the project and its first release were both stored by the one
    // call.
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(root->path(), QList<QUuid> {project->id()});
    EXPECT_TRUE(root->iCloudRestoreOffered());
    // The upload is only scheduled: the clock has not moved, so it is still waiting here.
    EXPECT_TRUE(vault.hasPending(project->id()));
    EXPECT_EQ(haptics, QList<RootView::Haptic> {RootView::Haptic::generic});
    EXPECT_FALSE(root->saveError());
}

TEST_F(RootViewTest, AnImportedProjectKeepsTheReleaseTheImportBuilt)
{
    auto project = makeProject(QStringLiteral("Imported"));
    auto release = Release::make(QStringLiteral("3.2.1"));
    // The release is handed over beside the project. A count of one with version 3.2.1 shows that
    // the default 1.0.0 of a created project was not added to it.
    root->addImportedProject(project, release);
    ASSERT_EQ(project->releases().size(), 1);
    EXPECT_EQ(project->releases().first()->version(), QStringLiteral("3.2.1"));
    EXPECT_EQ(root->path(), QList<QUuid> {project->id()});
}

TEST_F(RootViewTest, AFailedSaveIsReportedInsteadOfDropped)
{
    // Another connection takes the project table away, so the store refuses the save.
    {
        // The query and the database handle live in this block because Qt wants no copy of a
        // connection in use when removeDatabase is called; without the block it would warn and
        // leave the query without a working connection.
        QSqlDatabase saboteur = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("saboteur"));
        saboteur.setDatabaseName(container->storePath());
        ASSERT_TRUE(saboteur.open());
        QSqlQuery drop(saboteur);
        ASSERT_TRUE(drop.exec(QStringLiteral("DROP TABLE %1").arg(entityName(EntityKind::project))));
        saboteur.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("saboteur"));
    auto project = makeProject(QStringLiteral("Unsaved"));
    root->addCreatedProject(project);
    ASSERT_TRUE(root->saveError());
    EXPECT_FALSE(root->saveError()->isEmpty());
    // The project is still open; only its storing failed.
    EXPECT_EQ(root->path(), QList<QUuid> {project->id()});
    // The error stays until it is cleared, so whoever shows it has to call this when the user
    // closes the message.
    root->clearSaveError();
    EXPECT_FALSE(root->saveError());
}

TEST_F(RootViewTest, ARestoredProjectOpensWithoutAnInsert)
{
    auto project = stored(QStringLiteral("Restored"));
    // The project is in the store already, so this call only opens it and marks the restore offer
    // as answered. Unlike creating a project, it gives no haptic.
    root->showRestoredProject(project);
    EXPECT_EQ(root->path(), QList<QUuid> {project->id()});
    EXPECT_TRUE(root->iCloudRestoreOffered());
    EXPECT_TRUE(haptics.isEmpty());
}

TEST_F(RootViewTest, DeletingRemovesFilesPathEntriesAndTheWaitingUpload)
{
    auto keep = stored(QStringLiteral("Keep"));
    auto gone = stored(QStringLiteral("Gone"));
    const QString folder = folders.path(QStringLiteral("Library/") + ProfileSpace::lowerID(gone->id()));
    // A folder with something in it, so that the removal has to be recursive to succeed.
    QDir().mkpath(folder + QStringLiteral("/screenshots"));
    vault.schedule(gone);
    // The path becomes gone, keep, gone. After the deletion only keep may be left, which a removal
    // of just the first or the last entry would miss.
    root->open(gone);
    root->open(keep);
    root->open(gone);

    const QUuid id = gone->id();
    root->deleteProject(gone, false);
    EXPECT_FALSE(vault.hasPending(id));
    EXPECT_EQ(root->path(), QList<QUuid> {keep->id()});
    EXPECT_FALSE(root->project(id));
    EXPECT_FALSE(context().hasChanges());
    // The second argument was false, so the copy in the vault is left alone although the files on
    // disk go.
    EXPECT_TRUE(fake.removed.isEmpty());
    EXPECT_EQ(haptics, QList<RootView::Haptic> {RootView::Haptic::alignment});
    // The files may still be there when deleteProject returns, so their going is waited for, while
    // the path and the store are checked right away.
    EXPECT_TRUE(uitest::waitUntil([&] { return !QFileInfo::exists(folder); }));

    // The waiting upload never fires for the deleted project.
    clock->advance(std::chrono::seconds(5));
    EXPECT_FALSE(uploads.contains(id));
}

TEST_F(RootViewTest, DeletingWithTheVaultChoiceRemovesTheCopyEvenWithoutAFolder)
{
    // `stored` makes no folder on disk, so the erase in the vault must not depend on finding one.
    auto project = stored(QStringLiteral("NoFolder"));
    const QUuid id = project->id();
    root->deleteProject(project, true);
    EXPECT_TRUE(uitest::waitUntil([&] { return fake.removed == QList<QUuid> {id}; }));
    EXPECT_FALSE(root->vaultEraseNotice()) << "an erase that is done tells nothing";
}

// An erase that has to wait (the vault's drive away) tells so, once, until the user closes it.
TEST_F(RootViewTest, AnEraseThatWaitsIsTold)
{
    fake.eraseNotice = QStringLiteral("It waits for the drive.");
    auto project = stored(QStringLiteral("Away"));
    // The notice comes back as the result of the erase, some turns after the call, hence the wait
    // below.
    root->deleteProject(project, true);
    EXPECT_TRUE(uitest::waitUntil([&] { return root->vaultEraseNotice().has_value(); }));
    EXPECT_EQ(root->vaultEraseNotice(), fake.eraseNotice);
    root->clearVaultEraseNotice();
    EXPECT_FALSE(root->vaultEraseNotice());
}

TEST_F(RootViewTest, AStackEntryOfADeletedProjectFindsNothing)
{
    EXPECT_FALSE(root->project(QUuid::createUuid()));
}

// A project whose folder was made (recorded when the project is made or opened, or its folder
// seen) and is gone, or cannot be read, is named as such, never opened as an empty project; the
// record outlasts the run. Asking writes nothing into the library.
TEST_F(RootViewTest, AProjectWhoseFolderIsNotThereIsNamedInsteadOfOpenedEmpty)
{
    // Must give the same path as the fixture's projectFolder service; otherwise the test would
    // move and delete folders the view does not look at.
    const auto folderOf = [this](const std::shared_ptr<Project> &p) {
        return folders.path(QStringLiteral("Library/") + ProfileSpace::lowerID(p->id()));
    };
    // The last argument is false because no vault copy has been found for these projects, so the
    // sentence offers no restore.
    const auto missing = [&](const std::shared_ptr<Project> &p) {
        return RootView::folderMissingMessage(p->name(), QDir::toNativeSeparators(folderOf(p)), false);
    };

    // Made with the project: its going is told at once, even before anything was put in it.
    auto made = makeProject(QStringLiteral("Made"));
    root->addCreatedProject(made);
    EXPECT_TRUE(QFileInfo(folderOf(made)).isDir()) << "the project's folder is made with it";
    EXPECT_EQ(root->unavailableReason(made->id()), std::nullopt);
    ASSERT_TRUE(QDir(folderOf(made)).removeRecursively());
    EXPECT_EQ(root->unavailableReason(made->id()), missing(made));
    EXPECT_FALSE(QFileInfo::exists(folderOf(made))) << "asking writes nothing";
    const auto why = root->unavailable(made->id());
    ASSERT_TRUE(why);
    EXPECT_EQ(why->kind, RootView::Unavailable::Kind::folderMissing);
    EXPECT_EQ(why->name, QStringLiteral("Made"));
    EXPECT_EQ(why->folder, QDir::toNativeSeparators(folderOf(made)));

    // Seen once (a library of an earlier version), gone while Brevano was closed: a new start
    // knows it was there.
    auto seen = stored(QStringLiteral("Seen"));
    ASSERT_TRUE(QDir().mkpath(folderOf(seen)));
    // This question is also what records the folder as seen. Without it the new view would know of
    // no folder and the project names no file, so the answer after the restart would be nothing,
    // as it is for Fresh further down.
    EXPECT_EQ(root->unavailableReason(seen->id()), std::nullopt);
    // The view goes before the folder is moved, so it cannot notice the change; only the stored
    // record can tell the next one.
    root.reset();
    ASSERT_TRUE(QDir().rename(folderOf(seen), folderOf(seen) + QStringLiteral("-away")));
    root = makeRoot();
    EXPECT_EQ(root->unavailableReason(seen->id()), missing(seen));
    EXPECT_EQ(root->unavailableReason(made->id()), missing(made));
    ASSERT_TRUE(QDir().rename(folderOf(seen) + QStringLiteral("-away"), folderOf(seen)));
    EXPECT_EQ(root->unavailableReason(seen->id()), std::nullopt) << "put back, it opens";

    // Kept before folders were recorded and never seen: missing only when the project names a file
    // in it; otherwise it has nothing on disk yet, and opening it makes its folder.
    auto withIcon = makeProject(QStringLiteral("Icon"), 0);
    // No folder was ever recorded for this project; the path of the icon alone shows that there
    // must have been one.
    withIcon->setIconRelativePath(QStringLiteral("icon.png"));
    context().insert(withIcon);
    EXPECT_EQ(root->unavailableReason(withIcon->id()), missing(withIcon));
    auto withBackground = makeProject(QStringLiteral("Background"), 0);
    TemplateOverrides overrides;
    overrides.backgroundImagePath = QStringLiteral("background.png");
    // The same rule for a file named deeper in the project: a background image in one screen's
    // overrides counts like the icon.
    withBackground->setTemplateOverridesByDeviceScreen(QMap<QString, TemplateOverrides> {{QStringLiteral("ios|1"), overrides}});
    context().insert(withBackground);
    EXPECT_EQ(root->unavailableReason(withBackground->id()), missing(withBackground));
    auto fresh = stored(QStringLiteral("Fresh"));
    // Neither a record nor a named file, so the project counts as available although it has no
    // folder. The question itself must not create one, as the next check shows.
    EXPECT_EQ(root->unavailableReason(fresh->id()), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(folderOf(fresh)));
    root->open(fresh);
    EXPECT_TRUE(QFileInfo(folderOf(fresh)).isDir());
    root->goBack();
    // Opening the project made and recorded its folder, so the same project that was fine without
    // a folder a moment ago is now missing one.
    ASSERT_TRUE(QDir(folderOf(fresh)).removeRecursively());
    EXPECT_EQ(root->unavailableReason(fresh->id()), missing(fresh));
    root->open(fresh);
    EXPECT_FALSE(QFileInfo::exists(folderOf(fresh))) << "opening a gone folder does not start it over";

    // Something that is not a folder where the folder belongs, or a folder that cannot be read.
    auto blocked = stored(QStringLiteral("Blocked"));
    // A plain file stands at the folder's path. Something exists there, so the message is that it
    // cannot be read, not that it is gone.
    QFile file(folderOf(blocked));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(root->unavailableReason(blocked->id()),
        RootView::folderUnreadableMessage(QStringLiteral("Blocked"), QDir::toNativeSeparators(folderOf(blocked))));
    auto linked = stored(QStringLiteral("Linked"));
    // The link points at nothing. Qt's exists() follows links and says false for this one, so a
    // test for existence alone would call the folder missing; the link itself has to be noticed.
    ASSERT_TRUE(QFile::link(folders.path(QStringLiteral("nowhere")), folderOf(linked)));
    EXPECT_EQ(root->unavailable(linked->id())->kind, RootView::Unavailable::Kind::folderUnreadable);
    auto locked = stored(QStringLiteral("Locked"));
    ASSERT_TRUE(QDir().mkpath(folderOf(locked)));
    // Takes away every permission, so the folder is there but cannot be listed.
    ASSERT_TRUE(QFile::setPermissions(folderOf(locked), QFileDevice::Permissions()));
    // (A user who reads every folder, such as root, finds it readable.)
    if (!QFileInfo(folderOf(locked)).isReadable())
        EXPECT_EQ(root->unavailable(locked->id())->kind, RootView::Unavailable::Kind::folderUnreadable);
    // With the owner's rights back the project is available again: an unreadable folder is judged
    // anew at each question and not remembered.
    QFile::setPermissions(folderOf(locked), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(root->unavailableReason(locked->id()), std::nullopt);

    // An id that no project has gets a message of its own, apart from the two about folders.
    EXPECT_EQ(root->unavailableReason(QUuid::createUuid()), RootView::goneMessage());
}

// The sentences name the project and its folder whole, and the roads back.
TEST_F(RootViewTest, TheUnavailableSentencesNameTheFolderAndTheWaysBack)
{
    EXPECT_EQ(RootView::folderMissingMessage(QStringLiteral("Alpha"), QStringLiteral("/home/u/Library/abc"), false),
        QStringLiteral("The folder with the screenshots and images of \u201CAlpha\u201D is no longer where Brevano "
                       "keeps it:\n/home/u/Library/abc\n\nPut the folder back there, and the project opens again. If "
                       "you no longer need the project, delete it."));
    // The third argument adds the vault sentence, so pass true only when a backup of the project
    // is known.
    EXPECT_TRUE(RootView::folderMissingMessage(QStringLiteral("Alpha"), QStringLiteral("/f"), true)
                    .contains(QStringLiteral("Or restore its files from your vault backup.")));
}

// A folder gone with a backup in the vault: the vault is asked once, and its files come back into
// the folder while the project's record (the latest changes) stays.
TEST_F(RootViewTest, AGoneFolderComesBackFromTheVaultBackup)
{
    setBackupEnabled(true);
    auto project = makeProject(QStringLiteral("Alpha"));
    root->addCreatedProject(project);
    const QString folder = folders.path(QStringLiteral("Library/") + ProfileSpace::lowerID(project->id()));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // Changed after the folder was lost and before the restore, so an old record brought back from
    // the vault would show up as a lost brief at the end.
    project->setBrief(QStringLiteral("the latest brief"));

    fake.listing = QList<VaultedProject> {vaulted(project->id(), QStringLiteral("Alpha"))};
    root->lookForVaultCopy(project->id());
    // The copy is an optional answer: empty until the vault has been read, then true or false.
    ASSERT_TRUE(uitest::waitUntil([&] { return root->vaultCopy(project->id()).has_value(); }));
    EXPECT_EQ(root->vaultCopy(project->id()), true);
    root->lookForVaultCopy(project->id());
    EXPECT_EQ(fake.listCalls, 1) << "asked once";

    QList<std::pair<QUuid, QString>> restores;
    restoreFiles = [&](QUuid id, QString into) -> QCoro::Task<void> {
        restores.append({id, into});
        QDir().mkpath(into + QStringLiteral("/screenshots"));
        co_return;
    };
    // A new view restores without having looked for the copy itself: the restore does not need
    // lookForVaultCopy to be called first.
    root = makeRoot();
    runTask(root->restoreFolderFromVault(project->id()));
    EXPECT_EQ(restores, (QList<std::pair<QUuid, QString>> {{project->id(), folder}}));
    EXPECT_EQ(root->unavailableReason(project->id()), std::nullopt);
    EXPECT_EQ(project->brief(), QStringLiteral("the latest brief"));

    // A failed restore is told, and the page stays.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    restoreFiles = [](QUuid, QString) -> QCoro::Task<void> {
        throw ICloudVault::VaultError(ICloudVault::VaultError::Kind::unavailable);
        // Not reached, but its presence makes the lambda a coroutine. Without it the exception
        // would leave the call itself instead of being kept in the task and thrown where the task
        // is awaited.
        co_return;
    };
    root = makeRoot();
    runTask(root->restoreFolderFromVault(project->id()));
    EXPECT_TRUE(root->iCloudRestoreError().has_value());
    EXPECT_TRUE(root->unavailableReason(project->id()).has_value());
}

// A deleted project's record goes with it.
TEST_F(RootViewTest, DeletingAProjectForgetsItsFolder)
{
    auto project = makeProject(QStringLiteral("Alpha"));
    root->addCreatedProject(project);
    // The record is kept per profile, so the key is built while the project's profile is the
    // current one.
    const QString key = ProfileSpace::currentScopedKey(ProjectFolders::madeKey());
    EXPECT_TRUE(UserDefaults::standard().stringListValue(key).value_or(QStringList()).contains(ProfileSpace::lowerID(project->id())));
    root->deleteProject(project, false);
    // The list may be gone altogether once its last entry is removed; an absent value is read as
    // an empty list, so both outcomes pass.
    EXPECT_FALSE(UserDefaults::standard().stringListValue(key).value_or(QStringList()).contains(ProfileSpace::lowerID(project->id())));
}

TEST_F(RootViewTest, StartUpShowsTheTutorialOnceForEveryProfile)
{
    runTask(root->startUp());
    EXPECT_EQ(credentialRestores, 1);
    EXPECT_TRUE(root->showingTutorial());
    // While the tutorial is up the vault is not read; the offer has to wait for finishTutorial.
    EXPECT_EQ(fake.listCalls, 0);

    fake.listing = QList<VaultedProject> {vaulted(QUuid::createUuid(), QStringLiteral("Backup"))};
    root->finishTutorial();
    EXPECT_FALSE(root->showingTutorial());
    EXPECT_TRUE(root->tutorialSeen());
    EXPECT_TRUE(uitest::waitUntil([&] { return root->showingICloudRestore(); }));

    // Another profile shares the tutorial flag but has its own offer flag.
    root->finishICloudRestore(false);
    EXPECT_TRUE(root->iCloudRestoreOffered());
    // The profile is switched only while the view is being made. The view still answers for that
    // profile after the switch back, so it takes its profile at construction.
    ProfileSpace::setCurrent(ProfileSpace(QUuid::createUuid()));
    auto other = makeRoot();
    ProfileSpace::setCurrent(ProfileSpace());
    EXPECT_TRUE(other->tutorialSeen());
    EXPECT_FALSE(other->iCloudRestoreOffered());
}

// What the application tells first (settings found reset) comes before the first-run questions:
// the tutorial waits until it is answered.
TEST_F(RootViewTest, TheFirstRunWaitsForWhatTheApplicationTellsFirst)
{
    // Declared before the view, so it outlives the coroutine that waits on it by reference. At 24
    // hours it does not fire during the test; restarting it with 0 stands for the user's answer.
    QTimer answered;
    answered.setSingleShot(true);
    answered.start(std::chrono::hours(24));
    auto waiting = makeRoot([&answered]() -> QCoro::Task<void> { co_await qCoro(&answered).waitForTimeout(); });
    waiting->startUp();
    // Gives the start a turn to go wrong in: if it did not wait, the tutorial could appear here.
    QCoreApplication::processEvents();
    EXPECT_FALSE(waiting->showingTutorial());
    EXPECT_EQ(credentialRestores, 0);
    answered.start(0);
    EXPECT_TRUE(uitest::waitUntil([&] { return waiting->showingTutorial(); }));
}

TEST_F(RootViewTest, TheAutomaticOfferTable)
{
    struct Row
    {
        const char *name;
        // Gets the fixture as an argument because these lambdas are made without capturing it.
        std::function<void(RootViewTest &)> arrange;
        bool offered;
    };
    const QList<Row> rows {
        {"fresh profile with backups", [](RootViewTest &) {}, true},
        {"already answered",
            [](RootViewTest &) {
                UserDefaults::standard().setValue(ProfileSpace::currentScopedKey(RootView::restoreOfferedKey()), true);
            },
            false},
        {"has a project", [](RootViewTest &t) { t.stored(QStringLiteral("Here")); }, false},
        {"backup switched off", [](RootViewTest &t) { t.setBackupEnabled(false); }, false},
        {"no container", [](RootViewTest &t) { t.fake.available = false; }, false},
        {"listing fails", [](RootViewTest &t) { t.fake.listing.reset(); }, false},
        {"empty vault", [](RootViewTest &t) { t.fake.listing = QList<VaultedProject> {}; }, false},
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // This flag is shared by all profiles, and it has to be set for startUp to go past the
        // tutorial to the offer.
        UserDefaults::standard().setValue(RootView::tutorialSeenKey(), true);
        // The offer's flag belongs to the profile in use, whichever an earlier test left current.
        UserDefaults::standard().remove(ProfileSpace::currentScopedKey(RootView::restoreOfferedKey()));
        UserDefaults::standard().remove(ProfileSpace::currentScopedKey(VaultSync::enabledKey()));
        // The view refers to the context of the old container, which the next line destroys.
        root.reset();
        // Each row gets a store of its own (store1, store2 and so on), so the project added by one
        // row cannot suppress the offer in the rows after it.
        container = ModelContainer::open(folders.path(QStringLiteral("store%1/Test.store").arg(++n)));
        root = makeRoot();
        haptics.clear();
        fake = FakeVault {};
        fake.listing = QList<VaultedProject> {vaulted(QUuid::createUuid(), QStringLiteral("A")),
            vaulted(QUuid::createUuid(), QStringLiteral("B"))};
        // Runs after all the defaults are set, so a row states only its one difference from the
        // case in which the offer appears.
        row.arrange(*this);

        runTask(root->startUp());
        EXPECT_EQ(root->showingICloudRestore(), row.offered);
        if (row.offered) {
            EXPECT_EQ(root->vaultedProjects().size(), 2);
            EXPECT_FALSE(root->iCloudRestoreIsManual());
            EXPECT_EQ(root->restoreCancelTitle(), QStringLiteral("Set Up as New Device"));
            EXPECT_TRUE(haptics.isEmpty());
            // Showing the offer does not answer it; the flag is set once the user decides, so an
            // offer left open can come again.
            EXPECT_FALSE(root->iCloudRestoreOffered());
        }
    }
}

TEST_F(RootViewTest, AnOfferIsDroppedWhenTheUserActedWhileTheVaultAnswered)
{
    UserDefaults::standard().setValue(RootView::tutorialSeenKey(), true);
    fake.listing = QList<VaultedProject> {vaulted(QUuid::createUuid(), QStringLiteral("A"))};
    struct Row
    {
        const char *name;
        std::function<void(RootView &)> act;
    };
    const QList<Row> rows {
        {"settings opened", [](RootView &r) { r.openSettings(); }},
        {"wizard opened", [](RootView &r) { r.newProject(); }},
        {"import opened", [](RootView &r) { r.importProject(); }},
        {"project created", [](RootView &r) { r.addCreatedProject(makeProject(QStringLiteral("New"))); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        UserDefaults::standard().remove(RootView::restoreOfferedKey());
        // A project left in the store would suppress the offer by itself and hide whether the
        // row's action did.
        for (const auto &project : context().fetch<Project>())
            context().remove(project.get());
        root = makeRoot();
        fake.hold = true;
        // The task runs as far as the held container check and stops there. The row then acts, and
        // the advanced clock lets the task go on, so the action falls between the question and the
        // answer.
        auto offer = root->offerICloudRestoreIfNeeded();
        row.act(*root);
        clock->advance(std::chrono::seconds(1));
        runTask(std::move(offer));
        EXPECT_FALSE(root->showingICloudRestore());
    }
}

TEST_F(RootViewTest, CreatingAProjectWithdrawsAnAutomaticOfferButNotAManualSheet)
{
    UserDefaults::standard().setValue(RootView::tutorialSeenKey(), true);
    fake.listing = QList<VaultedProject> {vaulted(QUuid::createUuid(), QStringLiteral("A"))};
    runTask(root->startUp());
    ASSERT_TRUE(root->showingICloudRestore());
    // The offer is meant for a profile without projects, so the first project closes it.
    root->addCreatedProject(makeProject(QStringLiteral("New")));
    EXPECT_FALSE(root->showingICloudRestore());

    root->restoreICloud();
    EXPECT_TRUE(uitest::waitUntil([&] { return !root->isCheckingICloudBackups(); }));
    ASSERT_TRUE(root->showingICloudRestore()) << root->iCloudRestoreError().value_or(QString()).toStdString();
    EXPECT_TRUE(root->iCloudRestoreIsManual());
    EXPECT_EQ(root->restoreCancelTitle(), QStringLiteral("Cancel"));
    // The same step as above, but the user asked for this sheet, so it stays open.
    root->addCreatedProject(makeProject(QStringLiteral("Another")));
    EXPECT_TRUE(root->showingICloudRestore());
}

TEST_F(RootViewTest, TheManualCheckTable)
{
    const QUuid local = QUuid::createUuid();
    const QUuid third = QUuid::createUuid();
    struct Row
    {
        const char *name;
        std::function<void(RootViewTest &)> arrange;
        QString error; // empty: the sheet opens
        // Compared in order with what the sheet lists: the vault's backups less the projects
        // already in the store.
        QList<QUuid> offered;
    };
    const QList<Row> rows {
        {"backup off", [](RootViewTest &t) { t.setBackupEnabled(false); },
            "Vault Backup is turned off. Turn it on in Settings to back up your projects and restore them here.", {}},
        {"no container", [](RootViewTest &t) { t.fake.available = false; },
            "The vault folder isn't available. Check that it exists and can be written, then try again.", {}},
        {"listing fails", [](RootViewTest &t) { t.fake.listing.reset(); },
            "Timed out reading the vault folder. Check that it can be reached and try again.", {}},
        {"empty vault", [](RootViewTest &t) { t.fake.listing = QList<VaultedProject> {}; },
            "No vault backup found. Projects back up to the vault folder automatically once you've created one on a "
            "computer that uses this vault folder.",
            {}},
        {"all here",
            [local](RootViewTest &t) {
                t.fake.listing = QList<VaultedProject> {vaulted(local, QStringLiteral("Local"))};
            },
            "Every project in your vault backup is already on this device.", {}},
        {"one of two missing",
            [local, third](RootViewTest &t) {
                t.fake.listing = QList<VaultedProject> {
                    vaulted(local, QStringLiteral("Local")), vaulted(third, QStringLiteral("Third"))};
            },
            {}, {third}},
        // What could not be read goes to the sheet, which names it, even when nothing else is left.
        {"only unreadable backups",
            [](RootViewTest &t) {
                // The listing itself stays empty, as in the empty vault row. The one unreadable
                // backup is what turns the error message into an open sheet.
                t.fake.unreadable = {{QStringLiteral("folder"), QStringLiteral("Its project record is damaged.")}};
            },
            {}, {}},
        {"all here but one unreadable",
            [local](RootViewTest &t) {
                t.fake.listing = QList<VaultedProject> {vaulted(local, QStringLiteral("Local"))};
                t.fake.unreadable = {{QStringLiteral("folder"), QStringLiteral("Its project record is damaged.")}};
            },
            {}, {}},
    };
    // Made with a given id, because a backup counts as being here by its id.
    auto here = Project::make(QStringLiteral("Local"), {}, {}, LocaleCode(QStringLiteral("en-US")), QString(),
        Listing::empty(), local);
    context().insert(here);
    context().save();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        UserDefaults::standard().remove(ProfileSpace::currentScopedKey(VaultSync::enabledKey()));
        fake = FakeVault {};
        haptics.clear();
        root = makeRoot();
        row.arrange(*this);
        // Holding the container answer keeps the first check running long enough for a second
        // request to meet it.
        fake.hold = true;
        root->restoreICloud();
        // With the backup off the check can end before this point. A request made then would be a
        // new check with an error of its own, not a second one beside the first.
        if (root->isCheckingICloudBackups())
            root->restoreICloud(); // a second request while one runs is ignored
        clock->advance(std::chrono::seconds(1));
        // Read straight after the clock moves, without a wait, so the rest of the check has to run
        // within the advance.
        EXPECT_FALSE(root->isCheckingICloudBackups());
        // At most one and not exactly one, since a check stopped by the setting or the missing
        // container need not read the vault.
        EXPECT_LE(fake.listCalls, 1);
        if (row.error.isEmpty()) {
            EXPECT_FALSE(root->iCloudRestoreError());
            EXPECT_TRUE(root->showingICloudRestore());
            QList<QUuid> ids;
            for (const auto &backup : root->vaultedProjects())
                ids << backup.id;
            EXPECT_EQ(ids, row.offered);
            EXPECT_EQ(root->unreadableBackups().size(), fake.unreadable.size());
            EXPECT_TRUE(haptics.isEmpty());
        } else {
            EXPECT_EQ(root->iCloudRestoreError().value_or(QString()), row.error);
            EXPECT_FALSE(root->showingICloudRestore());
            EXPECT_EQ(haptics, QList<RootView::Haptic> {RootView::Haptic::generic});
            root->clearICloudRestoreError();
        }
    }
}

TEST_F(RootViewTest, ReadingAgainForTheSheetLeavesOutWhatIsHereAndKeepsWhatFailed)
{
    auto here = stored(QStringLiteral("Here"), 1);
    const QUuid missing = QUuid::createUuid();
    // Two backups are listed and one has the id of a stored project, so one remains; the
    // unreadable entry is passed on as it is.
    fake.listing = QList<VaultedProject> {vaulted(here->id(), QStringLiteral("Here")), vaulted(missing, QStringLiteral("Gone"))};
    fake.unreadable = {{QStringLiteral("folder"), QStringLiteral("Its folder cannot be opened.")}};
    const ICloudVault::VaultListing listing = coretest::runTask(root->readVaultForRestore());
    ASSERT_EQ(listing.projects.size(), 1);
    EXPECT_EQ(listing.projects.first().id, missing);
    ASSERT_EQ(listing.unreadable.size(), 1);
    EXPECT_EQ(listing.unreadable.first().folder, QStringLiteral("folder"));
}

TEST_F(RootViewTest, FinishingARestoreOpensTheNewestProject)
{
    // Nothing was restored, so nothing is opened, yet the offer still counts as answered.
    root->finishICloudRestore(false);
    EXPECT_TRUE(root->path().isEmpty());
    EXPECT_TRUE(root->iCloudRestoreOffered());
    stored(QStringLiteral("Old"), 1);
    auto newest = stored(QStringLiteral("New"), 9);
    // Offset 9 beats 1, so the newest project is opened, and only that one.
    root->finishICloudRestore(true);
    EXPECT_EQ(root->path(), QList<QUuid> {newest->id()});
}

TEST_F(RootViewTest, TheFolderBackupTable)
{
    auto project = stored(QStringLiteral("Alpha"));
    const QString library = folders.path(QStringLiteral("Library/") + ProfileSpace::lowerID(project->id()));
    QDir().mkpath(library);
    QFile file(library + QStringLiteral("/icon.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png");
    file.close();
    // Only the parent folder, Backups, is made and handed over as the user's choice; the last part
    // of this path is not used.
    const QString destination = folders.path(QStringLiteral("Backups/x"));
    QDir().mkpath(QFileInfo(destination).path());

    // No pending project: nothing happens.
    runTask(root->finishBackup(QStringList {QFileInfo(destination).path()}));
    EXPECT_FALSE(root->backupError() || root->backupSuccess());

    // No folder chosen: no message, the pending project is gone.
    root->backupProject(project);
    EXPECT_TRUE(root->isPickingBackupDest());
    runTask(root->finishBackup(QStringList {}));
    EXPECT_FALSE(root->pendingBackupProject());
    EXPECT_FALSE(root->backupError() || root->backupSuccess());

    // The picker failed.
    root->backupProject(project);
    // The picker's failure arrives as an exception pointer in place of the list of folders, and
    // ends as a message instead of being thrown on.
    runTask(root->finishBackup(std::make_exception_ptr(FolderCopy::CopyError(QStringLiteral("x"), QStringLiteral("y")))));
    EXPECT_TRUE(root->backupError());
    root->clearBackupError();

    // Written.
    root->backupProject(project);
    runTask(root->finishBackup(QStringList {QFileInfo(destination).path()}));
    ASSERT_TRUE(root->backupSuccess()) << root->backupError().value_or(QString()).toStdString();
    // The backup's name ends in a part the test does not know beforehand, so the name is read from
    // the disk and then looked for in the success message.
    const QStringList made = QDir(QFileInfo(destination).path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(made.first().startsWith(QStringLiteral("Alpha-backup-")));
    EXPECT_EQ(*root->backupSuccess(),
        QStringLiteral("\u201CAlpha\u201D was backed up to ") + made.first()
            + QStringLiteral(", including raw screenshots and all effect settings."));
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(destination).path() + QLatin1Char('/') + made.first() + QStringLiteral("/project.json")));
    root->clearBackupSuccess();

    // Writing failed: the destination is a file.
    root->backupProject(project);
    // A folder cannot be made inside a plain file, so the writing fails whatever rights the user
    // running the test has.
    runTask(root->finishBackup(QStringList {library + QStringLiteral("/icon.png")}));
    EXPECT_TRUE(root->backupError());
    // The pending project is dropped after a failure too, so another try has to begin with
    // backupProject.
    EXPECT_FALSE(root->pendingBackupProject());
}
