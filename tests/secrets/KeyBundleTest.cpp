#include "app/secrets/KeyBundle.h"

#include "app/core/SecretStore.h"

#include "app/model/CredentialSet.h"
#include "app/secrets/Crypto.h"
#include "app/secrets/SigningSlots.h"
#include "tests/secrets/TestKeys.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <stdexcept>

namespace {

using Kind = KeyBundle::KeyError::Kind;

// An in-memory profile: credential rows, release targets, the two keyrings and the token.
class FakeProfile : public KeyBundle::ProfileAccess
{
public:
    QList<KeyBundle::Credential> rows;
    QList<QUuid> targets;
    QHash<QUuid, QByteArray> keyring, legacy;
    std::optional<QByteArray> token;
    bool refuseWrites = false, refuseToken = false;
    // While set, every read of the keyrings and the token answers that it cannot tell.
    std::optional<SecretStore::Status> doubt;
    int saves = 0;

    QList<KeyBundle::Credential> credentials() override { return rows; }
    QList<QUuid> releaseTargetIDs() override { return targets; }
    void insertCredential(const KeyBundle::Credential &credential) override { rows.append(credential); }
    void saveCredentials() override { ++saves; }
    SecretRead<QByteArray> readSecret(const QUuid &slot, bool legacyKeyring) override
    {
        if (doubt)
            return SecretRead<QByteArray>::cannotTell(*doubt);
        const auto &store = legacyKeyring ? legacy : keyring;
        return store.contains(slot) ? SecretRead<QByteArray>::found(store.value(slot)) : SecretRead<QByteArray>::none();
    }
    void writeSecret(const QByteArray &data, const QUuid &slot) override
    {
        if (refuseWrites)
            throw std::runtime_error("keyring refused");
        keyring.insert(slot, data);
        legacy.remove(slot);
    }
    SecretRead<QByteArray> subscriptionToken() override
    {
        if (doubt)
            return SecretRead<QByteArray>::cannotTell(*doubt);
        return token ? SecretRead<QByteArray>::found(*token) : SecretRead<QByteArray>::none();
    }
    void setSubscriptionToken(const QByteArray &value) override
    {
        if (refuseToken)
            throw std::runtime_error("keyring refused");
        token = value;
    }
};

QUuid uuid(const char *text)
{
    return QUuid::fromString(QLatin1String(text));
}

const QUuid ascID = uuid("11111111-2222-4333-8444-555555555555");
const QUuid githubID = uuid("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee");
const QUuid targetID = uuid("0f0e0d0c-0b0a-4908-8706-050403020100");

KeyBundle::Credential appStoreKey()
{
    KeyBundle::Credential c;
    c.id = ascID;
    c.name = QStringLiteral("Team key");
    c.type = CredentialType::appStoreConnect;
    c.createdAt = QDateTime::fromString(QStringLiteral("2025-03-01T09:30:00.750Z"), Qt::ISODateWithMs);
    c.ascKeyID = QStringLiteral("2X9R4HXF34");
    c.ascIssuerID = QStringLiteral("57246542-96fe-1a63-e053-0824d011072a");
    c.ascTeamName = QStringLiteral("Vandrel Studio");
    return c;
}

KeyBundle::Credential githubAccount()
{
    KeyBundle::Credential c;
    c.id = githubID;
    c.name = QStringLiteral("octo");
    c.type = CredentialType::github;
    c.createdAt = QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59), Qt::UTC);
    c.githubLogin = QStringLiteral("octo");
    c.githubUserID = 583231;
    c.githubAuthModeRaw = QStringLiteral("oauth");
    c.githubTokenExpiresAt = QDateTime(QDate(2025, 1, 1), QTime(7, 0, 0), Qt::UTC);
    return c;
}

KeyBundle::Payload fullPayload()
{
    KeyBundle::Payload payload;
    payload.credentials = {appStoreKey(), githubAccount()};
    payload.secrets = {{ascID, QByteArray("-----BEGIN PRIVATE KEY-----\nMIG...\n")},
        {targetID, QByteArray("\x00\x01\xfe\xff{}", 6)},
        {SigningSlots::macInstallerCertificate(), QByteArray("{\"p12Base64\":\"...\"}")}};
    payload.claudeToken = QByteArray("sk-ant-oat01-token");
    return payload;
}

