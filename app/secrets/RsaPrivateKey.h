#pragma once

#include "app/core/BrevanoError.h"

#include <QByteArray>
#include <memory>

// The oldest queued OpenSSL error as text, draining the queue so later calls start clean.
QString takeOpenSslError();

struct evp_pkey_st;

// An RSA key pair held in memory only: our stand-in for the system key service. It is made
// fresh, exported as PKCS#1 DER and used to sign with RSASSA-PKCS1-v1_5 over SHA-256; it is
// never written anywhere by this type. Copies share the same key.
class RsaPrivateKey
{
public:
    // A failure of the key service; `userMessage()` is its own description (never key bytes).
    class Failure : public BrevanoError
    {
    public:
        using BrevanoError::BrevanoError;
    };

    RsaPrivateKey() = default;

    // A new random key of the given size. Throws Failure.
    static RsaPrivateKey generate(int bits = 2048);

    bool isNull() const noexcept { return !m_key; }

    // The public key as PKCS#1 RSAPublicKey DER. Throws Failure.
    QByteArray publicKeyPkcs1Der() const;
    // The private key as PKCS#1 RSAPrivateKey DER; a secret. Throws Failure.
    QByteArray privateKeyPkcs1Der() const;
    // RSASSA-PKCS1-v1_5 signature of the SHA-256 of `message`. Throws Failure.
    QByteArray signSha256(const QByteArray &message) const;

private:
    std::shared_ptr<evp_pkey_st> m_key;
};
