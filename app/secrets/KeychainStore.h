#pragma once

#include "app/core/BrevanoError.h"
#include "app/core/SecretRead.h"
#include "app/core/SecretStore.h"
#include "app/core/SecretWrite.h"
#include "app/secrets/KeyBundleProfile.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>

// Single values that belong to no credential (in practice only the AI subscription token), one
// keyring item per account under the profile-scoped service "com.vandrelstudio.vandrelstore".
// Accounts the user removed are remembered in the profile-scoped setting "keychain.tombstoned",
// so a copy that could not be deleted (or that comes back) stays hidden until the next `set`.
//
// Stateless and synchronous; the scoped names are worked out from the current profile at each call.
namespace KeychainStore {

enum class Account {
    anthropicOAuthAccessToken,
    ascKeyID,
    ascIssuerID,
    ascPrivateKeyP8,
    playServiceAccountJSON,
};
QString rawValue(Account account);

// Failed keyring writes are reported as SecretStoreError ("Keychain error <status>" for codes
// without a sentence of their own), the same error the credential secret store throws.
using KeychainError = SecretStoreError;

// Thrown where a value cannot be turned into the bytes to store.
class DecodeFailure : public BrevanoError
{
public:
    DecodeFailure();
};

QString service(); // unscoped: "com.vandrelstudio.vandrelstore"
QString tombstoneKey(); // unscoped: "keychain.tombstoned"

// The account's bytes: none when the account is tombstoned or has no item; cannot tell when the
// keyring cannot answer (locked, not answering, unavailable), which is not a value that is not there.
SecretRead<QByteArray> read(Account account);
// The account's item as the keyring holds it, tombstone or not (whether a removal went through).
SecretRead<QByteArray> readItem(Account account);
// Clears the account's tombstone, then stores the bytes as a synchronisable item; an existing
// item is replaced only once the new value is stored. Throws KeychainError when the keyring refuses,
// SecretWriteUnconfirmed (a KeychainError) when it did not answer in time: the value may be kept.
void set(const QByteArray &bytes, Account account);
// Tombstones the account and removes its item; when the keyring refuses the removal the value is
// blanked. Never throws; the answer is the removal's: done when no item is left, refused (the item
// is then hidden by the tombstone, not gone) or not confirmed (it may still go; hidden meanwhile,
// and made again by the keyring layer once the keyring answers, if it did not go).
SecretWrite remove(Account account);

// The AI subscription token ("anthropicOAuthAccessToken") as the key bundle reads and restores it.
KeyBundleProfile::TokenAccess subscriptionTokenAccess();

QSet<QString> tombstones();
void saveTombstones(const QSet<QString> &accounts);

} // namespace KeychainStore
