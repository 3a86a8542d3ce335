#pragma once

#include "app/core/SecretStore.h"

// The system keyring through libsecret (the freedesktop Secret Service). Items are stored in the
// default collection under one schema with the attributes "service", "account", "keychain"
// ("dataProtection" or "legacy") and "synchronizable". GLib stays inside the .cpp file.
class LibsecretSecretStore final : public SecretStore
{
public:
    Status find(Keychain keychain, const QString &service, const QString &account, QByteArray &data) override;
    Status write(Keychain keychain, const Item &item) override;
    Status remove(Keychain keychain, const QString &service, const QString &account) override;
    Status list(Keychain keychain, const QString &service, QList<Item> &items) override;
    Status removeAll(Keychain keychain, const QString &service) override;
};
