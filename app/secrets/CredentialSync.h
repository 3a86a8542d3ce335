#pragma once

#include "app/core/SecretRead.h"
#include "app/core/SecretStore.h"
#include "app/secrets/KeyBundle.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

class CredentialSet;
class ModelContext;

// The one place where a credential's secret lives: one keyring item per credential, found by the
// credential's id under the profile-scoped service "com.vandrelstudio.vandrelstore.credentials".
// Items are written to the normal keychain only; a secret still in the legacy keychain is moved
// across on first use. While the profile's "credentialSyncEnabled" setting is on (absent counts as
// on) items are written synchronisable, and App Store Connect and Google Play credentials also
// get a metadata item that lets another computer rebuild the credential row.
//
// All operations are synchronous, read the current profile space afresh on every call and use the
// shared SecretStore; none of them puts a secret in a log or an error text.
class CredentialSync
{
public:
    static QString secretService();
    static QString metaService();

    // The twelve values of a CredentialSet, as kept in its metadata item: the public fields a keys
    // file carries plus the verification date.
    struct Meta : KeyBundle::Credential
    {
        std::optional<QDateTime> lastVerifiedAt;

        static Meta from(const CredentialSet &credential);
        // A new, free-standing CredentialSet carrying every value of the record.
        std::shared_ptr<CredentialSet> makeCredential() const;

        friend bool operator==(const Meta &, const Meta &) = default;
    };

    // The credential's secret: found, none, or the keyring cannot tell. A secret kept only in the
    // legacy keychain is moved across on the way (a failed move is only logged: the secret is still
    // found). The legacy keychain is read only when the normal one answered that it has none, so a
    // keyring that cannot tell never gets an older copy written over a newer secret.
    static SecretRead<QByteArray> lookupSecret(const QUuid &credentialID);
    // The secret as one keychain holds it, nothing moved (for the key bundle, which reads both).
    static SecretRead<QByteArray> lookupSecretIn(SecretStore::Keychain keychain, const QUuid &credentialID);
    // Whether the credential can be used, with the keyring's answer: found when complete, none when
    // incomplete, else why the keyring cannot tell.
    static SecretPresence completeness(const CredentialSet &credential);
    // Stores the secret (an existing one is replaced only once the new one is written) and then
    // removes a legacy copy. Throws SecretStoreError when the keyring refuses, and
    // SecretWriteUnconfirmed (a SecretStoreError) when it did not answer in time: the secret may
    // then be kept all the same, as a read once the keyring answers tells.
    static void writeSecret(const QByteArray &secret, const QUuid &credentialID);
    // Removes the secret from both keychains, with any copies of it kept aside
    // (SecretRecordCoding::keepAside; a copy that could not be removed is told after the secret's
    // own answer); a missing item is not an error. Throws
    // SecretWriteUnconfirmed when a delete was not confirmed (it may still land), else
    // SecretStoreError with the first refusal.
    static void deleteSecret(const QUuid &credentialID);
    // Whether either keychain still holds the credential's secret, nothing moved: found, none
    // (gone from both), or the keyring cannot tell. What a delete that was not confirmed did.
    static SecretPresence secretKept(const QUuid &credentialID);
    static bool isSyncEnabled();

    // Every decodable metadata record of the current profile.
    static QList<Meta> readAllMeta();
    // The same, with the keyring's answer: anything but `success` leaves `records` empty.
    static SecretStore::Status readAllMeta(QList<Meta> &records);
    // Replaces the record's item; failures are swallowed.
    static void writeMeta(const Meta &meta);
    // Removes the credential's metadata item; a missing item is not an error, and a failure is
    // only logged (the record of a deleted credential is skipped by every reader without a secret).
    static void deleteMeta(const QUuid &credentialID);
    // Writes the credential's metadata item when sync is on; GitHub credentials never get one.
    static void publishMeta(const CredentialSet &credential);
    // Two-way reconciliation of the context with the metadata items: rows are made for records
    // whose credential is missing here and whose secret is present; records are published for
    // local App Store Connect and Google Play credentials that have none. Nothing when sync is off.
    // While the keyring cannot answer (locked, not answering, ...) nothing is made, written or
    // removed; the answer is then the keyring's status (`success` otherwise), for a screen to say.
    static SecretStore::Status restoreMissingCredentials(ModelContext &context);

    // Lets CredentialSet::completeness ask `lookupSecret` (the model cannot reach the keyring).
    static void installSecretLookup();
};

// {"id", "name", "type", "createdAt", ...}: dates as seconds since 2001-01-01 00:00:00 UTC, optional
// values left out when absent. "id", "name", "type" and "createdAt" are required.
QJsonValue toJson(const CredentialSync::Meta &meta);
void fromJson(const QJsonValue &json, CredentialSync::Meta &out);
