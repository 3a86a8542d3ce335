#include "app/core/KeyringPromises.h"

#include "app/core/KeyringAnswers.h"
#include "app/core/SecretRead.h"
#include "app/core/SecretWrite.h"

#include "app/core/UserDefaults.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <algorithm>
#include <optional>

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

bool KeyringPromises::sameItem(const Pending &pending, const SecretStore *store, const Change &change)
{
    const Change &kept = pending.change;
    if (pending.store.lock().get() != store || kept.keychain != change.keychain || kept.service != change.service)
        return false;
    // A delete of all the service's items and any later change in the service: the later one is
    // the user's latest word there.
    return change.kind == Kind::eraseAll || kept.kind == Kind::eraseAll || kept.account == change.account;
}

void KeyringPromises::keep(const std::shared_ptr<SecretStore> &store, Change change)
{
    if (!store)
        return;
    std::lock_guard lock(m_mutex);
    Pending next {store, change};
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (!sameItem(*it, store.get(), change)) {
            ++it;
            continue;
        }
        // The older change is over: only the latest is looked at. A write over a delete to be made
        // again still keeps the deleted bytes from coming back.
        if (change.kind == Kind::write) {
            if (it->change.kind == Kind::erase && it->change.makeAgain) {
                next.deleteUnder = true;
                next.keptDigests.clear();
            } else if (it->change.kind == Kind::write && it->deleteUnder) {
                next.deleteUnder = true;
                next.keptDigests = it->keptDigests;
                if (!it->change.digest.isEmpty())
                    next.keptDigests.append(it->change.digest);
            }
        }
        it = m_pending.erase(it);
    }
    m_pending.append(std::move(next));
}

void KeyringPromises::supersede(const SecretStore *store, const Change &answered)
{
    std::lock_guard lock(m_mutex);
    m_pending.removeIf([&](const Pending &pending) { return sameItem(pending, store, answered); });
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

QList<KeyringPromises::Change> KeyringPromises::pending() const
{
    std::lock_guard lock(m_mutex);
    QList<Change> changes;
    for (const Pending &kept : m_pending)
        changes.append(kept.change);
    return changes;
}

namespace {

QString kindName(KeyringPromises::Kind kind)
{
    switch (kind) {
    case KeyringPromises::Kind::write:
        return QStringLiteral("write");
    case KeyringPromises::Kind::erase:
        return QStringLiteral("delete");
    case KeyringPromises::Kind::eraseAll:
        return QStringLiteral("deleteAll");
    }
    return {};
}

// More than any quit leaves; a longer record is not Brevano's own.
constexpr qsizetype mostRecorded = 64;

} // namespace

QString KeyringPromises::recordKey()
{
    return QStringLiteral("keyring.unconfirmedAtQuit");
}

void KeyringPromises::recordAtQuit(const QList<Change> &waiting) const
{
    QJsonArray records;
    for (const Change &change : pending() + waiting) {
        if (records.size() >= mostRecorded)
            break;
        // The item and the kind of change only: the bytes, or anything that could tell them, stay out.
        QJsonObject record;
        record.insert(QStringLiteral("kind"), kindName(change.kind));
        record.insert(QStringLiteral("keychain"),
            change.keychain == SecretStore::Keychain::legacy ? QStringLiteral("legacy") : QStringLiteral("dataProtection"));
        record.insert(QStringLiteral("service"), change.service);
        record.insert(QStringLiteral("account"), change.account);
        records.append(record);
    }
    UserDefaults &defaults = UserDefaults::standard();
    if (records.isEmpty()) {
        if (defaults.contains(recordKey()))
            defaults.remove(recordKey());
        return;
    }
    qCInfo(lcKeyring) << records.size() << "keyring changes not confirmed at quit are recorded for the next start";
    defaults.setValue(recordKey(), records);
}

void KeyringPromises::takeRecordedAtQuit(const std::shared_ptr<SecretStore> &store)
{
    UserDefaults &defaults = UserDefaults::standard();
    const std::optional<QJsonValue> value = defaults.value(recordKey());
    if (!value)
        return;
    defaults.remove(recordKey());
    if (!store || !value->isArray())
        return;
    const QJsonArray records = value->toArray();
    for (qsizetype i = 0; i < records.size() && i < mostRecorded; ++i) {
        const QJsonObject record = records.at(i).toObject();
        Change change;
        const QString kind = record.value(QStringLiteral("kind")).toString();
        if (kind == kindName(Kind::write))
            change.kind = Kind::write;
        else if (kind == kindName(Kind::erase))
            change.kind = Kind::erase;
        else if (kind == kindName(Kind::eraseAll))
            change.kind = Kind::eraseAll;
        else
            continue;
        const QString keychain = record.value(QStringLiteral("keychain")).toString();
        if (keychain != QStringLiteral("legacy") && keychain != QStringLiteral("dataProtection"))
            continue;
        change.keychain
            = keychain == QStringLiteral("legacy") ? SecretStore::Keychain::legacy : SecretStore::Keychain::dataProtection;
        change.service = record.value(QStringLiteral("service")).toString();
        change.account = record.value(QStringLiteral("account")).toString();
        if (change.service.isEmpty() || (change.kind != Kind::eraseAll && change.account.isEmpty()))
            continue;
        // Only looked at: nothing is made again on the word of a file.
        change.makeAgain = false;
        change.atLastQuit = true;
        std::lock_guard lock(m_mutex);
        // A change made in this run already is the newer one.
        if (std::none_of(m_pending.cbegin(), m_pending.cend(),
                [&](const Pending &kept) { return sameItem(kept, store.get(), change); }))
            m_pending.append({store, change});
    }
}

QCoro::Task<void> KeyringPromises::settleBefore(std::chrono::milliseconds bound)
{
    if (pendingCount() == 0)
        co_return;
    QElapsedTimer waited;
    waited.start();
    // A keyring that has answered since its last doubt is looked at now; one still in doubt is only
    // waited for (a look would wait out the store's whole bound on a keyring that hangs).
    if (!KeyringAnswers::shared().inDoubt())
        settle();
    while (pendingCount() > 0) {
        const auto left = bound - std::chrono::milliseconds(waited.elapsed());
        if (left <= std::chrono::milliseconds::zero())
            break;
        co_await qCoro(this, &KeyringPromises::settled, left);
    }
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
    std::optional<QByteArray> found;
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
        if (read.isFound())
            found = read.value();
        if (change.kind != Kind::write)
            holds = !found;
        else if (change.atLastQuit)
            holds = found.has_value(); // no digest recorded: an item is all that can be seen
        else
            holds = found && digestOf(*found) == change.digest;
    }
    // Replaced by a newer change while the keyring was asked: nothing of it to tell.
    if (!take(pending))
        return true;
    if (holds)
        return told(Outcome::made);
    if (change.kind == Kind::write) {
        // Bytes from before a delete the user asked for never come back with a write that did not land.
        if (pending.deleteUnder && found && !pending.keptDigests.contains(digestOf(*found)))
            store->erase(change.keychain, change.service, change.account, SecretStore::Unconfirmed::makeAgain);
        return told(Outcome::notMade);
    }
    if (!change.makeAgain)
        return told(Outcome::notMade);

    // The delete never landed: made again, as the user asked.
    const SecretWrite again
        = store->erase(change.keychain, change.service, change.account, SecretStore::Unconfirmed::makeAgain);
    if (again.notConfirmedYet())
        return false; // kept again by the store, for the keyring's next answer
    return again.isDone() ? told(Outcome::made) : told(Outcome::refused, again.status());
}
