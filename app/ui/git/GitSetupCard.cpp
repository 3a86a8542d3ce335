/*
 * Holds the state and rules of the card that sets up a repository to build and release an app
 * through GitHub. Setters store what the user enters, emit changed and, where the value matters to
 * a check, start that check again. The derived values read this state afresh on each call, and
 * missingInput is the central gate behind canConnect and the footer. For a connect run, the target
 * methods turn the state into ReleaseTarget objects, and step results are gathered by platform and
 * key. Outside work goes through m_services, where each entry can be replaced separately.
 */
#include "app/core/KeyringAnswers.h"
#include "app/ui/git/GitSetupCard.h"

#include "app/core/Blanks.h"
#include "app/core/CancelToken.h"
#include "app/model/RemoteFlags.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/ReleaseTarget.h"
#include "app/release/ReleaseText.h"

#include <QCoreApplication>
#include <algorithm>

// Entries of `services` that the caller left empty are filled with the real implementations, so
// the rest of the class can call these without testing them first. The accounts and existing
// targets are the lists as they were when the card was made, while store credentials are fetched
// from the context on each use.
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
    // The flag is read at each call and not stored, so a change of it shows the next time
    // platforms() is asked.
    if (!m_services.googleEnabled)
        m_services.googleEnabled = [] { return RemoteFlags::enableGoogle(); };
    if (!m_services.checkKeystore)
        m_services.checkKeystore = [](QByteArray keystore, QString password, std::shared_ptr<CancelToken> cancel) {
            return KeystoreCheck::check(keystore, password, cancel);
        };
    if (!m_services.checkCertificate)
        m_services.checkCertificate = [](QByteArray file, QString password, std::shared_ptr<CancelToken> cancel) {
            return CertificateFile::check(file, password, cancel);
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
            // The profile kind is fixed to iOS here; the service's signature gives callers no way
            // to choose another.
            return ASCSigningManager::ensureAppStoreProfile(std::move(credentials), std::move(bundleResourceID),
                std::move(certificateID), std::move(name), AppleProfileKind::ios,
                [progress](const QString &text) { progress(text); });
        };
    if (!m_services.runPipeline)
        m_services.runPipeline = [](GitHubPipelineSetup::Inputs inputs, GitHubPipelineSetup::StatusCallback status) {
            return GitHubPipelineSetup::run(std::move(inputs), std::move(status));
        };
    // By default feedback does nothing.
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
    // What the keyring could not show is read again once it answers.
    QObject::connect(&KeyringAnswers::shared(), &KeyringAnswers::answeredAgain, this, [this] {
        // Reading again is held back while connecting or running, so the secrets in use don't
        // change under a run.
        if (m_keyringDoubt && !m_connecting && !m_isRunning)
            readKeptSecrets(true);
    });
    // ... and when it turns out there is no keyring yet.
    QObject::connect(&KeyringAnswers::shared(), &KeyringAnswers::noKeyringChanged, this, [this] {
        // Needs no earlier doubt, unlike the handler above, but only applies once the card has
        // appeared.
        if (m_appeared && !m_connecting && !m_isRunning)
            readKeptSecrets(true);
    });
}

GitSetupCard::~GitSetupCard()
{
    // A load still going is told to stop, as nobody is left to take its result.
    if (m_loadCancel)
        m_loadCancel->cancel();
}

// Fetches anew on each call, so a credential saved a moment ago is included. The sort is stable:
// credentials with the same creation time keep the order the fetch gave them.
QList<std::shared_ptr<CredentialSet>> GitSetupCard::allCredentials() const
{
    auto all = m_context.fetch<CredentialSet>();
    std::stable_sort(all.begin(), all.end(),
        [](const auto &left, const auto &right) { return left->createdAt() > right->createdAt(); });
    return all;
}

// A step that has not reported yet has no entry and counts as pending. The key must be the full
// one that recordStepStatus stores, with the platform in front.
GitHubPipelineSetup::StepStatus GitSetupCard::status(const QString &key) const
{
    return m_statuses.value(key, GitHubPipelineSetup::StepStatus::pending());
}

// Links without a chosen repository are skipped and each name is listed once, in order of first
// appearance. Two private links to me/Kit and a public one to me/Open give just me/Kit.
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
    // The chosen id may not be in the list; the first account then stands in, as it does when
    // nothing was chosen. The result is null only if there are no accounts.
    if (m_accountID) {
        for (const auto &candidate : m_accounts) {
            if (candidate->id() == *m_accountID)
                return candidate;
        }
    }
    return m_accounts.isEmpty() ? nullptr : m_accounts.first();
}

// A fixed platform wins outright: neither the project's platforms nor the Google flag is asked.
// Otherwise iOS comes before Android, and the list is empty without a project.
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

