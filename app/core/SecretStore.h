#pragma once

#include "app/core/BrevanoError.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

template <typename T> class SecretRead;
class SecretWrite;

// Our interface to the system keyring: generic-password items found by a service and an account.
// The keyring has two namespaces: the normal one, where everything is written, and a "legacy" one
// that only ever holds items left by older versions (read, moved across, deleted; never written).
// Each item also carries a synchronisable flag as an attribute; lookups and deletes match either
// value of it, writes set it.
//
// The item operations are synchronous and report a `Status`; none of them logs or puts item data
// in an error text. None of them ever raises an unlock prompt: a locked keyring answers `locked`,
// never "no item" and never an empty list, so no caller takes a locked keyring for an empty one.
// Only `unlock` asks the user. A keyring that does not answer is waited on for a short, bounded
// time only; after that the store answers `notAnswering` at once until the keyring answers again.
class SecretStore : public std::enable_shared_from_this<SecretStore>
{
public:
    enum class Keychain { dataProtection, legacy };

    // Outcome of a keyring call. The numeric values follow the keychain status codes that the rest
    // of the program reports ("Keychain error <status>"), so the same number means the same thing
    // whichever backend produced it.
    enum class Status : int {
        success = 0,
        itemNotFound = -25300,
        unavailable = -25291, // the session bus answers, but no Secret Service (keyring daemon) is on it
        locked = -25308, // the keyring is locked and could not be unlocked without the user
        failed = -26276, // any other failure of the keyring service
        // The Secret Service is there but did not answer in time (a hung or stopped keyring
        // daemon). Whether a write that answered this took place is unknown. This number is the
        // program's own; no keychain status uses it.
        notAnswering = -25990,
        // The Secret Service runs but has no default keyring yet: nothing is kept, and nothing can
        // be until the user creates one (`unlock` asks the desktop to). The program's own number.
        noKeyring = -25991,
        // There is no desktop session bus to reach a Secret Service over (Brevano was started
        // outside a desktop session, or the session's bus is gone). The program's own number.
        noSessionBus = -25992,
    };

    struct Item
    {
        QString service;
        QString account;
        QByteArray data;
        bool synchronizable = false;
    };

    virtual ~SecretStore() = default;

    // Reads the data of the item with this service and account, synchronisable or not.
    // `itemNotFound` when there is none.
    virtual Status find(Keychain keychain, const QString &service, const QString &account, QByteArray &data) = 0;

    // Adds the item or updates the existing one in place. A previous item with the other
    // synchronisable value is removed only after the new one is stored, so a failed write never
    // loses the old secret.
    virtual Status write(Keychain keychain, const Item &item) = 0;

    // Removes the item with this service and account, synchronisable or not; `itemNotFound` when
    // there was none.
    virtual Status remove(Keychain keychain, const QString &service, const QString &account) = 0;

    // Every item of a service (data included); an empty list and `success` when there is none.
    virtual Status list(Keychain keychain, const QString &service, QList<Item> &items) = 0;

    // Removes every item of a service; `success` also when there was none.
    virtual Status removeAll(Keychain keychain, const QString &service) = 0;

    // Whether items can be read now, without ever prompting and without waiting longer than the
    // store's bound: `success` (the default collection is unlocked), `locked`, `noKeyring` (none
    // to keep items in yet), `unavailable` (no Secret Service), `noSessionBus` or `notAnswering`. Safe to call from the
    // main thread, for example on a timer while waiting for the user to unlock elsewhere.
    virtual Status state() = 0;

    // Asks the desktop's own unlock prompt for the default collection (where this program's items
    // are) and completes when the user has answered: `success` when the keyring is unlocked now
    // (also when it was not locked), `locked` when the user cancelled the prompt, else
    // `unavailable`, `notAnswering` or `failed`. With no default collection yet it is the desktop's
    // prompt to create one: `success` when the user made it, `noKeyring` when not. The prompt is
    // waited on off the calling thread; the awaiting coroutine resumes on its own thread. A second
    // call while a prompt is open joins that prompt instead of raising another; a call of the store
    // that finds the keyring unlocked elsewhere meanwhile answers the prompt's askers `success`.
    virtual QCoro::Task<Status> unlock() = 0;

    // The user asks to try again: the next call connects to the keyring service afresh and is
    // sent to it, even while the store answers `notAnswering` at once.
    virtual void reconnect() { }

    // The item's data as one of three answers: found, none (`itemNotFound`), or the keyring cannot
    // tell (any other status). The answer is also noted in `KeyringAnswers`.
    SecretRead<QByteArray> lookup(Keychain keychain, const QString &service, const QString &account);
    // `write` and `remove` as one of three answers: done, refused, or not confirmed (the keyring
    // did not answer in time and the change may still land). A delete of an item that is not there
    // is done. The answer is also noted in `KeyringAnswers`, and a change not confirmed is kept in
    // `KeyringPromises`, which looks at it again once the keyring answers, whoever made it.
    // `makeAgain`: a delete not confirmed whose item is still there then is made again.
    enum class Unconfirmed { lookAgain, makeAgain };
    SecretWrite store(Keychain keychain, const Item &item);
    SecretWrite erase(Keychain keychain, const QString &service, const QString &account,
        Unconfirmed unconfirmed = Unconfirmed::lookAgain);
    SecretWrite eraseAll(Keychain keychain, const QString &service);

    // The store the program uses: the system keyring unless start-up or a test installed another.
    static std::shared_ptr<SecretStore> shared();
    static void setShared(std::shared_ptr<SecretStore> store);

    // The system keyring (Secret Service through libsecret).
    static std::shared_ptr<SecretStore> system();

    // A short sentence for the user about a failed status (never contains item data).
    static QString describe(Status status);
};

// A keyring failure the caller wants to report. `status()` is the keyring status; the user text
// says in words what went wrong (for example that no keyring service is running).
class SecretStoreError : public BrevanoError
{
public:
    explicit SecretStoreError(SecretStore::Status status);
    SecretStore::Status status() const noexcept { return m_status; }

protected:
    SecretStoreError(SecretStore::Status status, QString userMessage);

private:
    SecretStore::Status m_status;
};
