#pragma once

#include "app/core/SecretRead.h"
#include "app/appstore/ASCDownloader.h"
#include "app/core/BrevanoError.h"
#include "app/core/CancelToken.h"
#include "app/import/StoreImporter.h"
#include "app/model/CredentialType.h"
#include "app/play/PlayAppLister.h"
#include "app/play/PlayContext.h"
#include "app/secrets/ICloudVault.h"
#include "app/secrets/StoreAccessGap.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class CredentialSet;
class ModelContext;
class Project;
class Release;

// The "Import Existing App" sheet: the store choice, the app details form (credentials, the app
// picked from the account's list or typed, the project name and what to import), then the import
// run with its log, or the restore of a styled backup found in the vault. The new project and its
// release go to `onImport` unsaved and unlinked; a restored project (already stored) goes to
// `onRestored`. Main thread. Destroying the model (the sheet closing) cancels every task.
class ImportFromStoreView : public QObject
{
    Q_OBJECT
public:
    enum class Phase { form, running, failed, done };
    enum class ImportPlatform { ios, android, both };
    enum class PlayListState { idle, loading, loaded, unavailable };

    struct AppListState
    {
        enum class Kind { idle, loading, loaded, failed };
        Kind kind = Kind::idle;
        QString message; // the failure text

        static AppListState failed(QString message) { return {Kind::failed, std::move(message)}; }
        friend bool operator==(const AppListState &, const AppListState &) = default;
    };

    // A form check that failed; its description is the message itself.
    class SetupError : public BrevanoError
    {
    public:
        explicit SetupError(const QString &message)
            : BrevanoError(message)
        { }
        const QString &message() const noexcept { return userMessage(); }
    };

    // What the sheet reaches outside itself; empty members use the real services.
    struct Services
    {
        std::function<QCoro::Task<QList<ASCDownloader::AppSummary>>(ASCUploader::Credentials)> listAppleApps;
        std::function<QCoro::Task<QList<PlayAppLister::AppSummary>>(QByteArray, PlayContext)> listPlayApps;
        std::function<QCoro::Task<std::optional<QString>>(QString, QByteArray, PlayContext)> probePackage;
        std::function<QCoro::Task<StoreImporter::Output>(
            StoreImporter::Input, StoreImporter::Progress, StoreImporter::Context)>
            runImport;
        std::function<QCoro::Task<std::optional<ICloudVault::VaultedProject>>(
            std::optional<QString>, std::optional<QString>)>
            findVaulted;
        std::function<QCoro::Task<std::shared_ptr<Project>>(QUuid, ModelContext &)> restore;
        std::function<void(ModelContext &)> restoreCredentials;
        // Create Keyring when there is none yet (KeyringDoubt::act by default).
        std::function<QCoro::Task<SecretStore::Status>(SecretStore::Status)> actOnKeyring;
        std::function<void()> haptic;
        // The Google Play calls' context (its cancel is set per task).
        PlayContext play;
    };

    // What a store section's app row shows below its credential menu.
    struct AppRow
    {
        bool loading = false; // the spinner while the key's apps are listed (App Store only)
        bool picker = false; // the app menu with "Enter manually"
        bool manual = false; // the identifier field
        QString manualHint; // the note under the field; empty: no note
        bool pickInstead = false; // the link back to the app menu
        friend bool operator==(const AppRow &, const AppRow &) = default;
    };

    struct Callbacks
    {
        std::function<void(std::shared_ptr<Project>, std::shared_ptr<Release>)> onImport;
        std::function<void(std::shared_ptr<Project>)> onRestored;
        std::function<void()> dismiss;
    };

    ImportFromStoreView(ModelContext &context, Callbacks callbacks, Services services = {}, QObject *parent = nullptr);
    ~ImportFromStoreView() override;

    ModelContext &context() const { return m_context; }

    // The screen appears: credentials synchronised from elsewhere are added.
    void appear();

