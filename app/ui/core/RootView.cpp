/*
 * Keeps the navigation state of one window in plain members and announces changes through the
 * argument-less signal `changed`, so listeners re-read the getters. The project list is a cache:
 * store and property signals mark it dirty, and the next `projects()` call fetches and sorts it
 * again. The stack holds project ids, not pointers, so an entry can outlive its project or folder,
 * and `unavailable` then gives the reason. Vault and backup work runs in QCoro coroutines on the
 * main thread; those that touch the view after a wait hold a QPointer and test it first, because a
 * profile switch can destroy the view meanwhile.
 */
#include "app/ui/core/RootView.h"

#include "app/core/Background.h"
#include "app/core/NotificationCenter.h"
#include "app/core/ProfileStore.h"
#include "app/core/ProjectFolders.h"
#include "app/core/Telemetry.h"
#include "app/core/UserDefaults.h"
#include "app/core/UserFacing.h"
#include "app/model/ModelContext.h"
#include "app/model/ProfileSpace.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/ProjectBackupService.h"
#include "app/secrets/VaultErasures.h"
#include "app/secrets/VaultSync.h"
#include "app/ui/kit/Haptics.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QTimer>
#include <algorithm>

namespace {

// Removes a folder tree off the main thread; a missing folder or a failure is not reported.
void removeFolderInBackground(QString folder)
{
    // The path is a parameter, not a capture: parameters are copied into the coroutine frame,
    // while captures would die with this temporary lambda at the first wait. The returned task is
    // dropped, and the coroutine runs on without it.
    [](QString path) -> QCoro::Task<void> {
        auto removing = runInBackground([path]() { QDir(path).removeRecursively(); });
        co_await std::move(removing);
    }(std::move(folder));
}

} // namespace

RootView::RootView(ModelContext &context, QObject *parent)
    : RootView(context, Services(), parent)
{ }

RootView::RootView(ModelContext &context, Services services, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_services(std::move(services))
    , m_restoreOfferedKey(ProfileSpace::currentScopedKey(restoreOfferedKey()))
{
    // Each empty function gets the real service here, so later calls need no test.
    // `beforeFirstRun` gets no default and is tested in `startUp`; the `vault` and `defaults`
    // pointers are resolved on each use by the accessors below.
    if (!m_services.refreshContainer)
        m_services.refreshContainer = [] { return ICloudVault::refreshContainer(); };
    if (!m_services.readVault)
        m_services.readVault = [] { return ICloudVault::readVault(); };
    if (!m_services.removeFromVault)
        m_services.removeFromVault = [](QUuid id, QString name) { return VaultErasures::shared().erase(id, name); };
    if (!m_services.restoreCredentials)
        m_services.restoreCredentials = [](ModelContext &c) { CredentialSync::restoreMissingCredentials(c); };
    // The default ignores the pattern, so `generic` and `alignment` feel the same unless a caller
    // supplies its own function.
    if (!m_services.haptic)
        m_services.haptic = [](Haptic) { Haptics::perform(); };
    if (!m_services.projectFolder)
        m_services.projectFolder = [](const Project &p) { return ProfileStore::projectFolder(p); };
    if (!m_services.restoreFiles)
        m_services.restoreFiles = [](QUuid id, QString folder) { return ICloudVault::restoreFiles(id, folder); };
    // Must exist before the first `projects()` call, which records folder states through it, and
    // needs `m_services` in place because `defaults()` reads it.
    m_folders = std::make_unique<ProjectFolders>(defaults(), ProfileSpace::currentScopedKey(ProjectFolders::madeKey()));
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &RootView::openFoldersChanged);
    // Every change of the stack (and of the list) looks again at what to watch.
    connect(this, &RootView::changed, this, &RootView::watchOpenFolders);

    connect(&m_context, &ModelContext::objectInserted, this, [this](PersistentObject *object) {
        if (object->entityKind() == EntityKind::project) {
            watch(object);
            projectsChanged();
        }
    });
    connect(&m_context, &ModelContext::objectRemoved, this, [this](PersistentObject *object) {
        if (object->entityKind() == EntityKind::project)
            projectsChanged();
    });
    // Filtered by key, so that unrelated settings don't make listeners rebuild. The restore key is
    // the one scoped to the profile, not the bare `restoreOfferedKey()`.
    connect(&defaults(), &UserDefaults::changed, this, [this](const QString &key) {
        if (key == tutorialSeenKey() || key == m_restoreOfferedKey)
            Q_EMIT changed();
    });
    // Projects already in the store raised `objectInserted` before this view was connected, so
    // their property changes are hooked up here.
    for (const auto &project : m_context.fetch<Project>())
        watch(project.get());
    // The New Project command: the wizard opens wherever the user is, with no click event.
    connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, this, [this](const QString &name) {
        if (name != NotificationCenter::newProjectRequested)
            return;
        m_showingNewProject = true;
        Q_EMIT changed();
    });
}