// Opens with the given password and returns the error kind, or nothing when it opened.
std::optional<Kind> openError(const QByteArray &file, const QString &password = QStringLiteral("correct horse"))
{
    try {
        KeyBundle::open(file, password);
        return std::nullopt;
    } catch (const KeyBundle::KeyError &error) {
        return error.kind();
    }
}

QJsonObject envelopeOf(const QByteArray &file)
{
    return QJsonDocument::fromJson(file).object();
}

QByteArray withEnvelope(const QByteArray &file, const std::function<void(QJsonObject &)> &change)
{
    QJsonObject object = envelopeOf(file);
    change(object);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A keys file made with OpenSSL alone, as another writer would make it.
QByteArray foreignFile(const QByteArray &payloadJson, const QByteArray &password, const QByteArray &salt,
    int iterations, QJsonObject extra = {})
{
    unsigned char key[32];
    PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
        reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), iterations, EVP_sha256(), 32, key);
    const QByteArray nonce = QByteArray::fromHex("0102030405060708090a0b0c");
    QByteArray ciphertext(payloadJson.size(), '\0');
    unsigned char tag[16];
    int length = 0;
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(
        context, EVP_aes_256_gcm(), nullptr, key, reinterpret_cast<const unsigned char *>(nonce.constData()));
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char *>(ciphertext.data()), &length,
        reinterpret_cast<const unsigned char *>(payloadJson.constData()), int(payloadJson.size()));
    EVP_EncryptFinal_ex(context, nullptr, &length);
    EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, 16, tag);
    EVP_CIPHER_CTX_free(context);

    QJsonObject envelope = extra;
    envelope.insert(QStringLiteral("formatVersion"), 1);
    envelope.insert(QStringLiteral("kdf"), QStringLiteral("pbkdf2-sha256"));
    envelope.insert(QStringLiteral("iterations"), iterations);
    envelope.insert(QStringLiteral("salt"), QString::fromLatin1(salt.toBase64()));
    envelope.insert(QStringLiteral("sealed"),
        QString::fromLatin1((nonce + ciphertext + QByteArray(reinterpret_cast<char *>(tag), 16)).toBase64()));
    for (auto it = extra.begin(); it != extra.end(); ++it)
        envelope.insert(it.key(), it.value());
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}

// Opens a keys file with OpenSSL alone and returns the payload JSON.
QByteArray foreignOpen(const QByteArray &file, const QByteArray &password)
{
    const QJsonObject envelope = envelopeOf(file);
    const QByteArray salt = QByteArray::fromBase64(envelope.value(QStringLiteral("salt")).toString().toLatin1());
    const QByteArray box = QByteArray::fromBase64(envelope.value(QStringLiteral("sealed")).toString().toLatin1());
    unsigned char key[32];
    PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
        reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
        envelope.value(QStringLiteral("iterations")).toInt(), EVP_sha256(), 32, key);
    QByteArray plain(box.size() - 28, '\0');
    QByteArray tag = box.right(16);
    int length = 0;
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(
        context, EVP_aes_256_gcm(), nullptr, key, reinterpret_cast<const unsigned char *>(box.constData()));
    EVP_DecryptUpdate(context, reinterpret_cast<unsigned char *>(plain.data()), &length,
        reinterpret_cast<const unsigned char *>(box.constData()) + 12, int(plain.size()));
    EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, 16, tag.data());
    const bool ok = EVP_DecryptFinal_ex(context, nullptr, &length) == 1;
    EVP_CIPHER_CTX_free(context);
    return ok ? plain : QByteArray();
}

const QString password = QStringLiteral("correct horse");

// Sealing costs 600,000 derivation rounds; the tests share one file.
const QByteArray &sealedFullPayload()
{
    static const QByteArray file = KeyBundle::seal(fullPayload(), password);
    return file;
}

} // namespace

TEST(KeyBundle, SealedPayloadOpensWithDatesInWholeSeconds)
{
    const KeyBundle::Payload opened = KeyBundle::open(sealedFullPayload(), password);
    KeyBundle::Payload expected = fullPayload();
    expected.credentials[0].createdAt = QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0), Qt::UTC);
    EXPECT_EQ(opened, expected);
    EXPECT_FALSE(opened.isEmpty());
}

