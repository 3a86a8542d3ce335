/*
 * Connects a GitHub account by device sign-in or by a pasted token, then stores the token in the
 * keyring and the account in the model context. Either way first yields a verified user, which
 * saveAccount requires. The network steps are coroutines that can outlive the sheet or the input
 * they began with, so after each wait they check a QPointer and an attempt number or cancel token
 * before touching state. A save the keyring did not confirm is remembered by its id and settled
 * when the keyring answers again. Changes reach the view through the changed signal.
 */
#include "app/ui/git/GitHubConnectSheet.h"

#include "app/core/Blanks.h"
#include "app/core/CancelToken.h"
#include "app/core/Clock.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/SecretWrite.h"
#include "app/core/UserFacing.h"
#include "app/github/GitHubAppConfig.h"
#include "app/github/GitHubClient.h"
#include "app/github/GitHubError.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/SecretRecordCoding.h"
#include "app/ui/kit/UrlOpener.h"
#include "app/ui/kit/Clipboard.h"
#include "app/ui/kit/KeyringDoubt.h"

#include <QJsonDocument>
#include <QPointer>
#include <QUrlQuery>

// These strings are written into the account as its sign-in mode, so they are not translated and
// must stay stable for accounts already saved.
QString GitHubConnectSheet::rawValue(Method method)
{
    return method == Method::oauth ? QStringLiteral("oauth") : QStringLiteral("pat");
}

QString GitHubConnectSheet::label(Method method)
{
    return method == Method::oauth ? tr("Sign in with GitHub") : tr("Access Token");
}

GitHubConnectSheet::GitHubConnectSheet(ModelContext &context,
    std::function<void(std::shared_ptr<CredentialSet>)> onSaved, std::function<void()> dismiss, Services services,
    QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_onSaved(std::move(onSaved))
    , m_dismiss(std::move(dismiss))
    , m_services(std::move(services))
{
    // Each service left empty gets its real implementation, so a caller can replace a single one
    // and leave the rest.
    if (!m_services.clientID)
        m_services.clientID = [] { return GitHubAppConfig::clientID(); };
    if (!m_services.clock)
        m_services.clock = Clock::system();
    if (!m_services.copyText)
        m_services.copyText = [](const QString &text) { Clipboard::setText(text); };
    if (!m_services.openURL)
        m_services.openURL = [](const QUrl &url) { return UrlOpener::open(url); };
    if (!m_services.saveContext)
        m_services.saveContext = [](ModelContext &c) { c.save(); };
    if (!m_services.actOnKeyring)
        m_services.actOnKeyring = [](SecretStore::Status why) { return KeyringDoubt::act(why); };
    // Needs the clientID default filled in above. Without a client ID device sign-in is
    // impossible, so the sheet starts on the token method and setMethod refuses to leave it.
    m_clientConfigured = !m_services.clientID().isEmpty();
    m_method = m_clientConfigured ? Method::oauth : Method::pat;
    connect(
        &KeyringAnswers::shared(), &KeyringAnswers::answeredAgain, this, &GitHubConnectSheet::settleUnconfirmedSave);
}

// Tells a running wait to stop; the coroutine holds its own share of the cancel token, so it can
// still read it after the sheet is gone.
GitHubConnectSheet::~GitHubConnectSheet()
{
    if (m_pollCancel)
        m_pollCancel->cancel();
}

QString GitHubConnectSheet::trimmedToken() const
{
    // A token pasted with a line break (or spaces) around it would fail every request.
    return m_patText.trimmed();
}

// Once verified, the placeholder is the very name saveAccount uses when the field is left blank.
QString GitHubConnectSheet::namePlaceholder() const
{
    return m_verifiedUser ? QStringLiteral("@") + m_verifiedUser->login : tr("e.g. Work GitHub");
}

std::optional<QString> GitHubConnectSheet::connectedLine() const
{
    if (!m_verifiedUser)
        return std::nullopt;
    return tr("Connected as @%1.").arg(m_verifiedUser->login);
}

std::optional<QString> GitHubConnectSheet::shownFailure() const
{
    // Verifying clears the message, so beside an identity it can only be a failed save, which
    // the user must see.
    return m_statusMessage;
}

QString GitHubConnectSheet::privateRepoWarning()
{
    return tr("This token can't see your private repositories, so they won't be in the list when you choose one. "
              "Set its Repository access to All repositories on GitHub, then verify again.");
}

QString GitHubConnectSheet::devicePageText()
{
    QUrl url = GitHubAppConfig::webBase().resolved(QUrl(QStringLiteral("login/device")));
    // Removing the scheme leaves "//host/login/device", and mid(2) drops the two slashes so the
    // user reads "host/login/device".
    return url.toString(QUrl::RemoveScheme).mid(2);
}

QString GitHubConnectSheet::deviceIntro()
{
    return tr("You'll get a short code to enter at %1. No password is shared with this app.").arg(devicePageText());
}

QUrl GitHubConnectSheet::tokenPageURL()
{
    QUrl url = GitHubAppConfig::webBase().resolved(QUrl(QStringLiteral("settings/tokens")));
    url.setQuery(QStringLiteral("type=beta"));
    return url;
}

ErrorContext GitHubConnectSheet::errorContext(Method)
{
    return ErrorContext(QStringLiteral("Verifying a GitHub personal access token so Brevano can run release builds "
                                       "through GitHub Actions"),
        QStringLiteral("GitHub API"));
}

// Drops what was learnt about the current input. m_working is left alone; the callers decide
// whether the running work still counts.
void GitHubConnectSheet::resetVerification()
{
    // Makes running work stale: a verification begun at attempt 4 finds 5 when it resumes and
    // drops its result.
    ++m_attempt;
    m_verifiedUser.reset();
    m_statusMessage.reset();
    m_seesPrivateRepos.reset();
    if (m_method == Method::pat) {
        m_deviceStart.reset();
        m_pendingBlob.reset();
        if (m_pollCancel)
            m_pollCancel->cancel();
    }
}

void GitHubConnectSheet::setMethod(Method method)
{
    if (method == m_method || (method == Method::oauth && !m_clientConfigured))
        return;
    // Set before the reset, which reads m_method: a switch to the token method also clears the
    // device code and the pending token, and cancels the wait.
    m_method = method;
    resetVerification();
    // Whatever ran for the other method (a wait, a verification) no longer speaks for the sheet.
    m_working = false;
    Q_EMIT changed();
}

void GitHubConnectSheet::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT changed();
}

