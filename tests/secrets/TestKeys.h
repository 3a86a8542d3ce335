#pragma once

#include <QByteArray>
#include <QString>

// Keys made and signatures checked with OpenSSL directly, so the signer is judged by the library
// rather than by its own output.
namespace testkeys {

struct KeyPair
{
    QByteArray privatePkcs8Pem; // "PRIVATE KEY"
    QByteArray privateTraditionalPem; // "EC PRIVATE KEY" or "RSA PRIVATE KEY"
    QByteArray publicPem; // "PUBLIC KEY"
};

// Made once per test program.
const KeyPair &p256();
const KeyPair &rsa2048();
const KeyPair &p384();

// Verifies a raw 64-byte r‖s ES256 signature, or a PKCS#1 v1.5 RS256 signature.
bool verifyES256(const QByteArray &publicPem, const QByteArray &message, const QByteArray &rawSignature);
bool verifyRS256(const QByteArray &publicPem, const QByteArray &message, const QByteArray &signature);

// The DER ECDSA-Sig-Value of a raw r‖s signature, for the openssl command.
QByteArray rawToDerSignature(const QByteArray &rawSignature);

// Base64url (no padding) decoded; nothing when the text holds characters outside that alphabet.
QByteArray base64UrlDecode(const QString &text);

// Makes the process's random source fail for the lifetime of the object.
class FailingRandom
{
public:
    FailingRandom();
    ~FailingRandom();
    FailingRandom(const FailingRandom &) = delete;
    FailingRandom &operator=(const FailingRandom &) = delete;

private:
    const void *m_previous;
};

} // namespace testkeys
