#pragma once

#include "app/core/SecretRead.h"
#include "app/core/BrevanoError.h"
#include "app/model/CredentialType.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

class CredentialSet;

// Carries a profile's store keys between computers inside an export folder: the public fields of
// every credential, every secret kept for a credential, a release target or a signing
// certificate, and the AI subscription token, sealed under a password the user types
// (PBKDF2-HMAC-SHA256, AES-256-GCM). On import it adds what the receiving profile lacks and never
// overwrites what is there. No file work here: `seal` returns the bytes of
// "credentials.encrypted.json" and `open` takes them. `seal`, `open` and `deriveKey` are pure and
// slow (600,000 derivation rounds): run them off the main thread.
class KeyBundle
{
public:
    static constexpr int formatVersion = 1;
    static constexpr qint64 iterations = 600000;
    // A file asking for more rounds than this (or for none) is unreadable, so a crafted file
    // cannot hold an import for hours.
    static constexpr qint64 maximumIterations = 10'000'000;
    static constexpr qsizetype saltSize = 16;
    static QString fileName() { return QStringLiteral("credentials.encrypted.json"); }
    // Store keys, a keystore and a few certificates in base64 stay far below this; a larger
    // file is not read.
    static constexpr qint64 maxFileBytes = 16 * 1024 * 1024;

    class KeyError : public BrevanoError
    {
    public:
        enum class Kind { wrongPassword, unreadable, keyDerivation };

        explicit KeyError(Kind kind, QString detail = {});
        Kind kind() const noexcept { return m_kind; }

    private:
        Kind m_kind;
    };

    // A credential without its secret and without its verification date.
    struct Credential
    {
        QUuid id;
        QString name;
        CredentialType type = CredentialType::appStoreConnect;
        QDateTime createdAt;
        std::optional<QString> ascKeyID;
        std::optional<QString> ascIssuerID;
        std::optional<QString> ascTeamName;
        std::optional<QString> githubLogin;
        std::optional<qint64> githubUserID;
        std::optional<QString> githubAuthModeRaw;
        std::optional<QDateTime> githubTokenExpiresAt;

        // The public fields of a credential row; its verification date stays behind.
        static Credential from(const CredentialSet &row);
        // A new, free-standing row with these fields and no verification date.
        std::shared_ptr<CredentialSet> makeRow() const;

        friend bool operator==(const Credential &, const Credential &) = default;
    };

    // One keyring secret as opaque bytes, under its slot id.
    struct Secret
    {
        QUuid id;
        QByteArray data;

        friend bool operator==(const Secret &, const Secret &) = default;
    };

    struct Payload
    {
        int formatVersion = KeyBundle::formatVersion;
        QList<Credential> credentials;
        QList<Secret> secrets;
        std::optional<QByteArray> claudeToken;

        bool isEmpty() const { return credentials.isEmpty() && secrets.isEmpty() && !claudeToken; }
        friend bool operator==(const Payload &, const Payload &) = default;
    };

    // The outer JSON object of the file: these five keys, no others (other keys are ignored on
    // reading).
    struct Envelope
    {
        qint64 formatVersion = KeyBundle::formatVersion;
        QString kdf = QStringLiteral("pbkdf2-sha256");
        qint64 iterations = KeyBundle::iterations;
        QByteArray salt;
        QByteArray sealed;
    };

    struct ApplyResult
    {
        int credentialsAdded = 0;
        int secretsAdded = 0;
        bool tokenRestored = false;
        // What the profile refused (a failed insert or save, a keyring that refused the write):
        // not on this computer after the apply.
        int credentialsFailed = 0;
        int secretsFailed = 0;
        bool tokenFailed = false;
        // Writes the keyring did not confirm (it did not answer in time): they may be kept, and
        // another apply once it answers tells (what is kept wins).
        int secretsUnconfirmed = 0;
        bool tokenUnconfirmed = false;
        // Slots and the token the keyring could not tell about (locked, not answering): they may
        // be kept, so nothing was written; another apply once it answers adds what is missing.
        int secretsCannotTell = 0;
        bool tokenCannotTell = false;

