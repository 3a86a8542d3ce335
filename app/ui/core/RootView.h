#pragma once

#include "app/secrets/ICloudVault.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class ModelContext;
class PersistentObject;
class ProjectFolders;
class QFileSystemWatcher;
class Project;
class Release;
class UserDefaults;
class VaultSync;

// The main window's navigation and coordination: a stack of open projects above the project
// browser, the application-wide sheets (new project, import, project settings, settings,
// tutorial, restore from the vault), the first-run sequence, the vault restore offer and check,
// the folder backup, and the store changes the browser and sheets hand back. One per window and
// active profile: a profile switch builds a new one. Main thread.
class RootView : public QObject
{
    Q_OBJECT
public:
    static QString tutorialSeenKey() { return QStringLiteral("tutorial.seen.v1"); }
    static QString restoreOfferedKey() { return QStringLiteral("iCloudRestoreOffered"); }

    enum class Haptic { generic, alignment };

    // What the view reaches outside itself; every member has the real service as its default, so
    // callers replace only what they need.
    struct Services
    {
        std::function<QCoro::Task<bool>()> refreshContainer;
        std::function<QCoro::Task<ICloudVault::VaultListing>()> readVault;
        // Erases a deleted project's vault copy (id, name); answers what to tell when the erase
        // waits (VaultErasures by default).
        std::function<QCoro::Task<std::optional<QString>>(QUuid, QString)> removeFromVault;
        std::function<void(ModelContext &)> restoreCredentials;
        std::function<void(Haptic)> haptic; // the desktop's (Haptics) by default
        // The folder that holds the project's files (removed on delete, copied on backup).
        std::function<QString(const Project &)> projectFolder;
        // Copies the files of the project's vault backup into its folder (id, folder), for a
        // project whose folder is gone (ICloudVault::restoreFiles by default).
        std::function<QCoro::Task<void>(QUuid, QString)> restoreFiles;
        VaultSync *vault = nullptr;
        UserDefaults *defaults = nullptr;
        // Waited for before the first-run questions (the tutorial, the vault restore offer): what
        // the application tells first, such as settings found reset. Nothing by default.
        std::function<QCoro::Task<void>()> beforeFirstRun;
    };

    explicit RootView(ModelContext &context, QObject *parent = nullptr);
    RootView(ModelContext &context, Services services, QObject *parent = nullptr);
    ~RootView() override;

    ModelContext &context() const { return m_context; }

    // Every project of the store, most recently updated first.
    const QList<std::shared_ptr<Project>> &projects() const;
    // The project with this id among `projects`; null when it is gone.
    std::shared_ptr<Project> project(const QUuid &id) const;
    // Why the stack entry for this id cannot show its editor: the project is gone from the store,
    // or its folder is gone or cannot be read. None when the editor can open (a project with
    // nothing on disk yet has its folder made when it is opened). Asking writes nothing into the
    // library.
    struct Unavailable
    {
        enum class Kind { gone, folderMissing, folderUnreadable };
        Kind kind = Kind::gone;
        QString name; // the project's name
        QString folder; // where Brevano keeps its files, in the desktop's spelling
        QString message; // the whole sentence for the user
    };
    std::optional<Unavailable> unavailable(const QUuid &id) const;
    std::optional<QString> unavailableReason(const QUuid &id) const;
    // The sentences of the unavailable page; `folder` as it is to be shown.
    static QString goneMessage();
    static QString folderMissingMessage(const QString &name, const QString &folder, bool vaultCopy);
    static QString folderUnreadableMessage(const QString &name, const QString &folder);
    // Whether the vault holds a backup of the project: none until `lookForVaultCopy` has an answer.
    std::optional<bool> vaultCopy(const QUuid &id) const;
    // Asks the vault once whether it holds a backup of the project (for a project whose folder is
    // gone); `changed` follows the answer.
    void lookForVaultCopy(const QUuid &id);
    // "Restore from Vault Backup" on the unavailable page: the backup's files go into the folder;
    // the project's record (with the user's latest changes) stays. A failure is told as a restore
    // error.
    QCoro::Task<void> restoreFolderFromVault(QUuid id);
    bool isRestoringFolder(const QUuid &id) const { return m_restoringFolders.contains(id); }
    // "Delete Project…" on the unavailable page: back to the project list, which asks.
    void askToDelete(const QUuid &id);

    const QList<QUuid> &path() const { return m_path; }
    bool showingNewProject() const { return m_showingNewProject; }
    bool showingImportProject() const { return m_showingImportProject; }
    bool showingSettings() const { return m_showingSettings; }
    const std::shared_ptr<Project> &editingProject() const { return m_editingProject; }
    bool isPickingBackupDest() const { return m_isPickingBackupDest; }
    // Counts the browser's backup requests, so each one opens the picker once (a cancelled picker
    // answers nothing).
    int backupRequest() const { return m_backupRequest; }
    const std::shared_ptr<Project> &pendingBackupProject() const { return m_pendingBackupProject; }
    const std::optional<QString> &backupError() const { return m_backupError; }
    const std::optional<QString> &backupSuccess() const { return m_backupSuccess; }
    bool iCloudRestoreOffered() const;
    bool showingICloudRestore() const { return m_showingICloudRestore; }
    const QList<ICloudVault::VaultedProject> &vaultedProjects() const { return m_vaultedProjects; }
    // The backups in the vault folder that the read behind the restore sheet could not read.
    const QList<ICloudVault::UnreadableBackup> &unreadableBackups() const { return m_unreadableBackups; }
    bool iCloudRestoreIsManual() const { return m_iCloudRestoreIsManual; }
    bool isCheckingICloudBackups() const { return m_isCheckingICloudBackups; }
    const std::optional<QString> &iCloudRestoreError() const { return m_iCloudRestoreError; }
    bool tutorialSeen() const;
    bool showingTutorial() const { return m_showingTutorial; }
    // Why the last save of a created, imported or deleted project failed.
    const std::optional<QString> &saveError() const { return m_saveError; }
    // A deleted project's vault backup that could not be erased yet: that the erase waits, and for
    // what.
    const std::optional<QString> &vaultEraseNotice() const { return m_vaultEraseNotice; }