// Defined here because the header only forward-declares `ProjectFolders`, and destroying the
// `unique_ptr` needs the complete type.
RootView::~RootView() = default;

UserDefaults &RootView::defaults() const
{
    return m_services.defaults ? *m_services.defaults : UserDefaults::standard();
}

VaultSync &RootView::vault() const
{
    return m_services.vault ? *m_services.vault : VaultSync::shared();
}

// Only `updatedAt`, which decides the order, and `name` make the list stale. Changes of other
// properties are not passed on as `changed`.
void RootView::watch(PersistentObject *object)
{
    connect(object, &PersistentObject::changed, this, [this](const QString &property) {
        if (property == QLatin1String("updatedAt") || property == QLatin1String("name"))
            projectsChanged();
    });
}

void RootView::projectsChanged()
{
    // Set before the signal: slots such as `watchOpenFolders` call `projects()` while it is being
    // emitted and would otherwise get the old list.
    m_projectsDirty = true;
    Q_EMIT changed();
}

// Returns a reference to the cache, which a later call refills in place after a change. Code that
// holds on to the list across a wait or a signal should copy it.
const QList<std::shared_ptr<Project>> &RootView::projects() const
{
    if (m_projectsDirty) {
        m_projects = m_context.fetch<Project>();
        // Descending by `updatedAt`: projects updated at 10:00, 12:00 and 11:00 come out as 12:00,
        // 11:00, 10:00. Equal times keep the order of the fetch, so rows don't swap places between
        // refreshes.
        std::stable_sort(m_projects.begin(), m_projects.end(),
            [](const auto &a, const auto &b) { return a->updatedAt() > b->updatedAt(); });
        m_projectsDirty = false;
        // A folder seen is recorded as made, so that its going later (even while Brevano is
        // closed) is told.
        for (const auto &project : std::as_const(m_projects))
            m_folders->state(*project, m_services.projectFolder(*project));
    }
    return m_projects;
}

// A folder not made yet counts as available, since `open` makes it. The vault is not asked here:
// only an answer already stored by `askVaultForCopy` is used, so the sentence about restoring
// appears once a copy has been found.
std::optional<RootView::Unavailable> RootView::unavailable(const QUuid &id) const
{
    const std::shared_ptr<Project> found = project(id);
    if (!found)
        return Unavailable {Unavailable::Kind::gone, {}, {}, goneMessage()};
    // Native separators are for display only; the state below is looked up with the path as the
    // service gives it.
    const QString folder = QDir::toNativeSeparators(m_services.projectFolder(*found));
    switch (m_folders->state(*found, m_services.projectFolder(*found))) {
    case ProjectFolders::State::present:
    case ProjectFolders::State::notMadeYet:
        return std::nullopt;
    case ProjectFolders::State::unreadable:
        return Unavailable {Unavailable::Kind::folderUnreadable, found->name(), folder,
            folderUnreadableMessage(found->name(), folder)};
    case ProjectFolders::State::missing:
        break;
    }
    return Unavailable {Unavailable::Kind::folderMissing, found->name(), folder,
        folderMissingMessage(found->name(), folder, vaultCopy(id).value_or(false))};
}

std::optional<QString> RootView::unavailableReason(const QUuid &id) const
{
    const std::optional<Unavailable> why = unavailable(id);
    return why ? std::optional(why->message) : std::nullopt;
}

QString RootView::goneMessage()
{
    return tr("This project is no longer available.");
}