        int failedCount() const { return credentialsFailed + secretsFailed + (tokenFailed ? 1 : 0); }
        int unconfirmedCount() const { return secretsUnconfirmed + (tokenUnconfirmed ? 1 : 0); }
        int cannotTellCount() const { return secretsCannotTell + (tokenCannotTell ? 1 : 0); }

        friend bool operator==(const ApplyResult &, const ApplyResult &) = default;
    };

    // What gather and apply read and change in the active profile: its credential rows and
    // release targets, the per-credential keyring secrets (the normal keyring and the legacy one)
    // and the AI subscription token. The application's implementation sits on the profile's model
    // context, the credential secret store and the single-value keychain store.
    class ProfileAccess
    {
    public:
        virtual ~ProfileAccess() = default;
        // Every credential row; a failed fetch gives none.
        virtual QList<Credential> credentials() = 0;
        // Every release target's id; a failed fetch gives none.
        virtual QList<QUuid> releaseTargetIDs() = 0;
        // Inserts a new credential row (no verification date); may throw.
        virtual void insertCredential(const Credential &credential) = 0;
        // Saves inserted rows; may throw.
        virtual void saveCredentials() = 0;
        // The secret in one keyring: found, none, or the keyring cannot tell.
        virtual SecretRead<QByteArray> readSecret(const QUuid &slot, bool legacyKeyring) = 0;
        // Writes the secret into the normal keyring, removing a legacy copy once it is stored;
        // throws when the keyring refuses.
        virtual void writeSecret(const QByteArray &data, const QUuid &slot) = 0;
        // The subscription token; none when absent or removed by the user.
        virtual SecretRead<QByteArray> subscriptionToken() = 0;
        // Throws when the keyring refuses.
        virtual void setSubscriptionToken(const QByteArray &token) = 0;
    };

    // Everything of the profile worth carrying; secrets found only in the legacy keyring are moved
    // on the way. Throws SecretStoreError when the keyring cannot tell a slot or the token: a
    // bundle that silently lacks a kept key would pass for a whole one.
    static Payload gather(ProfileAccess &profile);

    // The keyring slots gather looks at, in order: the credentials; each release target's own
    // slot (Android keystore, iOS profile) with its mac and tv profile slots; the distribution
    // and Mac installer certificates. Each slot once.
    static QList<QUuid> slotIDs(const QList<Credential> &credentials, const QList<QUuid> &releaseTargets);

    // The bytes of the keys file. Throws KeyError (keyDerivation) when no salt or key can be made,
    // and Crypto::Error when sealing fails.
    static QByteArray seal(const Payload &payload, const QString &password);

    // The payload of a keys file. Throws KeyError: unreadable for a file that is not a keys file
    // (or asks for an iteration count outside 1…maximumIterations), wrongPassword when the box
    // does not open (a wrong password, or changed bytes: the two cannot be told apart).
    static Payload open(QByteArrayView file, const QString &password);

    // Adds what the profile lacks; never overwrites and never throws: what could not be added is
    // counted, a slot or token the keyring cannot tell apart (it may be kept, so it is not written).
    static ApplyResult apply(const Payload &payload, ProfileAccess &profile);

    // 32 bytes of PBKDF2-HMAC-SHA256 over the password's UTF-8 bytes. Throws KeyError
    // (keyDerivation) for an iteration count outside 1…maximumIterations or a failed derivation.
    static QByteArray deriveKey(const QString &password, QByteArrayView salt, qint64 iterations);
};

// JSON of the keys file. Dates are ISO 8601 in UTC with whole seconds, bytes standard base64.
// Decoding throws JsonDecodeError.
QJsonValue toJson(const KeyBundle::Credential &credential);
void fromJson(const QJsonValue &json, KeyBundle::Credential &out);
QJsonValue toJson(const KeyBundle::Secret &secret);
void fromJson(const QJsonValue &json, KeyBundle::Secret &out);
QJsonValue toJson(const KeyBundle::Payload &payload);
void fromJson(const QJsonValue &json, KeyBundle::Payload &out);
QJsonValue toJson(const KeyBundle::Envelope &envelope);
void fromJson(const QJsonValue &json, KeyBundle::Envelope &out);