// Keeps the order of the input, so lists taken from allCredentials stay newest first.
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

// Unlike account(), this has no fallback: an id that matches no stored key gives null, not some
// other key.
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

// A typed team wins over the one kept with the App Store Connect key. Blanks alone count as
// nothing typed, so "  " falls through to the key. The result is empty when neither source has a
// value.
QString GitSetupCard::effectiveTeamID() const
{
    const QString typed = trimBlanks(m_teamID);
    if (!typed.isEmpty())
        return typed;
    if (const auto key = ascCredential())
        return key->ascTeamName().value_or(QString());
    return {};
}

// An empty key password means the key shares the keystore's password: store "abc" with key ""
// gives "abc". Passwords are not trimmed, since a blank can be part of one.
QString GitSetupCard::effectiveKeyPassword() const
{
    return m_keyPassword.isEmpty() ? m_storePassword : m_keyPassword;
}

// Only a wrongPassword verdict holds the keystore back; any other state of the check lets it
// through. The certificate in missingInput is stricter and waits for a verdict.
bool GitSetupCard::keystoreReady() const
{
    return !m_keystoreBase64.isEmpty() && !m_storePassword.isEmpty() && !effectiveKeyPassword().isEmpty()
        && !trimBlanks(m_keyAlias).isEmpty() && m_keystoreCheck != KeystoreCheck::Result::wrongPassword;
}

// Returns the first thing that stops a connect, as text for the user, or nullopt when nothing
// does. The order is the order in which the user is led through the card: repository, then iOS,
// then Android. With both platforms shown, Android's gaps are named only after iOS is complete.
std::optional<QString> GitSetupCard::missingInput() const
{
    if (!m_selectedRepo)
        return tr("Choose the repository this app lives in.");
    const QList<ReleasePlatform> shown = platforms();
    if (shown.contains(ReleasePlatform::ios)) {
        if (!m_ascCredentialID)
            return tr("Add your App Store Connect key so GitHub can sign and upload the build.");
        if (trimBlanks(m_scheme).isEmpty())
            return tr("The Xcode scheme is needed to build the app.");
        if (effectiveTeamID().isEmpty())
            return tr("The Apple Team ID is needed to sign the build.");
        // One link without a repository is enough to stop here. A project with no local packages
        // passes.
        if (std::any_of(m_localPackages.cbegin(), m_localPackages.cend(),
                [](const LocalPackageLink &link) { return link.repoFullName.isEmpty(); }))
            return tr("Pick the repository for every local Swift package, or the build can't resolve them.");
        // The certificate and profile are asked for only with manual signing; with automatic
        // signing, leftovers in these fields don't block anything.
        if (m_signing == ReleaseSigning::manual) {
            if (m_p12Base64.isEmpty())
                return tr("Choose the distribution certificate to sign with.");
            if (m_p12Password.isEmpty())
                return tr("Enter the password for the certificate.");
            // Tried before it is kept or sent, so a mistyped password is told here.
            if (!m_certificateCheck)
                return tr("Trying the certificate's password…");
            // The verdict exists from here on, because the test above returned without one;
            // reading it earlier would dereference an empty optional.
            if (*m_certificateCheck == CertificateFile::Verdict::wrongPassword)
                return tr("That password doesn't open the certificate.");
            if (*m_certificateCheck == CertificateFile::Verdict::notACertificate)
                return tr("That file isn't a .p12 certificate. Choose the one you exported.");
            if (m_profileBase64.isEmpty())
                return tr("Choose the provisioning profile to sign with.");
        }
    }
    if (shown.contains(ReleasePlatform::android)) {
        if (!m_playCredentialID)
            return tr("Add your Play Store service account so GitHub can upload the bundle.");
        if (trimBlanks(m_packageName).isEmpty())
            return tr("The package name is needed to upload to the Play Store.");
        if (m_keystoreBase64.isEmpty())
            return tr("An upload keystore is needed to sign the Android build.");
        if (m_storePassword.isEmpty())
            return tr("Enter the password of the keystore you imported.");
        if (m_keystoreCheck == KeystoreCheck::Result::wrongPassword)
            return tr("That password doesn't open the keystore.");
        // Only the alias can still be missing here. The keystore, its password and a wrongPassword
        // verdict were dealt with above, and the key password falls back to the store password. An
        // alias of "  " is trimmed to nothing and ends up here.
        if (!keystoreReady())
            return tr("Enter the key alias of the keystore you imported.");
    }
    return std::nullopt;
}

// Complete input is not enough: a scan, a run or a connect under way also blocks, which keeps a
// second connect from starting beside the first.
bool GitSetupCard::canConnect() const
{
    return !missingInput() && !m_scanning && !m_isRunning && !m_connecting;
}

