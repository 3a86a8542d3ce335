/*
 * Keeps keychain items in one ordered map and plays back scripted keyring behaviour around it.
 * Item operations first ask `refusal` whether they may go on; changes then pass `heldLate`, which
 * can park them as a closure until `endLate` runs or drops it. `unlock` either answers from the
 * script or waits on a shared promise, which is finished by `answerUnlock` or by a `find`, `list`
 * or `state` that meets an open keyring. One mutex guards all of this state, and promises are
 * finished only after it is released.
 */
#include "app/core/InMemorySecretStore.h"

#include <QCoroFuture>
#include <QFuture>
#include <QMutexLocker>

namespace {

// The number leads each `Key`, so one map holds the items of every keychain and iterates them
// keychain by keychain.
int keychainIndex(SecretStore::Keychain keychain)
{
    return static_cast<int>(keychain);
}

} // namespace

// Expects the caller to hold `m_mutex`. The order of the checks decides which status wins: a
// locked keyring hides both a missing one and a scripted failure.
SecretStore::Status InMemorySecretStore::refusal(Operation operation)
{
    // Returning before the countdown means that calls made while the keyring hangs do not use up
    // `lockAfter`.
    if (m_notAnswering)
        return Status::notAnswering;
    // After `lockAfter(2)` two calls take the counter from 2 to 1 to 0; the third finds 0, locks,
    // and leaves -1. The lock therefore fires once, and a later `setLocked(false)` is not undone
    // by the next call.
    if (m_lockAfter == 0)
        m_locked = true;
    if (m_lockAfter >= 0)
        --m_lockAfter;
    if (m_locked)
        return Status::locked;
    if (m_noKeyring && operation == Operation::write)
        return Status::noKeyring;
    return m_failures.value(static_cast<int>(operation), Status::success);
}

// Needs `m_mutex` held. The exchange empties the member, so just one call gets the promise to
// finish, while waiting `unlock` calls keep their own references to it.
std::shared_ptr<QPromise<SecretStore::Status>> InMemorySecretStore::takeSettledPrompt()
{
    if (!m_pendingUnlock || m_notAnswering || m_locked || m_noKeyring)
        return nullptr;
    ++m_unlocksSeenElsewhere;
    return std::exchange(m_pendingUnlock, nullptr);
}

// Call this without `m_mutex`: the mutex is not recursive, so code reacting to the finished future
// could not enter the store again. Null means there was no prompt to answer.
void InMemorySecretStore::settle(std::shared_ptr<QPromise<Status>> prompt)
{
    if (!prompt)
        return;
    prompt->addResult(Status::success);
    prompt->finish();
}

void InMemorySecretStore::setFailure(Operation operation, Status status)
{
    QMutexLocker lock(&m_mutex);
    if (status == Status::success)
        m_failures.remove(static_cast<int>(operation));
    else
        m_failures.insert(static_cast<int>(operation), status);
}

SecretStore::Status InMemorySecretStore::find(
    Keychain keychain, const QString &service, const QString &account, QByteArray &data)
{
    std::shared_ptr<QPromise<Status>> settled;
    // The lambda limits the lock to the lookup, so that `settle` runs after it is released. A
    // prompt is settled even when the item is not found, and `data` changes only on success.
    const Status status = [&] {
        QMutexLocker lock(&m_mutex);
        if (const Status s = refusal(Operation::find); s != Status::success)
            return s;
        settled = takeSettledPrompt();
        const auto it = m_items.find({keychainIndex(keychain), service, account});
        if (it == m_items.end())
            return Status::itemNotFound;
        data = it->second.data;
        return Status::success;
    }();
    settle(std::move(settled));
    return status;
}

// Runs under `m_mutex` and after `refusal`, so a refused call leaves the arming in place for the
// next match. Once a call matches, the arming is used up and `m_notAnswering` blocks further calls
// until `endLate`.
bool InMemorySecretStore::heldLate(Operation operation, const QString &service, std::function<void()> change)
{
    if (!m_lateArmed || m_lateArmed->operation != operation
        || (!m_lateArmed->service.isEmpty() && m_lateArmed->service != service))
        return false;
    m_lateArmed.reset();
    m_lateChange = std::move(change);
    m_notAnswering = true;
    return true;
}