// Both placeholders are filled by one `arg` call. With two chained calls, a project named "50%2"
// would have the folder path put into its name.
QString RootView::folderMissingMessage(const QString &name, const QString &folder, bool vaultCopy)
{
    QString text = tr("The folder with the screenshots and images of \u201C%1\u201D is no longer where Brevano keeps "
                      "it:\n%2\n\nPut the folder back there, and the project opens again.")
                       .arg(name, folder);
    if (vaultCopy)
        text += QLatin1Char(' ') + tr("Or restore its files from your vault backup.");
    return text + QLatin1Char(' ') + tr("If you no longer need the project, delete it.");
}

QString RootView::folderUnreadableMessage(const QString &name, const QString &folder)
{
    return tr("Brevano can't read the folder with the screenshots and images of \u201C%1\u201D:\n%2\n\nMake sure it is "
              "a folder you may open, and the project opens again.")
        .arg(name, folder);
}

// Three answers: none while nothing is known, false when no copy was found or the lookup failed,
// true when there is one.
std::optional<bool> RootView::vaultCopy(const QUuid &id) const
{
    const auto found = m_vaultCopies.constFind(id);
    return found == m_vaultCopies.constEnd() ? std::nullopt : std::optional(*found);
}

void RootView::lookForVaultCopy(const QUuid &id)
{
    // An id stays in `m_vaultLookups` for the life of the view, so a page that is rebuilt often
    // asks once, even after a failure. While the vault is off the id is not noted, so a later call
    // can still ask.
    if (m_vaultLookups.contains(id) || !vault().isEnabled())
        return;
    m_vaultLookups.insert(id);
    // Asked from the event loop: the page that asks is still being built, and an answer at hand
    // must not change the stack under it.
    QTimer::singleShot(0, this, [this, id] { askVaultForCopy(id); });
}

// The first use of `self` needs no test, because the coroutine runs synchronously up to its first
// wait. From then on it is tested before each use.
void RootView::askVaultForCopy(const QUuid &id)
{
    [](QPointer<RootView> self, QUuid projectID) -> QCoro::Task<void> {
        bool found = false;
        try {
            auto refresh = self->m_services.refreshContainer();
            const bool available = co_await std::move(refresh);
            if (self && available) {
                auto reading = self->m_services.readVault();
                const ICloudVault::VaultListing listing = co_await std::move(reading);
                found = std::any_of(listing.projects.begin(), listing.projects.end(),
                    [&](const ICloudVault::VaultedProject &backup) { return backup.id == projectID; });
            }
        } catch (const std::exception &error) {
            qWarning("looking for a vault copy failed: %s", error.what());
        }
        if (!self)
            co_return;
        // A failed lookup is stored as false too. Only a found copy emits `changed`, as the
        // message already reads as if there were none until then.
        self->m_vaultCopies.insert(projectID, found);
        if (found)
            Q_EMIT self->changed();
    }(QPointer<RootView>(this), id);
}

// The id in `m_restoringFolders` both blocks a second restore of the same project and answers
// `isRestoringFolder`. It has to be taken out after success and failure alike, so an exception is
// turned into text first and handled below the `try`.
QCoro::Task<void> RootView::restoreFolderFromVault(QUuid id)
{
    const std::shared_ptr<Project> found = project(id);
    if (!found || m_restoringFolders.contains(id))
        co_return;
    const QString folder = m_services.projectFolder(*found);
    m_restoringFolders.insert(id);
    Q_EMIT changed();
    QPointer<RootView> self(this);
    std::optional<QString> failure;
    try {
        auto restoring = m_services.restoreFiles(id, folder);
        co_await std::move(restoring);
    } catch (const std::exception &error) {
        failure = UserFacing::report(error, UserFacing::Activity::iCloud);
    }
    if (!self)
        co_return;
    m_restoringFolders.remove(id);
    if (failure) {
        m_iCloudRestoreError = failure;
        feedback(Haptic::generic);
    } else if (ProjectFolders::look(folder) == ProjectFolders::State::present) {
        // Recorded only if the folder is really there after the copy; a restore that ends without
        // creating it leaves the project reported as before.
        m_folders->record(id);
    }
    // Also leads to `watchOpenFolders`, which can now watch the folder that did not exist before.
    Q_EMIT changed();
}