// The missing input takes the place of the caption. When there is none, a repository is selected,
// since missingInput asks for that first.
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
    // The empty list needs its own test, because all_of is true for no elements and a card that
    // never ran would count as finished.
    if (m_steps.isEmpty() || m_isRunning || m_runError)
        return false;
    // Every step must be done; a single one that is pending, or has no entry at all, makes this
    // false.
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

// Plain setters that store the text as typed and start no check. Setting an equal text emits
// nothing, so a view that writes back the value it just showed doesn't cause a loop. Blanks are
// trimmed where a value is read, not here, so typing a space isn't undone under the cursor.
BREVANO_CARD_SETTER(setScheme, m_scheme)
BREVANO_CARD_SETTER(setTeamID, m_teamID)
BREVANO_CARD_SETTER(setXcodeVersion, m_xcodeVersion)
BREVANO_CARD_SETTER(setExportMethod, m_exportMethod)
BREVANO_CARD_SETTER(setPackageName, m_packageName)
BREVANO_CARD_SETTER(setModuleGradlePath, m_moduleGradlePath)
BREVANO_CARD_SETTER(setJavaVersion, m_javaVersion)
BREVANO_CARD_SETTER(setPlayTrack, m_playTrack)
BREVANO_CARD_SETTER(setKeyAlias, m_keyAlias)
BREVANO_CARD_SETTER(setKeyPassword, m_keyPassword)
#undef BREVANO_CARD_SETTER

void GitSetupCard::setBundleID(const QString &text)
{
    // An unchanged text returns early, which also avoids repeating the signing check.
    if (m_bundleID == text)
        return;
    m_bundleID = text;
    Q_EMIT changed();
    checkSigning();
}

void GitSetupCard::setP12Password(const QString &text)
{
    if (m_p12Password == text)
        return;
    m_p12Password = text;
    Q_EMIT changed();
    // The verdict depends on the file and the password together, so this and setCertificate both
    // start the check.
    checkCertificatePassword();
}

void GitSetupCard::setStorePassword(const QString &text)
{
    if (m_storePassword == text)
        return;
    m_storePassword = text;
    Q_EMIT changed();
    checkKeystorePassword();
}

// Doesn't compare with the earlier file: choosing the same one again clears the old error and runs
// the password check once more.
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

// Selecting a repository has effects beyond the field itself: it may drop the code folder, it
// makes a running scan stale and it starts a new one. Choosing the same repository again only
// updates the confidence and emits changed.
void GitSetupCard::setSelectedRepo(std::optional<GitHubRepo> repo, std::optional<RepoMatcher::Confidence> confidence)
{
    // Compared before the move below; afterwards the two would no longer tell whether the
    // selection changed.
    const bool same = repo == m_selectedRepo;
    m_selectedRepo = std::move(repo);
    m_confidence = confidence;
    // Names are compared without regard to case, so a folder of "me/App" stays for "Me/app" but is
    // dropped for "me/Other" or for no selection.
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
        // The new generation disowns the old scan, so that scan can't be relied on to clear the
        // flag; left set, it would keep canConnect false.
        m_scanning = false;
    }
    Q_EMIT changed();
    // Started last, when the folder, the generation and the selection already agree.
    if (!same)
        scanRepository();
}

void GitSetupCard::setPickingRepo(bool picking)
{
    m_pickingRepo = picking;
    Q_EMIT changed();
}

// The signing check uses this key, so a new choice starts it again; setPlayCredentialID has no
// such check to start.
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

// The certificate and profile stay in place when signing is switched, so going back to manual
// doesn't ask for them again.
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
    // A certificate set through here is marked as not shared, whatever the one before it was.
    m_certificateIsShared = false;
    m_signingError.reset();
    Q_EMIT changed();
    checkCertificatePassword();
}

