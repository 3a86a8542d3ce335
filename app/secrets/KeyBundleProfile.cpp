/*
 * Forwards each request of the key bundle to one of three places: credential rows and release
 * targets to the model context, slot secrets to CredentialSync, and the subscription token to the
 * two optional callbacks given at construction.
 */
#include "app/secrets/KeyBundleProfile.h"

#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/model/ReleaseTarget.h"
#include "app/secrets/CredentialSync.h"

#include <stdexcept>

KeyBundleProfile::KeyBundleProfile(ModelContext &context, TokenAccess token)
    : m_context(context)
    , m_token(std::move(token))
{ }

QList<KeyBundle::Credential> KeyBundleProfile::credentials()
{
    QList<KeyBundle::Credential> out;
    // Rows become plain Credential values here, so callers never hold model objects.
    for (const auto &row : m_context.fetch<CredentialSet>())
        out.append(KeyBundle::Credential::from(*row));
    return out;
}

QList<QUuid> KeyBundleProfile::releaseTargetIDs()
{
    QList<QUuid> out;
    for (const auto &target : m_context.fetch<ReleaseTarget>())
        out.append(target->id());
    return out;
}

void KeyBundleProfile::insertCredential(const KeyBundle::Credential &credential)
{
    // Only inserts; saving is left to saveCredentials, so several rows can share one save.
    m_context.insert(credential.makeRow());
}

void KeyBundleProfile::saveCredentials()
{
    m_context.save();
}

SecretRead<QByteArray> KeyBundleProfile::readSecret(const QUuid &slot, bool legacyKeyring)
{
    return CredentialSync::lookupSecretIn(legacyKeyring ? SecretStore::Keychain::legacy : SecretStore::Keychain::dataProtection, slot);
}

void KeyBundleProfile::writeSecret(const QByteArray &data, const QUuid &slot)
{
    CredentialSync::writeSecret(data, slot);
}

SecretRead<QByteArray> KeyBundleProfile::subscriptionToken()
{
    return m_token.read ? m_token.read() : SecretRead<QByteArray>::none();
}

void KeyBundleProfile::setSubscriptionToken(const QByteArray &token)
{
    // Reading without a callback gives none, but a write must throw, or the caller would take the
    // token as stored.
    if (!m_token.write)
        throw std::runtime_error("no token store");
    m_token.write(token);
}