void GitHubConnectSheet::setPatText(const QString &text)
{
    if (text == m_patText)
        return;
    m_patText = text;
    resetVerification();
    // With device sign-in chosen, m_working belongs to that flow and not to the token text.
    if (m_method == Method::pat)
        m_working = false;
    Q_EMIT changed();
}

// Fetches the code, shows it and leaves the waiting to waitForAuthorization. The attempt is noted
// before the request, so a code that arrives after a switch of method is discarded.
QCoro::Task<void> GitHubConnectSheet::startDeviceFlow()
{
    if (m_working || m_method != Method::oauth)
        co_return;
    QPointer self(this);
    const quint64 attempt = m_attempt;
    m_working = true;
    m_statusMessage.reset();
    Q_EMIT changed();
    try {
        auto start = co_await GitHubDeviceFlow::start();
        if (!self || self->m_attempt != attempt || self->m_method != Method::oauth)
            co_return;
        self->m_deviceStart = start;
        // Each flow gets a fresh token, so cancelling an earlier wait cannot stop this one.
        self->m_pollCancel = CancelToken::make();
        Q_EMIT self->changed();
        // Not awaited: the wait runs on while the sheet shows the code.
        self->waitForAuthorization(start, self->m_pollCancel, attempt);
    } catch (const std::exception &error) {
        if (!self || self->m_attempt != attempt)
            co_return;
        self->stopWithError(error);
    }
}