TEST(KeyBundle, EnvelopeAndPayloadHaveTheFixedLayout)
{
    const QByteArray &file = sealedFullPayload();
    EXPECT_FALSE(file.contains('\n') || file.contains(' ')) << "compact JSON";
    const QJsonObject envelope = envelopeOf(file);
    EXPECT_EQ(envelope.value(QStringLiteral("formatVersion")), QJsonValue(1));
    EXPECT_EQ(envelope.value(QStringLiteral("kdf")), QJsonValue(QStringLiteral("pbkdf2-sha256")));
    EXPECT_EQ(envelope.value(QStringLiteral("iterations")), QJsonValue(600000));
    EXPECT_EQ(QByteArray::fromBase64(envelope.value(QStringLiteral("salt")).toString().toLatin1()).size(), 16);
    EXPECT_EQ(envelope.keys(), (QStringList {"formatVersion", "iterations", "kdf", "salt", "sealed"}));

    // Opened with OpenSSL alone: the box is nonce ‖ ciphertext ‖ tag under PBKDF2-HMAC-SHA256.
    const QByteArray json = foreignOpen(file, password.toUtf8());
    ASSERT_FALSE(json.isEmpty());
    EXPECT_EQ(QByteArray::fromBase64(envelope.value(QStringLiteral("sealed")).toString().toLatin1()).size(),
        json.size() + 28);
    const QJsonObject payload = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(payload.value(QStringLiteral("formatVersion")), QJsonValue(1));
    EXPECT_EQ(payload.value(QStringLiteral("claudeToken")).toString(), QStringLiteral("c2stYW50LW9hdDAxLXRva2Vu"));
    const QJsonObject first = payload.value(QStringLiteral("credentials")).toArray().at(0).toObject();
    EXPECT_EQ(first,
        (QJsonObject {{QStringLiteral("id"), QStringLiteral("11111111-2222-4333-8444-555555555555")},
            {QStringLiteral("name"), QStringLiteral("Team key")},
            {QStringLiteral("type"), QStringLiteral("appStoreConnect")},
            {QStringLiteral("createdAt"), QStringLiteral("2025-03-01T09:30:00Z")},
            {QStringLiteral("ascKeyID"), QStringLiteral("2X9R4HXF34")},
            {QStringLiteral("ascIssuerID"), QStringLiteral("57246542-96fe-1a63-e053-0824d011072a")},
            {QStringLiteral("ascTeamName"), QStringLiteral("Vandrel Studio")}}))
        << "optional keys left out, never null";
    const QJsonObject secret = payload.value(QStringLiteral("secrets")).toArray().at(1).toObject();
    EXPECT_EQ(secret.value(QStringLiteral("id")).toString(), QStringLiteral("0F0E0D0C-0B0A-4908-8706-050403020100"));
    EXPECT_EQ(secret.value(QStringLiteral("data")).toString(), QStringLiteral("AAH+/3t9"));
}

TEST(KeyBundle, OpensAFileFromAnotherWriterWithItsOwnParameters)
{
    // Another iteration count, a salt of any length, another kdf text and version, unknown keys,
    // lower-case ids and dates with an offset all open.
    const QByteArray payload = R"({"formatVersion":2,"credentials":[{"id":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee",)"
                               R"("name":"octo","type":"github","createdAt":"2025-01-01T08:00:00+01:00","note":1}],)"
                               R"("secrets":[{"id":"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE","data":"dG9rZW4="}],"x":[]})";
    const QByteArray file = foreignFile(payload, "pw", "salt!", 1000,
        {{QStringLiteral("kdf"), QStringLiteral("scrypt")}, {QStringLiteral("formatVersion"), 9},
            {QStringLiteral("comment"), QStringLiteral("ignored")}});
    const KeyBundle::Payload opened = KeyBundle::open(file, QStringLiteral("pw"));
    ASSERT_EQ(opened.credentials.size(), 1);
    EXPECT_EQ(opened.formatVersion, 2);
    EXPECT_EQ(opened.credentials[0].id, githubID);
    EXPECT_EQ(opened.credentials[0].createdAt, QDateTime(QDate(2025, 1, 1), QTime(7, 0, 0), Qt::UTC));
    EXPECT_FALSE(opened.credentials[0].githubLogin);
    EXPECT_EQ(opened.secrets, (QList<KeyBundle::Secret> {{githubID, "token"}}));
    EXPECT_FALSE(opened.claudeToken);
}