void GitSetupCard::setProfile(QString base64, QString name, QString fileName)
{
    m_profileBase64 = std::move(base64);
    m_profileName = std::move(name);
    m_profileFileName = std::move(fileName);
    // The error is common to the certificate and the profile, so a new choice of either clears it.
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

// The bookmark, path and repository describe one folder and have to change together. The
// repository name is what setSelectedRepo and applySettings later compare to decide whether the
// folder still applies.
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

// A null credential is accepted: the wizard closes and no key is picked from it. Otherwise the new
// credential becomes the selected one for its store, and other types are left unselected.
void GitSetupCard::wizardFinished(const std::shared_ptr<CredentialSet> &credential)
{
    // Remembered before anything changes, because both the new credential and
    // applyDefaultStoreKeys can move the key. One comparison at the end then starts at most one
    // signing check.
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

// --- Targets -----------------------------------------------------------------------------------

std::shared_ptr<ReleaseTarget> GitSetupCard::makeTarget(
    ReleasePlatform platform, const CredentialSet &account, const GitHubRepo &repo)
{
    // Only the identity of the target is set here: project, account and repository. Build settings
    // come from applySettings. Without a project, the name is empty and the project id is nullopt.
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

// Writes the card's state into a target, overwriting what it held. Fields of the other platform
// are never touched: the Android part returns before the iOS part begins.
void GitSetupCard::applySettings(
    ReleaseTarget &target, const GitHubRepo &repo, const CredentialSet &account, ReleasePlatform platform)
{
    // Without a project, the target keeps the project and name it already has.
    if (m_project) {
        target.setProjectID(m_project->id());
        target.setDisplayName(m_project->name());
    }
    target.setGithubAccountID(account.id());
    target.setRepoFullName(repo.fullName);
    target.setRepoOwner(repo.owner);
    target.setRepoName(repo.name);
    target.setDefaultBranch(repo.defaultBranch);
    // If the card's folder belongs to another repository or there is none, the target keeps its
    // own folder instead of having it cleared.
    if (m_folderRepo && m_folderRepo->compare(repo.fullName, Qt::CaseInsensitive) == 0) {
        target.setLocalFolderBookmark(m_folderBookmark);
        target.setLocalFolderPath(m_folderPath);
    }
    // A project at the root of the repository has an empty sub path, which is stored as nullopt,
    // the same as when no project was found.
    auto subPathOf = [](const std::optional<RepoProjectScanner::SubProject> &project) -> std::optional<QString> {
        if (project && !project->subPath.isEmpty())
            return project->subPath;
        return std::nullopt;
    };
    if (platform == ReleasePlatform::android) {
        target.setSubPath(subPathOf(m_androidProject));
        const QString package = trimBlanks(m_packageName);
        target.setPackageName(package.isEmpty() ? std::nullopt : std::optional(package));
        target.setModuleGradlePath(trimBlanks(m_moduleGradlePath));
        target.setJavaVersion(trimBlanks(m_javaVersion));
        target.setPlayTrack(trimBlanks(m_playTrack));
        target.setAndroidKeyAlias(trimBlanks(m_keyAlias));
        target.setStoreCredentialID(m_playCredentialID);
        return;
    }
    target.setSubPath(subPathOf(m_iosProject));
    target.setScheme(trimBlanks(m_scheme));
    const QString bundle = trimBlanks(m_bundleID);
    target.setBundleID(bundle.isEmpty() ? std::nullopt : std::optional(bundle));
    // Stores the resolved team, so a team taken from the key is written into the target and no
    // longer depends on that key.
    target.setTeamID(effectiveTeamID());
    target.setXcodeVersion(trimBlanks(m_xcodeVersion));
    target.setExportMethod(trimBlanks(m_exportMethod));
    target.setStoreCredentialID(m_ascCredentialID);
    target.setSigningRaw(m_signing == ReleaseSigning::manual ? QStringLiteral("manual") : QStringLiteral("automatic"));
    // Links without a repository are left out, so a stored target holds only packages whose
    // repository is known.
    QList<LocalPackageLink> linked;
    for (const LocalPackageLink &link : m_localPackages) {
        if (!link.repoFullName.isEmpty())
            linked.append(link);
    }
    target.setLocalPackages(linked);
}

// Looks the chosen credential up among those of the platform's own store. The result is null when
// none is chosen or the chosen one is no longer stored, so callers must test it.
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

// The values are passed on as they are: the signing choice isn't consulted, and a field that was
// never filled gives an empty value. Callers decide whether these entries apply.
QList<GitHubPipelineSetup::KeyValue> GitSetupCard::signingSecrets() const
{
    return {
        {QStringLiteral("IOS_DIST_P12_BASE64"), m_p12Base64},
        {QStringLiteral("IOS_DIST_P12_PASSWORD"), m_p12Password},
        {QStringLiteral("IOS_PROVISIONING_PROFILE_BASE64"), m_profileBase64},
        {QStringLiteral("IOS_PROVISIONING_PROFILE_NAME"), m_profileName},
    };
}

// nullopt means that no signing work is being prepared, and takes the text away.
void GitSetupCard::setPreparingSigning(std::optional<QString> text)
{
    m_preparingSigning = std::move(text);
    Q_EMIT changed();
}

void GitSetupCard::recordStepStatus(
    const GitHubPipelineSetup::StepStatus &status, const QString &key, ReleasePlatform platform)
{
    // The platform goes in front because both platforms can report the same step key; without it,
    // one platform's result would overwrite the other's. A later status for the same step replaces
    // the earlier one.
    m_statuses.insert(rawValue(platform) + QLatin1Char(':') + key, status);
    Q_EMIT changed();
}
