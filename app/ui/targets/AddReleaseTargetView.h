#pragma once

#include "app/appstore/ASCUploader.h"
#include "app/core/SecretStore.h"
#include "app/github/GitHubRepo.h"
#include "app/github/RepoProjectScanner.h"
#include "app/model/ReleasePlatform.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class CredentialSet;
class ModelContext;
class Project;
class ReleaseTarget;
class UserDefaults;

// The "New Release Target" form: platform, GitHub account, repository (scanned for its app
// projects), app project, identifier, store credential and name. Continue makes one target per
// platform whose form names a repository of the chosen account: the platform on screen from the
// live form, the other from its saved draft. Each platform's unfinished form is kept in the user
// defaults per project, so switching platform or leaving brings it back. Main thread.
class AddReleaseTargetView : public QObject
{
    Q_OBJECT
public:
    // The saved form of one platform.
    struct Draft
    {
        QString platform;
        std::optional<QString> accountID;
        std::optional<QString> repoFullName;
        QString subPath;
        QString identifier;
        std::optional<QString> storeCredentialID;
        QString displayName;

        QByteArray encode() const;
        // Nothing when a required key is missing or a key has the wrong type.
        static std::optional<Draft> decode(const QByteArray &json);
        friend bool operator==(const Draft &, const Draft &) = default;
    };
    // The targets just created, in creation order.
    struct SetupRoute
    {
        QList<QUuid> targetIDs;
        friend bool operator==(const SetupRoute &, const SetupRoute &) = default;
    };

    struct Services
    {
        UserDefaults *defaults; // UserDefaults::standard when null (a value-initialised Services{} holds null)
        // The profile-scoped key of the selected-account setting.
        std::function<QString()> selectedAccountKey;
        std::function<QCoro::Task<QList<ASCUploader::AppSummary>>(ASCUploader::Credentials)> listApps; // ASCAPI
        // Create Keyring when there is none yet (KeyringDoubt::act by default).
        std::function<QCoro::Task<SecretStore::Status>(SecretStore::Status)> actOnKeyring;
    };

    AddReleaseTargetView(ModelContext &context, std::shared_ptr<Project> project,
        std::function<void(QUuid)> onCreated = {}, Services services = {}, QObject *parent = nullptr);
    ~AddReleaseTargetView() override;

    static QString draftKey(const Project *project, ReleasePlatform platform);
    std::optional<Draft> savedDraft(ReleasePlatform platform) const;

    // --- State ---
    const std::shared_ptr<Project> &project() const { return m_project; }
    ReleasePlatform platform() const { return m_platform; }
    const std::optional<QUuid> &accountID() const { return m_accountID; }
    const QList<GitHubRepo> &repos() const { return m_repos; }
    bool loadingRepos() const { return m_loadingRepos; }
    const std::optional<QString> &repoError() const { return m_repoError; }
    const std::optional<GitHubRepo> &selectedRepo() const { return m_selectedRepo; }
    bool scanning() const { return m_scanning; }
    const std::optional<RepoProjectScanner::ScanResult> &scanResult() const { return m_scanResult; }
    const std::optional<RepoProjectScanner::SubProject> &selectedSubProject() const { return m_selectedSubProject; }
    const QString &manualSubPath() const { return m_manualSubPath; }
    bool detecting() const { return m_detecting; }
    const QString &identifier() const { return m_identifier; }
    const std::optional<QUuid> &storeCredentialID() const { return m_storeCredentialID; }
    const QList<ASCUploader::AppSummary> &ascApps() const { return m_ascApps; }
    bool loadingApps() const { return m_loadingApps; }
    const QString &displayName() const { return m_displayName; }
    const std::optional<SetupRoute> &setupRoute() const { return m_setupRoute; }
    bool showingConnect() const { return m_showingConnect; }
    // No repository load, scan, detection or app request is running.
    bool isIdle() const { return m_running == 0; }

