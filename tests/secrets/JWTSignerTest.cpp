#include "app/secrets/JWTSigner.h"

#include "tests/secrets/TestKeys.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

namespace {

struct Token
{
    QString input;
    QByteArray header, claims, signature;
};

Token split(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    EXPECT_EQ(parts.size(), 3) << qPrintable(token);
    if (parts.size() != 3)
        return {};
    return {parts[0] + QLatin1Char('.') + parts[1], testkeys::base64UrlDecode(parts[0]),
        testkeys::base64UrlDecode(parts[1]), testkeys::base64UrlDecode(parts[2])};
}

QJsonObject appStoreHeader()
{
    // Given with "typ" first: the token must not depend on the caller's order.
    return {{QStringLiteral("typ"), QStringLiteral("JWT")}, {QStringLiteral("kid"), QStringLiteral("2X9R4HXF34")},
        {QStringLiteral("alg"), QStringLiteral("ES256")}};
}

QJsonObject appStoreClaims()
{
    return {{QStringLiteral("iss"), QStringLiteral("57246542-96fe-1a63-e053-0824d011072a")},
        {QStringLiteral("iat"), qint64(1735689600)}, {QStringLiteral("exp"), qint64(1735690800)},
        {QStringLiteral("aud"), QStringLiteral("appstoreconnect-v1")}};
}

QJsonObject googleClaims()
{
    return {{QStringLiteral("iss"), QStringLiteral("uploader@example-project.iam.gserviceaccount.com")},
        {QStringLiteral("scope"), QStringLiteral("https://www.googleapis.com/auth/androidpublisher")},
        {QStringLiteral("aud"), QStringLiteral("https://oauth2.googleapis.com/token")},
        {QStringLiteral("iat"), qint64(1735689600)}, {QStringLiteral("exp"), qint64(1735693200)}};
}

QJsonObject googleHeader()
{
    return {{QStringLiteral("alg"), QStringLiteral("RS256")}, {QStringLiteral("typ"), QStringLiteral("JWT")}};
}

QString pem(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

// A PEM document around arbitrary DER, for the malformed-key cases.
QString pkcs8Pem(const QByteArray &der)
{
    QString out = QStringLiteral("-----BEGIN PRIVATE KEY-----\n");
    const QByteArray body = der.toBase64();
    for (qsizetype i = 0; i < body.size(); i += 64)
        out += QString::fromLatin1(body.mid(i, 64)) + QLatin1Char('\n');
    return out + QStringLiteral("-----END PRIVATE KEY-----\n");
}

QString errorText(const QString &pemText)
{
    try {
        JWTSigner::signRS256(googleHeader(), googleClaims(), pemText);
    } catch (const JWTSigner::SignError &error) {
        EXPECT_EQ(error.kind(), JWTSigner::SignError::Kind::invalidPEM);
        return error.userMessage();
    }
    return QStringLiteral("(no error)");
}

// Runs the openssl command; nothing when it is not installed.
std::optional<int> openssl(const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (program.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return process.exitCode();
}

} // namespace

TEST(JWTSigner, ES256TokenVerifiesWithThePublicKey)
{
    for (const QByteArray &key : {testkeys::p256().privatePkcs8Pem, testkeys::p256().privateTraditionalPem}) {
        const QString token = JWTSigner::signES256(appStoreHeader(), appStoreClaims(), pem(key));
        const Token parts = split(token);
        ASSERT_EQ(parts.signature.size(), 64) << "raw r‖s, not DER";
        EXPECT_TRUE(testkeys::verifyES256(testkeys::p256().publicPem, parts.input.toUtf8(), parts.signature));
        EXPECT_FALSE(testkeys::verifyES256(testkeys::p256().publicPem, parts.input.toUtf8() + "x", parts.signature));
    }
}

TEST(JWTSigner, RS256TokenVerifiesWithThePublicKey)
{
    const QString token
        = JWTSigner::signRS256(googleHeader(), googleClaims(), pem(testkeys::rsa2048().privatePkcs8Pem));
    const Token parts = split(token);
    EXPECT_EQ(parts.signature.size(), 256);
    EXPECT_TRUE(testkeys::verifyRS256(testkeys::rsa2048().publicPem, parts.input.toUtf8(), parts.signature));
}

TEST(JWTSigner, TokensVerifyWithTheOpensslCommand)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };

