/*
 * Generates an RSA key, assembles a certificate request from DER pieces, signs it with that same
 * key and wraps it as PEM. The order in make() is fixed: the public key goes into the request
 * info, the signature covers the finished info, and the outer sequence joins the two. Errors of
 * the key class are rethrown as Failure, whose kind tells which step broke.
 */
#include "CertificateSigningRequest.h"

#include "app/secrets/DerEncoder.h"

#include <QStringList>

namespace CertificateSigningRequest {

namespace {

QString errorText(Failure::Kind kind, const QString &message)
{
    return kind == Failure::Kind::keyGeneration ? QStringLiteral("Couldn't create a signing key: ") + message
                                                : QStringLiteral("Couldn't sign the certificate request: ") + message;
}

} // namespace

Failure::Failure(Kind kind, const QString &message)
    : BrevanoError(errorText(kind, message), message)
    , m_kind(kind)
    , m_text(message)
{ }

KeyAndRequest make(const QString &commonName)
{
    namespace Der = DerEncoder;

    RsaPrivateKey key;
    QByteArray publicKey;
    try {
        key = RsaPrivateKey::generate(2048);
        publicKey = key.publicKeyPkcs1Der();
    } catch (const RsaPrivateKey::Failure &error) {
        throw Failure(Failure::Kind::keyGeneration, error.userMessage());
    }

    const QString subject = commonName.isEmpty() ? QStringLiteral("Brevano") : commonName;
    // Tag 0x03 is a BIT STRING, whose first content byte counts the unused bits at its end. The
    // key is whole bytes, so that byte is 0; the signature below is wrapped the same way.
    const QByteArray subjectPublicKeyInfo
        = Der::derSequence({Der::algorithmIdentifier(Der::Oid::rsaEncryption(), Der::derNull()),
            Der::derElement(0x03, QByteArray(1, '\0') + publicKey)});
    // Version 0, subject, key, then the attributes under context tag 0xA0. PKCS#10 wants that
    // element even when it is empty.
    const QByteArray requestInfo = Der::derSequence(
        {Der::derInteger(0), Der::distinguishedName(subject), subjectPublicKeyInfo, Der::derElement(0xA0, {})});

    QByteArray signature;
    try {
        // Signs the very bytes that are embedded below; changing requestInfo after this point
        // would make the signature fail to verify.
        signature = key.signSha256(requestInfo);
    } catch (const RsaPrivateKey::Failure &error) {
        throw Failure(Failure::Kind::signing, error.userMessage());
    }

    const QByteArray request
        = Der::derSequence({requestInfo, Der::algorithmIdentifier(Der::Oid::sha256WithRSAEncryption(), Der::derNull()),
            Der::derElement(0x03, QByteArray(1, '\0') + signature)});
    return {key, pem(request)};
}

QString pem(const QByteArray &der)
{
    const QString base64 = QString::fromLatin1(der.toBase64());
    QStringList lines {QStringLiteral("-----BEGIN CERTIFICATE REQUEST-----")};
    // mid() stops at the end of the text, so 100 characters give lines of 64 and 36.
    for (qsizetype start = 0; start < base64.size(); start += 64)
        lines.append(base64.mid(start, 64));
    lines.append(QStringLiteral("-----END CERTIFICATE REQUEST-----"));
    return lines.join(u'\n');
}

} // namespace CertificateSigningRequest