SecretStore::Status InMemorySecretStore::write(Keychain keychain, const Item &item)
{
    QMutexLocker lock(&m_mutex);
    if (const Status s = refusal(Operation::write); s != Status::success)
        return s;
    const Key key {keychainIndex(keychain), item.service, item.account};
    // The closure captures copies of the key and item because it may run long after the caller's
    // references are gone. It runs with the mutex already held, so it must not lock.
    if (heldLate(Operation::write, item.service, [this, key, item] { m_items[key] = item; }))
        return Status::notAnswering;
    m_items[key] = item;
    return Status::success;
}

SecretStore::Status InMemorySecretStore::remove(Keychain keychain, const QString &service, const QString &account)
{
    QMutexLocker lock(&m_mutex);
    if (const Status s = refusal(Operation::remove); s != Status::success)
        return s;
    const Key key {keychainIndex(keychain), service, account};
    // A held removal answers `notAnswering` whether or not the item exists; landing it later on a
    // missing key does nothing.
    if (heldLate(Operation::remove, service, [this, key] { m_items.erase(key); }))
        return Status::notAnswering;
    return m_items.erase(key) ? Status::success : Status::itemNotFound;
}

SecretStore::Status InMemorySecretStore::list(Keychain keychain, const QString &service, QList<Item> &items)
{
    std::shared_ptr<QPromise<Status>> settled;
    const Status status = [&] {
        QMutexLocker lock(&m_mutex);
        // Clearing comes before the refusal check, so a refused call hands back an empty list
        // rather than old entries.
        items.clear();
        if (const Status s = refusal(Operation::list); s != Status::success)
            return s;
        settled = takeSettledPrompt();
        for (const auto &[key, item] : m_items) {
            if (std::get<0>(key) == keychainIndex(keychain) && std::get<1>(key) == service)
                items.append(item);
        }
        return Status::success;
    }();
    settle(std::move(settled));
    return status;
}

SecretStore::Status InMemorySecretStore::removeAll(Keychain keychain, const QString &service)
{
    QMutexLocker lock(&m_mutex);
    if (const Status s = refusal(Operation::removeAll); s != Status::success)
        return s;
    // The same closure serves both paths: `heldLate` gets a copy, and the local one runs at once
    // if nothing was held. Matching no items still counts as success.
    auto change = [this, index = keychainIndex(keychain), service] {
        std::erase_if(m_items, [&](const auto &entry) {
            return std::get<0>(entry.first) == index && std::get<1>(entry.first) == service;
        });
    };
    if (heldLate(Operation::removeAll, service, change))
        return Status::notAnswering;
    change();
    return Status::success;
}

void InMemorySecretStore::answerLate(Operation operation, const QString &service)
{
    QMutexLocker lock(&m_mutex);
    m_lateArmed = LateCall {operation, service};
}

void InMemorySecretStore::endLate(bool lands)
{
    QMutexLocker lock(&m_mutex);
    // With no held call this leaves `m_notAnswering` alone, so a hang set through
    // `setNotAnswering` persists, as does an arming not yet reached.
    if (!m_lateChange)
        return;
    if (lands)
        m_lateChange();
    m_lateChange = nullptr;
    m_notAnswering = false;
}

void InMemorySecretStore::landLate()
{
    endLate(true);
}

void InMemorySecretStore::dropLate()
{
    endLate(false);
}

bool InMemorySecretStore::holdsLateCall() const
{
    QMutexLocker lock(&m_mutex);
    return m_lateChange != nullptr;
}

QList<SecretStore::Item> InMemorySecretStore::allItems(Keychain keychain) const
{
    QMutexLocker lock(&m_mutex);
    QList<Item> items;
    for (const auto &[key, item] : m_items) {
        if (std::get<0>(key) == keychainIndex(keychain))
            items.append(item);
    }
    return items;
}

void InMemorySecretStore::seed(Keychain keychain, const Item &item)
{
    QMutexLocker lock(&m_mutex);
    m_items[{keychainIndex(keychain), item.service, item.account}] = item;
}

