// Loading the card: the inputs saved before (shared certificate, keystore, earlier targets and
// the project's code folder), the default store keys, the account's repositories and the
// keystore password check.

#include "app/ui/git/GitSetupCard.h"

#include "app/core/Background.h"
#include "app/core/CancelToken.h"
#include "app/core/UserFacing.h"
#include "app/github/GitHubClient.h"
#include "app/model/CredentialSet.h"
#include "app/model/LocalReleaseSource.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/ReleaseTarget.h"
#include "app/secrets/AndroidKeystoreRecord.h"
#include "app/secrets/SigningRecords.h"
#include "app/secrets/SigningSlots.h"
#include "app/ui/kit/KeyringDoubt.h"

#include <QPointer>
#include <algorithm>

namespace {

// Writes only when there is a value, so a field a target lacks does not wipe out what the project
// or an earlier target gave.
template <typename T> void assign(T &slot, const std::optional<T> &value)
{
    if (value)
        slot = *value;
}

} // namespace

// --- Loading -------------------------------------------------------------------------------------

void GitSetupCard::appear()
{
    // Only the first call loads; a later one would put saved values over what the user has typed
    // since.
    if (m_appeared)
        return;
    m_appeared = true;
    // Has to come first: loadRepos looks for m_folderRepo and checkSigning sends m_bundleID, and
    // both are filled here. The two tasks are not awaited, so this method returns while they are
    // still running.
    restoreSavedInputs();
    loadRepos(false);
    checkSigning();
}

// Goes from the general to the particular: default keys and project values first, then the earlier
// targets, which replace them. With several targets of one platform, the last one that has a value
// wins.
void GitSetupCard::restoreSavedInputs()
{
    if (!m_accountID && !m_accounts.isEmpty())
        m_accountID = m_accounts.first()->id();

    // Runs before the targets are read, so a key saved with a target replaces the default.
    applyDefaultStoreKeys();

    if (m_project) {
        m_bundleID = m_project->bundleID().value_or(QString());
        m_packageName = m_project->packageName().value_or(QString());
    }

    // The first target with a bookmark decides. Its bookmark, path and repository are taken
    // together, so the three describe the same folder.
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
    // Only when no target has a folder are the project's own records asked. They are sorted by
    // creation time and the oldest one of this project is used; the stable sort keeps the fetched
    // order for equal times.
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

    for (const auto &target : m_existingTargets) {
        if (target->isAndroid()) {
            assign(m_packageName, target->packageName());
            assign(m_moduleGradlePath, target->moduleGradlePath());
            m_javaVersion = target->javaVersion();
            m_playTrack = target->playTrack();
            assign(m_keyAlias, target->androidKeyAlias());
            // A target without a key leaves the default chosen above.
            if (target->storeCredentialID())
                m_playCredentialID = target->storeCredentialID();
        } else {
            assign(m_scheme, target->scheme());
            assign(m_bundleID, target->bundleID());
            assign(m_teamID, target->teamID());
            m_xcodeVersion = target->xcodeVersion();
            m_exportMethod = target->exportMethod();
            if (target->storeCredentialID())
                m_ascCredentialID = target->storeCredentialID();
        }
    }
    // Passing false lets the kept secrets replace whatever the card holds, since this is the first
    // fill.
    readKeptSecrets(false);
}

void GitSetupCard::readKeptSecrets(bool keepEntered)
{
    // What the keyring cannot tell is remembered, so the card says so and nothing kept is written
    // over; it reads again once the keyring answers. Read again, only what the keyring holds is
    // taken, and only where the user has not entered or chosen something meanwhile.
    m_keyringDoubt.reset();
    // Hands on a value that was found and turns every other outcome into none. A read that could
    // not tell also leaves its status behind; when several do, the last one is what the card
    // shows.
    const auto doubt = [this](const auto &read) {
        if (read.cannotTell())
            m_keyringDoubt = read.status();
        return read.isFound() ? std::optional(read.value()) : std::nullopt;
    };
    if (const auto certificate = doubt(SigningCertificate::readDistribution());
        certificate && !(keepEntered && !m_p12Base64.isEmpty())) {
        m_p12Base64 = certificate->p12Base64;
        m_p12Password = certificate->p12Password;
        m_p12FileName = certificate->fileName.value_or(tr("Saved certificate"));
        m_certificateIsShared = true;
    }

    // Settled before any keystore is taken. Tested inside takeKeystore, the project's keystore
    // would count as entered by the user and keep out the target's, which is read later and has to
    // win.
    const bool takesKeystore = !(keepEntered && !m_keystoreBase64.isEmpty());
    auto takeKeystore = [this, takesKeystore](const ReleaseKeystore &keystore) {
        if (!takesKeystore)
            return;
        m_keystoreBase64 = keystore.jksBase64;
        m_storePassword = keystore.storePassword;
        m_keyPassword = keystore.keyPassword;
        m_keyAlias = keystore.keyAlias;
        m_keystoreFileName = tr("Saved keystore");
    };
    if (m_project) {
        // The project's keystore comes first and is taken only when complete; an Android target
        // below may replace it.
        if (const auto keystore = doubt(ReleaseKeystore::read(m_project->id())); keystore && keystore->isComplete())
            takeKeystore(*keystore);
    }
    const bool takesProfile = !(keepEntered && !m_profileBase64.isEmpty());
    for (const auto &target : m_existingTargets) {
        if (target->isAndroid()) {
            // The target's own record is preferred, and the project's is read again only when the
            // target has none to give.
            std::optional<ReleaseKeystore> keystore = doubt(ReleaseKeystore::read(target->id()));
            if (!keystore && m_project)
                keystore = doubt(ReleaseKeystore::read(m_project->id()));
            if (keystore)
                takeKeystore(*keystore);
        } else if (const auto profile = doubt(IOSProvisioningProfile::read(
                       SigningSlots::provisioningProfile(target->id(), AppleProfileKind::ios)));
                   profile && takesProfile) {
            m_profileBase64 = profile->profileBase64;
            m_profileName = profile->profileName;
            m_profileFileName = profile->fileName.value_or(tr("Saved profile"));
        }
    }
    // Nothing kept because there is no keyring yet: the card names it, with Create Keyring, and
    // connects nothing it could not keep.
    if (!m_keyringDoubt)
        m_keyringDoubt = KeyringDoubt::ofNone();
    Q_EMIT changed();
    // Tried after the signal, so the card shows the file at once and the verdict follows when it
    // is ready.
    if (!m_keystoreBase64.isEmpty())
        checkKeystorePassword();
    // A kept certificate is tried too: one kept with a wrong password is told now, not at the release.
    if (!m_p12Base64.isEmpty() && m_certificateIsShared)
        checkCertificatePassword();
}