    // --- Derived ---
    QList<std::shared_ptr<CredentialSet>> githubAccounts() const;
    // `noKeyring` while no account is connected and the desktop has no keyring yet to keep a
    // GitHub token in: the form names it and offers Create Keyring in place of Connect GitHub.
    std::optional<SecretStore::Status> keyringDoubt() const;
    QString keyringMessage() const;
    QString keyringActionTitle() const;
    void actOnKeyring();
    std::shared_ptr<CredentialSet> selectedAccount() const;
    QList<std::shared_ptr<CredentialSet>> storeCredentials() const;
    QString effectiveSubPath() const;
    bool isFormComplete() const;
    bool canContinue() const;
    bool canMatchApps() const { return !m_loadingApps && !storeCredentials().isEmpty(); }
    static QString accountLabel(const CredentialSet &account);
    QString subProjectLabel(const RepoProjectScanner::SubProject &project) const;
    std::optional<QString> scanNote() const;
    QString scanningLine() const;
    QString projectKind() const; // "Xcode project" / "Gradle app module"
    QString identifierHeader() const;
    QString identifierPlaceholder() const;
    QString credentialHeader() const;
    // The targets the route opens: not Android first, then Android, in newest-first order.
    QList<std::shared_ptr<ReleaseTarget>> routeTargets() const;

    // --- Actions ---
    // The first appearance: default account, platform from the project, draft or project
    // defaults, then the repository list. Later appearances do nothing.
    void appear();
    void setPlatform(ReleasePlatform platform);
    void setAccountID(std::optional<QUuid> id);
    void setSelectedRepo(std::optional<GitHubRepo> repo);
    // The user's pick in the project picker: detection runs for it.
    void chooseSubProject(const RepoProjectScanner::SubProject &project);
    void setManualSubPath(const QString &path);
    void setIdentifier(const QString &identifier);
    void setStoreCredentialID(std::optional<QUuid> id);
    // The credential picker appears: an empty choice takes the newest credential of the store.
    void credentialPickerAppeared();
    void setDisplayName(const QString &name);
    void setShowingConnect(bool showing);
    // The connect sheet saved an account: it becomes the selected one and the setting's choice.
    void accountConnected(const std::shared_ptr<CredentialSet> &account);
    void clearSetupRoute();

    bool loadDraft();
    void saveDraft();
    void loadRepositories();
    QCoro::Task<void> scanRepository(bool restoring);
    QCoro::Task<void> detectIdentifier();
    QCoro::Task<void> loadAppStoreApps();
    std::shared_ptr<ReleaseTarget> makeTarget(ReleasePlatform platform, const CredentialSet &account) const;
    void createTargets();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> runRepositoryLoad(quint64 generation);
    void applyProjectDefaults();
    void resetPlatformFields();
    void afterFormChange();
    void startTask(QCoro::Task<void> task);
    // A scan result belongs to the form only while the repository and platform are the same.
    bool sameScanTarget(quint64 scanGeneration) const { return scanGeneration == m_scanGeneration; }

    ModelContext &m_context;
    std::shared_ptr<Project> m_project;
    std::function<void(QUuid)> m_onCreated;
    Services m_services;

    bool m_showingConnect = false;
    ReleasePlatform m_platform = ReleasePlatform::ios;
    std::optional<QUuid> m_accountID;
    QList<GitHubRepo> m_repos;
    bool m_loadingRepos = false;
    std::optional<QString> m_repoError;
    quint64 m_loadGeneration = 0;
    std::optional<GitHubRepo> m_selectedRepo;
    bool m_scanning = false;
    quint64 m_scanGeneration = 0;
    std::optional<RepoProjectScanner::ScanResult> m_scanResult;
    std::optional<RepoProjectScanner::SubProject> m_selectedSubProject;
    QString m_manualSubPath;
    bool m_detecting = false;
    QString m_identifier;
    std::optional<QUuid> m_storeCredentialID;
    QList<ASCUploader::AppSummary> m_ascApps;
    bool m_loadingApps = false;
    QString m_displayName;
    std::optional<SetupRoute> m_setupRoute;
    bool m_draftLoaded = false;
    std::optional<QString> m_pendingRepoFullName;
    std::optional<QString> m_pendingSubPath;
    bool m_suppressRepoScan = false;
    // Set while a platform switch is saving the platform being left.
    std::optional<ReleasePlatform> m_draftPlatform;
    int m_running = 0;
};
