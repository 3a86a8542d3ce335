#include "app/core/KeyringPromises.h"

#include "app/core/KeyringAnswers.h"
#include "app/core/SecretRead.h"
#include "app/core/SecretWrite.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcKeyring)

using Status = SecretStore::Status;

KeyringPromises::KeyringPromises(QObject *parent)
    : QObject(parent)
{ }

KeyringPromises &KeyringPromises::shared()
{
    // Lives as long as the process, on the main thread, where the keyring's answers are heard.
    static KeyringPromises *promises = [] {
        qRegisterMetaType<KeyringPromises::Settled>();
        auto *made = new KeyringPromises;
        if (QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        connect(&KeyringAnswers::shared(), &KeyringAnswers::answeredAgain, made, &KeyringPromises::settle);
        return made;
    }();
    return *promises;
}

QByteArray KeyringPromises::digestOf(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

void KeyringPromises::keep(const std::shared_ptr<SecretStore> &store, Change change)
{
    if (!store)
        return;
    std::lock_guard lock(m_mutex);
    // The same change asked again is one promise.
    for (Pending &pending : m_pending) {
        if (pending.store.lock() == store && pending.change.kind == change.kind
            && pending.change.keychain == change.keychain && pending.change.service == change.service
            && pending.change.account == change.account) {
            pending.change = std::move(change);
            return;
        }
    }
    m_pending.append({store, std::move(change)});
}

void KeyringPromises::supersede(const SecretStore *store, const Change &answered)
{
    std::lock_guard lock(m_mutex);
    m_pending.removeIf([&](const Pending &pending) {
        const Change &kept = pending.change;
        if (pending.store.lock().get() != store || kept.keychain != answered.keychain
            || kept.service != answered.service)
            return false;
        return answered.kind == Kind::eraseAll || kept.kind == Kind::eraseAll || kept.account == answered.account;
    });
}

bool KeyringPromises::isPending(SecretStore::Keychain keychain, const QString &service, const QString &account) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_pending.cbegin(), m_pending.cend(), [&](const Pending &pending) {
        return pending.change.keychain == keychain && pending.change.service == service
            && pending.change.account == account;
    });
}

qsizetype KeyringPromises::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_pending.size();
}

bool KeyringPromises::take(const Pending &pending)
{
    std::lock_guard lock(m_mutex);
    const auto it = std::find_if(m_pending.begin(), m_pending.end(), [&](const Pending &kept) {
        return kept.change == pending.change && kept.store.lock() == pending.store.lock();
    });
    if (it == m_pending.end())
        return false;
    m_pending.erase(it);
    return true;
}

void KeyringPromises::settle()
{
    // A look already under way takes every promise in turn.
    if (m_settling)
        return;
    m_settling = true;
    QList<Pending> kept;
    {
        std::lock_guard lock(m_mutex);
        kept = m_pending;
    }
    for (const Pending &pending : kept) {
        if (!settleOne(pending))
            break; // the keyring cannot tell now; its next answer brings the next look
    }
    m_settling = false;
}

bool KeyringPromises::settleOne(const Pending &pending)
{
    const std::shared_ptr<SecretStore> store = pending.store.lock();
    if (!store) {
        take(pending);
        return true;
    }
    const Change &change = pending.change;
    const auto told = [&](Outcome outcome, Status status = Status::success) {
        qCInfo(lcKeyring) << "a keyring change that was not confirmed is settled: kind" << static_cast<int>(change.kind)
                          << "outcome" << static_cast<int>(outcome);
        Q_EMIT settled({change, outcome, status});
        return true;
    };

    // Whether what the change was to leave is there: a write's bytes, no deleted item.
    bool holds = false;
    if (change.kind == Kind::eraseAll) {
        QList<SecretStore::Item> items;
        const Status status = store->list(change.keychain, change.service, items);
        KeyringAnswers::shared().note(status);
        if (status != Status::success)
            return false;
        holds = items.isEmpty();
    } else {
        const SecretRead<QByteArray> read = store->lookup(change.keychain, change.service, change.account);
        if (read.cannotTell())
            return false;
        holds = change.kind == Kind::write ? read.isFound() && digestOf(read.value()) == change.digest
                                           : read.isNone();
    }
    // Replaced by a newer answered change while the keyring was asked: nothing of it to tell.
    if (!take(pending))
        return true;
    if (holds)
        return told(Outcome::made);
    if (change.kind == Kind::write || !change.makeAgain)
        return told(Outcome::notMade);

    // The delete never landed: made again, as the user asked.
    const SecretWrite again
        = store->erase(change.keychain, change.service, change.account, SecretStore::Unconfirmed::makeAgain);
    if (again.notConfirmedYet())
        return false; // kept again by the store, for the keyring's next answer
    return again.isDone() ? told(Outcome::made) : told(Outcome::refused, again.status());
}