TEST(KeyBundle, DamagedOrForeignFilesGiveTheirOwnErrors)
{
    const QByteArray &file = sealedFullPayload();
    const QByteArray sealed = envelopeOf(file).value(QStringLiteral("sealed")).toString().toLatin1();
    QByteArray tamperedBox = QByteArray::fromBase64(sealed);
    tamperedBox[20] = char(tamperedBox[20] ^ 0x01);
    auto setSealed = [](const QByteArray &box) {
        return [box](QJsonObject &o) { o.insert(QStringLiteral("sealed"), QString::fromLatin1(box.toBase64())); };
    };

    const struct
    {
        const char *name;
        QByteArray file;
        QString password;
        Kind expected;
    } cases[] = {
        {"wrong password", file, QStringLiteral("correct horse "), Kind::wrongPassword},
        {"truncated file", file.left(file.size() - 30), password, Kind::unreadable},
        // A changed box cannot be told from a wrong password.
        {"tampered ciphertext", withEnvelope(file, setSealed(tamperedBox)), password, Kind::wrongPassword},
        {"box under 28 bytes", withEnvelope(file, setSealed(QByteArray(27, 'x'))), password, Kind::wrongPassword},
        {"not JSON", "this is not json", password, Kind::unreadable},
        {"JSON array", "[]", password, Kind::unreadable},
        {"no salt", withEnvelope(file, [](QJsonObject &o) { o.remove(QStringLiteral("salt")); }), password,
            Kind::unreadable},
        {"salt not base64",
            withEnvelope(file, [](QJsonObject &o) { o.insert(QStringLiteral("salt"), QStringLiteral("%%")); }),
            password, Kind::unreadable},
        {"no kdf", withEnvelope(file, [](QJsonObject &o) { o.remove(QStringLiteral("kdf")); }), password,
            Kind::unreadable},
        {"iterations as text",
            withEnvelope(
                file, [](QJsonObject &o) { o.insert(QStringLiteral("iterations"), QStringLiteral("600000")); }),
            password, Kind::unreadable},
    };
    for (const auto &c : cases)
        EXPECT_EQ(openError(c.file, c.password), c.expected) << c.name;
}

TEST(KeyBundle, CraftedIterationCountsAreRefusedBeforeAnyDerivation)
{
    const QByteArray &file = sealedFullPayload();
    QElapsedTimer timer;
    timer.start();
    for (const double count : {0.0, -1.0, -600000.0, 1.5, 10000001.0, 2147483647.0, 4294967296.0, 1e300}) {
        const QByteArray crafted
            = withEnvelope(file, [count](QJsonObject &o) { o.insert(QStringLiteral("iterations"), count); });
        EXPECT_EQ(openError(crafted), Kind::unreadable) << count;
    }
    EXPECT_LT(timer.elapsed(), 5000) << "a refused count must not be derived";
}

TEST(KeyBundle, PayloadsThatDoNotDecodeAreUnreadable)
{
    const QByteArray payloads[] = {
        R"({"formatVersion":1,"credentials":[{"id":"11111111-2222-4333-8444-555555555555","name":"x",)"
        R"("type":"bitbucket","createdAt":"2025-03-01T09:30:00Z"}],"secrets":[]})",
        R"({"formatVersion":1,"credentials":[{"id":"11111111-2222-4333-8444-555555555555","name":"x",)"
        R"("type":"github"}],"secrets":[]})",
        R"({"formatVersion":1,"credentials":[],"secrets":[{"id":"not-a-uuid","data":""}]})",
        R"({"formatVersion":1,"credentials":[],"secrets":[],"claudeToken":"***"})",
        R"({"formatVersion":1,"credentials":[]})",
        "not json at all",
    };
    for (const QByteArray &payload : payloads)
        EXPECT_EQ(openError(foreignFile(payload, "pw", "salt", 1000), QStringLiteral("pw")), Kind::unreadable)
            << payload.constData();
}

