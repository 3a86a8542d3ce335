#pragma once

#include "app/secrets/CredentialSync.h"

#include <gtest/gtest.h>
#include <optional>

namespace testsupport {

// What one keychain holds for a credential, for tests that compare it: nothing when none is kept.
// A keyring that cannot tell fails the test, so it never passes for "none".
inline std::optional<QByteArray> keptSecret(
    const QUuid &credentialID, SecretStore::Keychain keychain = SecretStore::Keychain::dataProtection)
{
    const auto read = CredentialSync::lookupSecretIn(keychain, credentialID);
    if (read.cannotTell())
        ADD_FAILURE() << "the keyring could not tell: " << read.describe().toStdString();
    return read.isFound() ? std::optional<QByteArray>(read.value()) : std::nullopt;
}

} // namespace testsupport
