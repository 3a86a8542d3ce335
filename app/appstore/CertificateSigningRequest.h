#pragma once

#include "app/core/BrevanoError.h"
#include "app/secrets/RsaPrivateKey.h"

#include <QByteArray>
#include <QString>

// A fresh RSA key pair and a PKCS#10 request for it, in the PEM form App Store Connect takes as
// the "csrContent" of a new certificate. The caller keeps the private key to pack it with the
// issued certificate; nothing is stored here. Stateless and synchronous (key generation takes a
// noticeable fraction of a second); any thread may call it.
namespace CertificateSigningRequest {

class Failure : public BrevanoError
{
public:
    enum class Kind { keyGeneration, signing };

    Failure(Kind kind, const QString &message);

    Kind kind() const noexcept { return m_kind; }
    // The key service's own description of the failure ("unknown error" when it gave none).
    const QString &message() const noexcept { return m_text; }
    const QString &errorDescription() const noexcept { return userMessage(); }

private:
    Kind m_kind;
    QString m_text;
};

struct KeyAndRequest
{
    RsaPrivateKey privateKey;
    QString pem;
};

// A new 2048-bit key and its request with the subject common name (empty: "Brevano").
// Throws Failure.
KeyAndRequest make(const QString &commonName);

// The DER as a "CERTIFICATE REQUEST" PEM block: 64-character base64 lines, no final line feed.
QString pem(const QByteArray &der);

} // namespace CertificateSigningRequest