    // --- State ---
    const QString &projectName() const { return m_projectName; }
    const std::optional<QUuid> &ascCredentialID() const { return m_ascCredentialID; }
    const QString &bundleID() const { return m_bundleID; }
    const std::optional<QUuid> &playCredentialID() const { return m_playCredentialID; }
    const QString &packageName() const { return m_packageName; }
    bool includeScreenshots() const { return m_includeScreenshots; }
    Phase phase() const { return m_phase; }
    const QStringList &progressLog() const { return m_progressLog; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const QList<StoreAccessGap> &accessGaps() const { return m_accessGaps; }
    const std::optional<ICloudVault::VaultedProject> &vaultMatch() const { return m_vaultMatch; }
    const std::optional<StoreImporter::Input> &pendingInput() const { return m_pendingInput; }
    const std::optional<CredentialType> &wizardStore() const { return m_wizardStore; }
    const std::optional<ImportPlatform> &platform() const { return m_platform; }
    const QList<ASCDownloader::AppSummary> &appleApps() const { return m_appleApps; }
    const AppListState &appleAppsState() const { return m_appleAppsState; }
    bool appleManualEntry() const { return m_appleManualEntry; }
    const QList<PlayAppLister::AppSummary> &playApps() const { return m_playApps; }
    PlayListState playAppsState() const { return m_playAppsState; }
    bool playManualEntry() const { return m_playManualEntry; }
    const std::optional<QString> &autoFilledProjectName() const { return m_autoFilledProjectName; }
    const std::optional<QString> &autoFilledPackageName() const { return m_autoFilledPackageName; }

    // --- Derived values ---
    // Every credential set, oldest first, and those of each store.
    QList<std::shared_ptr<CredentialSet>> credentials() const;
    QList<std::shared_ptr<CredentialSet>> ascCredentialList() const;
    QList<std::shared_ptr<CredentialSet>> playCredentialList() const;
    QString ascCredentialLabel() const;
    QString playCredentialLabel() const;
    // (step, step title) of the header.
    std::pair<int, QString> headerStep() const;
    std::optional<QString> pickedAppleAppName() const;
    std::optional<QString> pickedPlayAppName() const;
    bool showsPlayAppPicker() const;
    // The app row of the App Store (appStoreConnect) or Google Play section.
    AppRow appRow(CredentialType store) const;
    // `noKeyring` while the desktop has no keyring yet: no store key can be kept or read, so each
    // store section names the keyring and offers Create Keyring (keyringActionTitle) rather than
    // a key to connect. Nothing otherwise.
    std::optional<SecretStore::Status> keyringDoubt() const;
    QString keyringMessage() const;
    QString keyringActionTitle() const;
    bool canAutoFillPackageName() const;
    bool canImport() const;
    QString projectFootnote() const;
    QString projectNamePrompt() const;
    QString scopeFootnote() const;
    QString screenshotsToggleTitle() const;
    QString restoreDialogMessage() const;
    QString restoreActionTitle() const;
    // The validated form, or SetupError.
    StoreImporter::Input buildInput() const;

    // --- Actions ---
    void choosePlatform(ImportPlatform platform);
    void setProjectName(const QString &name);
    void setAscCredentialID(const std::optional<QUuid> &id);
    void setBundleID(const QString &bundleID);
    void setPlayCredentialID(const std::optional<QUuid> &id);
    void setPackageName(const QString &packageName);
    void setIncludeScreenshots(bool on);
    void setAppleManualEntry(bool on);
    // "Pick from your apps instead" of the Play section.
    void pickPlayAppInstead();
    void setPlayManualEntry(bool on);
    void connectStore(CredentialType store);
    void actOnKeyring();
    void credentialWizardFinished(const std::shared_ptr<CredentialSet> &saved);

    void submitImport();
    void cancelOrClose();
    void backToStoreChoice();
    void backToForm();

    // The restore-choice dialog.
    void chooseRestore();
    void chooseDownloadFresh();
    void cancelRestoreChoice();
    // The dialog went away (after a choice or dismissed).
    void restoreDialogClosed();

    static QString importPlatformRaw(ImportPlatform platform);
    static const QList<ImportPlatform> &allImportPlatforms();

Q_SIGNALS:
    void changed();
    // Once when a vaulted backup is found and the restore choice starts waiting for an answer.
    void restoreChoiceRequested();

private:
    struct TaskHandle
    {
        std::shared_ptr<CancelToken> token;
        // Cancels the task, if any, and forgets it.
        void cancel();
        std::shared_ptr<CancelToken> start();
    };

    // Reactions to changes.
    void bundleIDChanged();
    void setAppleApps(QList<ASCDownloader::AppSummary> apps);
    void setPlayAppsState(PlayListState state);

    void loadAppleApps();
    void loadPlayApps();
    void guessPackageFromBundleID();
    void fillPackageName(const QString &bundleID);
    void fillProjectName(const QString &bundleID);
    // The credential's secret as the keyring answers; a keyring that cannot tell is remembered, so
    // the app lists are loaded again once it answers.
    SecretRead<QByteArray> secretFor(const QUuid &id) const;
    std::shared_ptr<CredentialSet> credential(const std::optional<QUuid> &id) const;

    QCoro::Task<void> listAppleTask(ASCUploader::Credentials credentials, std::shared_ptr<CancelToken> token);
    QCoro::Task<void> listPlayTask(QByteArray secret, std::shared_ptr<CancelToken> token);
    QCoro::Task<void> guessTask(QString bundleID, QByteArray secret, std::shared_ptr<CancelToken> token);
    QCoro::Task<void> importTask(StoreImporter::Input input, std::shared_ptr<CancelToken> token);
    QCoro::Task<void> freshImportTask(StoreImporter::Input input, std::shared_ptr<CancelToken> token);
    QCoro::Task<void> runImport(StoreImporter::Input input, std::shared_ptr<CancelToken> token);
    QCoro::Task<void> restoreTask(ICloudVault::VaultedProject vaulted, std::shared_ptr<CancelToken> token);
    // By value: the callers pass the pending input and the vault match, which these clear.
    void startImport(StoreImporter::Input input);
    void startRestore(ICloudVault::VaultedProject vaulted);
    void appendProgress(const QString &line);
    void haptic();
    void dismiss();

    ModelContext &m_context;
    Callbacks m_callbacks;
    Services m_services;

    QString m_projectName;
    std::optional<QUuid> m_ascCredentialID;
    QString m_bundleID;
    std::optional<QUuid> m_playCredentialID;
    QString m_packageName;
    bool m_includeScreenshots = true;
    Phase m_phase = Phase::form;
    QStringList m_progressLog;
    std::optional<QString> m_errorMessage;
    QList<StoreAccessGap> m_accessGaps;
    TaskHandle m_task;
    std::optional<ICloudVault::VaultedProject> m_vaultMatch;
    std::optional<StoreImporter::Input> m_pendingInput;
    std::optional<CredentialType> m_wizardStore;
    std::optional<ImportPlatform> m_platform;
    QList<ASCDownloader::AppSummary> m_appleApps;
    AppListState m_appleAppsState;
    TaskHandle m_appleListTask;
    bool m_appleManualEntry = false;
    QList<PlayAppLister::AppSummary> m_playApps;
    PlayListState m_playAppsState = PlayListState::idle;
    mutable bool m_keyringDoubted = false;
    TaskHandle m_playListTask;
    bool m_playManualEntry = false;
    TaskHandle m_guessTask;
    std::optional<QString> m_autoFilledProjectName;
    std::optional<QString> m_autoFilledPackageName;
};
