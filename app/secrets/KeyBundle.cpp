/*
 * Packs a profile's store credentials, their secrets and an optional token into a
 * password-protected JSON file, and brings such a file back into a profile. For export, gather
 * reads the profile into a Payload and seal encrypts its JSON under a key derived from the
 * password; salt and iteration count travel beside it in a plain Envelope. For import, open
 * reverses this and apply adds only what the profile lacks. The decoders throw JsonDecodeError,
 * which open turns into a KeyError. Secret reads keep "none" apart from "cannot tell", because
 * only a known absence may be filled.
 */
#include "app/secrets/KeyBundle.h"

#include "app/core/SecretWrite.h"
#include "app/model/CredentialSet.h"
#include "app/model/JsonCoding.h"
#include "app/secrets/Base64.h"
#include "app/secrets/Crypto.h"
#include "app/secrets/SigningSlots.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <climits>
#include <cmath>
#include <utility>

namespace {

QString keyErrorText(KeyBundle::KeyError::Kind kind)
{
    switch (kind) {
    case KeyBundle::KeyError::Kind::wrongPassword:
        return QStringLiteral("That password doesn't open this file.");
    case KeyBundle::KeyError::Kind::unreadable:
        return QStringLiteral("The store keys file couldn't be read.");
    case KeyBundle::KeyError::Kind::keyDerivation:
        return QStringLiteral("The password couldn't be used. Please try again.");
    }
    return {};
}

// Clears a buffer that held key material or decrypted secrets when the scope ends, however it ends.
class WipeOnExit
{
public:
    // Holds a reference, so the buffer must outlive the guard. Declared after its buffer, the
    // guard is destroyed first and wipes bytes that still exist.
    explicit WipeOnExit(QByteArray &bytes)
        : m_bytes(bytes)
    { }
    ~WipeOnExit() { Crypto::wipe(m_bytes); }
    WipeOnExit(const WipeOnExit &) = delete;
    WipeOnExit &operator=(const WipeOnExit &) = delete;

private:
    QByteArray &m_bytes;
};

// --- JSON pieces -------------------------------------------------------------------------------

QJsonValue required(const QJsonObject &object, const QString &key)
{
    // A key that is present with null counts as found here; the typed reader that follows refuses
    // it.
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        throw JsonDecodeError(QStringLiteral("missing key \"%1\"").arg(key));
    return *it;
}

QString stringValue(const QJsonValue &value, const QString &key)
{
    if (!value.isString())
        throw JsonDecodeError(key + QStringLiteral(": expected a string"));
    return value.toString();
}

qint64 integerValue(const QJsonValue &value, const QString &key)
{
    if (value.isDouble()) {
        // A number held as an integer is taken as it is, over the full 64-bit range. One held as a
        // double must be finite, whole and below 2^53 in size, where doubles still represent each
        // whole number exactly: 5.0 gives 5, while 2.5 is refused.
        const QVariant variant = value.toVariant();
        if (variant.typeId() == QMetaType::LongLong)
            return variant.toLongLong();
        const double number = value.toDouble();
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9007199254740992.0)
            return qint64(number);
    }
    throw JsonDecodeError(key + QStringLiteral(": expected a whole number"));
}

QByteArray bytesValue(const QJsonValue &value, const QString &key)
{
    // Characters outside Latin-1 become "?", which the strict decoder refuses.
    const auto decoded = Base64::decodeStrict(stringValue(value, key).toLatin1());
    if (!decoded)
        throw JsonDecodeError(key + QStringLiteral(": expected base64"));
    return *decoded;
}