SecretStore::Status InMemorySecretStore::state()
{
    std::shared_ptr<QPromise<Status>> settled;
    const Status status = [&] {
        QMutexLocker lock(&m_mutex);
        if (m_notAnswering)
            return Status::notAnswering;
        if (m_locked)
            return Status::locked;
        if (m_noKeyring)
            return Status::noKeyring;
        settled = takeSettledPrompt();
        return Status::success;
    }();
    settle(std::move(settled));
    return status;
}

// Callers that arrive while a prompt is open share its promise, so one answer resumes them all and
// the prompt is counted once. The inner block releases the mutex before `co_await`; holding it
// while suspended would block the very calls that can answer the prompt.
QCoro::Task<SecretStore::Status> InMemorySecretStore::unlock()
{
    std::shared_ptr<QPromise<Status>> promise;
    {
        QMutexLocker lock(&m_mutex);
        if (m_notAnswering)
            co_return Status::notAnswering;
        if (!m_locked && !m_noKeyring)
            co_return Status::success;
        if (!m_pendingUnlock) {
            ++m_unlockPrompts;
            switch (m_unlockAnswer) {
            case UnlockAnswer::unlocks:
                m_locked = false;
                m_noKeyring = false;
                co_return Status::success;
            case UnlockAnswer::cancels:
                co_return m_noKeyring ? Status::noKeyring : Status::locked;
            case UnlockAnswer::waits:
                m_pendingUnlock = std::make_shared<QPromise<Status>>();
                m_pendingUnlock->start();
                break;
            }
        }
        promise = m_pendingUnlock;
    }
    // The promise is kept alive by this frame until its answer has been read.
    const QFuture<Status> answer = promise->future();
    co_await answer;
    co_return answer.result();
}

// Changes only the flag. An open prompt stays pending after an unlock here until a `find`, `list`
// or `state` gets through and settles it.
void InMemorySecretStore::setLocked(bool locked)
{
    QMutexLocker lock(&m_mutex);
    m_locked = locked;
}

bool InMemorySecretStore::isLocked() const
{
    QMutexLocker lock(&m_mutex);
    return m_locked;
}

void InMemorySecretStore::setNotAnswering(bool notAnswering)
{
    QMutexLocker lock(&m_mutex);
    m_notAnswering = notAnswering;
}

void InMemorySecretStore::setUnlockAnswer(UnlockAnswer answer)
{
    QMutexLocker lock(&m_mutex);
    m_unlockAnswer = answer;
}

void InMemorySecretStore::answerUnlock(UnlockAnswer answer)
{
    std::shared_ptr<QPromise<Status>> promise;
    Status status = Status::locked;
    {
        QMutexLocker lock(&m_mutex);
        if (answer == UnlockAnswer::waits || !m_pendingUnlock)
            return;
        // Taking the promise out makes a second answer a no-op. The flags change before the
        // promise finishes, so resumed callers already see the new state.
        promise = std::exchange(m_pendingUnlock, nullptr);
        if (answer == UnlockAnswer::unlocks) {
            m_locked = false;
            m_noKeyring = false;
            status = Status::success;
        } else if (m_noKeyring) {
            status = Status::noKeyring;
        }
    }
    promise->addResult(status);
    promise->finish();
}

int InMemorySecretStore::unlockPrompts() const
{
    QMutexLocker lock(&m_mutex);
    return m_unlockPrompts;
}

bool InMemorySecretStore::unlockPending() const
{
    QMutexLocker lock(&m_mutex);
    return m_pendingUnlock != nullptr;
}

void InMemorySecretStore::lockAfter(int operations)
{
    QMutexLocker lock(&m_mutex);
    m_lockAfter = operations;
}

void InMemorySecretStore::setNoKeyring(bool noKeyring)
{
    QMutexLocker lock(&m_mutex);
    m_noKeyring = noKeyring;
}

int InMemorySecretStore::unlocksSeenElsewhere() const
{
    QMutexLocker lock(&m_mutex);
    return m_unlocksSeenElsewhere;
}