void RootView::askToDelete(const QUuid &id)
{
    // Looked up first, so the question can be asked with the project itself. The stack is cleared
    // and announced before `deleteAsked`, so the list is told to ask after the page has left. If
    // the project is gone already, only the entry goes.
    const std::shared_ptr<Project> found = project(id);
    m_path.removeAll(id);
    Q_EMIT changed();
    if (found)
        Q_EMIT deleteAsked(found);
}

// Acts only on `notMadeYet`. Making a folder for the state `missing` would put an empty one in
// place of the lost files and hide the loss. A failure is logged and does not stop the caller.
void RootView::makeFolderIfNew(const Project &project)
{
    const QString folder = m_services.projectFolder(project);
    if (m_folders->state(project, folder) == ProjectFolders::State::notMadeYet && !m_folders->make(project.id(), folder))
        qWarning("the folder of a project could not be made");
}

// One character per stack entry: "-" if it can open, else the number of its `Kind`. Two open
// projects, the second with its folder missing, give "-1".
QString RootView::openFoldersSignature() const
{
    QString signature;
    for (const QUuid &id : m_path) {
        const std::optional<Unavailable> why = unavailable(id);
        signature += why ? QString::number(int(why->kind)) : QStringLiteral("-");
    }
    return signature;
}

// Works out the wanted directories and applies only the difference to the watcher, because this
// runs on every `changed` and most watches stay as they are.
void RootView::watchOpenFolders()
{
    QStringList wanted;
    for (const QUuid &id : std::as_const(m_path)) {
        if (const auto found = project(id)) {
            const QString folder = m_services.projectFolder(*found);
            // The folder itself (it goes, or its rights change) and the nearest folder around it
            // that is there (it comes back into it, or goes by a move of that folder).
            QString around = QFileInfo(folder).absolutePath();
            // Climbs to the nearest directory that exists; the second test ends the loop at the
            // root, which is its own parent. For /lib/a/p with /lib/a gone, it goes from /lib/a to
            // /lib.
            while (!QFileInfo(around).isDir() && QFileInfo(around).absolutePath() != around)
                around = QFileInfo(around).absolutePath();
            for (const QString &path : {folder, around}) {
                // Two open projects may share a surrounding folder, which is listed once. A folder
                // that is gone is left out, since the watcher can't take a path that doesn't
                // exist.
                if (!wanted.contains(path) && QFileInfo(path).isDir())
                    wanted.append(path);
            }
        }
    }
    const QStringList watched = m_watcher->directories();
    QStringList gone;
    for (const QString &path : watched) {
        if (!wanted.contains(path))
            gone.append(path);
    }
    // QFileSystemWatcher prints a warning when given an empty list, hence the tests here and
    // below.
    if (!gone.isEmpty())
        m_watcher->removePaths(gone);
    QStringList added;
    for (const QString &path : std::as_const(wanted)) {
        if (!watched.contains(path))
            added.append(path);
    }
    if (!added.isEmpty())
        m_watcher->addPaths(added);
    // Runs as a slot of `changed`, so this is the state listeners have just been told, and the
    // baseline for `openFoldersChanged`.
    m_openFolders = openFoldersSignature();
}

void RootView::openFoldersChanged()
{
    // Files written inside an open folder change nothing here; a folder that goes, comes back or
    // becomes unreadable does.
    const QString now = openFoldersSignature();
    // The watches are renewed even when no state differs. With /lib/a/p missing and /lib watched,
    // the return of /lib/a alone leaves the signature at "1", but the watch must move down to
    // /lib/a to notice p.
    if (now == m_openFolders) {
        watchOpenFolders();
        return;
    }
    m_openFolders = now;
    Q_EMIT changed();
}

// Returns its own shared pointer, so the project stays alive when the cached list is refilled. An
// id not in the list gives null.
std::shared_ptr<Project> RootView::project(const QUuid &id) const
{
    for (const auto &project : projects()) {
        if (project->id() == id)
            return project;
    }
    return nullptr;
}

bool RootView::iCloudRestoreOffered() const
{
    return defaults().boolValue(m_restoreOfferedKey).value_or(false);
}

bool RootView::tutorialSeen() const
{
    return defaults().boolValue(tutorialSeenKey()).value_or(false);
}