QString bytesText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QUuid uuidValue(const QJsonValue &value, const QString &key)
{
    // The form is checked first because QUuid::fromString reports bad text only as a null id and
    // also takes other spellings, such as one in braces. "\z" is the very end of the text, so a
    // trailing line break is refused too.
    static const QRegularExpression form(
        QStringLiteral("\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    const QString text = stringValue(value, key);
    if (!form.match(text).hasMatch())
        throw JsonDecodeError(key + QStringLiteral(": expected a UUID"));
    return QUuid::fromString(text);
}

QString uuidText(const QUuid &id)
{
    // Written in upper case; uuidValue reads either case.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString dateText(const QDateTime &date)
{
    QDateTime utc = date.toUTC();
    // Cuts the time down to its whole second: 09:30:00.750 is written as 09:30:00Z. A date that
    // went through a bundle can therefore be up to 999 ms earlier than the stored one.
    utc = utc.addMSecs(-utc.time().msec());
    return utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// Internet date-time without fractions: "2025-03-01T09:30:00Z" or with an offset "+01:00".
QDateTime dateValue(const QJsonValue &value, const QString &key)
{
    // The pattern demands a time and a zone, as Qt's ISO parser alone would also take a bare date
    // or read a time without a zone as local. A date that fits the pattern but does not exist,
    // such as 2025-02-30, is caught by isValid. Offsets are folded into UTC: 09:30:00+01:00
    // becomes 08:30:00Z.
    static const QRegularExpression form(
        QStringLiteral("\\A\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:?\\d{2})\\z"));
    const QString text = stringValue(value, key);
    const QDateTime date = form.match(text).hasMatch() ? QDateTime::fromString(text, Qt::ISODate) : QDateTime();
    if (!date.isValid())
        throw JsonDecodeError(key + QStringLiteral(": expected an ISO 8601 date"));
    return date.toUTC();
}

template <typename T, typename Read>
std::optional<T> optionalValue(const QJsonObject &object, const QString &key, Read read)
{
    // An absent key and an explicit null both mean "no value". A value of the wrong type is not
    // treated as absent: `read` throws and the decoding stops.
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull())
        return std::nullopt;
    return read(*it, key);
}

QJsonObject objectValue(const QJsonValue &json, const char *what)
{
    if (!json.isObject())
        throw JsonDecodeError(QString::fromLatin1(what) + QStringLiteral(": expected an object"));
    return json.toObject();
}

QJsonArray arrayValue(const QJsonValue &json, const QString &key)
{
    if (!json.isArray())
        throw JsonDecodeError(key + QStringLiteral(": expected an array"));
    return json.toArray();
}

// The profile's operations may throw; gather and apply never do.
template <typename F, typename R> R orDefault(F &&call, R fallback)
{
    // The caller cannot tell the fallback from a real answer, so this is used just for the lists
    // of credentials and release targets, where a failed read counts as an empty list. Secrets go
    // through readOf, which keeps a failure visible.
    try {
        return call();
    } catch (const std::exception &) {
        return fallback;
    }
}

// A read of the profile that threw: nothing can be told of it.
template <typename F> SecretRead<QByteArray> readOf(F &&call)
{
    // The failure must not become "none": apply would then take the slot for empty and write over
    // a secret that may be there.
    try {
        return call();
    } catch (const std::exception &) {
        return SecretRead<QByteArray>::cannotTell(SecretStore::Status::failed);
    }
}

// The slot's secret from the normal keyring, else from the legacy one (moving it across). Only a
// normal keyring that answered "none" sends the read on to the legacy one.
SecretRead<QByteArray> readAnyKeyring(KeyBundle::ProfileAccess &profile, const QUuid &slot)
{
    // The flag picks the keyring: false for the normal one, true for the legacy one. "Cannot tell"
    // from the normal keyring returns at once, since the legacy copy might be older than a secret
    // that merely could not be read.
    SecretRead<QByteArray> data = readOf([&] { return profile.readSecret(slot, false); });
    if (!data.isNone())
        return data;
    SecretRead<QByteArray> legacy = readOf([&] { return profile.readSecret(slot, true); });
    // With the normal keyring known to be empty, the legacy answer is final, whether it is "none"
    // or "cannot tell".
    if (!legacy.isFound())
        return legacy;
    // Moved into the normal keyring; a failed move still hands back what was read.
    try {
        profile.writeSecret(legacy.value(), slot);
    } catch (const std::exception &) { }
    return legacy;
}

} // namespace

KeyBundle::KeyError::KeyError(Kind kind, QString detail)
    : BrevanoError(keyErrorText(kind), std::move(detail))
    , m_kind(kind)
{ }

KeyBundle::Credential KeyBundle::Credential::from(const CredentialSet &row)
{
    // Values are matched to the fields by position, so this order must follow the struct's
    // declaration. Neighbouring texts share a type, and two swapped ones would still compile.
    return Credential {row.id(), row.name(), row.type(), row.createdAt(), row.ascKeyID(), row.ascIssuerID(),
        row.ascTeamName(), row.githubLogin(), row.githubUserID(), row.githubAuthModeRaw(), row.githubTokenExpiresAt()};
}

std::shared_ptr<CredentialSet> KeyBundle::Credential::makeRow() const
{
    // The stored id is passed on, so the new row keeps it. apply recognises credentials by id
    // alone, and slotIDs uses the same id as the credential's secret slot.
    auto row = CredentialSet::make(name, type, createdAt, id);
    row->setAscKeyID(ascKeyID);
    row->setAscIssuerID(ascIssuerID);
    row->setAscTeamName(ascTeamName);
    row->setGithubLogin(githubLogin);
    row->setGithubUserID(githubUserID);
    row->setGithubAuthModeRaw(githubAuthModeRaw);
    row->setGithubTokenExpiresAt(githubTokenExpiresAt);
    return row;
}

// --- JSON --------------------------------------------------------------------------------------

QJsonValue toJson(const KeyBundle::Credential &credential)
{
    QJsonObject object {
        {QStringLiteral("id"), uuidText(credential.id)},
        {QStringLiteral("name"), credential.name},
        {QStringLiteral("type"), rawValue(credential.type)},
        {QStringLiteral("createdAt"), dateText(credential.createdAt)},
    };
    // Optional values that are not set leave their key out instead of writing null; optionalValue
    // reads both the same way.
    auto text = [&](const char *key, const std::optional<QString> &value) {
        if (value)
            object.insert(QLatin1String(key), *value);
    };
    text("ascKeyID", credential.ascKeyID);
    text("ascIssuerID", credential.ascIssuerID);
    text("ascTeamName", credential.ascTeamName);
    text("githubLogin", credential.githubLogin);
    if (credential.githubUserID)
        object.insert(QStringLiteral("githubUserID"), *credential.githubUserID);
    text("githubAuthModeRaw", credential.githubAuthModeRaw);
    if (credential.githubTokenExpiresAt)
        object.insert(QStringLiteral("githubTokenExpiresAt"), dateText(*credential.githubTokenExpiresAt));
    return object;
}

void fromJson(const QJsonValue &json, KeyBundle::Credential &out)
{
    const QJsonObject object = objectValue(json, "credential");
    // Filled as a local and moved out at the end, so a decode that throws halfway leaves `out` as
    // it was.
    KeyBundle::Credential credential;
    credential.id = uuidValue(required(object, QStringLiteral("id")), QStringLiteral("id"));
    credential.name = stringValue(required(object, QStringLiteral("name")), QStringLiteral("name"));
    const QString type = stringValue(required(object, QStringLiteral("type")), QStringLiteral("type"));
    const auto parsedType = fromRaw<CredentialType>(type);
    // One unknown type fails the whole file, not just this credential: the exception passes
    // through the payload's decoder up to open, which reports the file as unreadable.
    if (!parsedType)
        throw JsonDecodeError(QStringLiteral("type: unknown credential type"));
    credential.type = *parsedType;
    credential.createdAt = dateValue(required(object, QStringLiteral("createdAt")), QStringLiteral("createdAt"));
    credential.ascKeyID = optionalValue<QString>(object, QStringLiteral("ascKeyID"), stringValue);
    credential.ascIssuerID = optionalValue<QString>(object, QStringLiteral("ascIssuerID"), stringValue);
    credential.ascTeamName = optionalValue<QString>(object, QStringLiteral("ascTeamName"), stringValue);
    credential.githubLogin = optionalValue<QString>(object, QStringLiteral("githubLogin"), stringValue);
    credential.githubUserID = optionalValue<qint64>(object, QStringLiteral("githubUserID"), integerValue);
    credential.githubAuthModeRaw = optionalValue<QString>(object, QStringLiteral("githubAuthModeRaw"), stringValue);
    credential.githubTokenExpiresAt
        = optionalValue<QDateTime>(object, QStringLiteral("githubTokenExpiresAt"), dateValue);
    out = std::move(credential);
}

QJsonValue toJson(const KeyBundle::Secret &secret)
{
    return QJsonObject {{QStringLiteral("id"), uuidText(secret.id)}, {QStringLiteral("data"), bytesText(secret.data)}};
}

void fromJson(const QJsonValue &json, KeyBundle::Secret &out)
{
    const QJsonObject object = objectValue(json, "secret");
    // Written straight into `out`, so a bad "data" leaves the id already set. The payload decoder
    // can accept that, because it drops its whole local payload on a throw.
    out.id = uuidValue(required(object, QStringLiteral("id")), QStringLiteral("id"));
    out.data = bytesValue(required(object, QStringLiteral("data")), QStringLiteral("data"));
}

QJsonValue toJson(const KeyBundle::Payload &payload)
{
    QJsonArray credentials;
    for (const auto &credential : payload.credentials)
        credentials.append(toJson(credential));
    QJsonArray secrets;
    for (const auto &secret : payload.secrets)
        secrets.append(toJson(secret));
    QJsonObject object {
        {QStringLiteral("formatVersion"), payload.formatVersion},
        {QStringLiteral("credentials"), credentials},
        {QStringLiteral("secrets"), secrets},
    };
    if (payload.claudeToken)
        object.insert(QStringLiteral("claudeToken"), bytesText(*payload.claudeToken));
    return object;
}

void fromJson(const QJsonValue &json, KeyBundle::Payload &out)
{
    const QJsonObject object = objectValue(json, "payload");
    KeyBundle::Payload payload;
    const qint64 version
        = integerValue(required(object, QStringLiteral("formatVersion")), QStringLiteral("formatVersion"));
    // Checked before the narrowing to int, which could otherwise turn a wrong version into a
    // plausible one: 4294967297 (2^32 + 1) would become 1.
    if (version < INT_MIN || version > INT_MAX)
        throw JsonDecodeError(QStringLiteral("formatVersion: out of range"));
    payload.formatVersion = int(version);
    // Each element is decoded in place in a freshly appended entry. The first bad one ends the
    // decoding, so a payload is read completely or not at all.
    for (const QJsonValue &element :
        arrayValue(required(object, QStringLiteral("credentials")), QStringLiteral("credentials")))
        fromJson(element, payload.credentials.emplace_back());
    for (const QJsonValue &element : arrayValue(required(object, QStringLiteral("secrets")), QStringLiteral("secrets")))
        fromJson(element, payload.secrets.emplace_back());
    payload.claudeToken = optionalValue<QByteArray>(object, QStringLiteral("claudeToken"), bytesValue);
    out = std::move(payload);
}

QJsonValue toJson(const KeyBundle::Envelope &envelope)
{
    // These fields stay readable without the password, because open needs the salt and the
    // iteration count before it can derive a key. The payload itself is present only as the
    // encrypted `sealed` bytes.
    QJsonObject object {
        {QStringLiteral("formatVersion"), envelope.formatVersion},
        {QStringLiteral("kdf"), envelope.kdf},
        {QStringLiteral("iterations"), envelope.iterations},
        {QStringLiteral("salt"), bytesText(envelope.salt)},
        {QStringLiteral("sealed"), bytesText(envelope.sealed)},
    };
    return object;
}

void fromJson(const QJsonValue &json, KeyBundle::Envelope &out)
{
    const QJsonObject object = objectValue(json, "envelope");
    KeyBundle::Envelope envelope;
    envelope.formatVersion
        = integerValue(required(object, QStringLiteral("formatVersion")), QStringLiteral("formatVersion"));
    envelope.kdf = stringValue(required(object, QStringLiteral("kdf")), QStringLiteral("kdf"));
    envelope.iterations = integerValue(required(object, QStringLiteral("iterations")), QStringLiteral("iterations"));
    envelope.salt = bytesValue(required(object, QStringLiteral("salt")), QStringLiteral("salt"));
    envelope.sealed = bytesValue(required(object, QStringLiteral("sealed")), QStringLiteral("sealed"));
    out = std::move(envelope);
}

// --- Operations --------------------------------------------------------------------------------

QByteArray KeyBundle::deriveKey(const QString &password, QByteArrayView salt, qint64 iterations)
{
    // On import the count comes from the file, so the upper limit also bounds how long a
    // derivation can run. Zero and negative counts are refused here as well.
    if (iterations < 1 || iterations > maximumIterations)
        throw KeyError(KeyError::Kind::keyDerivation, QStringLiteral("iteration count out of range"));
    // A separate UTF-8 copy that the guard clears on return and on a throw alike; the caller's
    // QString is not touched.
    QByteArray passwordBytes = password.toUtf8();
    WipeOnExit wipePassword(passwordBytes);
    try {
        // Asks for 32 bytes, the key length of AES-256.
        return Crypto::pbkdf2HmacSha256(passwordBytes, salt, iterations, 32);
    } catch (const Crypto::Error &error) {
        throw KeyError(KeyError::Kind::keyDerivation, error.detail());
    }
}

QByteArray KeyBundle::seal(const Payload &payload, const QString &password)
{
    QByteArray salt;
    try {
        // A fresh salt for each call, so sealing the same payload twice with one password uses two
        // different keys. A failed random source is reported as keyDerivation, since no key can be
        // made without a salt.
        salt = Crypto::randomBytes(saltSize);
    } catch (const Crypto::Error &error) {
        throw KeyError(KeyError::Kind::keyDerivation, error.detail());
    }
    QByteArray key = deriveKey(password, salt, iterations);
    WipeOnExit wipeKey(key);
    QByteArray plaintext = QJsonDocument(toJson(payload).toObject()).toJson(QJsonDocument::Compact);
    WipeOnExit wipePlaintext(plaintext);

    // Only salt and sealed bytes are set here; the other fields keep the values an Envelope is
    // created with. Its iteration count must equal the one given to deriveKey above, or open would
    // derive another key and report a wrong password.
    Envelope envelope;
    envelope.salt = salt;
    envelope.sealed = Crypto::aesGcmSeal(key, plaintext);
    return QJsonDocument(toJson(envelope).toObject()).toJson(QJsonDocument::Compact);
}

KeyBundle::Payload KeyBundle::open(QByteArrayView file, const QString &password)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw KeyError(KeyError::Kind::unreadable, QStringLiteral("not a JSON object"));
    Envelope envelope;
    try {
        fromJson(document.object(), envelope);
    } catch (const JsonDecodeError &error) {
        throw KeyError(KeyError::Kind::unreadable, QString::fromUtf8(error.what()));
    }
    // deriveKey tests the same range, but would report keyDerivation and tell the user to try
    // again. A count out of range is a fault of the file, so it is sorted out here as unreadable.
    if (envelope.iterations < 1 || envelope.iterations > maximumIterations)
        throw KeyError(
            KeyError::Kind::unreadable, QStringLiteral("iteration count %1 out of range").arg(envelope.iterations));

    QByteArray key = deriveKey(password, envelope.salt, envelope.iterations);
    WipeOnExit wipeKey(key);
    std::optional<QByteArray> plaintext = Crypto::aesGcmOpen(key, envelope.sealed);
    // GCM's authentication tag fails in the same way for a wrong password and for changed data, so
    // a file whose salt, count or sealed bytes were altered but still decode also ends up here.
    if (!plaintext)
        throw KeyError(KeyError::Kind::wrongPassword);
    // Must come after the test above, as the guard binds to the value inside the optional.
    WipeOnExit wipePlaintext(*plaintext);

    QJsonParseError payloadError;
    const QJsonDocument payloadDocument = QJsonDocument::fromJson(*plaintext, &payloadError);
    Payload payload;
    try {
        // Thrown inside the try on purpose: text that is not a JSON object takes the same path to
        // "unreadable" as an object with wrong fields. The password was right at this point.
        if (payloadError.error != QJsonParseError::NoError || !payloadDocument.isObject())
            throw JsonDecodeError(QStringLiteral("payload is not a JSON object"));
        fromJson(payloadDocument.object(), payload);
    } catch (const JsonDecodeError &error) {
        throw KeyError(KeyError::Kind::unreadable, QString::fromUtf8(error.what()));
    }
    return payload;
}

QList<QUuid> KeyBundle::slotIDs(const QList<Credential> &credentials, const QList<QUuid> &releaseTargets)
{
    QList<QUuid> slots;
    QSet<QUuid> seen;
    auto add = [&](const QUuid &id) {
        // Keeps the first occurrence and its place, so each slot is read once even when ids
        // repeat.
        if (!seen.contains(id)) {
            seen.insert(id);
            slots.append(id);
        }
    };
    for (const Credential &credential : credentials)
        add(credential.id);
    // A release target stands for three slots: its own id and its mac and tv profile slots. The
    // two certificate slots below belong to no target and are added even when both lists are
    // empty. Two credentials and one target, all with different ids, give 2 + 3 + 2 = 7 slots.
    for (const QUuid &target : releaseTargets) {
        add(target);
        add(SigningSlots::provisioningProfile(target, AppleProfileKind::mac));
        add(SigningSlots::provisioningProfile(target, AppleProfileKind::tv));
    }
    add(SigningSlots::distributionCertificate());
    add(SigningSlots::macInstallerCertificate());
    return slots;
}

KeyBundle::Payload KeyBundle::gather(ProfileAccess &profile)
{
    Payload payload;
    payload.credentials = orDefault([&] { return profile.credentials(); }, QList<Credential>());
    const QList<QUuid> targets = orDefault([&] { return profile.releaseTargetIDs(); }, QList<QUuid>());
    // This read can also write: a secret found only in the legacy keyring is moved to the normal
    // one during an export. Slots without a secret are left out of the payload. valueOrThrow is
    // called outside orDefault, so what it throws ends the whole gathering instead of yielding a
    // bundle with a silent gap.
    for (const QUuid &slot : slotIDs(payload.credentials, targets)) {
        if (std::optional<QByteArray> data = readAnyKeyring(profile, slot).valueOrThrow())
            payload.secrets.append(Secret {slot, std::move(*data)});
    }
    // The token has its own place in the profile and no legacy lookup.
    payload.claudeToken = readOf([&] { return profile.subscriptionToken(); }).valueOrThrow();
    return payload;
}

KeyBundle::ApplyResult KeyBundle::apply(const Payload &payload, ProfileAccess &profile)
{
    ApplyResult result;

    // Ids that need no insert: those of the profile now, and those handled in the loop below.
    QSet<QUuid> present;
    for (const Credential &credential : orDefault([&] { return profile.credentials(); }, QList<Credential>()))
        present.insert(credential.id);
    for (const Credential &credential : payload.credentials) {
        // Matching is by id alone; a bundle listing an id twice adds it once.
        if (present.contains(credential.id))
            continue;
        // Marked before the attempt, so a second entry with an id whose insert failed is neither
        // tried again nor counted twice.
        present.insert(credential.id);
        try {
            profile.insertCredential(credential);
            ++result.credentialsAdded;
        } catch (const std::exception &) {
            ++result.credentialsFailed;
        }
    }
    // Inserted rows count as added only once this save succeeds. If it throws, exchange moves them
    // over: 3 added and 1 failed become 0 added and 4 failed. The secrets below are handled either
    // way.
    try {
        profile.saveCredentials();
    } catch (const std::exception &) {
        // Nothing inserted was stored.
        result.credentialsFailed += std::exchange(result.credentialsAdded, 0);
    }

    for (const Secret &secret : payload.secrets) {
        // What this computer has wins; a legacy copy is moved across and the bundle's bytes dropped.
        // A slot the keyring cannot tell may be kept: it is not written, and counted as not added.
        const SecretRead<QByteArray> kept = readAnyKeyring(profile, secret.id);
        // A slot that is already filled is counted nowhere, so the counters can add up to less
        // than the number of secrets in the bundle.
        if (kept.isFound())
            continue;
        if (kept.cannotTell()) {
            ++result.secretsCannotTell;
            continue;
        }
        // An unconfirmed write is caught ahead of the general handler, so that it is counted apart
        // from one that failed outright.
        try {
            profile.writeSecret(secret.data, secret.id);
            ++result.secretsAdded;
        } catch (const SecretWriteUnconfirmed &) {
            ++result.secretsUnconfirmed;
        } catch (const std::exception &) {
            ++result.secretsFailed;
        }
    }

    // The same rule as for the slots: only a known "none" is filled. All four token flags are left
    // alone when the bundle has no token or the profile already holds one; otherwise exactly one
    // is set.
    if (payload.claudeToken) {
        const SecretRead<QByteArray> token = readOf([&] { return profile.subscriptionToken(); });
        if (token.cannotTell()) {
            result.tokenCannotTell = true;
        } else if (token.isNone()) {
            try {
                profile.setSubscriptionToken(*payload.claudeToken);
                result.tokenRestored = true;
            } catch (const SecretWriteUnconfirmed &) {
                result.tokenUnconfirmed = true;
            } catch (const std::exception &) {
                result.tokenFailed = true;
            }
        }
    }
    return result;
}