// The arguments are taken by value because this coroutine runs on after its caller has returned.
// Cancellation is checked after each wait, as the sheet may have been closed or switched
// meanwhile.
QCoro::Task<void> GitHubConnectSheet::waitForAuthorization(
    GitHubDeviceFlow::Start start, std::shared_ptr<CancelToken> cancel, quint64 attempt)
{
    QPointer self(this);
    // Copied out of the sheet so that the clock lives through the polling even if the sheet does
    // not.
    std::shared_ptr<Clock> clock = m_services.clock;
    try {
        GitHubTokenBlob blob = co_await GitHubDeviceFlow::poll(start, cancel, clock);
        if (!self || cancel->isCancelled())
            co_return;
        GitHubUser user = co_await GitHubClient::currentUser(blob.accessToken);
        if (!self || cancel->isCancelled())
            co_return;
        // Token and user are set together, once GitHub has accepted the token, and shown before
        // the slower question about private repositories is answered.
        self->m_pendingBlob = blob;
        self->m_verifiedUser = user;
        Q_EMIT self->changed();
        const std::optional<bool> sees = co_await GitHubClient::privateRepositories(blob.accessToken);
        if (!self || cancel->isCancelled())
            co_return;
        if (self->m_attempt == attempt)
            self->m_seesPrivateRepos = sees;
        self->m_working = false;
        Q_EMIT self->changed();
    } catch (const Cancelled &) {
        // Only the wait that still belongs to the sheet may clear m_working; an older one ending
        // late would otherwise switch off the busy state of its successor.
        if (self && self->m_pollCancel == cancel) {
            self->m_working = false;
            Q_EMIT self->changed();
        }
    } catch (const std::exception &error) {
        // A wait stopped by a method switch or a closed sheet is over; its failure is not news.
        if (!self || cancel->isCancelled())
            co_return;
        // The code is dropped with the failed wait, so copyCode and openVerificationPage do
        // nothing until a new flow starts.
        self->m_deviceStart.reset();
        self->stopWithError(error);
    }
}

QCoro::Task<void> GitHubConnectSheet::verifyToken()
{
    if (!canVerify() || m_method != Method::pat)
        co_return;
    QPointer self(this);
    const quint64 attempt = m_attempt;
    // Taken once, so both requests use the same token even if the field is edited in between.
    const QString token = trimmedToken();
    m_working = true;
    m_statusMessage.reset();
    Q_EMIT changed();
    try {
        GitHubUser user = co_await GitHubClient::currentUser(token);
        // A verification that ends after the text changed speaks for the old text.
        if (!self || self->m_attempt != attempt)
            co_return;
        self->m_verifiedUser = user;
        Q_EMIT self->changed();
        const std::optional<bool> sees = co_await GitHubClient::privateRepositories(token);
        if (!self || self->m_attempt != attempt)
            co_return;
        self->m_seesPrivateRepos = sees;
        self->m_working = false;
        Q_EMIT self->changed();
    } catch (const std::exception &error) {
        if (!self || self->m_attempt != attempt)
            co_return;
        self->stopWithError(error);
        // GitHub's general word for a refused token sends the user to the Git tab to reconnect;
        // here the token refused is the one just pasted, and this sheet is where to mend it.
        if (const auto *refused = dynamic_cast<const GitHubError *>(&error);
            refused && refused->kind() == GitHubError::Kind::http && refused->status() == 401) {
            // Replaces the general message that stopWithError has just set, so it has to come
            // after that call.
            self->m_statusMessage = tr("GitHub rejected this token. Check that it was pasted whole and has not "
                                       "expired or been revoked, then paste it again.");
            Q_EMIT self->changed();
        }
    }
}

void GitHubConnectSheet::stopWithError(const std::exception &error)
{
    m_statusMessage = UserFacing::report(error, UserFacing::Activity::credentials);
    m_working = false;
    Q_EMIT changed();
}

void GitHubConnectSheet::copyCode()
{
    if (m_deviceStart)
        m_services.copyText(m_deviceStart->userCode);
}

void GitHubConnectSheet::openVerificationPage()
{
    if (!m_deviceStart)
        return;
    // The address comes from GitHub's answer. It is parsed strictly and opened only when it has a
    // scheme; a bare "login/device" is ignored.
    const QUrl url(m_deviceStart->verificationURI, QUrl::StrictMode);
    if (url.isValid() && !url.isRelative())
        m_services.openURL(url);
}

// The exact bytes kept in the keyring: the trimmed token itself, or the device sign-in's token
// record as compact JSON. unconfirmedSecret compares them byte for byte, so the encoding must
// match the one used for writing.
std::optional<QByteArray> GitHubConnectSheet::secretBytes() const
{
    if (m_method == Method::pat)
        return trimmedToken().toUtf8();
    if (m_pendingBlob)
        return QJsonDocument(toJson(*m_pendingBlob).toObject()).toJson(QJsonDocument::Compact);
    return std::nullopt;
}

// Tells whether the token of an unconfirmed save did land. A different token under the same id
// counts as none, for instance when the field was edited since; a keyring that can't be read gives
// cannotTell rather than none.
SecretAnswer GitHubConnectSheet::unconfirmedSecret() const
{
    const std::optional<QByteArray> secret = secretBytes();
    if (!m_unconfirmedID || !secret)
        return SecretAnswer::none;
    const auto kept = CredentialSync::lookupSecretIn(SecretStore::Keychain::dataProtection, *m_unconfirmedID);
    if (kept.cannotTell())
        return SecretAnswer::cannotTell;
    return kept.isFound() && kept.value() == *secret ? SecretAnswer::found : SecretAnswer::none;
}