TEST(KeyBundle, ErrorTextsAreTheUserFacingOnes)
{
    EXPECT_EQ(KeyBundle::KeyError(Kind::wrongPassword).userMessage(),
        QStringLiteral("That password doesn't open this file."));
    EXPECT_EQ(
        KeyBundle::KeyError(Kind::unreadable).userMessage(), QStringLiteral("The store keys file couldn't be read."));
    EXPECT_EQ(KeyBundle::KeyError(Kind::keyDerivation).userMessage(),
        QStringLiteral("The password couldn't be used. Please try again."));
}

TEST(KeyBundle, DeriveKeyIsPbkdf2Sha256OverUtf8)
{
    EXPECT_EQ(KeyBundle::deriveKey(QStringLiteral("password"), "salt", 1).toHex(),
        "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
    EXPECT_EQ(KeyBundle::deriveKey(QStringLiteral("pässwörd"), "salt", 3),
        Crypto::pbkdf2HmacSha256(QStringLiteral("pässwörd").toUtf8(), "salt", 3, 32));
    for (const qint64 count : {qint64(0), qint64(-5), KeyBundle::maximumIterations + 1}) {
        try {
            KeyBundle::deriveKey(QStringLiteral("pw"), "salt", count);
            ADD_FAILURE() << count;
        } catch (const KeyBundle::KeyError &error) {
            EXPECT_EQ(error.kind(), Kind::keyDerivation);
        }
    }
}

TEST(KeyBundle, SealingWithoutRandomBytesFailsAsKeyDerivation)
{
    testkeys::FailingRandom failing;
    try {
        KeyBundle::seal(fullPayload(), password);
        ADD_FAILURE() << "sealed without a salt";
    } catch (const KeyBundle::KeyError &error) {
        EXPECT_EQ(error.kind(), Kind::keyDerivation);
    }
}

TEST(KeyBundle, GatherTakesEverySlotAndMovesLegacySecrets)
{
    FakeProfile profile;
    profile.rows = {appStoreKey(), githubAccount()};
    profile.targets = {targetID};
    const QUuid mac = SigningSlots::provisioningProfile(targetID, AppleProfileKind::mac);
    const QUuid tv = SigningSlots::provisioningProfile(targetID, AppleProfileKind::tv);
    profile.keyring = {{ascID, "p8"}, {targetID, "keystore"}, {tv, "tv profile"},
        {SigningSlots::macInstallerCertificate(), "installer"}};
    profile.legacy = {{mac, "mac profile"}, {SigningSlots::distributionCertificate(), "distribution"}};
    profile.token = "token";

    const KeyBundle::Payload payload = KeyBundle::gather(profile);
    EXPECT_EQ(payload.credentials, profile.rows);
    const QList<KeyBundle::Secret> expected {{ascID, "p8"}, {targetID, "keystore"}, {mac, "mac profile"},
        {tv, "tv profile"}, {SigningSlots::distributionCertificate(), "distribution"},
        {SigningSlots::macInstallerCertificate(), "installer"}};
    EXPECT_EQ(payload.secrets, expected) << "the GitHub account has no secret and is left out";
    EXPECT_EQ(payload.claudeToken, QByteArray("token"));
    EXPECT_TRUE(profile.legacy.isEmpty()) << "legacy secrets moved on the way";
    EXPECT_EQ(profile.keyring.value(mac), QByteArray("mac profile"));
}

TEST(KeyBundle, GatherOfAnEmptyProfileIsEmpty)
{
    FakeProfile profile;
    profile.targets = {targetID}; // a target without any signing record
    const KeyBundle::Payload payload = KeyBundle::gather(profile);
    EXPECT_TRUE(payload.isEmpty());
    EXPECT_EQ(payload.formatVersion, 1);
}

TEST(KeyBundle, ApplyAddsOnlyWhatIsMissingAndTwiceAddsNothing)
{
    FakeProfile profile;
    const KeyBundle::Payload payload = fullPayload();
    EXPECT_EQ(KeyBundle::apply(payload, profile), (KeyBundle::ApplyResult {2, 3, true}));
    EXPECT_EQ(profile.rows, payload.credentials);
    EXPECT_EQ(profile.keyring.value(targetID), payload.secrets[1].data);
    EXPECT_EQ(profile.token, payload.claudeToken);
    EXPECT_EQ(KeyBundle::apply(payload, profile), (KeyBundle::ApplyResult {0, 0, false}));
    EXPECT_EQ(profile.rows.size(), 2);
}

TEST(KeyBundle, ApplyNeverOverwritesWhatThisComputerHas)
{
    FakeProfile profile;
    KeyBundle::Credential local = appStoreKey();
    local.name = QStringLiteral("My own name");
    local.ascKeyID.reset();
    profile.rows = {local};
    profile.legacy = {{targetID, "legacy keystore"}};
    profile.keyring = {{SigningSlots::macInstallerCertificate(), "local installer"}};
    profile.token = "local token";

    KeyBundle::Payload payload = fullPayload();
    payload.credentials.append(githubAccount()); // listed twice
    const KeyBundle::ApplyResult result = KeyBundle::apply(payload, profile);
    EXPECT_EQ(result, (KeyBundle::ApplyResult {1, 1, false}));
    EXPECT_EQ(profile.rows[0], local) << "the existing credential keeps its fields";
    EXPECT_EQ(profile.keyring.value(ascID), payload.secrets[0].data) << "its missing secret comes from the bundle";
    EXPECT_EQ(profile.keyring.value(targetID), QByteArray("legacy keystore")) << "moved, bundle bytes dropped";
    EXPECT_TRUE(profile.legacy.isEmpty());
    EXPECT_EQ(profile.keyring.value(SigningSlots::macInstallerCertificate()), QByteArray("local installer"));
    EXPECT_EQ(profile.token, QByteArray("local token"));
}

TEST(KeyBundle, ApplyCountsOnlyWritesThatSucceeded)
{
    FakeProfile profile;
    profile.refuseWrites = true;
    profile.refuseToken = true;
    KeyBundle::Payload payload = fullPayload();
    const KeyBundle::ApplyResult refused = KeyBundle::apply(payload, profile);
    EXPECT_EQ(refused, (KeyBundle::ApplyResult {2, 0, false, 0, 3, true})) << "what was refused is counted";
    EXPECT_EQ(refused.failedCount(), 4);
    EXPECT_EQ(profile.saves, 1);

    FakeProfile withToken;
    withToken.token = "kept";
    payload.claudeToken.reset();
    KeyBundle::apply(payload, withToken);
    EXPECT_EQ(withToken.token, QByteArray("kept"));
}

TEST(KeyBundle, AKeyringThatCannotTellIsNeitherExportedAsEmptyNorWrittenOver)
{
    for (const SecretStore::Status doubt : {SecretStore::Status::locked, SecretStore::Status::notAnswering}) {
        FakeProfile profile;
        profile.rows = {appStoreKey()};
        profile.keyring = {{ascID, "p8"}};
        profile.token = "kept token";
        profile.doubt = doubt;
        try {
            KeyBundle::gather(profile);
            ADD_FAILURE() << "a keys file without the kept keys must not be made";
        } catch (const SecretStoreError &error) {
            EXPECT_EQ(error.status(), doubt);
        }

        const KeyBundle::ApplyResult result = KeyBundle::apply(fullPayload(), profile);
        EXPECT_EQ(result.secretsAdded, 0);
        EXPECT_EQ(result.secretsCannotTell, 3) << "slots that may be kept are not added, and say so";
        EXPECT_TRUE(result.tokenCannotTell);
        EXPECT_EQ(result.failedCount(), 0) << "a keyring that did not answer refused nothing";
        EXPECT_EQ(profile.keyring, (QHash<QUuid, QByteArray> {{ascID, "p8"}}));
        EXPECT_EQ(profile.token, QByteArray("kept token"));
    }
}

TEST(KeyBundle, CredentialRowsConvertWithoutTheirVerificationDate)
{
    for (const KeyBundle::Credential &credential : {appStoreKey(), githubAccount()}) {
        const auto row = credential.makeRow();
        EXPECT_EQ(row->id(), credential.id);
        EXPECT_FALSE(row->lastVerifiedAt());
        row->setLastVerifiedAt(QDateTime::currentDateTimeUtc());
        EXPECT_EQ(KeyBundle::Credential::from(*row), credential);
    }
}