QString RootView::restoreCancelTitle() const
{
    return m_iCloudRestoreIsManual ? tr("Cancel") : tr("Set Up as New Device");
}

QString RootView::editTitle() const
{
    return m_editingProject ? tr("Edit ") + m_editingProject->name() : QString();
}

void RootView::feedback(Haptic pattern)
{
    if (m_services.haptic)
        m_services.haptic(pattern);
}

// This class only ever sets the flag to true; from then on `offerICloudRestoreIfNeeded` returns at
// its first test.
void RootView::setRestoreOffered()
{
    defaults().setValue(m_restoreOfferedKey, true);
}

// Browser callbacks

void RootView::open(const std::shared_ptr<Project> &project)
{
    if (!project)
        return;
    // Before the id is stacked, so that listeners of `changed` look at a project whose folder has
    // had its chance to be made.
    makeFolderIfNew(*project);
    m_path.append(project->id());
    Q_EMIT changed();
}

void RootView::edit(const std::shared_ptr<Project> &project)
{
    m_editingProject = project;
    Q_EMIT changed();
}

void RootView::newProject()
{
    Telemetry::click(Telemetry::Click::browserNewProject);
    m_showingNewProject = true;
    Q_EMIT changed();
}

void RootView::importProject()
{
    Telemetry::click(Telemetry::Click::browserImportProject);
    m_showingImportProject = true;
    Q_EMIT changed();
}

void RootView::restoreICloud()
{
    Telemetry::click(Telemetry::Click::browserRestoreICloud);
    startICloudCheck();
}

void RootView::backupProject(const std::shared_ptr<Project> &project)
{
    m_pendingBackupProject = project;
    m_isPickingBackupDest = true;
    // Goes up even if the picker flag is still true. After a cancelled picker the flag tells
    // nothing new, but the count going from 1 to 2 does.
    ++m_backupRequest;
    Q_EMIT changed();
}

void RootView::openSettings()
{
    Telemetry::click(Telemetry::Click::browserSettings);
    m_showingSettings = true;
    Q_EMIT changed();
}

void RootView::deleteProject(const std::shared_ptr<Project> &project, bool alsoICloud)
{
    if (!project)
        return;
    // The id and the folder path are read while the project is still in the store; the steps below
    // work with them.
    const QUuid id = project->id();
    // A waiting upload would bring the deleted project back into the vault.
    vault().cancel(id);
    removeFolderInBackground(m_services.projectFolder(*project));
    m_folders->forget(id);
    if (alsoICloud) {
        // The erase is written down before it is tried; one that has to wait is told.
        [](QPointer<RootView> self, std::function<QCoro::Task<std::optional<QString>>(QUuid, QString)> remove,
            QUuid projectID, QString name) -> QCoro::Task<void> {
            // `remove` and the name are copies in the coroutine frame, so the erase can run to its
            // end after the view is gone; only the notice is then dropped. An exception leaves the
            // notice empty and is just logged.
            std::optional<QString> notice;
            try {
                auto removing = remove(projectID, name);
                notice = co_await std::move(removing);
            } catch (const std::exception &error) {
                qWarning("erasing a vault copy failed: %s", error.what());
            }
            if (!self || !notice)
                co_return;
            self->m_vaultEraseNotice = notice;
            Q_EMIT self->changed();
        }(QPointer<RootView>(this), m_services.removeFromVault, id, project->name());
    }
    // The stack and the sheets let go of the project before the store does: its removal signal
    // emits `changed`, and listeners would otherwise still find it open or being edited.
    m_path.removeAll(id);
    if (m_editingProject == project)
        m_editingProject.reset();
    if (m_pendingBackupProject == project)
        m_pendingBackupProject.reset();
    m_context.remove(project.get());
    // A failed save does not undo the deletion; it fills `m_saveError`, which the `changed` below
    // announces.
    saveReporting();
    feedback(Haptic::alignment);
    Q_EMIT changed();
}

// Sheet endings

void RootView::goBack()
{
    if (m_path.isEmpty())
        return;
    m_path.removeLast();
    Q_EMIT changed();
}

void RootView::closeNewProject()
{
    m_showingNewProject = false;
    Q_EMIT changed();
}

void RootView::closeImportProject()
{
    m_showingImportProject = false;
    Q_EMIT changed();
}

