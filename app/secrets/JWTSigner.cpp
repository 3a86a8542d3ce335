#include "app/secrets/JWTSigner.h"

#include "app/secrets/Base64.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace JWTSigner {

SignError::SignError(Kind kind, QString payload, QString text)
    : BrevanoError(std::move(text))
    , m_kind(kind)
    , m_payload(std::move(payload))
{ }

SignError SignError::invalidPEM(const QString &message)
{
    return SignError(Kind::invalidPEM, message, QStringLiteral("Could not parse PEM key: ") + message);
}

SignError SignError::rsaSignFailed(const QString &message)
{
    return SignError(Kind::rsaSignFailed, message, QStringLiteral("RSA signing failed: ") + message);
}

SignError SignError::ecSignFailed(const QString &message)
{
    return SignError(Kind::ecSignFailed, message, QStringLiteral("EC signing failed: ") + message);
}

SignError SignError::jsonEncodeFailed()
{
    return SignError(Kind::jsonEncodeFailed, {}, QStringLiteral("Could not encode JWT JSON"));
}

namespace {

// Compact JSON with sorted keys and "/" escaped, the layout the token peers have always been sent.
// Qt's writer neither sorts nested objects by a fixed rule nor escapes "/", so the bytes are
// written here. Keys sort by UTF-16 code units.
class SortedJsonWriter
{
public:
    QByteArray write(const QJsonObject &object)
    {
        m_out.clear();
        writeObject(object);
        return m_out;
    }

private:
    void writeValue(const QJsonValue &value)
    {
        switch (value.type()) {
        case QJsonValue::Null:
            m_out += "null";
            break;
        case QJsonValue::Bool:
            m_out += value.toBool() ? "true" : "false";
            break;
        case QJsonValue::Double:
            writeNumber(value);
            break;
        case QJsonValue::String:
            writeString(value.toString());
            break;
        case QJsonValue::Array:
            writeArray(value.toArray());
            break;
        case QJsonValue::Object:
            writeObject(value.toObject());
            break;
        case QJsonValue::Undefined:
            throw SignError::jsonEncodeFailed();
        }
    }

    void writeNumber(const QJsonValue &value)
    {
        const QVariant variant = value.toVariant();
        if (variant.typeId() == QMetaType::LongLong) {
            m_out += QByteArray::number(variant.toLongLong());
            return;
        }
        const double number = value.toDouble();
        if (!std::isfinite(number))
            throw SignError::jsonEncodeFailed();
        if (number == std::trunc(number) && std::fabs(number) < 9007199254740992.0)
            m_out += QByteArray::number(static_cast<qint64>(number));
        else
            m_out += QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
    }

    void writeString(const QString &text)
    {
        m_out += '"';
        for (const char c : text.toUtf8()) {
            switch (c) {
            case '"':
                m_out += "\\\"";
                break;
            case '\\':
                m_out += "\\\\";
                break;
            case '/':
                m_out += "\\/";
                break;
            case '\b':
                m_out += "\\b";
                break;
            case '\f':
                m_out += "\\f";
                break;
            case '\n':
                m_out += "\\n";
                break;
            case '\r':
                m_out += "\\r";
                break;
            case '\t':
                m_out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[7];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                    m_out += escaped;
                } else {
                    m_out += c;
                }
            }
        }
        m_out += '"';
    }

    void writeArray(const QJsonArray &array)
    {
        m_out += '[';
        bool first = true;
        for (const QJsonValue &element : array) {
            if (!first)
                m_out += ',';
            first = false;
            writeValue(element);
        }
        m_out += ']';
    }

    void writeObject(const QJsonObject &object)
    {
        QStringList keys = object.keys();
        std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
            return QStringView(a).compare(QStringView(b), Qt::CaseSensitive) < 0;
        });
        m_out += '{';
        bool first = true;
        for (const QString &key : std::as_const(keys)) {
            if (!first)
                m_out += ',';
            first = false;
            writeString(key);
            m_out += ':';
            writeValue(object.value(key));
        }
        m_out += '}';
    }

    QByteArray m_out;
};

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
        const auto size = quint64(m_bytes.size());
        return m_position < size ? size - m_position : 0;
    }

    QByteArrayView m_bytes;
    quint64 m_position = 0;
};

bool isLineBreak(QChar c)
{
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
    return QString::fromLatin1(
        bytes.toByteArray().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString signingInput(const QJsonObject &header, const QJsonObject &claims)
{
    SortedJsonWriter writer;
    const QByteArray headerJson = writer.write(header);
    const QByteArray claimsJson = writer.write(claims);
    return base64URL(headerJson) + QLatin1Char('.') + base64URL(claimsJson);
}

QString signES256(const QJsonObject &header, const QJsonObject &claims, const QString &pem)
{
    std::optional<Crypto::PrivateKey> key;
    try {
        key.emplace(Crypto::PrivateKey::fromPem(pem.toUtf8()));
    } catch (const Crypto::Error &error) {
        throw SignError::invalidPEM(error.userMessage());
    }
    if (!key->isP256())
        throw SignError::invalidPEM(QStringLiteral("The key is not a P-256 private key."));

    const QString input = signingInput(header, claims);
    try {
        return signWith(input, Crypto::signEcdsaP256Sha256(*key, input.toUtf8()));
    } catch (const Crypto::Error &error) {
        throw SignError::ecSignFailed(error.userMessage());
    }
}

QString signRS256(const QJsonObject &header, const QJsonObject &claims, const QString &pem)
{
    const Crypto::PrivateKey key = rsaPrivateKey(pem);
    const QString input = signingInput(header, claims);
    try {
        return signWith(input, Crypto::signRsaPkcs1Sha256(key, input.toUtf8()));
    } catch (const Crypto::Error &error) {
        throw SignError::rsaSignFailed(error.userMessage());
    }
}

Crypto::PrivateKey rsaPrivateKey(const QString &pem)
{
    const QString text = pem.trimmed();
    const bool pkcs8 = text.contains(QLatin1String("BEGIN PRIVATE KEY"));
    const bool pkcs1 = text.contains(QLatin1String("BEGIN RSA PRIVATE KEY"));
    if (!pkcs8 && !pkcs1)
        throw SignError::invalidPEM(QStringLiteral("expected PEM-wrapped PRIVATE KEY"));

    // Boundary lines out, body lines joined; stray characters (spaces, tabs) are ignored.
    QByteArray body;
    qsizetype lineStart = 0;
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
        throw SignError::invalidPEM(QStringLiteral("SecKeyCreateWithData: ") + error.userMessage());
    }
}

QByteArray unwrapPKCS8(QByteArrayView der)
{
    DERReader reader(der);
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
