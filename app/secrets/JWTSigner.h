#pragma once

#include "app/core/BrevanoError.h"
#include "app/secrets/Crypto.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>

// Signs JSON Web Tokens (JWS compact form) for the store clients: ES256 with an App Store Connect
// key, RS256 with a Google service-account key. Keys are read from their PEM text on every call;
// nothing is kept. The caller passes the whole header and claims: "alg" and "typ" are not added.
namespace JWTSigner {

class SignError : public BrevanoError
{
public:
    enum class Kind { invalidPEM, rsaSignFailed, ecSignFailed, jsonEncodeFailed };

    // `detail` (the crypto library's own reason) goes to the logs, never into the text.
    static SignError invalidPEM(const QString &message, const QString &detail = {});
    static SignError rsaSignFailed(const QString &message, const QString &detail = {});
    static SignError ecSignFailed(const QString &message, const QString &detail = {});
    static SignError jsonEncodeFailed();

    Kind kind() const noexcept { return m_kind; }
    // The payload text of the case (empty for jsonEncodeFailed).
    const QString &message() const noexcept { return m_payload; }

private:
    SignError(Kind kind, QString payload, QString text, QString detail = {});
    Kind m_kind;
    QString m_payload;
};

// ECDSA P-256 / SHA-256; the signature part is the raw 64-byte r‖s.
QString signES256(const QJsonObject &header, const QJsonObject &claims, const QString &pem);

// RSASSA-PKCS1-v1_5 / SHA-256.
QString signRS256(const QJsonObject &header, const QJsonObject &claims, const QString &pem);

// base64url(header JSON) "." base64url(claims JSON); the JSON is compact with keys in ascending
// order and every "/" escaped as "\/".
QString signingInput(const QJsonObject &header, const QJsonObject &claims);

// The RSA private key of a "PRIVATE KEY" (PKCS#8) or "RSA PRIVATE KEY" (PKCS#1) PEM document.
Crypto::PrivateKey rsaPrivateKey(const QString &pem);

// The inner PKCS#1 RSAPrivateKey bytes of a PKCS#8 PrivateKeyInfo.
QByteArray unwrapPKCS8(QByteArrayView der);

// RFC 4648 base64url without padding.
QString base64URL(QByteArrayView bytes);

} // namespace JWTSigner