    const Token es
        = split(JWTSigner::signES256(appStoreHeader(), appStoreClaims(), pem(testkeys::p256().privatePkcs8Pem)));
    const Token rs
        = split(JWTSigner::signRS256(googleHeader(), googleClaims(), pem(testkeys::rsa2048().privatePkcs8Pem)));
    const struct
    {
        const char *name;
        QByteArray publicPem, input, signature;
    } cases[] = {
        {"es", testkeys::p256().publicPem, es.input.toUtf8(), testkeys::rawToDerSignature(es.signature)},
        {"rs", testkeys::rsa2048().publicPem, rs.input.toUtf8(), rs.signature},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const auto status = openssl({QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-verify"),
            write(name + QStringLiteral(".pub"), c.publicPem), QStringLiteral("-signature"),
            write(name + QStringLiteral(".sig"), c.signature), write(name + QStringLiteral(".txt"), c.input)});
        if (!status)
            GTEST_SKIP() << "openssl command not installed";
        EXPECT_EQ(*status, 0) << c.name;
    }
}

TEST(JWTSigner, JsonIsCompactWithSortedKeysAndEscapedSlashes)
{
    const Token es
        = split(JWTSigner::signES256(appStoreHeader(), appStoreClaims(), pem(testkeys::p256().privatePkcs8Pem)));
    EXPECT_EQ(es.header, R"({"alg":"ES256","kid":"2X9R4HXF34","typ":"JWT"})");
    EXPECT_EQ(es.claims,
        R"({"aud":"appstoreconnect-v1","exp":1735690800,"iat":1735689600,"iss":"57246542-96fe-1a63-e053-0824d011072a"})");

    const Token rs
        = split(JWTSigner::signRS256(googleHeader(), googleClaims(), pem(testkeys::rsa2048().privatePkcs8Pem)));
    EXPECT_EQ(rs.header, R"({"alg":"RS256","typ":"JWT"})");
    EXPECT_EQ(rs.claims,
        R"({"aud":"https:\/\/oauth2.googleapis.com\/token","exp":1735693200,"iat":1735689600,)"
        R"("iss":"uploader@example-project.iam.gserviceaccount.com",)"
        R"("scope":"https:\/\/www.googleapis.com\/auth\/androidpublisher"})");

    // Nested values sort too; quotes, backslashes and control characters are escaped; text stays UTF-8.
    const QJsonObject nested {{QStringLiteral("b"), QJsonArray {1.5, true, QJsonValue()}},
        {QStringLiteral("a"),
            QJsonObject {{QStringLiteral("z"), QStringLiteral("\"q\"\\\n\x01")},
                {QStringLiteral("y"), QStringLiteral("Zürich")}}}};
    const QString input = JWTSigner::signingInput(nested, {});
    EXPECT_EQ(testkeys::base64UrlDecode(input.section(QLatin1Char('.'), 0, 0)),
        QByteArray(R"({"a":{"y":"Zürich","z":"\"q\"\\\n\u0001"},"b":[1.5,true,null]})"));
    EXPECT_EQ(input.section(QLatin1Char('.'), 1, 1), QStringLiteral("e30")); // "{}"
}

TEST(JWTSigner, NoPartEverHoldsPaddingOrStandardBase64Characters)
{
    // Varying claim lengths walk through every padding remainder and plenty of byte values.
    for (int length = 0; length < 24; ++length) {
        QJsonObject claims = appStoreClaims();
        claims.insert(QStringLiteral("sub"), QString(length, QLatin1Char('?')) + QStringLiteral("~>"));
        for (const QString &token :
            {JWTSigner::signES256(appStoreHeader(), claims, pem(testkeys::p256().privatePkcs8Pem)),
                JWTSigner::signRS256(googleHeader(), claims, pem(testkeys::rsa2048().privatePkcs8Pem))}) {
            EXPECT_FALSE(token.contains(QLatin1Char('=')) || token.contains(QLatin1Char('+'))
                || token.contains(QLatin1Char('/')))
                << qPrintable(token);
            EXPECT_EQ(split(token).signature.size() == 64 || split(token).signature.size() == 256, true);
        }
    }
}

TEST(JWTSigner, RsaKeyFormsAndLayoutsGiveTheSameKey)
{
    // PKCS#1 v1.5 signatures are deterministic, so the same key must give the same token.
    const QString clean = pem(testkeys::rsa2048().privatePkcs8Pem);
    const QString expected = JWTSigner::signRS256(googleHeader(), googleClaims(), clean);
    QString crlf = clean;
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QString variants[] = {
        QStringLiteral("\n\n  ") + clean + QStringLiteral("\n\n\n"), crlf,
        pem(testkeys::rsa2048().privateTraditionalPem), // PKCS#1, imported as decoded
    };
    for (const QString &variant : variants)
        EXPECT_EQ(JWTSigner::signRS256(googleHeader(), googleClaims(), variant), expected);
}

