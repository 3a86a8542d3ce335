#pragma once

#include "app/core/LatestTry.h"
#include "app/secrets/DataExport.h"
#include "app/ui/settings/KeySheets.h"
#include "app/ui/settings/OutcomeAlert.h"
#include "app/ui/settings/SettingsComponents.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AddKeysSheet;
class LocalBackupImportModifier;
class ModelContext;
class ProfileStore;
class Project;
class QProgressBar;
class VaultSync;

// The sections that open from the settings home.
enum class SettingsSection { credentials, ai };
QString rawValue(SettingsSection section); // "credentials", "ai"
std::optional<SettingsSection> settingsSectionFromRaw(QStringView text);
QString settingsSectionTitle(SettingsSection section); // "Store credentials", "AI"

// The settings home: the statuses of its rows (profiles, store credentials, AI, backup, local
// backup, library, version), the backup switch, and the local backup export with its optional
// password-locked keys file. Main thread; the export's file work runs off it.
class SettingsHome : public QObject
{
    Q_OBJECT
public:
    struct DataMessage
    {
        QUuid id = QUuid::createUuid(); // new for every message: a repeated text is a new alert
        QString title;
        QString text;
    };
    // An export that is written and waits for the keys step.
    struct FinishedExport
    {
        DataExport::ExportResult result;
        QString parent;
        bool scoped = false; // security-scoped access is a no-op here; kept for the flow's shape
    };
    struct Services
    {
        std::function<bool()> googleEnabled; // the remote switch "enable_google"
        std::function<bool()> hasKeyMaterial; // KeyBundle::gather of the profile is not empty
        std::function<QCoro::Task<DataExport::ExportResult>(QList<std::shared_ptr<Project>> projects, bool hasKeys,
            QString parent, DataExport::ProgressCallback progress)>
            exportProjects;
        std::function<QCoro::Task<bool>(QString password, QString folder)> addKeys;
        std::function<VaultSync &()> vault; // the shared vault sync when none is given
    };

    SettingsHome(ModelContext &context, ProfileStore &profiles, Services services = {}, QObject *parent = nullptr);

    ModelContext &context() const { return m_context; }
    ProfileStore &profiles() const { return m_profiles; }

    SectionStatus profileStatus() const;
    SectionStatus credentialsStatus() const;
    SectionStatus aiStatus() const;
    SectionStatus backupSwitchStatus() const;
    SectionStatus sectionStatus(SettingsSection section) const;
    // Profile-scoped "iCloudBackupEnabled", taken when the home is made (the vault's switch).
    QString backupKey() const { return m_backupKey; }
    bool backupEnabled() const;
    // Takes effect at once: switched on, every project is scheduled for a copy; switched off, the
    // copies still waiting are dropped and earlier failures no longer shown.
    void setBackupEnabled(bool on);
    // The Backup row's Retry: shown while a project's copy failed (also one that failed before this
    // start and has not been tried since), idle while a failed copy is being made again; hidden
    // where it can only fail again (a folder that only choosing it again confirms).
    enum class BackupRetry { hidden, shown, busy };
    BackupRetry backupRetry() const;
    // Tries every failed copy again now, as the window's notice does.
    void retryBackup();
    // The Backup row offers Choose Vault Folder…: the latest failure is settled only by choosing
    // the folder again (another drive at its place, or a folder of an earlier version unproven).
    bool backupAsksForFolder() const;
    // Whether a vault folder is chosen; without one nothing is backed up, and the switch shows off.
    bool hasVaultFolder() const;
    bool backupSwitchOn() const { return backupEnabled() && hasVaultFolder(); }
    // The folder picked for the vault: it is remembered and backups go on, the next copy and a first
    // copy of every project into that folder; failures of the folder before are forgotten. A folder
    // that cannot be marked as the vault now says why on the Backup row until its mark is placed.
    // The folder is looked at off the window's thread; a later pick wins over one still looked at.
    QCoro::Task<void> setVaultFolder(QString folder);
    // A picked folder is still being looked at.
    bool isChoosingFolder() const { return m_folderChoice.running(); }
    // The chosen vault folder as the user reads it (home abbreviated); none while none is chosen.
    std::optional<QString> vaultFolderText() const;
    VaultSync &vault() const { return m_services.vault(); }
    // Reads every status again: a section page may have changed what no signal reports (the
    // Claude token lives in the keyring).
    void refresh() { Q_EMIT changed(); }
    QString libraryPath() const;
    static QString versionText();
    // The maker's pages ("/privacy", "/terms", "/contact"); none when the address is not valid.
    static std::optional<QUrl> makerPage(const QString &path);