void GitSetupCard::applyDefaultStoreKeys()
{
    // An existing choice stays, then the project's key, then a key that is the only one of its
    // kind. With two saved keys and none on the project the slot stays empty, and the user has to
    // choose.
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

// Fetches the token and the list, works out whether private repositories may be hidden, then
// selects a repository. After each wait it stops if the card is gone or a newer load has cancelled
// it, so an old account's list cannot replace a new one.
QCoro::Task<void> GitSetupCard::loadRepos(bool force)
{
    QPointer self(this);
    const auto chosen = account();
    if (!chosen)
        co_return;
    // Without force, a list that is already there is kept and no request is made.
    if (!force && !m_repos.isEmpty())
        co_return;
    // A newer load replaces this one.
    if (m_loadCancel)
        m_loadCancel->cancel();
    // Held locally as well: a newer load puts its own token into m_loadCancel, while this copy
    // still tells whether this load was replaced.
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
        // Cancelled by something other than a newer load, so nobody else would end the busy state.
        // When this load's own token is cancelled, the flag belongs to the load that replaced it.
        if (self && !cancel->isCancelled()) {
            m_loadingRepos = false;
            Q_EMIT changed();
        }
        co_return;
    } catch (const std::exception &error) {
        if (!self || cancel->isCancelled())
            co_return;
        // Emptying the list also lets a later load without force try again.
        m_repos.clear();
        m_repoError = UserFacing::report(error, UserFacing::Activity::network);
        m_loadingRepos = false;
        Q_EMIT changed();
        co_return;
    }
    if (!self || cancel->isCancelled())
        co_return;
    m_repos = repos;

    // One private repository in the list proves that the token can see them, so the count is asked
    // for only when none is listed.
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
        // A failed or missing count is kept apart from zero. With no private repository listed, a
        // count of 3 gives hidden with 3, a count of 0 gives fine, and no count gives unknown.
        if (!known || !count)
            m_privateAccess = {PrivateRepoAccess::Kind::unknown, 0};
        else if (*count >= 1)
            m_privateAccess = {PrivateRepoAccess::Kind::hidden, *count};
        else
            m_privateAccess = {PrivateRepoAccess::Kind::fine, 0};
    }

    // The order is from certain to guessed: the code folder's repository if nothing is selected,
    // then the first earlier target's, and last a match on the project, which brings its own
    // confidence.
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
    // Each keystroke starts a check: the one it replaces stops instead of running to its end.
    if (m_keystoreBase64.isEmpty() || m_storePassword.isEmpty()) {
        // The running try is cancelled before the verdict is cleared, so a late answer cannot fill
        // it again for an emptied field.
        m_keystoreTry.cancel();
        m_keystoreCheck.reset();
        Q_EMIT changed();
        co_return;
    }
    const QByteArray keystore = QByteArray::fromBase64(m_keystoreBase64.toLatin1());
    const QString password = m_storePassword;
    // Taken out of the card, like the bytes and the password, so the work uses its own copies and
    // never reads a member that changes while it runs.
    auto check = m_services.checkKeystore;
    // Only the latest check speaks.
    if (const auto result = co_await m_keystoreTry.run(
            this, [check, keystore, password](const auto &cancel) { return check(keystore, password, cancel); })) {
        m_keystoreCheck = *result;
        Q_EMIT changed();
    }
}

QCoro::Task<void> GitSetupCard::checkCertificatePassword()
{
    // The old verdict goes at once, because signingStatusText reads it: a refusal of the former
    // password must not stand while the new one is tried.
    m_certificateCheck.reset();
    if (m_p12Base64.isEmpty() || m_p12Password.isEmpty()) {
        m_certificateTry.cancel();
        Q_EMIT changed();
        co_return;
    }
    const QByteArray file = QByteArray::fromBase64(m_p12Base64.toLatin1());
    const QString password = m_p12Password;
    auto check = m_services.checkCertificate;
    // The try is set going before the signal and awaited after it, so listeners hear that the old
    // verdict is gone without waiting for the new one.
    auto verdict
        = m_certificateTry.run(this, [check, file, password](const auto &cancel) { return check(file, password, cancel); });
    Q_EMIT changed();
    if (const auto answered = co_await std::move(verdict)) {
        m_certificateCheck = *answered;
        Q_EMIT changed();
    }
}

std::optional<QString> GitSetupCard::certificateCheckText() const
{
    return CertificateFile::triedText(m_certificateCheck);
}
