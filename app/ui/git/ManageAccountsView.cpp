/*
 * Holds the state behind the account list and answers its questions from the store at each call,
 * so no list is cached here. A disconnect or a replacement runs in two steps: a request stores the
 * pending account and raises a question, then the answer takes that account out again and acts on
 * it or drops it. State is written before changed() goes out, because listeners read it back
 * during the signal. A disconnect the keyring leaves unconfirmed is remembered by id and settled
 * when the keyring answers again.
 */
#include "app/ui/git/ManageAccountsView.h"

#include "app/core/KeyringAnswers.h"
#include "app/core/SecretWrite.h"
#include "app/core/UserFacing.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/model/ReleaseTarget.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/GitHubTokenRecord.h"

#include <algorithm>

ManageAccountsView::ManageAccountsView(ModelContext &context, Services services, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_services(std::move(services))
{
    // An empty `services` thus deletes from the real keyring; a caller can put its own function in
    // place.
    if (!m_services.deleteSecret)
        m_services.deleteSecret = [](const QUuid &id) { CredentialSync::deleteSecret(id); };
    // Both lists follow the store: accounts saved elsewhere and targets changed anywhere show at once.
    connect(&m_context, &ModelContext::objectInserted, this, [this](PersistentObject *object) {
        watch(object);
        Q_EMIT changed();
    });
    connect(&m_context, &ModelContext::objectRemoved, this, [this](PersistentObject *) { Q_EMIT changed(); });
    // The signal above reports later insertions, so objects already in the store are hooked up
    // here.
    for (const auto &credential : m_context.fetch<CredentialSet>())
        watch(credential.get());
    for (const auto &target : m_context.fetch<ReleaseTarget>())
        watch(target.get());
    connect(&KeyringAnswers::shared(), &KeyringAnswers::answeredAgain, this, &ManageAccountsView::settleUnconfirmed);
}

void ManageAccountsView::settleUnconfirmed()
{
    if (!m_unconfirmed)
        return;
    // Looked up again by id, since the account may have been removed while the keyring was silent;
    // then there is nothing left to settle.
    const auto account = m_context.find<CredentialSet>(*m_unconfirmed);
    if (!account || account->isDeleted()) {
        m_unconfirmed.reset();
        return;
    }
    const SecretPresence kept = CredentialSync::secretKept(account->id());
    // Still no clear answer: the id stays, so the next answeredAgain tries once more.
    if (kept.cannotTell())
        return;
    m_unconfirmed.reset();
    if (kept.isFound()) {
        m_failure = tr("The system keyring still has the token of %1, so it wasn't disconnected. You can disconnect "
                       "it again.")
                        .arg(account->name());
        Q_EMIT changed();
        return;
    }
    // The token went: the account goes too, as if the keyring had said so at once.
    m_failure.reset();
    removeAccount(account);
}

// Shared end of both routes, the immediate disconnect and the late confirmation. Call it once the
// token is gone, since it drops the account without looking at the keyring. Callers hold their own
// shared pointer, which keeps the object alive through the removal.
void ManageAccountsView::removeAccount(const std::shared_ptr<CredentialSet> &account)
{
    m_context.remove(account.get());
    try {
        m_context.save();
    } catch (const std::exception &) {
        // The removal stays in the context and goes out with the next save.
    }
    Q_EMIT changed();
}

void ManageAccountsView::watch(PersistentObject *object)
{
    // Edits to other kinds of object don't touch this list. UniqueConnection keeps an object that
    // is watched twice from reporting each change twice; it needs a member function as target, as
    // Qt can't compare lambdas.
    if (object->entityKind() == EntityKind::credentialSet || object->entityKind() == EntityKind::releaseTarget)
        connect(object, &PersistentObject::changed, this, &ManageAccountsView::changed, Qt::UniqueConnection);
}

QList<std::shared_ptr<CredentialSet>> ManageAccountsView::githubAccounts() const
{
    QList<std::shared_ptr<CredentialSet>> accounts;
    for (const auto &credential : m_context.fetch<CredentialSet>())
        if (credential->type() == CredentialType::github)
            accounts << credential;
    // Newest first; the stable sort leaves accounts with equal times in the order the store gave
    // them.
    std::stable_sort(accounts.begin(), accounts.end(),
        [](const auto &a, const auto &b) { return a->createdAt() > b->createdAt(); });
    return accounts;
}

int ManageAccountsView::targetCount(const CredentialSet &account) const
{
    const auto targets = m_context.fetch<ReleaseTarget>();
    return int(std::count_if(targets.begin(), targets.end(),
        [&](const auto &target) { return target->githubAccountID() == account.id(); }));
}

QString ManageAccountsView::title(const CredentialSet &account)
{
    if (account.githubLogin())
        return QStringLiteral("@") + *account.githubLogin();
    return account.name();
}

QString ManageAccountsView::targetsLine(const CredentialSet &account) const
{
    const int count = targetCount(account);
    if (count == 0)
        return tr("No targets");
    return count == 1 ? tr("%1 target").arg(count) : tr("%1 targets").arg(count);
}

// The mode is tested first, so the keyring is read for "oauth" accounts alone; an account without
// a mode counts as an empty string and gets no line.
std::optional<QString> ManageAccountsView::damagedLine(const CredentialSet &account) const
{
    // Only a device sign-in keeps a record; a personal token is its bare text.
    if (account.githubAuthModeRaw().value_or(QString()) != u"oauth" || !GitHubTokenBlob::read(account.id()).isDamaged())
        return std::nullopt;
    return tr("The kept GitHub sign-in for %1 can't be read. Sign in again to replace it; the unreadable copy is kept "
              "aside in the keyring.")
        .arg(title(account));
}

void ManageAccountsView::requestReplace(const std::shared_ptr<CredentialSet> &account)
{
    // Noted before the assignment, which would make every request look like one already waiting.
    const bool asking = m_pendingReplace != nullptr;
    m_pendingReplace = account;
    Q_EMIT changed();
    // Tested again because a listener of changed() may have cancelled the request in the meantime.
    if (!asking && m_pendingReplace)
        Q_EMIT replaceQuestionRequested();
}

QString ManageAccountsView::replaceQuestion() const
{
    const QString label = m_pendingReplace ? title(*m_pendingReplace) : tr("this account");
    return tr("Replace the kept sign-in for %1? You sign in to GitHub again, and the new sign-in takes the place of the "
              "one that can't be read, which is kept aside in the keyring.")
        .arg(label);
}

void ManageAccountsView::confirmReplace()
{
    // Emptied before anything is emitted, so a listener finds no question waiting and a second
    // call has no account to act on.
    std::shared_ptr<CredentialSet> account = std::exchange(m_pendingReplace, nullptr);
    if (!account || account->isDeleted()) {
        Q_EMIT changed();
        return;
    }
    m_replacing = std::move(account);
    // setShowingConnect returns early when the value is the same. Clearing the flag first makes
    // sure changed() goes out, and m_replacing is set before that because the connect sheet is
    // built from it during the signal.
    m_showingConnect = false;
    setShowingConnect(true);
}

void ManageAccountsView::cancelReplace()
{
    m_pendingReplace.reset();
    Q_EMIT changed();
}

void ManageAccountsView::requestDisconnect(const std::shared_ptr<CredentialSet> &account)
{
    const bool asking = m_pending != nullptr;
    m_pending = account;
    Q_EMIT changed();
    if (!asking && m_pending)
        Q_EMIT disconnectQuestionRequested();
}

void ManageAccountsView::cancelDisconnect()
{
    m_pending.reset();
    Q_EMIT changed();
}

QString ManageAccountsView::disconnectTitle() const
{
    // Without a login this reads "Disconnect account?"; the account's name is not used, unlike in
    // title().
    const QString label = m_pending && m_pending->githubLogin() ? QStringLiteral("@") + *m_pending->githubLogin()
                                                                : tr("account");
    return tr("Disconnect %1?").arg(label);
}

QString ManageAccountsView::disconnectMessage(const CredentialSet *account) const
{
    const QString erased = tr("The keyring token is erased and the account is removed.");
    // A null account counts as unused, which leaves just the sentence on erasing. With 2 targets
    // the warning about them comes first.
    const int count = account ? targetCount(*account) : 0;
    if (count == 0)
        return erased;
    return (count == 1 ? tr("%1 release target use this account and will stop running until reassigned. ").arg(count)
                       : tr("%1 release targets use this account and will stop running until reassigned. ").arg(count))
        + erased;
}

void ManageAccountsView::disconnect()
{
    std::shared_ptr<CredentialSet> account = std::exchange(m_pending, nullptr);
    if (!account || account->isDeleted()) {
        Q_EMIT changed();
        return;
    }
    // A new attempt replaces the earlier unconfirmed one, so a late keyring answer can't settle a
    // disconnect that has been started over.
    m_unconfirmed.reset();
    // The token goes first and the account after it, so a throw leaves the account in the list.
    // The unconfirmed case needs its own handler ahead of the general one, as handlers are tried
    // in order. Both note whether a failure was already showing before they overwrite its text,
    // and raise the signal just for the first.
    try {
        m_services.deleteSecret(account->id());
    } catch (const SecretWriteUnconfirmed &) {
        // The token may be gone already: the account stays until the keyring tells.
        const bool failed = m_failure.has_value();
        m_unconfirmed = account->id();
        m_failure = tr("Brevano couldn't confirm that %1 was disconnected: the system keyring didn't answer in time. "
                       "It stays here until the keyring answers; Brevano then finishes if its token is gone.")
                        .arg(account->name());
        Q_EMIT changed();
        if (!failed)
            Q_EMIT failureRaised();
        return;
    } catch (const std::exception &error) {
        // The alert promised the token is erased: an account whose token could not go stays,
        // so the user can try again rather than leave a token nobody sees.
        const bool failed = m_failure.has_value();
        m_failure = UserFacing::report(error, UserFacing::Activity::credentials);
        Q_EMIT changed();
        if (!failed)
            Q_EMIT failureRaised();
        return;
    }
    removeAccount(account);
}

void ManageAccountsView::dismissFailure()
{
    // An empty failure lets the next failed disconnect raise failureRaised again. An unconfirmed
    // id is left alone, so the keyring's answer still settles it.
    m_failure.reset();
    Q_EMIT changed();
}

void ManageAccountsView::setShowingConnect(bool showing)
{
    if (showing == m_showingConnect)
        return;
    m_showingConnect = showing;
    // Dropped before the signal, so a later plain connect doesn't open as a replacement of this
    // account.
    if (!showing)
        m_replacing.reset();
    Q_EMIT changed();
}
