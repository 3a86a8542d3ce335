#pragma once

#include "app/core/LatestTry.h"
#include "app/appstore/ASCSigningCheck.h"
#include "app/appstore/ASCSigningManager.h"
#include "app/appstore/CertificateFile.h"
#include "app/github/GitHubPipelineSetup.h"
#include "app/github/GitHubRepo.h"
#include "app/github/KeystoreCheck.h"
#include "app/github/KeystoreFileDocument.h"
#include "app/github/RepoMatcher.h"
#include "app/github/RepoProjectScanner.h"
#include "app/model/CredentialType.h"
#include "app/model/LocalPackageLink.h"
#include "app/model/ReleasePlatform.h"
#include "app/model/ReleaseSigning.h"

#include <QByteArray>
#include <QDateTime>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CancelToken;
class CredentialSet;
class ModelContext;
class Project;
class ReleaseTarget;

// Whether the account's token hides private repositories.
struct PrivateRepoAccess
{
    enum class Kind { hidden, fine, unknown };
    Kind kind = Kind::fine;
    qint64 count = 0; // with `hidden`
    friend bool operator==(const PrivateRepoAccess &, const PrivateRepoAccess &) = default;
};

// Connects one project to a GitHub repository: it restores what earlier set-ups know, takes the
// repository, the code folder, the store keys, the signing material, the upload keystore and the
// build details, then commits the release workflow, seals the Actions secrets, sets the
// variables and saves one release target per platform. Nothing of the store is touched until
// every platform's plan is built, and the signing records the user brought are kept only once
// GitHub holds them. Main thread.
class GitSetupCard : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        // The remote flag "enable_google".
        std::function<bool()> googleEnabled;
        // Whether the keystore opens with the password (KeystoreCheck::check), run off the main thread;
        // throws `Cancelled` once the token is cancelled.
        std::function<KeystoreCheck::Result(QByteArray keystore, QString password, std::shared_ptr<CancelToken> cancel)>
            checkKeystore;
        // Whether a .p12 opens with its password (CertificateFile::check), run off the main thread;
        // throws `Cancelled` once the token is cancelled.
        std::function<CertificateFile::Verdict(QByteArray file, QString password, std::shared_ptr<CancelToken> cancel)>
            checkCertificate;
        // Automatic signing (ASCSigningManager); tests put fakes in.
        std::function<QCoro::Task<ASCSigningManager::ResolvedCertificate>(
            ASCUploader::Credentials, QString name, std::function<void(QString)> progress)>
            ensureCertificate;
        std::function<QCoro::Task<QString>(ASCUploader::Credentials, QString bundleID, QString name)> ensureBundleID;
        std::function<QCoro::Task<ASCSigningManager::AppStoreProfile>(ASCUploader::Credentials, QString bundleResourceID,
            QString certificateID, QString name, std::function<void(QString)> progress)>
            ensureProfile;
        // The pipeline setup (GitHubPipelineSetup::run).
        std::function<QCoro::Task<void>(GitHubPipelineSetup::Inputs, GitHubPipelineSetup::StatusCallback)> runPipeline;
        // ASCSigningManager::revokeCertificate.
        std::function<QCoro::Task<void>(QString certificateID, ASCUploader::Credentials)> revokeCertificate;
        // Tells the user how the run ended (haptics where there are any).
        std::function<void(bool succeeded)> feedback;
        // A new upload keystore (KeystoreFiles::generateKeystore).
        std::function<QCoro::Task<QByteArray>(QString alias, QString password)> generateKeystore;
        // What the App Store Connect key can do for the bundle ID (ASCSigningCheck::run).
        std::function<QCoro::Task<ASCSigningCheck::Result>(ASCUploader::Credentials, QString bundleID)> signingCheck;
    };

    // One row of "What we need from you".
    enum class NeedStatus { ready, pending, missing };
    enum class NeedAction { none, addAppStoreKey, addPlayKey, useOwnSigning };
    struct NeedRow
    {
        NeedStatus status = NeedStatus::pending;
        QString title;
        QString detail;
        NeedAction action = NeedAction::none;
        QString actionLabel;
        friend bool operator==(const NeedRow &, const NeedRow &) = default;
    };

    struct Step
    {
        QString key;
        QString title;
        friend bool operator==(const Step &, const Step &) = default;
    };

    GitSetupCard(ModelContext &context, std::shared_ptr<Project> project, QList<std::shared_ptr<CredentialSet>> accounts,
        QList<std::shared_ptr<ReleaseTarget>> existingTargets, std::function<void()> onFinished,
        std::optional<ReleasePlatform> onlyPlatform, Services services = {}, QObject *parent = nullptr);
    ~GitSetupCard() override;

    // --- Inputs --------------------------------------------------------------------------------
    const std::shared_ptr<Project> &project() const { return m_project; }
    const QList<std::shared_ptr<CredentialSet>> &accounts() const { return m_accounts; }
    const QList<std::shared_ptr<ReleaseTarget>> &existingTargets() const { return m_existingTargets; }
    const std::optional<ReleasePlatform> &onlyPlatform() const { return m_onlyPlatform; }
    // Every credential set, newest first.
    QList<std::shared_ptr<CredentialSet>> allCredentials() const;

    // --- State ---------------------------------------------------------------------------------
    const std::optional<QUuid> &accountID() const { return m_accountID; }
    const QList<GitHubRepo> &repos() const { return m_repos; }
    bool loadingRepos() const { return m_loadingRepos; }
    const std::optional<QString> &repoError() const { return m_repoError; }
    const std::optional<GitHubRepo> &selectedRepo() const { return m_selectedRepo; }
    const std::optional<RepoMatcher::Confidence> &confidence() const { return m_confidence; }
    bool pickingRepo() const { return m_pickingRepo; }
    const PrivateRepoAccess &privateAccess() const { return m_privateAccess; }
    const std::optional<QByteArray> &folderBookmark() const { return m_folderBookmark; }
    const std::optional<QString> &folderPath() const { return m_folderPath; }
    const std::optional<QString> &folderRepo() const { return m_folderRepo; }
    const std::optional<QString> &folderProblem() const { return m_folderProblem; }
    bool scanning() const { return m_scanning; }
    const QList<RepoProjectScanner::SubProject> &iosProjects() const { return m_iosProjects; }
    const QList<RepoProjectScanner::SubProject> &androidProjects() const { return m_androidProjects; }
    const std::optional<RepoProjectScanner::SubProject> &iosProject() const { return m_iosProject; }
    const std::optional<RepoProjectScanner::SubProject> &androidProject() const { return m_androidProject; }
    const QList<LocalPackageLink> &localPackages() const { return m_localPackages; }
    const QString &scheme() const { return m_scheme; }
    const QString &bundleID() const { return m_bundleID; }
    const QString &teamID() const { return m_teamID; }
    const QString &xcodeVersion() const { return m_xcodeVersion; }
    const QString &exportMethod() const { return m_exportMethod; }
    const std::optional<QUuid> &ascCredentialID() const { return m_ascCredentialID; }
    ReleaseSigning signing() const { return m_signing; }
    const QString &p12Base64() const { return m_p12Base64; }
    const QString &p12Password() const { return m_p12Password; }
    const std::optional<QString> &p12FileName() const { return m_p12FileName; }
    const QString &profileBase64() const { return m_profileBase64; }
    const QString &profileName() const { return m_profileName; }
    const std::optional<QString> &profileFileName() const { return m_profileFileName; }
    const std::optional<QString> &signingError() const { return m_signingError; }
    bool certificateIsShared() const { return m_certificateIsShared; }
    // The chosen (or restored) .p12 tried with the password typed; none while either is missing
    // or the try runs (`checkingCertificate`).
    const std::optional<CertificateFile::Verdict> &certificateCheck() const { return m_certificateCheck; }
    bool checkingCertificate() const { return m_certificateTry.running(); }
    // The line under the certificate's password: "Password is right.", or why the file is refused
    // or was not tried.
    std::optional<QString> certificateCheckText() const;
    // The try found a wrong password, or a file that is no .p12.
    bool certificateRefused() const { return m_certificateCheck && CertificateFile::unusable(*m_certificateCheck); }
    // The keyring could not tell what is kept (locked, not answering): the card says so, offers
    // Unlock (or Try Again) and connects nothing until it answers.
    const std::optional<SecretStore::Status> &keyringDoubt() const { return m_keyringDoubt; }
    const std::optional<QString> &preparingSigning() const { return m_preparingSigning; }
    const std::optional<ASCSigningCheck::Result> &signingCheck() const { return m_signingCheck; }
    bool checkingSigning() const { return m_checkingSigning; }
    const QList<ASCSigningManager::ExistingCertificate> &certificatesAtLimit() const { return m_certificatesAtLimit; }
    const QString &packageName() const { return m_packageName; }
    const QString &moduleGradlePath() const { return m_moduleGradlePath; }
    const QString &javaVersion() const { return m_javaVersion; }
    const QString &playTrack() const { return m_playTrack; }
    const std::optional<QUuid> &playCredentialID() const { return m_playCredentialID; }
    const QString &keyAlias() const { return m_keyAlias; }
    const QString &storePassword() const { return m_storePassword; }
    const QString &keyPassword() const { return m_keyPassword; }
    const QString &keystoreBase64() const { return m_keystoreBase64; }
    const std::optional<QString> &keystoreFileName() const { return m_keystoreFileName; }
    const std::optional<QString> &keystoreError() const { return m_keystoreError; }
    const std::optional<KeystoreCheck::Result> &keystoreCheck() const { return m_keystoreCheck; }
    bool isCreatingKeystore() const { return m_isCreatingKeystore; }
    // A created keystore waits for the save panel.
    bool isExportingKeystore() const { return m_pendingKeystoreDoc.has_value(); }
    const std::optional<KeystoreFileDocument> &pendingKeystoreDoc() const { return m_pendingKeystoreDoc; }
    bool showAdvanced() const { return m_showAdvanced; }
    const std::optional<CredentialType> &wizardStore() const { return m_wizardStore; }
    const QList<Step> &steps() const { return m_steps; }
    GitHubPipelineSetup::StepStatus status(const QString &key) const;
    bool isRunning() const { return m_isRunning; }
    const std::optional<QString> &runError() const { return m_runError; }
    // The keyring's state that kept the run from keeping the signing files (locked, not
    // answering, none yet): the card offers Unlock, Try Again or Create Keyring beside the error.
    const std::optional<SecretStore::Status> &runKeyring() const { return m_runKeyring; }
    // Asks the keyring for that; once it answers the error says to connect again.
    void actOnRunKeyring();
    // Set from the click on "Connect this repository" until the run ends.
    bool connecting() const { return m_connecting; }
    // The run waits for the user to agree that the account's token goes to the repository.
    bool askingPackagesToken() const { return m_askingPackagesToken; }
    QStringList privatePackageRepositories() const;

    // --- Derived values ------------------------------------------------------------------------
    std::shared_ptr<CredentialSet> account() const;
    QList<ReleasePlatform> platforms() const;
    QList<std::shared_ptr<CredentialSet>> ascCredentials() const;
    QList<std::shared_ptr<CredentialSet>> playCredentials() const;
    std::shared_ptr<CredentialSet> ascCredential() const;
    QString effectiveTeamID() const;
    QString effectiveKeyPassword() const;
    bool keystoreReady() const;
    std::optional<QString> missingInput() const;
    bool canConnect() const;
    QString footerCaption() const;
    QString progressTitle() const;
    // Every step ended well.
    bool finishedWell() const;

    // --- Sections -------------------------------------------------------------------------------
    // The repository card's account menu: shown with more than one account.
    bool showsAccountMenu() const { return m_accounts.size() > 1; }
    QString accountMenuLabel() const;
    static QString accountItemLabel(const CredentialSet &account);
    // "What we need from you", in order.
    QList<NeedRow> needRows() const;
    NeedStatus signingNeedStatus() const;
    QString signingStatusText() const;
    bool offersOwnSigning() const;
    // The automatic-signing check line for `looksFine`.
    QString signingLooksFineText() const;
    // "Xcode project", "Bundle ID", "Team ID" / "Gradle module", "Package name".
    QList<std::pair<QString, QString>> buildValueRows(ReleasePlatform platform) const;
    static QString keyLabel(ReleasePlatform platform);
    // The build details must be filled in by hand.
    bool needsBuildDetails() const;
    static QString subProjectLabel(const RepoProjectScanner::SubProject &project);
    QString teamIDPlaceholder() const;
    QString localPackagesExplanation() const;
    static QString packageNote(const LocalPackageLink &link);
    // The base name of a created keystore, from the chosen repository.
    QString keystoreSlug() const;
    // The alias and file stem for a repository: letters and digits, runs of others as one "-".
    static QString keystoreSlugOf(const QString &repoName);
    QString keystoreStatusLine() const;

    // --- Editing -------------------------------------------------------------------------------
    void setAccountID(const QUuid &id);
    void setSelectedRepo(std::optional<GitHubRepo> repo, std::optional<RepoMatcher::Confidence> confidence = std::nullopt);
    void setPickingRepo(bool picking);
    void setScheme(const QString &text);
    void setBundleID(const QString &text);
    void setTeamID(const QString &text);
    void setXcodeVersion(const QString &text);
    void setExportMethod(const QString &text);
    void setAscCredentialID(std::optional<QUuid> id);
    void setSigning(ReleaseSigning signing);
    void setCertificate(QString base64, QString fileName);
    void setP12Password(const QString &text);
    void setProfile(QString base64, QString name, QString fileName);
    void setPackageName(const QString &text);
    void setModuleGradlePath(const QString &text);
    void setJavaVersion(const QString &text);
    void setPlayTrack(const QString &text);
    void setPlayCredentialID(std::optional<QUuid> id);
    void setKeyAlias(const QString &text);
    void setStorePassword(const QString &text);
    void setKeyPassword(const QString &text);
    void setKeystore(QString base64, QString fileName);
    void setLocalPackages(QList<LocalPackageLink> packages);
    void setShowAdvanced(bool show);
    void setIosProject(const RepoProjectScanner::SubProject &project);
    void setAndroidProject(const RepoProjectScanner::SubProject &project);
    // Points the package at `repo`; nothing is "Not set".
    void linkPackage(qsizetype index, const std::optional<GitHubRepo> &repo);
    // The account menu: takes the account and loads its repositories again.
    void chooseAccount(const std::shared_ptr<CredentialSet> &chosen);
    void setFolder(QByteArray bookmark, QString path, QString repoFullName);
    void openCredentialWizard(CredentialType store);
    void wizardFinished(const std::shared_ptr<CredentialSet> &credential);
    void wizardDismissed();

    // --- Loading -------------------------------------------------------------------------------
    // First shown: restores, then loads the repositories.
    void appear();
    void restoreSavedInputs();
    // The certificate, keystores and provisioning profiles the keyring keeps; `keepEntered` leaves
    // what the user entered or chose in place.
    void readKeptSecrets(bool keepEntered);
    void applyDefaultStoreKeys();
    QCoro::Task<void> loadRepos(bool force);
    // The password check of the keystore; the latest check wins.
    QCoro::Task<void> checkKeystorePassword();
    // The same for the certificate: the password is tried before anything is kept or sent.
    QCoro::Task<void> checkCertificatePassword();

    // Reads the selected repository: its app projects per platform and what they say about the
    // build. Started on every change of the selection; a newer scan silences an older one.
    QCoro::Task<void> scanRepository();
    QCoro::Task<void> loadLocalPackages(QString token, GitHubRepo repo, RepoProjectScanner::SubProject subProject);
    LocalPackageLink packageLink(const QString &relativePath, const QList<LocalPackageLink> &existing) const;

    // What the App Store Connect key can do for this app; a newer check silences an older one.
    QCoro::Task<void> checkSigning();

    // The upload keystore: a new one (then offered for saving), or the user's own file.
    QCoro::Task<void> createKeystore();
    // Read off the window's thread as the file itself: a link, a pipe, a device or a file far too
    // large is told on the keystore's line.
    QCoro::Task<void> importKeystore(QString path);
    // Writes the created keystore where the save panel pointed.
    void exportKeystore(const QString &path);
    // The save panel closed (written, failed or cancelled).
    void keystoreExportClosed();

    // The chosen code folder: git names its GitHub repository, which becomes the selection.
    QCoro::Task<void> checkCodeFolder(QString folder);
    void clearFolderProblem();

    // --- Targets -------------------------------------------------------------------------------
    std::shared_ptr<ReleaseTarget> makeTarget(ReleasePlatform platform, const CredentialSet &account, const GitHubRepo &repo);
    void applySettings(ReleaseTarget &target, const GitHubRepo &repo, const CredentialSet &account, ReleasePlatform platform);
    std::shared_ptr<CredentialSet> storeCredential(ReleasePlatform platform) const;
    QList<GitHubPipelineSetup::KeyValue> signingSecrets() const;
    void setPreparingSigning(std::optional<QString> text);
    void recordStepStatus(const GitHubPipelineSetup::StepStatus &status, const QString &key, ReleasePlatform platform);

    // --- Signing files and Apple's certificate limit --------------------------------------------
    // The user's own .p12 and provisioning profile, read whole off the window's thread as the file
    // itself; a file that cannot be read changes nothing and is told as the signing error.
    QCoro::Task<void> importCertificate(QString path);
    QCoro::Task<void> importProfile(QString path);
    // The picked signing file's bytes; none (the reason set in `error`) when it cannot be read or
    // the card went.
    QCoro::Task<std::optional<QByteArray>> readPicked(QString path, std::optional<QString> GitSetupCard::*error);
    const std::optional<QString> &revoking() const { return m_revoking; }
    // Revoking can break apps already shipped with the certificate: it runs only once confirmed.
    void askToRevoke(const ASCSigningManager::ExistingCertificate &certificate);
    const std::optional<ASCSigningManager::ExistingCertificate> &confirmingRevoke() const { return m_confirmingRevoke; }
    QString revokeConfirmationTitle() const;
    QString revokeConfirmationMessage() const;
    // A certificate's expiry as the limit card shows it everywhere: the abbreviated date style
    // ("Mar 14, 2027"), no time.
    static QString expiryDate(const QDateTime &expiry);
    void cancelRevoke();
    QCoro::Task<void> confirmRevoke();
    // "Import a certificate instead".
    void importInsteadOfRevoking();

    // --- Connecting ----------------------------------------------------------------------------
    void startConnect();
    QCoro::Task<void> connect();
    void backToSettings();
    // The answer about the account's token for private packages.
    void answerPackagesToken(bool allow);

