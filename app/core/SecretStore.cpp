/*
 * Turns the raw statuses of the virtual keyring calls into three-way answers and keeps shared
 * bookkeeping in step with them. A lookup runs `find`, notes the status in `KeyringAnswers`, then
 * wraps the data. A change runs its virtual call, is noted, and last goes through `promised`,
 * which keeps or supersedes a promise in `KeyringPromises`. The rest holds the program's one
 * shared store behind a mutex and words statuses as user text and exceptions.
 */
#include "app/core/SecretStore.h"

#include "app/core/KeyringAnswers.h"
#include "app/core/KeyringPromises.h"
#include "app/core/LibsecretSecretStore.h"
#include "app/core/SecretRead.h"
#include "app/core/SecretWrite.h"

#include <mutex>

namespace {

std::mutex sharedMutex;
std::shared_ptr<SecretStore> sharedStore;

} // namespace

SecretRead<QByteArray> SecretStore::lookup(Keychain keychain, const QString &service, const QString &account)
{
    QByteArray data;
    const Status status = find(keychain, service, account, data);
    KeyringAnswers::shared().note(status);
    // `from` drops `data` unless the status is `success`, so bytes left by a failed `find` never
    // reach the caller.
    return SecretRead<QByteArray>::from(status, std::move(data));
}

namespace {

// A keyring that has no default collection yet answered all the same: no doubt to note.
SecretWrite noted(SecretWrite answer)
{
    // Only the note is altered: a write that met `noKeyring` is noted as `success`, yet the caller
    // still gets it as refused with `noKeyring`.
    KeyringAnswers::shared().note(
        answer.status() == SecretStore::Status::noKeyring ? SecretStore::Status::success : answer.status());
    return answer;
}

// A change not confirmed is promised to be looked at again; one answered replaces earlier promises.
SecretWrite promised(SecretStore &store, SecretWrite answer, KeyringPromises::Change change)
{
    KeyringPromises &promises = KeyringPromises::shared();
    // A refusal counts as answered too, so it also supersedes. `weak_from_this().lock()` gives
    // null for a store no shared_ptr owns, where `shared_from_this()` would throw.
    if (answer.notConfirmedYet())
        promises.keep(store.weak_from_this().lock(), std::move(change));
    else
        promises.supersede(&store, change);
    return answer;
}

} // namespace

SecretWrite SecretStore::store(Keychain keychain, const Item &item)
{
    // The promise carries a digest of the data, not the secret itself.
    return promised(*this, noted(SecretWrite::ofWrite(write(keychain, item))),
        {KeyringPromises::Kind::write, keychain, item.service, item.account, KeyringPromises::digestOf(item.data)});
}

SecretWrite SecretStore::erase(Keychain keychain, const QString &service, const QString &account, Unconfirmed unconfirmed)
{
    return promised(*this, noted(SecretWrite::ofDelete(remove(keychain, service, account))),
        {KeyringPromises::Kind::erase, keychain, service, account, {}, unconfirmed == Unconfirmed::makeAgain});
}

SecretWrite SecretStore::eraseAll(Keychain keychain, const QString &service)
{
    // The account stays empty because the change covers the whole service.
    return promised(*this, noted(SecretWrite::ofDelete(removeAll(keychain, service))),
        {KeyringPromises::Kind::eraseAll, keychain, service, {}, {}, false});
}

std::shared_ptr<SecretStore> SecretStore::shared()
{
    std::lock_guard lock(sharedMutex);
    // Made on first use, and again after `setShared(nullptr)`. The mutex is held during
    // `system()`, which therefore must not call `shared()` or `setShared()`.
    if (!sharedStore)
        sharedStore = system();
    return sharedStore;
}

void SecretStore::setShared(std::shared_ptr<SecretStore> store)
{
    std::lock_guard lock(sharedMutex);
    // Callers already holding the previous store keep it alive; only later `shared()` calls see
    // the new one.
    sharedStore = std::move(store);
}

std::shared_ptr<SecretStore> SecretStore::system()
{
    // Built once, even with concurrent first calls, and owned by a shared_ptr, which
    // `weak_from_this` in `promised` relies on.
    static const std::shared_ptr<SecretStore> store = std::make_shared<LibsecretSecretStore>();
    return store;
}

QString SecretStore::describe(Status status)
{
    switch (status) {
    case Status::success:
        return QStringLiteral("The keyring operation succeeded.");
    case Status::itemNotFound:
        return QStringLiteral("The item was not found in the system keyring.");
    case Status::unavailable:
        return QStringLiteral("No Secret Service is running, so there is no system keyring to keep secrets in. Start "
                              "one (such as GNOME Keyring or KWallet), then try again. Brevano never stores secrets "
                              "unprotected.");
    case Status::noSessionBus:
        return QStringLiteral("Brevano can't reach a system keyring: there is no desktop session bus (D-Bus). Start "
                              "Brevano from your desktop session, then try again. Brevano never stores secrets "
                              "unprotected.");
    case Status::locked:
        return QStringLiteral("The system keyring is locked. Unlock it and try again.");
    case Status::notAnswering:
        return QStringLiteral("The system keyring did not answer, so secrets are unavailable for now. Brevano tries "
                              "again by itself; if it keeps happening, restart the keyring (or log out and in).");
    case Status::noKeyring:
        return QStringLiteral("Your desktop has no keyring yet, so Brevano has nowhere to keep secrets. Choose Create "
                              "Keyring to make one: your desktop asks for its password.");
    // No sentence of its own: it falls through to the numbered text, "Keychain error -26276".
    case Status::failed:
        break;
    }
    return QStringLiteral("Keychain error %1").arg(static_cast<int>(status));
}

SecretStoreError::SecretStoreError(SecretStore::Status status)
    : BrevanoError(SecretStore::describe(status), QStringLiteral("keyring status %1").arg(static_cast<int>(status)))
    , m_status(status)
{ }

SecretStoreError::SecretStoreError(SecretStore::Status status, QString userMessage)
    : BrevanoError(std::move(userMessage), QStringLiteral("keyring status %1").arg(static_cast<int>(status)))
    , m_status(status)
{ }

// `sentence()` is static, so it can be called before the base class is constructed.
SecretWriteUnconfirmed::SecretWriteUnconfirmed()
    : SecretStoreError(SecretStore::Status::notAnswering, sentence())
{ }

QString SecretWriteUnconfirmed::sentence()
{
    return QStringLiteral("Brevano couldn't confirm the change: the system keyring didn't answer in time, and it may "
                          "still make it. Brevano looks again once the keyring answers.");
}

// `SecretWriteUnconfirmed` derives from `SecretStoreError`, so a caller telling them apart must
// catch it first.
void SecretWrite::throwUnlessDone() const
{
    switch (m_answer) {
    case Answer::done:
        return;
    case Answer::notConfirmed:
        throw SecretWriteUnconfirmed();
    case Answer::refused:
        break;
    }
    throw SecretStoreError(m_status);
}
