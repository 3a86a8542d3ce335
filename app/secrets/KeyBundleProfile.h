#pragma once

#include "app/secrets/KeyBundle.h"

#include <functional>

class ModelContext;

// The active profile as the key bundle reads and changes it: credential rows and release targets
// of the profile's model context (main thread only), credential and slot secrets through
// CredentialSync, and the AI subscription token through the accessors it is given (the
// single-value keychain store; without them the profile has no token and a bundle's token is not
// restored).
class KeyBundleProfile : public KeyBundle::ProfileAccess
{
public:
    struct TokenAccess
    {
        // The stored token; none when there is none or the user removed it.
        std::function<SecretRead<QByteArray>()> read;
        // Stores the token; throws when the keyring refuses.
        std::function<void(const QByteArray &)> write;
    };

    explicit KeyBundleProfile(ModelContext &context, TokenAccess token = {});

    QList<KeyBundle::Credential> credentials() override;
    QList<QUuid> releaseTargetIDs() override;
    void insertCredential(const KeyBundle::Credential &credential) override;
    void saveCredentials() override;
    SecretRead<QByteArray> readSecret(const QUuid &slot, bool legacyKeyring) override;
    void writeSecret(const QByteArray &data, const QUuid &slot) override;
    SecretRead<QByteArray> subscriptionToken() override;
    void setSubscriptionToken(const QByteArray &token) override;

private:
    ModelContext &m_context;
    TokenAccess m_token;
};
