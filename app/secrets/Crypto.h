#pragma once

#include "app/core/BrevanoError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <optional>

struct evp_pkey_st;

// The cryptographic building blocks of the secrets area, over OpenSSL 3. Every result of the
// library is checked: a failure throws `Crypto::Error` and never hands back weak or partial bytes.
// Error texts carry OpenSSL's reason strings only, never key material.
namespace Crypto {

class Error : public BrevanoError
{
public:
    using BrevanoError::BrevanoError;
};

// Bytes from the system's cryptographically secure generator.
QByteArray randomBytes(qsizetype count);

// A password of `length` characters from A–Z, a–z, 0–9, each picked by a secure random byte
// taken modulo 62. Throws when the random source fails; a negative length is a programming error
// and throws as well.
QString randomPassword(qsizetype length);

QByteArray sha256(QByteArrayView data);
QByteArray hmacSha256(QByteArrayView key, QByteArrayView data);

// Compares in time that does not depend on where the bytes differ.
bool constantTimeEqual(QByteArrayView a, QByteArrayView b);

// PBKDF2 with HMAC-SHA256. `iterations` must be 1 to INT_MAX.
QByteArray pbkdf2HmacSha256(QByteArrayView password, QByteArrayView salt, qint64 iterations, qsizetype keyLength);

// AES-256-GCM in the combined form: 12-byte random nonce, ciphertext, 16-byte tag. No additional
// authenticated data. The key must be 32 bytes.
constexpr qsizetype aesGcmNonceSize = 12;
constexpr qsizetype aesGcmTagSize = 16;
QByteArray aesGcmSeal(QByteArrayView key, QByteArrayView plaintext);
// Nothing when the box is shorter than nonce plus tag or does not authenticate under the key.
std::optional<QByteArray> aesGcmOpen(QByteArrayView key, QByteArrayView combined);

// A private key held by OpenSSL. Move-only; other areas may reach the raw handle to extend it
// (PKCS#12, certificate requests).
class PrivateKey
{
public:
    // A PEM document (PKCS#8 "PRIVATE KEY", "EC PRIVATE KEY", "RSA PRIVATE KEY"). Encrypted
    // documents are refused rather than prompting for a passphrase.
    static PrivateKey fromPem(QByteArrayView pem);
    // The DER bytes of a PKCS#1 RSAPrivateKey.
    static PrivateKey fromRsaDer(QByteArrayView der);

    PrivateKey(PrivateKey &&) noexcept;
    PrivateKey &operator=(PrivateKey &&) noexcept;
    ~PrivateKey();

    bool isRsa() const;
    bool isP256() const;
    evp_pkey_st *handle() const { return m_key.get(); }

private:
    struct Free
    {
        void operator()(evp_pkey_st *key) const;
    };
    explicit PrivateKey(evp_pkey_st *key);
    std::unique_ptr<evp_pkey_st, Free> m_key;
};

// ECDSA P-256 over SHA-256 of `message`; the signature in its raw 64-byte form, r then s, each
// 32 bytes big-endian.
QByteArray signEcdsaP256Sha256(const PrivateKey &key, QByteArrayView message);

// RSASSA-PKCS1-v1_5 with SHA-256 over `message`.
QByteArray signRsaPkcs1Sha256(const PrivateKey &key, QByteArrayView message);

// Overwrites a buffer that held a secret before it is released.
void wipe(QByteArray &bytes);

} // namespace Crypto
