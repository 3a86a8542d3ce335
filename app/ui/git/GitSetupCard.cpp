#include "app/ui/git/GitSetupCard.h"

#include "app/core/Background.h"
#include "app/core/CancelToken.h"
#include "app/model/RemoteFlags.h"
#include "app/core/UserFacing.h"
#include "app/github/GitHubClient.h"
#include "app/model/CredentialSet.h"
#include "app/model/LocalReleaseSource.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/ReleaseTarget.h"
#include "app/release/LocalGit.h"
#include "app/release/LocalRelease.h"
#include "app/secrets/AndroidKeystoreRecord.h"
#include "app/secrets/SigningRecords.h"
#include "app/secrets/SigningSlots.h"
#include "app/release/ReleaseText.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>

namespace {

template <typename T> void assign(T &slot, const std::optional<T> &value)
{
    if (value)
        slot = *value;
}

} // namespace

GitSetupCard::GitSetupCard(ModelContext &context, std::shared_ptr<Project> project,
    QList<std::shared_ptr<CredentialSet>> accounts, QList<std::shared_ptr<ReleaseTarget>> existingTargets,
    std::function<void()> onFinished, std::optional<ReleasePlatform> onlyPlatform, Services services, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_project(std::move(project))
    , m_accounts(std::move(accounts))
    , m_existingTargets(std::move(existingTargets))
    , m_onFinished(std::move(onFinished))
    , m_onlyPlatform(onlyPlatform)
    , m_services(std::move(services))
{
    if (!m_services.googleEnabled)
        m_services.googleEnabled = [] { return RemoteFlags::enableGoogle(); };
    if (!m_services.checkKeystore)
        m_services.checkKeystore = [](QByteArray keystore, QString password) {
            return KeystoreCheck::check(keystore, password);
        };
    if (!m_services.ensureCertificate)
        m_services.ensureCertificate = [](ASCUploader::Credentials credentials, QString name,
                                           std::function<void(QString)> progress) {
            return ASCSigningManager::ensureDistributionCertificate(
                std::move(credentials), std::move(name), [progress](const QString &text) { progress(text); });
        };
    if (!m_services.ensureBundleID)
        m_services.ensureBundleID = [](ASCUploader::Credentials credentials, QString bundleID, QString name) {
            return ASCSigningManager::ensureBundleID(std::move(credentials), std::move(bundleID), std::move(name));
        };
    if (!m_services.ensureProfile)
        m_services.ensureProfile = [](ASCUploader::Credentials credentials, QString bundleResourceID,
                                       QString certificateID, QString name, std::function<void(QString)> progress) {
            return ASCSigningManager::ensureAppStoreProfile(std::move(credentials), std::move(bundleResourceID),
                std::move(certificateID), std::move(name), AppleProfileKind::ios,
                [progress](const QString &text) { progress(text); });
        };
    if (!m_services.runPipeline)
        m_services.runPipeline = [](GitHubPipelineSetup::Inputs inputs, GitHubPipelineSetup::StatusCallback status) {
            return GitHubPipelineSetup::run(std::move(inputs), std::move(status));
        };
    if (!m_services.feedback)
        m_services.feedback = [](bool) {};
    if (!m_services.generateKeystore)
        m_services.generateKeystore = [](QString alias, QString password) {
            return KeystoreFiles::generateKeystore(std::move(alias), std::move(password));
        };
    if (!m_services.signingCheck)
        m_services.signingCheck = [](ASCUploader::Credentials credentials, QString bundleID) {
            return ASCSigningCheck::run(std::move(credentials), std::move(bundleID));
        };
}

GitSetupCard::~GitSetupCard()
{
    if (m_loadCancel)
        m_loadCancel->cancel();
}

QList<std::shared_ptr<CredentialSet>> GitSetupCard::allCredentials() const
{
    auto all = m_context.fetch<CredentialSet>();
    std::stable_sort(all.begin(), all.end(),
        [](const auto &left, const auto &right) { return left->createdAt() > right->createdAt(); });
    return all;
}

GitHubPipelineSetup::StepStatus GitSetupCard::status(const QString &key) const
{
    return m_statuses.value(key, GitHubPipelineSetup::StepStatus::pending());
}

QStringList GitSetupCard::privatePackageRepositories() const
{
    QStringList names;
    for (const LocalPackageLink &link : m_localPackages) {
        if (link.isPrivate && !link.repoFullName.isEmpty() && !names.contains(link.repoFullName))
            names.append(link.repoFullName);
    }
    return names;
}

// --- Derived values --------------------------------------------------------------------------------

std::shared_ptr<CredentialSet> GitSetupCard::account() const
{
    if (m_accountID) {
        for (const auto &candidate : m_accounts) {
            if (candidate->id() == *m_accountID)
                return candidate;
        }
    }
    return m_accounts.isEmpty() ? nullptr : m_accounts.first();
}

QList<ReleasePlatform> GitSetupCard::platforms() const
{
    if (m_onlyPlatform)
        return {*m_onlyPlatform};
    QList<ReleasePlatform> result;
    if (m_project && m_project->hasApplePlatforms())
        result.append(ReleasePlatform::ios);
    if (m_services.googleEnabled() && m_project && m_project->hasGooglePlatforms())
        result.append(ReleasePlatform::android);
    return result;
}

namespace {

QList<std::shared_ptr<CredentialSet>> ofType(const QList<std::shared_ptr<CredentialSet>> &all, CredentialType type)
{
    QList<std::shared_ptr<CredentialSet>> result;
    for (const auto &credential : all)
        if (credential->type() == type)
            result.append(credential);
    return result;
}

} // namespace

QList<std::shared_ptr<CredentialSet>> GitSetupCard::ascCredentials() const
{
    return ofType(allCredentials(), CredentialType::appStoreConnect);
}

QList<std::shared_ptr<CredentialSet>> GitSetupCard::playCredentials() const
{
    return ofType(allCredentials(), CredentialType::googlePlay);
}

std::shared_ptr<CredentialSet> GitSetupCard::ascCredential() const
{
    if (!m_ascCredentialID)
        return nullptr;
    for (const auto &credential : ascCredentials()) {
        if (credential->id() == *m_ascCredentialID)
            return credential;
    }
    return nullptr;
}

QString GitSetupCard::effectiveTeamID() const
{
    const QString typed = ReleaseText::trimBlanks(m_teamID);
    if (!typed.isEmpty())
        return typed;
    if (const auto key = ascCredential())
        return key->ascTeamName().value_or(QString());
    return {};
}

QString GitSetupCard::effectiveKeyPassword() const
{
    return m_keyPassword.isEmpty() ? m_storePassword : m_keyPassword;
}

bool GitSetupCard::keystoreReady() const
{
    return !m_keystoreBase64.isEmpty() && !m_storePassword.isEmpty() && !effectiveKeyPassword().isEmpty()
        && !ReleaseText::trimBlanks(m_keyAlias).isEmpty() && m_keystoreCheck != KeystoreCheck::Result::wrongPassword;
}

std::optional<QString> GitSetupCard::missingInput() const
{
    if (!m_selectedRepo)
        return tr("Choose the repository this app lives in.");
    const QList<ReleasePlatform> shown = platforms();
    if (shown.contains(ReleasePlatform::ios)) {
        if (!m_ascCredentialID)
            return tr("Add your App Store Connect key so GitHub can sign and upload the build.");
        if (ReleaseText::trimBlanks(m_scheme).isEmpty())
            return tr("The Xcode scheme is needed to build the app.");
        if (effectiveTeamID().isEmpty())
            return tr("The Apple Team ID is needed to sign the build.");
        if (std::any_of(m_localPackages.cbegin(), m_localPackages.cend(),
                [](const LocalPackageLink &link) { return link.repoFullName.isEmpty(); }))
            return tr("Pick the repository for every local Swift package, or the build can't resolve them.");
        if (m_signing == ReleaseSigning::manual) {
            if (m_p12Base64.isEmpty())
                return tr("Choose the distribution certificate to sign with.");
            if (m_p12Password.isEmpty())
                return tr("Enter the password for the certificate.");
            if (m_profileBase64.isEmpty())
                return tr("Choose the provisioning profile to sign with.");
        }
    }
    if (shown.contains(ReleasePlatform::android)) {
        if (!m_playCredentialID)
            return tr("Add your Play Store service account so GitHub can upload the bundle.");
        if (ReleaseText::trimBlanks(m_packageName).isEmpty())
            return tr("The package name is needed to upload to the Play Store.");
        if (m_keystoreBase64.isEmpty())
            return tr("An upload keystore is needed to sign the Android build.");
        if (m_storePassword.isEmpty())
            return tr("Enter the password of the keystore you imported.");
        if (m_keystoreCheck == KeystoreCheck::Result::wrongPassword)
            return tr("That password doesn't open the keystore.");
        if (!keystoreReady())
            return tr("Enter the key alias of the keystore you imported.");
    }
    return std::nullopt;
}

bool GitSetupCard::canConnect() const
{
    return !missingInput() && !m_scanning && !m_isRunning && !m_connecting;
}

QString GitSetupCard::footerCaption() const
{
    if (const auto missing = missingInput())
        return *missing;
    return tr("Commits a release workflow to %1 and pushes your signing keys to GitHub, encrypted.")
        .arg(m_selectedRepo ? m_selectedRepo->name : QString());
}

QString GitSetupCard::progressTitle() const
{
    return tr("Wiring up %1").arg(m_selectedRepo ? m_selectedRepo->fullName : tr("the repository"));
}

bool GitSetupCard::finishedWell() const
{
    if (m_steps.isEmpty() || m_isRunning)
        return false;
    return std::all_of(m_steps.cbegin(), m_steps.cend(),
        [this](const Step &step) { return status(step.key).kind() == GitHubPipelineSetup::StepStatus::Kind::done; });
}

// --- Editing -----------------------------------------------------------------------------------

#define BREVANO_CARD_SETTER(name, member)                                                                              \
    void GitSetupCard::name(const QString &text)                                                                      \
    {                                                                                                                  \
        if (member == text)                                                                                            \
            return;                                                                                                    \
        member = text;                                                                                                 \
        Q_EMIT changed();                                                                                              \
    }

BREVANO_CARD_SETTER(setScheme, m_scheme)
BREVANO_CARD_SETTER(setTeamID, m_teamID)
BREVANO_CARD_SETTER(setXcodeVersion, m_xcodeVersion)
BREVANO_CARD_SETTER(setExportMethod, m_exportMethod)
BREVANO_CARD_SETTER(setP12Password, m_p12Password)
BREVANO_CARD_SETTER(setPackageName, m_packageName)
BREVANO_CARD_SETTER(setModuleGradlePath, m_moduleGradlePath)
BREVANO_CARD_SETTER(setJavaVersion, m_javaVersion)
BREVANO_CARD_SETTER(setPlayTrack, m_playTrack)
BREVANO_CARD_SETTER(setKeyAlias, m_keyAlias)
BREVANO_CARD_SETTER(setKeyPassword, m_keyPassword)
#undef BREVANO_CARD_SETTER

void GitSetupCard::setBundleID(const QString &text)
{
    if (m_bundleID == text)
        return;
    m_bundleID = text;
    Q_EMIT changed();
    checkSigning();
}

void GitSetupCard::setStorePassword(const QString &text)
{
    if (m_storePassword == text)
        return;
    m_storePassword = text;
    Q_EMIT changed();
    checkKeystorePassword();
}

void GitSetupCard::setKeystore(QString base64, QString fileName)
{
    m_keystoreBase64 = std::move(base64);
    m_keystoreFileName = std::move(fileName);
    m_keystoreError.reset();
    Q_EMIT changed();
    checkKeystorePassword();
}

void GitSetupCard::setAccountID(const QUuid &id)
{
    m_accountID = id;
    Q_EMIT changed();
}

void GitSetupCard::setSelectedRepo(std::optional<GitHubRepo> repo, std::optional<RepoMatcher::Confidence> confidence)
{
    const bool same = repo == m_selectedRepo;
    m_selectedRepo = std::move(repo);
    m_confidence = confidence;
    if (!same && m_folderRepo
        && (!m_selectedRepo || m_selectedRepo->fullName.compare(*m_folderRepo, Qt::CaseInsensitive) != 0)) {
        // The code folder belongs to another repository.
        m_folderBookmark.reset();
        m_folderPath.reset();
        m_folderRepo.reset();
    }
    if (!same) {
        // Whatever an earlier scan still finds belongs to the old selection.
        ++m_scanGeneration;
        m_scanning = false;
    }
    Q_EMIT changed();
    if (!same)
        scanRepository();
}

void GitSetupCard::setPickingRepo(bool picking)
{
    m_pickingRepo = picking;
    Q_EMIT changed();
}

void GitSetupCard::setAscCredentialID(std::optional<QUuid> id)
{
    if (m_ascCredentialID == id)
        return;
    m_ascCredentialID = id;
    Q_EMIT changed();
    checkSigning();
}

void GitSetupCard::setPlayCredentialID(std::optional<QUuid> id)
{
    m_playCredentialID = id;
    Q_EMIT changed();
}

void GitSetupCard::setSigning(ReleaseSigning signing)
{
    if (m_signing == signing)
        return;
    m_signing = signing;
    Q_EMIT changed();
}

void GitSetupCard::setCertificate(QString base64, QString fileName)
{
    m_p12Base64 = std::move(base64);
    m_p12FileName = std::move(fileName);
    m_certificateIsShared = false;
    m_signingError.reset();
    Q_EMIT changed();
}

void GitSetupCard::setProfile(QString base64, QString name, QString fileName)
{
    m_profileBase64 = std::move(base64);
    m_profileName = std::move(name);
    m_profileFileName = std::move(fileName);
    m_signingError.reset();
    Q_EMIT changed();
}

void GitSetupCard::setLocalPackages(QList<LocalPackageLink> packages)
{
    m_localPackages = std::move(packages);
    Q_EMIT changed();
}

void GitSetupCard::setShowAdvanced(bool show)
{
    m_showAdvanced = show;
    Q_EMIT changed();
}

void GitSetupCard::setFolder(QByteArray bookmark, QString path, QString repoFullName)
{
    m_folderBookmark = std::move(bookmark);
    m_folderPath = std::move(path);
    m_folderRepo = std::move(repoFullName);
    m_folderProblem.reset();
    Q_EMIT changed();
}

void GitSetupCard::openCredentialWizard(CredentialType store)
{
    m_wizardStore = store;
    Q_EMIT changed();
}

void GitSetupCard::wizardFinished(const std::shared_ptr<CredentialSet> &credential)
{
    const std::optional<QUuid> keyBefore = m_ascCredentialID;
    m_wizardStore.reset();
    if (credential) {
        if (credential->type() == CredentialType::appStoreConnect)
            m_ascCredentialID = credential->id();
        else if (credential->type() == CredentialType::googlePlay)
            m_playCredentialID = credential->id();
    }
    applyDefaultStoreKeys();
    Q_EMIT changed();
    if (m_ascCredentialID != keyBefore)
        checkSigning();
}

void GitSetupCard::wizardDismissed()
{
    m_wizardStore.reset();
    Q_EMIT changed();
}

// --- Loading -------------------------------------------------------------------------------------

void GitSetupCard::appear()
{
    if (m_appeared)
        return;
    m_appeared = true;
    restoreSavedInputs();
    loadRepos(false);
    checkSigning();
}

void GitSetupCard::restoreSavedInputs()
{
    if (!m_accountID && !m_accounts.isEmpty())
        m_accountID = m_accounts.first()->id();

    if (const auto certificate = SigningCertificate::loadDistribution()) {
        m_p12Base64 = certificate->p12Base64;
        m_p12Password = certificate->p12Password;
        m_p12FileName = certificate->fileName.value_or(tr("Saved certificate"));
        m_certificateIsShared = true;
    }

    applyDefaultStoreKeys();

    if (m_project) {
        m_bundleID = m_project->bundleID().value_or(QString());
        m_packageName = m_project->packageName().value_or(QString());
    }

    bool folderFound = false;
    for (const auto &target : m_existingTargets) {
        if (target->localFolderBookmark()) {
            m_folderBookmark = target->localFolderBookmark();
            m_folderPath = target->localFolderPath();
            m_folderRepo = target->repoFullName();
            folderFound = true;
            break;
        }
    }
    if (!folderFound && m_project) {
        auto sources = m_context.fetch<LocalReleaseSource>();
        std::stable_sort(sources.begin(), sources.end(),
            [](const auto &left, const auto &right) { return left->createdAt() < right->createdAt(); });
        for (const auto &source : sources) {
            if (source->projectID() == m_project->id()) {
                m_folderBookmark = source->folderBookmark();
                m_folderPath = source->folderPath();
                m_folderRepo = source->repoFullName();
                break;
            }
        }
    }

    auto takeKeystore = [this](const ReleaseKeystore &keystore) {
        m_keystoreBase64 = keystore.jksBase64;
        m_storePassword = keystore.storePassword;
        m_keyPassword = keystore.keyPassword;
        m_keyAlias = keystore.keyAlias;
        m_keystoreFileName = tr("Saved keystore");
    };
    if (m_project) {
        if (const auto keystore = ReleaseKeystore::load(m_project->id()); keystore && keystore->isComplete())
            takeKeystore(*keystore);
    }

    for (const auto &target : m_existingTargets) {
        if (target->isAndroid()) {
            assign(m_packageName, target->packageName());
            assign(m_moduleGradlePath, target->moduleGradlePath());
            m_javaVersion = target->javaVersion();
            m_playTrack = target->playTrack();
            assign(m_keyAlias, target->androidKeyAlias());
            if (target->storeCredentialID())
                m_playCredentialID = target->storeCredentialID();
            std::optional<ReleaseKeystore> keystore = ReleaseKeystore::load(target->id());
            if (!keystore && m_project)
                keystore = ReleaseKeystore::load(m_project->id());
            if (keystore)
                takeKeystore(*keystore);
        } else {
            assign(m_scheme, target->scheme());
            assign(m_bundleID, target->bundleID());
            assign(m_teamID, target->teamID());
            m_xcodeVersion = target->xcodeVersion();
            m_exportMethod = target->exportMethod();
            if (target->storeCredentialID())
                m_ascCredentialID = target->storeCredentialID();
            if (const auto profile = IOSProvisioningProfile::load(
                    SigningSlots::provisioningProfile(target->id(), AppleProfileKind::ios))) {
                m_profileBase64 = profile->profileBase64;
                m_profileName = profile->profileName;
                m_profileFileName = profile->fileName.value_or(tr("Saved profile"));
            }
        }
    }
    Q_EMIT changed();
    if (!m_keystoreBase64.isEmpty())
        checkKeystorePassword();
}

void GitSetupCard::applyDefaultStoreKeys()
{
    auto pick = [](std::optional<QUuid> &slot, const std::optional<QUuid> &projectKey,
                    const QList<std::shared_ptr<CredentialSet>> &keys) {
        if (slot)
            return;
        if (projectKey)
            slot = projectKey;
        else if (keys.size() == 1)
            slot = keys.first()->id();
    };
    pick(m_ascCredentialID, m_project ? m_project->ascCredentialID() : std::nullopt, ascCredentials());
    pick(m_playCredentialID, m_project ? m_project->playCredentialID() : std::nullopt, playCredentials());
}

QCoro::Task<void> GitSetupCard::loadRepos(bool force)
{
    QPointer self(this);
    const auto chosen = account();
    if (!chosen)
        co_return;
    if (!force && !m_repos.isEmpty())
        co_return;
    // A newer load replaces this one.
    if (m_loadCancel)
        m_loadCancel->cancel();
    auto cancel = CancelToken::make();
    m_loadCancel = cancel;
    m_loadingRepos = true;
    m_repoError.reset();
    Q_EMIT changed();

    QList<GitHubRepo> repos;
    QString token;
    try {
        token = co_await GitHubClient::accessToken(chosen);
        if (!self || cancel->isCancelled())
            co_return;
        repos = co_await GitHubClient::repositories(token);
    } catch (const Cancelled &) {
        if (self && !cancel->isCancelled()) {
            m_loadingRepos = false;
            Q_EMIT changed();
        }
        co_return;
    } catch (const std::exception &error) {
        if (!self || cancel->isCancelled())
            co_return;
        m_repos.clear();
        m_repoError = UserFacing::report(error, UserFacing::Activity::network);
        m_loadingRepos = false;
        Q_EMIT changed();
        co_return;
    }
    if (!self || cancel->isCancelled())
        co_return;
    m_repos = repos;

    if (std::any_of(repos.cbegin(), repos.cend(), [](const GitHubRepo &repo) { return repo.isPrivate; })) {
        m_privateAccess = {PrivateRepoAccess::Kind::fine, 0};
    } else {
        std::optional<qint64> count;
        bool known = true;
        try {
            count = co_await GitHubClient::privateRepoCounts(token);
        } catch (const std::exception &) {
            known = false;
        }
        if (!self || cancel->isCancelled())
            co_return;
        if (!known || !count)
            m_privateAccess = {PrivateRepoAccess::Kind::unknown, 0};
        else if (*count >= 1)
            m_privateAccess = {PrivateRepoAccess::Kind::hidden, *count};
        else
            m_privateAccess = {PrivateRepoAccess::Kind::fine, 0};
    }

    bool chose = false;
    if (m_folderRepo && !m_selectedRepo) {
        for (const GitHubRepo &repo : m_repos) {
            if (repo.fullName.compare(*m_folderRepo, Qt::CaseInsensitive) == 0) {
                setSelectedRepo(repo, RepoMatcher::Confidence::exact);
                chose = true;
                break;
            }
        }
    }
    if (!chose && !m_existingTargets.isEmpty()) {
        const QString wanted = m_existingTargets.first()->repoFullName();
        for (const GitHubRepo &repo : m_repos) {
            if (repo.fullName == wanted) {
                setSelectedRepo(repo, RepoMatcher::Confidence::exact);
                chose = true;
                break;
            }
        }
    }
    if (!chose && !m_selectedRepo && m_project) {
        if (const auto match = RepoMatcher::match(*m_project, m_repos))
            setSelectedRepo(match->repo, match->confidence);
    }
    m_loadingRepos = false;
    Q_EMIT changed();
}

QCoro::Task<void> GitSetupCard::checkKeystorePassword()
{
    QPointer self(this);
    const quint64 generation = ++m_keystoreCheckGeneration;
    if (m_keystoreBase64.isEmpty() || m_storePassword.isEmpty()) {
        m_keystoreCheck.reset();
        Q_EMIT changed();
        co_return;
    }
    const QByteArray keystore = QByteArray::fromBase64(m_keystoreBase64.toLatin1());
    const QString password = m_storePassword;
    auto check = m_services.checkKeystore;
    const KeystoreCheck::Result result
        = co_await runInBackground([check, keystore, password] { return check(keystore, password); });
    // Only the latest check speaks.
    if (!self || generation != m_keystoreCheckGeneration)
        co_return;
    m_keystoreCheck = result;
    Q_EMIT changed();
}

// --- Targets -----------------------------------------------------------------------------------

std::shared_ptr<ReleaseTarget> GitSetupCard::makeTarget(
    ReleasePlatform platform, const CredentialSet &account, const GitHubRepo &repo)
{
    ReleaseTarget::Setup setup;
    setup.platform = platform;
    setup.displayName = m_project ? m_project->name() : QString();
    setup.projectID = m_project ? std::optional(m_project->id()) : std::nullopt;
    setup.githubAccountID = account.id();
    setup.repoFullName = repo.fullName;
    setup.repoOwner = repo.owner;
    setup.repoName = repo.name;
    setup.defaultBranch = repo.defaultBranch;
    // Free-standing: the connect run inserts it once every platform's plan is built.
    return ReleaseTarget::make(setup);
}

void GitSetupCard::applySettings(
    ReleaseTarget &target, const GitHubRepo &repo, const CredentialSet &account, ReleasePlatform platform)
{
    if (m_project) {
        target.setProjectID(m_project->id());
        target.setDisplayName(m_project->name());
    }
    target.setGithubAccountID(account.id());
    target.setRepoFullName(repo.fullName);
    target.setRepoOwner(repo.owner);
    target.setRepoName(repo.name);
    target.setDefaultBranch(repo.defaultBranch);
    if (m_folderRepo && m_folderRepo->compare(repo.fullName, Qt::CaseInsensitive) == 0) {
        target.setLocalFolderBookmark(m_folderBookmark);
        target.setLocalFolderPath(m_folderPath);
    }
    auto subPathOf = [](const std::optional<RepoProjectScanner::SubProject> &project) -> std::optional<QString> {
        if (project && !project->subPath.isEmpty())
            return project->subPath;
        return std::nullopt;
    };
    if (platform == ReleasePlatform::android) {
        target.setSubPath(subPathOf(m_androidProject));
        const QString package = ReleaseText::trimBlanks(m_packageName);
        target.setPackageName(package.isEmpty() ? std::nullopt : std::optional(package));
        target.setModuleGradlePath(ReleaseText::trimBlanks(m_moduleGradlePath));
        target.setJavaVersion(ReleaseText::trimBlanks(m_javaVersion));
        target.setPlayTrack(ReleaseText::trimBlanks(m_playTrack));
        target.setAndroidKeyAlias(ReleaseText::trimBlanks(m_keyAlias));
        target.setStoreCredentialID(m_playCredentialID);
        return;
    }
    target.setSubPath(subPathOf(m_iosProject));
    target.setScheme(ReleaseText::trimBlanks(m_scheme));
    const QString bundle = ReleaseText::trimBlanks(m_bundleID);
    target.setBundleID(bundle.isEmpty() ? std::nullopt : std::optional(bundle));
    target.setTeamID(effectiveTeamID());
    target.setXcodeVersion(ReleaseText::trimBlanks(m_xcodeVersion));
    target.setExportMethod(ReleaseText::trimBlanks(m_exportMethod));
    target.setStoreCredentialID(m_ascCredentialID);
    target.setSigningRaw(m_signing == ReleaseSigning::manual ? QStringLiteral("manual") : QStringLiteral("automatic"));
    QList<LocalPackageLink> linked;
    for (const LocalPackageLink &link : m_localPackages) {
        if (!link.repoFullName.isEmpty())
            linked.append(link);
    }
    target.setLocalPackages(linked);
}

std::shared_ptr<CredentialSet> GitSetupCard::storeCredential(ReleasePlatform platform) const
{
    const std::optional<QUuid> &wanted = platform == ReleasePlatform::android ? m_playCredentialID : m_ascCredentialID;
    if (!wanted)
        return nullptr;
    for (const auto &credential : platform == ReleasePlatform::android ? playCredentials() : ascCredentials()) {
        if (credential->id() == *wanted)
            return credential;
    }
    return nullptr;
}

QList<GitHubPipelineSetup::KeyValue> GitSetupCard::signingSecrets() const
{
    return {
        {QStringLiteral("IOS_DIST_P12_BASE64"), m_p12Base64},
        {QStringLiteral("IOS_DIST_P12_PASSWORD"), m_p12Password},
        {QStringLiteral("IOS_PROVISIONING_PROFILE_BASE64"), m_profileBase64},
        {QStringLiteral("IOS_PROVISIONING_PROFILE_NAME"), m_profileName},
    };
}

void GitSetupCard::setPreparingSigning(std::optional<QString> text)
{
    m_preparingSigning = std::move(text);
    Q_EMIT changed();
}

void GitSetupCard::recordStepStatus(
    const GitHubPipelineSetup::StepStatus &status, const QString &key, ReleasePlatform platform)
{
    m_statuses.insert(rawValue(platform) + QLatin1Char(':') + key, status);
    Q_EMIT changed();
}

// --- Code folder ---------------------------------------------------------------------------------

void GitSetupCard::clearFolderProblem()
{
    m_folderProblem.reset();
    Q_EMIT changed();
}

QCoro::Task<void> GitSetupCard::checkCodeFolder(QString folder)
{
    QPointer self(this);
    m_folderProblem.reset();
    Q_EMIT changed();
    const std::optional<QString> fullName = co_await LocalGit::gitHubRepository(folder);
    if (!self)
        co_return;
    if (!fullName) {
        m_folderProblem = LocalGit::gitExecutable()
            ? tr("That folder isn't connected to a GitHub repository. Choose the folder you commit from, the one that "
                 "holds the .git folder.")
            : tr("Git isn't installed on this computer. Install git with your system's package manager (for example "
                 "\"sudo apt install git\"), then choose the folder again.");
        Q_EMIT changed();
        co_return;
    }
    try {
        co_await LocalRelease::snapshot(folder, *fullName);
    } catch (const LocalRelease::Problem &problem) {
        if (!self)
            co_return;
        if (problem.fix == LocalRelease::Problem::Fix::chooseFolder) {
            m_folderProblem = problem.title + QStringLiteral(". ") + problem.detail;
            Q_EMIT changed();
            co_return;
        }
    } catch (const std::exception &) {
        // Any other state of the folder is for the release to deal with.
    }
    if (!self)
        co_return;
    if (m_repos.isEmpty()) {
        co_await loadRepos(true);
        if (!self)
            co_return;
    }
    for (const GitHubRepo &repo : m_repos) {
        if (repo.fullName.compare(*fullName, Qt::CaseInsensitive) != 0)
            continue;
        m_folderBookmark = LocalGit::bookmark(folder);
        m_folderPath = folder;
        m_folderRepo = repo.fullName;
        if (!m_selectedRepo || m_selectedRepo->fullName != repo.fullName)
            setSelectedRepo(repo, RepoMatcher::Confidence::exact);
        else
            m_confidence = RepoMatcher::Confidence::exact;
        Q_EMIT changed();
        co_return;
    }
    const auto chosen = account();
    const QString who = chosen && chosen->githubLogin() ? QStringLiteral("@") + *chosen->githubLogin()
                                                        : tr("this GitHub account");
    m_folderProblem = tr("This folder pushes to %1, which %2 can't see. Connect the account that owns it, or give this "
                         "one access.")
                          .arg(*fullName, who);
    Q_EMIT changed();
}