    // The restore sheet's cancel button title.
    QString restoreCancelTitle() const;
    // The project settings sheet's title.
    QString editTitle() const;

    // Browser callbacks.
    void open(const std::shared_ptr<Project> &project);
    void edit(const std::shared_ptr<Project> &project);
    void newProject();
    void importProject();
    void restoreICloud();
    void backupProject(const std::shared_ptr<Project> &project);
    void openSettings();
    void deleteProject(const std::shared_ptr<Project> &project, bool alsoICloud);

    // Sheet endings.
    void goBack();
    void closeNewProject();
    void closeImportProject();
    void closeSettings();
    void finishEditing();
    void addCreatedProject(const std::shared_ptr<Project> &project);
    void addImportedProject(const std::shared_ptr<Project> &project, const std::shared_ptr<Release> &release);
    void showRestoredProject(const std::shared_ptr<Project> &project);
    void finishTutorial();
    void finishICloudRestore(bool restored);

    // The folder picker's completion: an error text, or the chosen folders (maybe none).
    using PickerResult = std::variant<std::exception_ptr, QStringList>;
    QCoro::Task<void> finishBackup(PickerResult result);

    // Alerts: "OK" or any other dismissal.
    void clearBackupError();
    void clearBackupSuccess();
    void clearICloudRestoreError();
    void clearSaveError();
    void clearVaultEraseNotice();

    QCoro::Task<void> startUp();
    QCoro::Task<void> offerICloudRestoreIfNeeded();
    void startICloudCheck();
    QCoro::Task<void> checkICloudBackups();
    // Reads the vault again for the restore sheet: what it could read without the projects already
    // in the library, and what it could not read. Throws the read's errors.
    QCoro::Task<ICloudVault::VaultListing> readVaultForRestore();

Q_SIGNALS:
    void changed();
    // The project list is to ask whether to delete this project.
    void deleteAsked(const std::shared_ptr<Project> &project);

private:
    void finishICloudCheck(const std::optional<ICloudVault::VaultListing> &listing, std::optional<QString> error);
    // The backups of the listing whose projects are not in the library.
    QList<ICloudVault::VaultedProject> notInLibrary(const QList<ICloudVault::VaultedProject> &vaulted) const;
    void projectsChanged();
    void watch(PersistentObject *object);
    void insertedProject(const std::shared_ptr<Project> &project);
    void saveReporting();
    void setRestoreOffered();
    void feedback(Haptic pattern);
    // Makes the folder of a project that has none yet, so that its going can be told.
    void makeFolderIfNew(const Project &project);
    // Watches the open projects' folders and the library around them; a change that makes one
    // appear or go (or become unreadable) is told through `changed`.
    void watchOpenFolders();
    void openFoldersChanged();
    void askVaultForCopy(const QUuid &id);
    QString openFoldersSignature() const;
    UserDefaults &defaults() const;
    VaultSync &vault() const;

    ModelContext &m_context;
    Services m_services;
    QString m_restoreOfferedKey; // formed for the profile current when the view was built
    mutable QList<std::shared_ptr<Project>> m_projects;
    mutable bool m_projectsDirty = true;
    std::unique_ptr<ProjectFolders> m_folders;
    QFileSystemWatcher *m_watcher = nullptr;
    QString m_openFolders; // the open folders' states as last told
    QHash<QUuid, bool> m_vaultCopies;
    QSet<QUuid> m_vaultLookups;
    QSet<QUuid> m_restoringFolders;

    QList<QUuid> m_path;
    bool m_showingNewProject = false;
    bool m_showingImportProject = false;
    bool m_showingSettings = false;
    std::shared_ptr<Project> m_editingProject;
    bool m_isPickingBackupDest = false;
    std::shared_ptr<Project> m_pendingBackupProject;
    int m_backupRequest = 0;
    std::optional<QString> m_backupError;
    std::optional<QString> m_backupSuccess;
    bool m_showingICloudRestore = false;
    QList<ICloudVault::VaultedProject> m_vaultedProjects;
    QList<ICloudVault::UnreadableBackup> m_unreadableBackups;
    bool m_iCloudRestoreIsManual = false;
    bool m_isCheckingICloudBackups = false;
    std::optional<QString> m_iCloudRestoreError;
    bool m_showingTutorial = false;
    std::optional<QString> m_saveError;
    std::optional<QString> m_vaultEraseNotice;
};
