#pragma once

#include "app/core/KeyringConnection.h"
#include "app/core/KeyringNews.h"
#include "app/core/KeyringUnlock.h"
#include "app/core/KeyringWorker.h"
#include "app/core/SecretStore.h"

#include <chrono>

// The system keyring through libsecret (the freedesktop Secret Service). Items are stored in the
// default collection under one schema with the attributes "service", "account", "keychain"
// ("dataProtection" or "legacy") and "synchronizable". The only place that calls libsecret; GLib
// stays inside the .cpp files.
//
// Every call runs on the store's own thread (`KeyringWorker`), so a keyring daemon that hangs never
// holds the caller for longer than `bound`; a keyring that did not answer is answered for at once
// (`notAnswering`) until a check repeated every `recheck` finds it answering again. The item
// operations never prompt: a locked default collection answers `locked`. Only `unlock` raises the
// desktop's prompt (`KeyringUnlock`), on a thread of its own, so reads keep answering (`locked`)
// while the prompt is open.
//
// The Secret Service's bus name is watched (`KeyringNameWatch`): when a keyring daemon is started
// again (a new owner), comes back after none, or goes away, the store connects afresh
// (`KeyringConnection`), asks the keyring's state at once and tells it (`KeyringNews`).
class LibsecretSecretStore final : public SecretStore
{
public:
    // A local Secret Service answers in milliseconds; the bound is kept short, so a screen that
    // reads behind a keyring that does not answer hears so soon (the start reads off the main
    // thread and never waits on it).
    explicit LibsecretSecretStore(std::chrono::milliseconds bound = std::chrono::milliseconds(1500),
        std::chrono::milliseconds recheck = std::chrono::seconds(2));
    ~LibsecretSecretStore() override;

    // How long later calls wait for the keyring before they answer `notAnswering`.
    void setBound(std::chrono::milliseconds bound);

    Status find(Keychain keychain, const QString &service, const QString &account, QByteArray &data) override;
    Status write(Keychain keychain, const Item &item) override;
    Status remove(Keychain keychain, const QString &service, const QString &account) override;
    Status list(Keychain keychain, const QString &service, QList<Item> &items) override;
    Status removeAll(Keychain keychain, const QString &service) override;
    Status state() override;
    QCoro::Task<Status> unlock() override;
    void reconnect() override;

private:
    KeyringUnlock m_unlock;
    KeyringNews m_news;
    KeyringWorker m_worker;
    // Last, so it ends first: its thread tells the worker of a move.
    KeyringNameWatch m_watch;
};
