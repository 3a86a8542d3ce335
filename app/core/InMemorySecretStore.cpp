#include "app/core/InMemorySecretStore.h"

#include <QMutexLocker>

namespace {

int keychainIndex(SecretStore::Keychain keychain)
{
    return static_cast<int>(keychain);
}

} // namespace

SecretStore::Status InMemorySecretStore::failure(Operation operation) const
{
    return m_failures.value(static_cast<int>(operation), Status::success);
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
    QMutexLocker lock(&m_mutex);
    if (const Status s = failure(Operation::find); s != Status::success)
        return s;
    const auto it = m_items.find({keychainIndex(keychain), service, account});
    if (it == m_items.end())
        return Status::itemNotFound;
    data = it->second.data;
    return Status::success;
}

SecretStore::Status InMemorySecretStore::write(Keychain keychain, const Item &item)
{
    QMutexLocker lock(&m_mutex);
    if (const Status s = failure(Operation::write); s != Status::success)
        return s;
    m_items[{keychainIndex(keychain), item.service, item.account}] = item;
    return Status::success;
}

SecretStore::Status InMemorySecretStore::remove(Keychain keychain, const QString &service, const QString &account)
{
    QMutexLocker lock(&m_mutex);
    if (const Status s = failure(Operation::remove); s != Status::success)
        return s;
    return m_items.erase({keychainIndex(keychain), service, account}) ? Status::success : Status::itemNotFound;
}

SecretStore::Status InMemorySecretStore::list(Keychain keychain, const QString &service, QList<Item> &items)
{
    QMutexLocker lock(&m_mutex);
    items.clear();
    if (const Status s = failure(Operation::list); s != Status::success)
        return s;
    for (const auto &[key, item] : m_items) {
        if (std::get<0>(key) == keychainIndex(keychain) && std::get<1>(key) == service)
            items.append(item);
    }
    return Status::success;
}

SecretStore::Status InMemorySecretStore::removeAll(Keychain keychain, const QString &service)
{
    QMutexLocker lock(&m_mutex);
    if (const Status s = failure(Operation::removeAll); s != Status::success)
        return s;
    std::erase_if(m_items, [&](const auto &entry) {
        return std::get<0>(entry.first) == keychainIndex(keychain) && std::get<1>(entry.first) == service;
    });
    return Status::success;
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