    bool isExporting() const { return m_exporting; }
    const std::optional<DataExport::Progress> &exportProgress() const { return m_exportProgress; }
    // done / total (0 for no total); none while nothing is written yet.
    std::optional<double> exportFraction() const;
    const std::optional<FinishedExport> &finishedExport() const { return m_finishedExport; }
    bool isAddingKeys() const { return m_addingKeys; }
    const std::optional<QString> &keyExportError() const { return m_keyExportError; }
    const std::optional<DataMessage> &dataMessage() const { return m_dataMessage; }
    QString backupStatus() const;
    bool canStartExport() const { return !m_exporting; }
    bool canImport() const { return !m_exporting; }

    // The folder picker's answer: the first folder is exported into.
    void folderPicked(const QList<QUrl> &urls);
    QCoro::Task<void> runExport(QString parent);
    QCoro::Task<void> addKeysToExport(QString password);
    // "Not now", Escape, or the keys sheet closed otherwise; ignored while the keys are written.
    void skipKeys();
    void dataMessageShown();

    static QString exportSummary(const DataExport::ExportResult &result, bool keysIncluded);

Q_SIGNALS:
    void changed();

private:
    void finishExport(const QString &message);
    void setDataMessage(const QString &title, const QString &text);

    // Why the folder chosen last could not be marked as the vault, while it is still chosen and
    // unmarked.
    std::optional<QString> folderTrouble() const;

    ModelContext &m_context;
    ProfileStore &m_profiles;
    Services m_services;
    QString m_backupKey;
    struct FolderTrouble
    {
        QString folder;
        QString message;
        bool asksForFolder = false;
    };
    std::optional<FolderTrouble> m_folderTrouble;
    LatestTry m_folderChoice;
    bool m_exporting = false;
    std::optional<DataExport::Progress> m_exportProgress;
    std::optional<FinishedExport> m_finishedExport;
    bool m_addingKeys = false;
    std::optional<QString> m_keyExportError;
    std::optional<DataMessage> m_dataMessage;
};

// The home's widget: the "Setup" and "About" groups on a settings page, with the import, the
// export's folder picker and keys sheet, the message alert, the tutorial and the profile sheets.
class SettingsHomeWidget : public QWidget
{
    Q_OBJECT
public:
    SettingsHomeWidget(SettingsHome *model, std::function<void(SettingsSection)> onOpen, QWidget *parent = nullptr);
    SettingsHome *model() const { return m_model; }
    LocalBackupImportModifier *importer() const { return m_import; }
    SettingsRow *row(const QString &name) const;
    AddKeysSheet *keysSheet() const { return m_keysSheet; }

    // The row actions.
    void startExport();
    void chooseVaultFolder();
    void startImport();

private:
    void sync();
    SettingsRow *addRow(SettingsGroup *group, const QString &name, SettingsRow *row);

    SettingsHome *m_model;
    std::function<void(SettingsSection)> m_onOpen;
    LocalBackupImportModifier *m_import;
    SettingsToggleRow *m_backup;
    QProgressBar *m_progress;
    QPointer<AddKeysSheet> m_keysSheet;
    OutcomeAlert m_alert;
};