void RootView::closeSettings()
{
    m_showingSettings = false;
    Q_EMIT changed();
}

void RootView::finishEditing()
{
    m_editingProject.reset();
    Q_EMIT changed();
}

// A created project starts with one release, "1.0.0", linked after both objects are in the store.
// `addImportedProject` takes the release it is given and works without one.
void RootView::addCreatedProject(const std::shared_ptr<Project> &project)
{
    if (!project)
        return;
    m_context.insert(project);
    auto release = Release::make(QStringLiteral("1.0.0"));
    m_context.insert(release);
    release->setProject(project);
    insertedProject(project);
}

void RootView::addImportedProject(const std::shared_ptr<Project> &project, const std::shared_ptr<Release> &release)
{
    if (!project)
        return;
    m_context.insert(project);
    if (release) {
        m_context.insert(release);
        release->setProject(project);
    }
    insertedProject(project);
}

// The shared ending for created and imported projects, which must already be in the store with
// their release linked, since the save comes first. The caller has checked for null.
void RootView::insertedProject(const std::shared_ptr<Project> &project)
{
    saveReporting();
    makeFolderIfNew(*project);
    vault().schedule(project);
    feedback(Haptic::generic);
    setRestoreOffered();
    // The automatic offer is meant for an empty library, so it closes once a project exists. A
    // sheet the user asked for stays open.
    if (m_showingICloudRestore && !m_iCloudRestoreIsManual)
        m_showingICloudRestore = false;
    // Replaces the whole stack, so going back from the new project leads to the list, not to a
    // project opened earlier.
    m_path = {project->id()};
    Q_EMIT changed();
}

// Unlike `insertedProject`, this neither saves nor schedules an upload. With a null project it
// only notes the offer as answered, closes an automatic sheet and leaves the stack alone.
void RootView::showRestoredProject(const std::shared_ptr<Project> &project)
{
    setRestoreOffered();
    if (m_showingICloudRestore && !m_iCloudRestoreIsManual)
        m_showingICloudRestore = false;
    if (project) {
        makeFolderIfNew(*project);
        m_path = {project->id()};
    }
    Q_EMIT changed();
}

// Doesn't throw for a std::exception and doesn't emit: the caller has to emit `changed`
// afterwards. A later successful save leaves an earlier error standing until `clearSaveError`.
void RootView::saveReporting()
{
    try {
        m_context.save();
    } catch (const std::exception &error) {
        // The change stays in memory (autosave retries it), but the user must know it isn't stored.
        m_saveError = UserFacing::report(error, UserFacing::Activity::saving);
    }
}

void RootView::finishTutorial()
{
    defaults().setValue(tutorialSeenKey(), true);
    m_showingTutorial = false;
    Q_EMIT changed();
    // `startUp` skips the offer while the tutorial is to be shown, so it is made from here. The
    // task is dropped and runs on by itself.
    offerICloudRestoreIfNeeded();
}

// Noted as offered even when the user restores nothing, so the automatic offer does not return.
// After a restore the first of `projects()` opens, which is the most recently updated one.
void RootView::finishICloudRestore(bool restored)
{
    setRestoreOffered();
    m_showingICloudRestore = false;
    if (restored && !projects().isEmpty()) {
        makeFolderIfNew(*projects().first());
        m_path = {projects().first()->id()};
    }
    Q_EMIT changed();
}