// Runs each time the keyring answers again and does nothing unless a save is open. If the token
// was kept, saveAccount runs again and skips the write; if the answer is still unclear, the id
// stays for the next time.
void GitHubConnectSheet::settleUnconfirmedSave()
{
    if (!m_unconfirmedID)
        return;
    switch (unconfirmedSecret()) {
    case SecretAnswer::found:
        saveAccount();
        return;
    case SecretAnswer::none:
        // The keyring has answered: the write it had will not land any more.
        m_unconfirmedID.reset();
        m_statusMessage = QStringLiteral("The system keyring didn't keep the token, so the account wasn't saved. "
                                         "Save again to keep it.");
        Q_EMIT changed();
        return;
    case SecretAnswer::cannotTell:
        return;
    }
}

void GitHubConnectSheet::setReplacing(std::shared_ptr<CredentialSet> account)
{
    m_replacing = std::move(account);
    Q_EMIT changed();
}

// Puts the new sign-in under the existing account's id. The caller must have checked m_replacing
// and m_verifiedUser, as both are dereferenced here. False means nothing about the account was
// changed and a message is set.
bool GitHubConnectSheet::replaceSignIn()
{
    CredentialSet &account = *m_replacing;
    const auto login = account.githubLogin();
    // GitHub logins ignore case, so "Anna" and "anna" are one user. An account with no login
    // recorded accepts whoever signed in.
    if (login && login->compare(m_verifiedUser->login, Qt::CaseInsensitive) != 0) {
        m_statusMessage = QStringLiteral("This sign-in is for @") + m_verifiedUser->login
            + QStringLiteral(", not @") + *login + QStringLiteral(". Sign in as @") + *login
            + QStringLiteral(" to replace its kept sign-in.");
        Q_EMIT changed();
        return false;
    }
    try {
        // The unreadable sign-in is copied aside before the new one takes its place.
        SecretRecordCoding::keepAside(account.id());
        if (m_method == Method::pat)
            GitHubTokenBlob::savePlainToken(trimmedToken(), account.id());
        else if (m_pendingBlob)
            m_pendingBlob->save(account.id());
    } catch (const std::exception &error) {
        m_statusMessage = UserFacing::report(error, UserFacing::Activity::saving);
        Q_EMIT changed();
        return false;
    }
    // The account's fields change only after the token is stored, so a failed write leaves them
    // describing the old sign-in.
    account.setGithubLogin(m_verifiedUser->login);
    account.setGithubUserID(m_verifiedUser->id);
    account.setGithubAuthModeRaw(rawValue(m_method));
    account.setGithubTokenExpiresAt(m_method == Method::oauth && m_pendingBlob ? m_pendingBlob->expiresAt : std::nullopt);
    account.setLastVerifiedAt(QDateTime::currentDateTimeUtc());
    try {
        m_services.saveContext(m_context);
    } catch (const std::exception &) {
        // The sign-in is kept; the account's changes stay in the context for its next save.
    }
    return true;
}

