/*
 * Turns a header, a claims object and a PEM text into a signed compact token, with bad keys,
 * unencodable JSON and failed signing reported as a SignError. Both signers first get a usable
 * key, then build the signing input, then sign exactly those bytes, so a bad key is reported
 * before bad JSON. The ES256 path hands the PEM text to the crypto library. The RS256 path takes
 * it apart here: base64 body, PKCS#8 unwrapping through a small DER reader where needed, then the
 * inner RSA key.
 */
#include "app/secrets/JWTSigner.h"

#include "app/model/JsonWriter.h"
#include "app/secrets/Base64.h"

#include <QJsonArray>
#include <QJsonValue>
#include <cmath>

namespace JWTSigner {

// `payload` is the bare message that message() returns, while `text` is the whole sentence with
// its prefix; the factories below build both from one message.
SignError::SignError(Kind kind, QString payload, QString text, QString detail)
    : BrevanoError(std::move(text), std::move(detail))
    , m_kind(kind)
    , m_payload(std::move(payload))
{ }

SignError SignError::invalidPEM(const QString &message, const QString &detail)
{
    return SignError(Kind::invalidPEM, message, QStringLiteral("Could not parse PEM key: ") + message, detail);
}

SignError SignError::rsaSignFailed(const QString &message, const QString &detail)
{
    return SignError(Kind::rsaSignFailed, message, QStringLiteral("RSA signing failed: ") + message, detail);
}

SignError SignError::ecSignFailed(const QString &message, const QString &detail)
{
    return SignError(Kind::ecSignFailed, message, QStringLiteral("EC signing failed: ") + message, detail);
}

SignError SignError::jsonEncodeFailed()
{
    return SignError(Kind::jsonEncodeFailed, {}, QStringLiteral("Could not encode JWT JSON"));
}

namespace {

// JSON cannot hold these numbers; the token peers would refuse what a writer made of them.
bool holdsNonFiniteNumber(const QJsonValue &value)
{
    // Whole numbers report Double too and pass as finite. Arrays and objects recurse, so one bad
    // number at any depth refuses the token.
    switch (value.type()) {
    case QJsonValue::Double:
        return !std::isfinite(value.toDouble());
    case QJsonValue::Array:
        for (const QJsonValue &element : value.toArray()) {
            if (holdsNonFiniteNumber(element))
                return true;
        }
        return false;
    case QJsonValue::Object:
        for (const QJsonValue &member : value.toObject()) {
            if (holdsNonFiniteNumber(member))
                return true;
        }
        return false;
    default:
        return false;
    }
}

// Compact, keys in ascending order, "/" escaped: the layout the token peers have always been sent.
QByteArray tokenJson(const QJsonObject &object)
{
    if (holdsNonFiniteNumber(object))
        throw SignError::jsonEncodeFailed();
    return JsonWriter::write(object, {.pretty = false, .escapeSlashes = true});
}

// Reads just enough DER to unwrap a PKCS#8 PrivateKeyInfo. Skips are not bounds-checked: the next
// tag test catches them and names the offset past the end.
class DERReader
{
public:
    explicit DERReader(QByteArrayView bytes)
        : m_bytes(bytes)
    { }

    void expectTag(unsigned char tag)
    {
        // The bounds test comes first: after a skip the position may lie past the end, where
        // indexing would be invalid.
        if (m_position < quint64(m_bytes.size()) && static_cast<unsigned char>(m_bytes[qsizetype(m_position)]) == tag) {
            ++m_position;
            return;
        }
        throw SignError::invalidPEM(QStringLiteral("ASN.1: expected tag 0x%1 at offset %2")
                                        .arg(int(tag), 2, 16, QLatin1Char('0'))
                                        .arg(m_position));
    }

    quint64 readLength()
    {
        if (remaining() < 1)
            throw SignError::invalidPEM(QStringLiteral("ASN.1: truncated length"));
        const auto first = static_cast<unsigned char>(m_bytes[qsizetype(m_position++)]);
        // Below 0x80 the byte is the length itself. Otherwise its low seven bits count the
        // big-endian length bytes that follow: 82 04 BE gives count 2 and (0x04 << 8) | 0xBE =
        // 1214. A count of 0 (0x80, the indefinite form) is refused, and so is one above 4, which
        // keeps a length within 32 bits.
        if (first < 0x80)
            return first;
        const int count = first & 0x7f;
        if (count < 1 || count > 4 || remaining() < quint64(count))
            throw SignError::invalidPEM(QStringLiteral("ASN.1: bad long length"));
        quint64 length = 0;
        for (int i = 0; i < count; ++i)
            length = (length << 8) | static_cast<unsigned char>(m_bytes[qsizetype(m_position++)]);
        return length;
    }

    QByteArray readBytes(quint64 count)
    {
        if (remaining() < count)
            throw SignError::invalidPEM(QStringLiteral("ASN.1: truncated bytes"));
        const QByteArray out = m_bytes.sliced(qsizetype(m_position), qsizetype(count)).toByteArray();
        m_position += count;
        return out;
    }

    void skip(quint64 count) { m_position += count; }

private:
    quint64 remaining() const
    {
        // A position past the end counts as nothing left; a plain unsigned subtraction would wrap
        // to a huge number and let reads through.
        const auto size = quint64(m_bytes.size());
        return m_position < size ? size - m_position : 0;
    }