QCoro::Task<void> RootView::finishBackup(PickerResult result)
{
    // Takes the project out of the member, so a second completion for the same request finds null
    // and ends after closing the picker.
    std::shared_ptr<Project> project = std::exchange(m_pendingBackupProject, nullptr);
    m_isPickingBackupDest = false;
    Q_EMIT changed();
    if (!project)
        co_return;
    // Rethrowing is the way to reach the exception behind the pointer, which must not be null.
    if (const auto *error = std::get_if<std::exception_ptr>(&result)) {
        try {
            std::rethrow_exception(*error);
        } catch (const std::exception &caught) {
            m_backupError = UserFacing::report(caught, UserFacing::Activity::file);
        }
        feedback(Haptic::generic);
        Q_EMIT changed();
        co_return;
    }
    const QStringList &folders = std::get<QStringList>(result);
    // No folder chosen means the picker was cancelled, which is not reported as an error. If
    // several were chosen, the first is used.
    if (folders.isEmpty())
        co_return;

    // The project is read here, on the main thread; only plain values go to the writer.
    const QString name = project->name();
    // A project without a name goes in as "project", so its folder name does not begin with the
    // bare "-backup-" part.
    const QString folderName = ProjectBackupService::fileSafeName(name.isEmpty() ? QStringLiteral("project") : name)
        + QStringLiteral("-backup-") + ProjectBackupService::timestamp();
    const QString target = QDir(folders.first()).filePath(folderName);
    ProjectBackupService::Snapshot snapshot = ProjectBackupService::snapshot(*project);
    // Set from the service, so a caller's replacement for `projectFolder` applies to backups as it
    // does to deletion.
    snapshot.projectFolder = m_services.projectFolder(*project);

    QPointer<RootView> self(this);
    std::optional<QString> failure;
    try {
        auto writing = runInBackground([snapshot, target]() { ProjectBackupService::writeSnapshot(snapshot, target); });
        co_await std::move(writing);
    } catch (const std::exception &error) {
        failure = UserFacing::report(error, UserFacing::Activity::saving);
    }
    if (!self)
        co_return;
    if (failure) {
        m_backupError = failure;
    } else {
        m_backupSuccess = QStringLiteral("\u201C") + name + tr("\u201D was backed up to ") + QFileInfo(target).fileName()
            + tr(", including raw screenshots and all effect settings.");
    }
    feedback(Haptic::generic);
    Q_EMIT changed();
}

void RootView::clearBackupError()
{
    m_backupError.reset();
    Q_EMIT changed();
}

void RootView::clearBackupSuccess()
{
    m_backupSuccess.reset();
    Q_EMIT changed();
}

void RootView::clearICloudRestoreError()
{
    m_iCloudRestoreError.reset();
    Q_EMIT changed();
}

void RootView::clearSaveError()
{
    m_saveError.reset();
    Q_EMIT changed();
}

void RootView::clearVaultEraseNotice()
{
    m_vaultEraseNotice.reset();
    Q_EMIT changed();
}

// First run and the vault

QCoro::Task<void> RootView::startUp()
{
    // The view may be destroyed during this wait, and `m_services` and `m_context` with it, hence
    // the test before going on.
    if (m_services.beforeFirstRun) {
        QPointer<RootView> self(this);
        co_await m_services.beforeFirstRun();
        if (!self)
            co_return;
    }
    m_services.restoreCredentials(m_context);
    // One question at a time: if the tutorial is still to be shown, the restore offer waits for
    // `finishTutorial`.
    if (tutorialSeen()) {
        co_await offerICloudRestoreIfNeeded();
    } else {
        m_showingTutorial = true;
        Q_EMIT changed();
    }
}

QCoro::Task<void> RootView::offerICloudRestoreIfNeeded()
{
    // Local conditions come first, so the vault is not contacted for a library with projects, an
    // offer already answered or a vault turned off.
    if (iCloudRestoreOffered() || !projects().isEmpty() || !vault().isEnabled())
        co_return;
    QPointer<RootView> self(this);
    auto refresh = m_services.refreshContainer();
    const bool available = co_await std::move(refresh);
    if (!self || !available)
        co_return;
    ICloudVault::VaultListing listing;
    try {
        auto reading = self->m_services.readVault();
        // Initialised, not assigned: GCC 12 destroys an assigned co_await result twice.
        const ICloudVault::VaultListing answer = co_await std::move(reading);
        listing = answer;
    } catch (const std::exception &) {
        // Ends without a message, unlike the check the user starts. The offer is not noted as
        // made, so a later start can try again.
        co_return;
    }
    // Backups that can't be read don't bring up this sheet by themselves; in `finishICloudCheck`
    // they do.
    if (!self || listing.projects.isEmpty())
        co_return;
    // The user may have acted while the vault was asked.
    if (!projects().isEmpty() || iCloudRestoreOffered() || !m_path.isEmpty() || m_showingImportProject
        || m_showingNewProject || m_showingSettings || m_editingProject)
        co_return;
    m_vaultedProjects = listing.projects;
    m_unreadableBackups = listing.unreadable;
    // Besides choosing the cancel title, false lets `insertedProject` and `showRestoredProject`
    // close the sheet.
    m_iCloudRestoreIsManual = false;
    m_showingICloudRestore = true;
    Q_EMIT changed();
}

