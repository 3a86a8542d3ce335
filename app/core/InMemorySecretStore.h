#pragma once

#include "app/core/SecretStore.h"

#include <QHash>
#include <QMutex>
#include <map>
#include <tuple>

// A keyring that lives only in memory, for tests (and nothing else: the program never falls back
// to it). It behaves like the system keyring, and a test can make any operation fail with a
// chosen status to check how callers handle keyring failures.
class InMemorySecretStore final : public SecretStore
{
public:
    enum class Operation { find, write, remove, list, removeAll };

    Status find(Keychain keychain, const QString &service, const QString &account, QByteArray &data) override;
    Status write(Keychain keychain, const Item &item) override;
    Status remove(Keychain keychain, const QString &service, const QString &account) override;
    Status list(Keychain keychain, const QString &service, QList<Item> &items) override;
    Status removeAll(Keychain keychain, const QString &service) override;

    // Makes every later call of the operation fail with `status`; `success` clears it.
    void setFailure(Operation operation, Status status);
    // Every item of a keychain, in service and account order.
    QList<Item> allItems(Keychain keychain) const;
    // Puts an item in place without going through `write` (for example a legacy item).
    void seed(Keychain keychain, const Item &item);

private:
    using Key = std::tuple<int, QString, QString>;
    Status failure(Operation operation) const;

    mutable QMutex m_mutex;
    std::map<Key, Item> m_items;
    QHash<int, Status> m_failures;
};