// Stores the token first and the context second, so a failure in between leaves no saved account
// without its token. Each failing path takes the new account out of the context again and keeps
// the verified user, so the user can simply save once more.
void GitHubConnectSheet::saveAccount()
{
    if (!m_verifiedUser)
        return;
    m_saveKeyring.reset();
    if (m_replacing) {
        if (!replaceSignIn())
            return;
        if (m_pollCancel)
            m_pollCancel->cancel();
        // The callback may delete the sheet, so m_dismiss is read only if the sheet still exists.
        QPointer self(this);
        if (m_onSaved)
            m_onSaved(m_replacing);
        if (self && m_dismiss)
            m_dismiss();
        return;
    }
    QString accountName = trimBlanks(m_name);
    if (accountName.isEmpty())
        accountName = QStringLiteral("@") + m_verifiedUser->login;
    // Stays empty for a pasted token, whose expiry is not known here.
    std::optional<QDateTime> expiry;
    if (m_method == Method::oauth && m_pendingBlob)
        expiry = m_pendingBlob->expiresAt;

    // A save whose token the keyring did not confirm keeps its id, so the token is found under it.
    auto credential = CredentialSet::make(accountName, CredentialType::github, QDateTime::currentDateTimeUtc(),
        m_unconfirmedID.value_or(QUuid::createUuid()));
    credential->setGithubLogin(m_verifiedUser->login);
    credential->setGithubUserID(m_verifiedUser->id);
    credential->setGithubAuthModeRaw(rawValue(m_method));
    credential->setGithubTokenExpiresAt(expiry);
    credential->setLastVerifiedAt(QDateTime::currentDateTimeUtc());
    m_context.insert(credential);
    bool secretWritten = false;
    const std::optional<QByteArray> secret = secretBytes();
    try {
        if (secret) {
            // On a repeated save the token may already be there under the kept id, and then it is
            // not written again.
            if (unconfirmedSecret() != SecretAnswer::found)
                CredentialSync::writeSecret(*secret, credential->id());
            // Records that a token now exists, so a failure of the context save below knows to
            // delete it.
            secretWritten = true;
        }
        m_unconfirmedID.reset();
        m_services.saveContext(m_context);
    } catch (const SecretWriteUnconfirmed &) {
        // Not a failure: the token may be kept. Looked at once the keyring answers, and the save
        // finished then if it is.
        m_unconfirmedID = credential->id();
        m_statusMessage = QStringLiteral("Couldn't confirm the save: the system keyring didn't answer in time. "
                                         "Brevano checks again once it answers, and finishes the save if the token "
                                         "was kept.");
        m_context.remove(credential.get());
        Q_EMIT changed();
        return;
    } catch (const std::exception &error) {
        m_statusMessage = UserFacing::report(error, UserFacing::Activity::saving);
        // Refused for want of a keyring or an unlock: mended here, the signed-in identity kept.
        if (const auto *refused = dynamic_cast<const SecretStoreError *>(&error);
            refused && (refused->status() == SecretStore::Status::noKeyring || refused->status() == SecretStore::Status::locked)) {
            m_saveKeyring = refused->status();
            KeyringAnswers::shared().note(refused->status());
        }
        // No account is left behind, and neither is a token under the id of an account that
        // does not exist.
        if (secretWritten) {
            // A failed delete is swallowed so that the first error stays on screen and the account
            // below is still removed.
            try {
                CredentialSync::deleteSecret(credential->id());
            } catch (const std::exception &) {
            }
        }
        m_context.remove(credential.get());
        Q_EMIT changed();
        return;
    }
    if (m_pollCancel)
        m_pollCancel->cancel();
    QPointer self(this);
    if (m_onSaved)
        m_onSaved(credential);
    if (self && m_dismiss)
        m_dismiss();
}

QString GitHubConnectSheet::saveKeyringActionTitle() const
{
    const auto why = saveKeyring();
    return why ? KeyringDoubt::actionTitle(*why) : QString();
}

// Lets the user create or unlock the keyring after a refused save, then resumes that save. The
// flag blocks a second request while the first is open.
void GitHubConnectSheet::actOnSaveKeyring()
{
    const auto why = saveKeyring();
    if (!why || m_actingOnKeyring)
        return;
    m_actingOnKeyring = true;
    Q_EMIT changed();
    // The lambda captures nothing and gets its values as parameters: these are copied into the
    // coroutine's frame, while captures would vanish with the temporary lambda at the first
    // suspension.
    [](QPointer<GitHubConnectSheet> self, SecretStore::Status why) -> QCoro::Task<void> {
        auto acting = self->m_services.actOnKeyring(why);
        const SecretStore::Status answer = co_await std::move(acting);
        if (!self)
            co_return;
        // Cleared before the save resumes, so if that save is refused again the user can act on
        // the keyring again.
        self->m_actingOnKeyring = false;
        // Made or unlocked: the save the user asked for goes on.
        if (answer == SecretStore::Status::success && self->canSave()) {
            self->saveAccount();
            co_return;
        }
        // Only a keyring that was missing and still is gets this message; after other outcomes the
        // message of the failed save stays.
        if (why == SecretStore::Status::noKeyring && answer == SecretStore::Status::noKeyring)
            self->m_statusMessage = tr("No keyring was created.") + QLatin1Char(' ') + SecretStore::describe(answer);
        Q_EMIT self->changed();
    }(QPointer<GitHubConnectSheet>(this), *why);
}

void GitHubConnectSheet::close()
{
    if (m_pollCancel)
        m_pollCancel->cancel();
    if (m_dismiss)
        m_dismiss();
}