QCoro::Task<ICloudVault::VaultListing> RootView::readVaultForRestore()
{
    QPointer<RootView> self(this);
    auto reading = m_services.readVault();
    const ICloudVault::VaultListing answer = co_await std::move(reading);
    ICloudVault::VaultListing listing = answer;
    // If the view went away during the read, the listing is returned unfiltered.
    if (self)
        listing.projects = self->notInLibrary(listing.projects);
    co_return listing;
}

void RootView::startICloudCheck()
{
    // The flag is set before the first wait, so a second click during a check does nothing.
    // `checkICloudBackups` doesn't test it, and `finishICloudCheck` clears it.
    if (m_isCheckingICloudBackups)
        return;
    m_isCheckingICloudBackups = true;
    Q_EMIT changed();
    checkICloudBackups();
}

// Ends with either a listing or an error and hands both to `finishICloudCheck`, which alone
// decides what is shown.
QCoro::Task<void> RootView::checkICloudBackups()
{
    QPointer<RootView> self(this);
    const bool enabled = vault().isEnabled();
    bool available = false;
    std::optional<QString> error;
    std::optional<ICloudVault::VaultListing> listing;
    if (enabled) {
        auto refresh = m_services.refreshContainer();
        available = co_await std::move(refresh);
    }
    if (!self)
        co_return;
    if (enabled && available) {
        try {
            auto reading = m_services.readVault();
            // Initialised, not assigned: GCC 12 destroys an assigned co_await result twice.
            const ICloudVault::VaultListing answer = co_await std::move(reading);
            listing = answer;
        } catch (const std::exception &caught) {
            if (self)
                error = UserFacing::report(caught, UserFacing::Activity::iCloud);
        }
    }
    if (!self)
        co_return;
    // Tested before `available`, which is also false when the vault is off; the other order would
    // report a vault that is merely turned off as unavailable.
    if (!enabled) {
        error = tr("Vault Backup is turned off. Turn it on in Settings to back up your projects and restore them "
                   "here.");
    } else if (!available) {
        error = ICloudVault::VaultError(ICloudVault::VaultError::Kind::unavailable).userMessage();
    }
    finishICloudCheck(listing, error);
}

// Compares ids only, so a renamed project still counts as present. With backups A, B and C and
// only B in the library, A and C are returned in that order.
QList<ICloudVault::VaultedProject> RootView::notInLibrary(const QList<ICloudVault::VaultedProject> &vaulted) const
{
    QSet<QUuid> local;
    for (const auto &project : projects())
        local.insert(project->id());
    QList<ICloudVault::VaultedProject> offered;
    for (const auto &backup : vaulted) {
        if (!local.contains(backup.id))
            offered.append(backup);
    }
    return offered;
}

// Two backups, both in the library and none unreadable, give the "already on this device" text; an
// empty vault gives "No vault backup found". One unreadable backup is enough to open the sheet,
// even with nothing to offer.
void RootView::finishICloudCheck(const std::optional<ICloudVault::VaultListing> &listing, std::optional<QString> error)
{
    QList<ICloudVault::VaultedProject> offered;
    if (listing) {
        offered = notInLibrary(listing->projects);
        // Backups that could not be read go to the sheet, which names them and can read again.
        if (offered.isEmpty() && listing->unreadable.isEmpty()) {
            error = listing->projects.isEmpty()
                ? tr("No vault backup found. Projects back up to the vault folder automatically once you've created one on "
                     "a computer that uses this vault folder.")
                : tr("Every project in your vault backup is already on this device.");
        }
    }
    if (error) {
        m_iCloudRestoreError = error;
        feedback(Haptic::generic);
    } else {
        m_vaultedProjects = offered;
        m_unreadableBackups = listing ? listing->unreadable : QList<ICloudVault::UnreadableBackup> {};
        m_iCloudRestoreIsManual = true;
        m_showingICloudRestore = true;
    }
    // Cleared on both outcomes and before the signal, so listeners see the check as finished
    // together with its result.
    m_isCheckingICloudBackups = false;
    Q_EMIT changed();
}
