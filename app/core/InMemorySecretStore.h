#pragma once

#include "app/core/SecretStore.h"

#include <QHash>
#include <QMutex>
#include <QPromise>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

// A keyring that lives only in memory, for tests (and nothing else: the program never falls back
// to it). It behaves like the system keyring, and a test can make any operation fail with a
// chosen status, lock the keyring, script how the user answers an unlock prompt, make the keyring
// stop answering, or have it answer a change late, to check how callers handle each. Like the
// system keyring's store, a call that finds the keyring open while a prompt is open (unlocked
// elsewhere) answers the prompt's askers at once.
class InMemorySecretStore final : public SecretStore
{
public:
    enum class Operation { find, write, remove, list, removeAll };

    // How the user answers the next unlock prompts.
    enum class UnlockAnswer {
        unlocks, // types the password: the keyring is unlocked
        cancels, // dismisses the prompt: the keyring stays locked
        waits, // leaves the prompt open until the test calls `answerUnlock`
    };

    Status find(Keychain keychain, const QString &service, const QString &account, QByteArray &data) override;
    Status write(Keychain keychain, const Item &item) override;
    Status remove(Keychain keychain, const QString &service, const QString &account) override;
    Status list(Keychain keychain, const QString &service, QList<Item> &items) override;
    Status removeAll(Keychain keychain, const QString &service) override;
    Status state() override;
    QCoro::Task<Status> unlock() override;

    // Makes every later call of the operation fail with `status`; `success` clears it.
    void setFailure(Operation operation, Status status);
    // Locks or unlocks the keyring. While locked every item operation (both keychains: the system
    // keyring keeps them in one collection) answers `locked`, `state` answers `locked`, and the
    // items are kept.
    void setLocked(bool locked);
    bool isLocked() const;
    // Makes every call (items, `state`, `unlock`) answer `notAnswering` at once, or answer again.
    // Takes precedence over the lock and the scripted failures.
    void setNotAnswering(bool notAnswering);
    // A keyring that hangs at a change: the next `operation` (write, remove or removeAll) of
    // `service` (any service when empty) that would go through answers `notAnswering` without
    // being made yet, as a call the bound gave up on while the keyring daemon still has it. From
    // then on every call answers `notAnswering` until the test says how the held call ends:
    // `landLate` makes it (as it would have been made then) and `dropLate` never does; either way
    // the keyring answers again. Only one call is held at a time.
    void answerLate(Operation operation, const QString &service = {});
    void landLate();
    void dropLate();
    // Whether a call is held now (armed by `answerLate` and reached).
    bool holdsLateCall() const;

    // Locks the keyring once `operations` more item operations have gone through (0: before the
    // next one), as a keyring that locks midway through a series of calls; -1 never.
    void lockAfter(int operations);
    // A Secret Service with no default keyring yet: reads find nothing kept, writes answer
    // `noKeyring` (they would make the desktop ask for a new keyring's password), `state` answers
    // `noKeyring`, and `unlock` is the desktop's prompt to create one (answered as an unlock
    // prompt: `unlocks` creates it, `cancels` leaves none).
    void setNoKeyring(bool noKeyring);
    // How later unlock prompts are answered (`unlocks` until set).
    void setUnlockAnswer(UnlockAnswer answer);
    // Answers the prompts left open by `UnlockAnswer::waits`: `unlocks` unlocks the keyring first,
    // `cancels` leaves it locked (`waits` is ignored). The waiting `unlock` calls resume on the next
    // turn of their event loop.
    void answerUnlock(UnlockAnswer answer);
    // How many prompts `unlock` has raised (a call that joins an open prompt raises none, and none
    // is raised when the keyring is not locked).
    int unlockPrompts() const;
    // Whether a prompt is open now.
    bool unlockPending() const;
    // How many open prompts a call found unlocked elsewhere (their askers were answered `success`).
    int unlocksSeenElsewhere() const;

    // Every item of a keychain, in service and account order.
    QList<Item> allItems(Keychain keychain) const;
    // Puts an item in place without going through `write` (for example a legacy item).
    void seed(Keychain keychain, const Item &item);

private:
    using Key = std::tuple<int, QString, QString>;
    // The status an item operation answers before touching the items; `success` lets it go on.
    // Counts the operation towards `lockAfter`.
    Status refusal(Operation operation);
    // An open prompt whose keyring is open now (unlocked elsewhere): taken out, to be answered
    // `success` once the mutex is let go.
    std::shared_ptr<QPromise<Status>> takeSettledPrompt();
    static void settle(std::shared_ptr<QPromise<Status>> prompt);
    // Holds `change` back when `answerLate` waits for this call; true when it did (the call then
    // answers `notAnswering`).
    bool heldLate(Operation operation, const QString &service, std::function<void()> change);
    void endLate(bool lands);

    mutable QMutex m_mutex;
    std::map<Key, Item> m_items;
    QHash<int, Status> m_failures;
    bool m_locked = false;
    bool m_notAnswering = false;
    bool m_noKeyring = false;
    int m_lockAfter = -1;
    int m_unlocksSeenElsewhere = 0;
    UnlockAnswer m_unlockAnswer = UnlockAnswer::unlocks;
    int m_unlockPrompts = 0;
    std::shared_ptr<QPromise<Status>> m_pendingUnlock;
    struct LateCall
    {
        Operation operation;
        QString service;
    };
    std::optional<LateCall> m_lateArmed;
    std::function<void()> m_lateChange; // set while a call is held
};
