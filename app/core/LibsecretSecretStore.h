#pragma once

#include "app/core/SecretStore.h"

#include <chrono>
#include <memory>

// The system keyring through libsecret (the freedesktop Secret Service). Items are stored in the
// default collection under one schema with the attributes "service", "account", "keychain"
// ("dataProtection" or "legacy") and "synchronizable". GLib stays inside the .cpp file.
//
// Every Secret Service call runs on a thread of the store's own, so a keyring daemon that hangs
// never holds the caller for longer than `bound`. That thread checks the keyring as soon as the
// store is made, so the check overlaps whatever the program does before its first keyring call. A call that is not answered within it answers
// `notAnswering`; from then on every call answers `notAnswering` at once, without waiting again,
// until a check repeated every `recheck` on the store's thread finds the keyring answering.
// The item operations never prompt: a locked default collection answers `locked`. Only `unlock`
// raises the desktop's prompt, and waits for it on a thread of its own, so reads keep answering
// (`locked`) while the prompt is open.
//
// The Secret Service's bus name is watched: when a keyring daemon is started again (a new owner),
// comes back after none, or goes away, the store connects afresh (libsecret's own connection to
// the old daemon is dropped), asks the keyring's state at once and tells it to `KeyringAnswers`.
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

    struct Worker;

private:
    std::shared_ptr<Worker> m_worker;
};