TEST(JWTSigner, MalformedRsaKeysFailWithTheirTexts)
{
    const QString prefix = QStringLiteral("Could not parse PEM key: ");
    const QString unwrap = prefix + QStringLiteral("PKCS#8 unwrap failed: ") + prefix;

    // The inner key of a real document, cut short.
    const QByteArray rsaDer = [] {
        QString body = pem(testkeys::rsa2048().privatePkcs8Pem);
        body.remove(QRegularExpression(QStringLiteral("-----[^-]+-----|\\s")));
        return QByteArray::fromBase64(body.toLatin1());
    }();

    const struct
    {
        const char *name;
        QString pem;
        QString expected;
    } cases[] = {
        {"base64 without boundary lines", QString::fromLatin1(rsaDer.toBase64()),
            prefix + QStringLiteral("expected PEM-wrapped PRIVATE KEY")},
        {"first byte not a sequence", pkcs8Pem(QByteArray::fromHex("310a020100")),
            unwrap + QStringLiteral("ASN.1: expected tag 0x30 at offset 0")},
        {"cut inside the inner key", pkcs8Pem(rsaDer.left(rsaDer.size() - 40)),
            unwrap + QStringLiteral("ASN.1: truncated bytes")},
        {"indefinite length", pkcs8Pem(QByteArray::fromHex("3080020100")),
            unwrap + QStringLiteral("ASN.1: bad long length")},
        {"five length bytes", pkcs8Pem(QByteArray::fromHex("30850000000001020100")),
            unwrap + QStringLiteral("ASN.1: bad long length")},
        {"skip past the end", pkcs8Pem(QByteArray::fromHex("3006027f")),
            unwrap + QStringLiteral("ASN.1: expected tag 0x30 at offset 131")},
        {"empty document", pkcs8Pem(QByteArray()), unwrap + QStringLiteral("ASN.1: expected tag 0x30 at offset 0")},
        {"bad base64 length", QStringLiteral("-----BEGIN PRIVATE KEY-----\nMIIBVQ\n-----END PRIVATE KEY-----"),
            prefix + QStringLiteral("base64 decode failed")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(errorText(c.pem), c.expected) << c.name;

    // An EC key unwraps fine but is no RSA key.
    EXPECT_TRUE(
        errorText(pem(testkeys::p256().privatePkcs8Pem)).startsWith(prefix + QStringLiteral("SecKeyCreateWithData: ")));
}

TEST(JWTSigner, UnwrapPKCS8ReturnsTheTraditionalKeyBytes)
{
    auto derOf = [](const QByteArray &pemBytes) {
        QString body = pem(pemBytes);
        body.remove(QRegularExpression(QStringLiteral("-----[^-]+-----|\\s")));
        return QByteArray::fromBase64(body.toLatin1());
    };
    EXPECT_EQ(JWTSigner::unwrapPKCS8(derOf(testkeys::rsa2048().privatePkcs8Pem)),
        derOf(testkeys::rsa2048().privateTraditionalPem));
}

TEST(JWTSigner, ES256RefusesKeysThatAreNotP256)
{
    for (const QByteArray &key : {testkeys::rsa2048().privatePkcs8Pem, testkeys::p384().privatePkcs8Pem,
             QByteArray("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"), QByteArray()}) {
        try {
            JWTSigner::signES256(appStoreHeader(), appStoreClaims(), pem(key));
            ADD_FAILURE() << "signed with " << key.left(40).constData();
        } catch (const JWTSigner::SignError &error) {
            EXPECT_EQ(error.kind(), JWTSigner::SignError::Kind::invalidPEM);
            EXPECT_TRUE(error.userMessage().startsWith(QStringLiteral("Could not parse PEM key: ")));
            // The crypto library's own reason ("error:1E08010C:DECODER routines::…") stays out of
            // the text a user reads; it is kept as the detail for the log.
            EXPECT_FALSE(error.userMessage().contains(QStringLiteral("error:"))) << error.userMessage().toStdString();
        }
    }
    try {
        JWTSigner::signES256(appStoreHeader(), appStoreClaims(), QStringLiteral("not a key at all"));
        ADD_FAILURE();
    } catch (const JWTSigner::SignError &error) {
        EXPECT_EQ(error.userMessage(), QStringLiteral("Could not parse PEM key: The text is not a readable private key."));
        EXPECT_FALSE(error.detail().isEmpty());
    }
}

TEST(JWTSigner, NumbersThatJsonCannotHoldFailTheEncoding)
{
    QJsonObject claims = appStoreClaims();
    claims.insert(QStringLiteral("exp"), std::numeric_limits<double>::infinity());
    try {
        JWTSigner::signES256(appStoreHeader(), claims, pem(testkeys::p256().privatePkcs8Pem));
        ADD_FAILURE() << "encoded an infinite number";
    } catch (const JWTSigner::SignError &error) {
        EXPECT_EQ(error.kind(), JWTSigner::SignError::Kind::jsonEncodeFailed);
        EXPECT_EQ(error.userMessage(), QStringLiteral("Could not encode JWT JSON"));
    }
}
