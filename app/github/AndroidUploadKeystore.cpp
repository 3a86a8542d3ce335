// The Android upload keystore: a fresh key, its self-signed certificate, one PKCS#12 file.
#include "app/core/Background.h"
#include "app/github/AndroidUploadKeystore.h"

namespace AndroidUploadKeystore {

using namespace DerEncoder;

namespace {

// 9,125 days: 25 years of 365 days.
constexpr qint64 validitySeconds = 788'400'000;

QString describe(const std::exception &error)
{
    const QString text = QString::fromUtf8(error.what());
    return text.isEmpty() ? QStringLiteral("unknown error") : text;
}

} // namespace

QByteArray selfSignedCertificate(const QString &commonName, const RsaPrivateKey &key, const QByteArray &publicKeyPkcs1)
{
    const QByteArray name = distinguishedName(commonName.isEmpty() ? QStringLiteral("Upload") : commonName);
    const QByteArray signatureAlgorithm = algorithmIdentifier(Oid::sha256WithRSAEncryption(), derNull());
    const QByteArray subjectPublicKeyInfo = derSequence({algorithmIdentifier(Oid::rsaEncryption(), derNull()),
        derElement(0x03, QByteArray(1, '\0') + publicKeyPkcs1)});
    const QByteArray serial = derUnsignedInteger(randomBytes(12));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QByteArray validity = derSequence({derTime(now), derTime(now.addSecs(validitySeconds))});
    const QByteArray tbs = derSequence({derElement(0xA0, derInteger(2)), serial, signatureAlgorithm, name, validity, name,
        subjectPublicKeyInfo});
    QByteArray signature;
    try {
        signature = key.signSha256(tbs);
    } catch (const std::exception &error) {
        throw KeyMaterialError(KeyMaterialError::Kind::signing, describe(error));
    }
    return derSequence({tbs, signatureAlgorithm, derElement(0x03, QByteArray(1, '\0') + signature)});
}

QByteArray generateBlocking(const QString &alias, const QString &password)
{
    RsaPrivateKey key;
    QByteArray publicKey;
    QByteArray privateKey;
    try {
        key = RsaPrivateKey::generate(2048);
        publicKey = key.publicKeyPkcs1Der();
        privateKey = key.privateKeyPkcs1Der();
    } catch (const std::exception &error) {
        throw KeyMaterialError(KeyMaterialError::Kind::keygen, describe(error));
    }
    const QByteArray certificate = selfSignedCertificate(alias, key, publicKey);
    const QByteArray keyInfo = privateKeyInfo(privateKey);
    const QByteArray localKeyId = randomBytes(20);
    const QByteArray keyBag = shroudedKeyBag(keyInfo, password, alias, localKeyId);
    const QByteArray certificateBag = certBag(certificate, alias, localKeyId);
    return pfx(derSequence({certificateBag}), derSequence({keyBag}), password);
}

QCoro::Task<QByteArray> generate(QString alias, QString password)
{
    auto work = runInBackground([alias, password] { return generateBlocking(alias, password); });
    QByteArray keystore = co_await std::move(work);
    co_return keystore;
}

} // namespace AndroidUploadKeystore