    QByteArrayView m_bytes;
    quint64 m_position = 0;
};

bool isLineBreak(QChar c)
{
    // A CR LF pair splits off an empty line, which adds nothing to the key's body.
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QString signWith(const QString &input, const QByteArray &signature)
{
    return input + QLatin1Char('.') + base64URL(signature);
}

} // namespace

QString base64URL(QByteArrayView bytes)
{
    // A 64-byte signature becomes 86 characters, as the two "=" of its padding are dropped.
    return QString::fromLatin1(
        bytes.toByteArray().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString signingInput(const QJsonObject &header, const QJsonObject &claims)
{
    const QByteArray headerJson = tokenJson(header);
    const QByteArray claimsJson = tokenJson(claims);
    return base64URL(headerJson) + QLatin1Char('.') + base64URL(claimsJson);
}

QString signES256(const QJsonObject &header, const QJsonObject &claims, const QString &pem)
{
    std::optional<Crypto::PrivateKey> key;
    try {
        key.emplace(Crypto::PrivateKey::fromPem(pem.toUtf8()));
    } catch (const Crypto::Error &error) {
        // The library's reason ("error:1E08010C:DECODER routines::unsupported") is for the log.
        throw SignError::invalidPEM(QStringLiteral("The text is not a readable private key."), error.userMessage());
    }
    // The curve is tested before anything is signed, so a key of another kind is reported as a bad
    // PEM, not as a failed signature.
    if (!key->isP256())
        throw SignError::invalidPEM(QStringLiteral("The key is not a P-256 private key."));

    // Kept outside the try blocks: its jsonEncodeFailed reaches the caller unchanged.
    const QString input = signingInput(header, claims);
    try {
        return signWith(input, Crypto::signEcdsaP256Sha256(*key, input.toUtf8()));
    } catch (const Crypto::Error &error) {
        throw SignError::ecSignFailed(QStringLiteral("The key could not sign."), error.userMessage());
    }
}

QString signRS256(const QJsonObject &header, const QJsonObject &claims, const QString &pem)
{
    const Crypto::PrivateKey key = rsaPrivateKey(pem);
    const QString input = signingInput(header, claims);
    try {
        return signWith(input, Crypto::signRsaPkcs1Sha256(key, input.toUtf8()));
    } catch (const Crypto::Error &error) {
        throw SignError::rsaSignFailed(QStringLiteral("The key could not sign."), error.userMessage());
    }
}

Crypto::PrivateKey rsaPrivateKey(const QString &pem)
{
    const QString text = pem.trimmed();
    // Neither marker contains the other, since "RSA " stands between BEGIN and PRIVATE. A text
    // that holds both is treated as PKCS#8; an "ENCRYPTED PRIVATE KEY" header matches neither.
    const bool pkcs8 = text.contains(QLatin1String("BEGIN PRIVATE KEY"));
    const bool pkcs1 = text.contains(QLatin1String("BEGIN RSA PRIVATE KEY"));
    if (!pkcs8 && !pkcs1)
        throw SignError::invalidPEM(QStringLiteral("expected PEM-wrapped PRIVATE KEY"));

    // Boundary lines out, body lines joined; stray characters (spaces, tabs) are ignored.
    QByteArray body;
    qsizetype lineStart = 0;
    // Runs one step past the last character, so that a last line without a line break is still
    // handled.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i]))
            continue;
        const QStringView line = QStringView(text).sliced(lineStart, i - lineStart);
        lineStart = i + 1;
        if (line.startsWith(QLatin1String("-----")))
            continue;
        for (const QChar c : line) {
            const char16_t u = c.unicode();
            if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/'
                || u == '=')
                body += char(u);
        }
    }
    std::optional<QByteArray> der = Base64::decodeStrict(body);
    if (!der)
        throw SignError::invalidPEM(QStringLiteral("base64 decode failed"));

    // PKCS#1 bytes are already the RSA key; only PKCS#8 carries it inside a wrapper.
    if (pkcs8) {
        try {
            *der = unwrapPKCS8(*der);
        } catch (const SignError &error) {
            throw SignError::invalidPEM(QStringLiteral("PKCS#8 unwrap failed: ") + error.userMessage());
        }
    }
    try {
        return Crypto::PrivateKey::fromRsaDer(*der);
    } catch (const Crypto::Error &error) {
        throw SignError::invalidPEM(
            QStringLiteral("SecKeyCreateWithData: the key is not a readable RSA key."), error.userMessage());
    }
}

QByteArray unwrapPKCS8(QByteArrayView der)
{
    DERReader reader(der);
    // Follows the fields of a PrivateKeyInfo: outer sequence, version integer, algorithm sequence,
    // octet string with the key. The outer length is only stepped over, because the sequence's
    // content is read next. Version and algorithm are skipped by their lengths without a look
    // inside, and bytes after the octet string are ignored.
    reader.expectTag(0x30);
    reader.readLength();
    reader.expectTag(0x02);
    reader.skip(reader.readLength());
    reader.expectTag(0x30);
    reader.skip(reader.readLength());
    reader.expectTag(0x04);
    return reader.readBytes(reader.readLength());
}

} // namespace JWTSigner