Q_SIGNALS:
    void changed();
    void packagesTokenAnswered();

private:
    struct Plan;
    SecretRead<QString> storeSecretText(const CredentialSet &key) const;
    // The App Store Connect credentials of `key`: its ids and its private key, when readable.
    SecretRead<ASCUploader::Credentials> keyCredentials(const CredentialSet &key) const;
    // The same for the chosen App Store Connect key; none without a chosen, readable key.
    std::optional<ASCUploader::Credentials> chosenKeyCredentials() const;
    SecretRead<QByteArray> storeSecret(const CredentialSet &key) const;
    QCoro::Task<bool> prepareSigning(const CredentialSet &key);
    QCoro::Task<std::optional<bool>> packagesTokenConsent();
    void endRun(bool succeeded);

    ModelContext &m_context;
    std::shared_ptr<Project> m_project;
    QList<std::shared_ptr<CredentialSet>> m_accounts;
    QList<std::shared_ptr<ReleaseTarget>> m_existingTargets;
    std::function<void()> m_onFinished;
    std::optional<ReleasePlatform> m_onlyPlatform;
    Services m_services;

    std::optional<QUuid> m_accountID;
    QList<GitHubRepo> m_repos;
    bool m_loadingRepos = true;
    std::optional<QString> m_repoError;
    std::optional<GitHubRepo> m_selectedRepo;
    std::optional<RepoMatcher::Confidence> m_confidence;
    bool m_pickingRepo = false;
    PrivateRepoAccess m_privateAccess;
    std::optional<QByteArray> m_folderBookmark;
    std::optional<QString> m_folderPath;
    std::optional<QString> m_folderRepo;
    std::optional<QString> m_folderProblem;
    bool m_scanning = false;
    QList<RepoProjectScanner::SubProject> m_iosProjects;
    QList<RepoProjectScanner::SubProject> m_androidProjects;
    std::optional<RepoProjectScanner::SubProject> m_iosProject;
    std::optional<RepoProjectScanner::SubProject> m_androidProject;
    QList<LocalPackageLink> m_localPackages;
    QString m_scheme;
    QString m_bundleID;
    QString m_teamID;
    QString m_xcodeVersion = QStringLiteral("26.0");
    QString m_exportMethod = QStringLiteral("app-store-connect");
    std::optional<QUuid> m_ascCredentialID;
    ReleaseSigning m_signing = ReleaseSigning::automatic;
    QString m_p12Base64;
    QString m_p12Password;
    std::optional<QString> m_p12FileName;
    QString m_profileBase64;
    QString m_profileName;
    std::optional<QString> m_profileFileName;
    std::optional<QString> m_signingError;
    bool m_certificateIsShared = false;
    std::optional<CertificateFile::Verdict> m_certificateCheck;
    LatestTry m_certificateTry;
    // Why the keyring could not tell a kept certificate, profile or keystore when the card read them.
    std::optional<SecretStore::Status> m_keyringDoubt;
    std::optional<QString> m_preparingSigning;
    std::optional<ASCSigningCheck::Result> m_signingCheck;
    bool m_checkingSigning = false;
    QList<ASCSigningManager::ExistingCertificate> m_certificatesAtLimit;
    QString m_packageName;
    QString m_moduleGradlePath = QStringLiteral(":app");
    QString m_javaVersion = QStringLiteral("17");
    QString m_playTrack = QStringLiteral("internal");
    std::optional<QUuid> m_playCredentialID;
    QString m_keyAlias = QStringLiteral("upload");
    QString m_storePassword;
    QString m_keyPassword;
    QString m_keystoreBase64;
    std::optional<QString> m_keystoreFileName;
    std::optional<QString> m_keystoreError;
    std::optional<KeystoreCheck::Result> m_keystoreCheck;
    bool m_isCreatingKeystore = false;
    std::optional<KeystoreFileDocument> m_pendingKeystoreDoc;
    bool m_showAdvanced = false;
    std::optional<CredentialType> m_wizardStore;
    QList<Step> m_steps;
    QHash<QString, GitHubPipelineSetup::StepStatus> m_statuses;
    bool m_isRunning = false;
    std::optional<QString> m_runError;
    std::optional<SecretStore::Status> m_runKeyring;
    bool m_connecting = false;
    bool m_askingPackagesToken = false;
    std::optional<QString> m_revoking;
    std::optional<ASCSigningManager::ExistingCertificate> m_confirmingRevoke;
    std::optional<bool> m_packagesTokenAnswer;

    bool m_appeared = false;
    LatestTry m_keystoreTry;
    quint64 m_scanGeneration = 0;
    quint64 m_signingCheckGeneration = 0;
    quint64 m_keystoreCreateGeneration = 0;
    std::shared_ptr<CancelToken> m_loadCancel;
};
