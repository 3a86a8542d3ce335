#pragma once

#include "app/core/BrevanoError.h"
#include "app/secrets/RsaPrivateKey.h"


#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>

// The write-only DER / PKCS#12 encoder Android upload keystores are made with. The App Store
// signing code packs its certificates with the same encoders, and builds its certificate requests
// from the DER element builders. Nothing here parses DER.
//
// Every encoded value is a byte buffer built bottom-up: children are encoded first, joined by
// concatenation, then wrapped. The PKCS#12 algorithms (PBE with SHA-1 and 3-key triple DES,
// HMAC-SHA1 integrity, 2048 iterations) are the ones keytool, Android tooling and Apple's
// importer all read.
namespace DerEncoder {

// The error of keystore work. Cryptographic failures of the encoders (the random source, the
// cipher, the digests) are reported as `keygen`: they mean no usable key material was made.
class KeyMaterialError : public BrevanoError
{
public:
    enum class Kind { keygen, signing };

    KeyMaterialError(Kind kind, const QString &message);

    Kind kind() const noexcept { return m_kind; }
    // The platform's own description of the failure ("unknown error" when it gave none).
    const QString &message() const noexcept { return m_text; }
    const QString &errorDescription() const noexcept { return userMessage(); }

private:
    Kind m_kind;
    QString m_text;
};

// X.690 content octets of the object identifiers the encoders write.
namespace Oid {
QByteArray commonName(); // 2.5.4.3
QByteArray rsaEncryption(); // 1.2.840.113549.1.1.1
QByteArray sha256WithRSAEncryption(); // 1.2.840.113549.1.1.11
QByteArray sha1(); // 1.3.14.3.2.26
QByteArray data(); // 1.2.840.113549.1.7.1
QByteArray friendlyName(); // 1.2.840.113549.1.9.20
QByteArray localKeyId(); // 1.2.840.113549.1.9.21
QByteArray x509Certificate(); // 1.2.840.113549.1.9.22.1
QByteArray pbeWithSha1And3KeyTripleDesCbc(); // 1.2.840.113549.1.12.1.3
QByteArray pkcs8ShroudedKeyBag(); // 1.2.840.113549.1.12.10.1.2
QByteArray certBag(); // 1.2.840.113549.1.12.10.1.3
} // namespace Oid

// The encoded NULL (05 00), the parameters of every algorithm identifier written here.
QByteArray derNull();

// --- DER primitives -------------------------------------------------------------------------

QByteArray derLength(qsizetype count);
QByteArray derElement(std::uint8_t tag, const QByteArray &contents);
QByteArray derConstructed(const QList<QByteArray> &elements, std::uint8_t tag);
QByteArray derSequence(const QList<QByteArray> &elements);
QByteArray derSet(const QList<QByteArray> &elements);
QByteArray derInteger(std::uint64_t value);
// The minimal positive INTEGER of a big-endian unsigned number (empty input reads as zero).
QByteArray derUnsignedInteger(const QByteArray &bigEndian);
QByteArray derUTF8String(const QString &text);
QByteArray derBMPString(const QString &text);
// UTCTime for the years 1950 to 2049, GeneralizedTime otherwise; whole seconds, in UTC.
QByteArray derTime(const QDateTime &instant);

// --- X.501 / X.509 / PKCS#8 -----------------------------------------------------------------

QByteArray distinguishedName(const QString &commonName);
QByteArray algorithmIdentifier(const QByteArray &oidContent, const QByteArray &parameters);
QByteArray privateKeyInfo(const QByteArray &rsaPrivateKeyPkcs1);

// --- PKCS#12 --------------------------------------------------------------------------------

QByteArray friendlyNameAttribute(const QString &name);
QByteArray localKeyIdAttribute(const QByteArray &identifier);
QByteArray certBag(const QByteArray &certificateDer, const QString &friendlyName, const QByteArray &localKeyId);
// Encrypts the PrivateKeyInfo under the password with a fresh 20-byte salt. Throws KeyMaterialError.
QByteArray shroudedKeyBag(const QByteArray &privateKeyInfo, const QString &password, const QString &friendlyName,
    const QByteArray &localKeyId);
QByteArray dataContentInfo(const QByteArray &content);
// The PFX of the certificate's SafeContents (first) and the key's (second), with an HMAC-SHA1
// MAC under the password and a fresh 20-byte salt. Throws KeyMaterialError.
QByteArray pfx(const QByteArray &certSafeContents, const QByteArray &keySafeContents, const QString &password);

// The password as PKCS#12 key derivation takes it: UTF-16 big-endian plus a two-byte terminator.
QByteArray bmpPassword(const QString &password);
// RFC 7292 appendix B.2 with SHA-1. Throws KeyMaterialError.
QByteArray pkcs12DeriveKey(
    const QByteArray &passwordBytes, const QByteArray &salt, int iterations, std::uint8_t id, int length);
// Triple DES (3 keys) in CBC mode with PKCS#7 padding. Throws KeyMaterialError for a key other than
// 24 bytes, an IV other than 8 bytes, or a cipher failure.
QByteArray encrypt3DES(const QByteArray &plaintext, const QByteArray &key, const QByteArray &iv);
// Bytes from the system's secure random source. Throws KeyMaterialError when it cannot deliver.
QByteArray randomBytes(qsizetype count);

} // namespace DerEncoder
