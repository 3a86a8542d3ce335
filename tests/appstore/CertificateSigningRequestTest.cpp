/*
 * Checks certificate signing requests by reading them back with OpenSSL. The main test parses each
 * request through parsePem, compares its fields and signature with the key returned beside it, and
 * then looks for exact bytes in what derOfPem decodes. Others check that keys are fresh, how PEM
 * lines are cut and how failures are worded, and one hands a request to the openssl command when
 * it is installed.
 */
#include "app/appstore/CertificateSigningRequest.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

struct RequestDeleter
{
    void operator()(X509_REQ *request) const { X509_REQ_free(request); }
};

// Gives null when the text holds no readable request, so callers must test the result before use.
// The BIO only points into the byte array and does not copy it, so bytes has to stay alive until
// the read is done.
std::unique_ptr<X509_REQ, RequestDeleter> parsePem(const QString &pem)
{
    const QByteArray bytes = pem.toLatin1();
    BIO *bio = BIO_new_mem_buf(bytes.constData(), int(bytes.size()));
    X509_REQ *request = PEM_read_bio_X509_REQ(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return std::unique_ptr<X509_REQ, RequestDeleter>(request);
}

// Reads the first common name in the subject, or gives an empty string when there is none. The
// name, entry and value belong to the request and are not freed here; the returned string is a
// copy.
QString commonNameOf(X509_REQ *request)
{
    const X509_NAME *name = X509_REQ_get_subject_name(request);
    const int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (index < 0)
        return {};
    const ASN1_STRING *value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    EXPECT_EQ(ASN1_STRING_type(value), V_ASN1_UTF8STRING);
    return QString::fromUtf8(reinterpret_cast<const char *>(ASN1_STRING_get0_data(value)), ASN1_STRING_length(value));
}

// Takes off the first and last lines as header and footer, so the text must not end in a newline:
// the last piece would then be empty and the footer would be decoded as Base64.
QByteArray derOfPem(const QString &pem)
{
    QStringList lines = pem.split(u'\n');
    lines.removeFirst();
    lines.removeLast();
    return QByteArray::fromBase64(lines.join(QString()).toLatin1());
}

} // namespace

TEST(CertificateSigningRequest, MakesAVerifiableRequestForTheKey)
{
    struct Case
    {
        QString commonName;
        QString expected;
    };
    // An empty name is replaced by a default. The third name has 12 characters but 18 UTF-8 bytes,
    // so a length counted in characters would fail the byte check below.
    const Case cases[] = {
        {QStringLiteral("Lumen Distribution"), QStringLiteral("Lumen Distribution")},
        {QString(), QStringLiteral("Brevano")},
        {QString::fromUtf8("Zo\xC3\xAB \xC5\x9Cmith \xE6\x9D\xB1\xE4\xBA\xAC"),
            QString::fromUtf8("Zo\xC3\xAB \xC5\x9Cmith \xE6\x9D\xB1\xE4\xBA\xAC")},
    };
    for (const Case &c : cases) {
        const CertificateSigningRequest::KeyAndRequest made = CertificateSigningRequest::make(c.commonName);
        ASSERT_FALSE(made.privateKey.isNull());
        const auto request = parsePem(made.pem);
        ASSERT_TRUE(request) << made.pem.toStdString();

        // Version 1 of a request is stored as the number 0.
        EXPECT_EQ(X509_REQ_get_version(request.get()), 0);
        EXPECT_EQ(X509_REQ_get_attr_count(request.get()), 0);
        EXPECT_EQ(commonNameOf(request.get()), c.expected);
        EXPECT_EQ(X509_REQ_get_signature_nid(request.get()), NID_sha256WithRSAEncryption);

        EVP_PKEY *publicKey = X509_REQ_get0_pubkey(request.get());
        ASSERT_NE(publicKey, nullptr);
        EXPECT_EQ(EVP_PKEY_get_bits(publicKey), 2048);
        EXPECT_EQ(X509_REQ_verify(request.get(), publicKey), 1);

        // The request carries the key that is handed back.
        unsigned char *der = nullptr;
        // Given a null pointer, i2d_PublicKey allocates the buffer itself, hence the OPENSSL_free
        // once the bytes are copied. For an RSA key it writes the PKCS#1 form, the same as
        // publicKeyPkcs1Der.
        const int length = i2d_PublicKey(publicKey, &der);
        EXPECT_EQ(QByteArray(reinterpret_cast<char *>(der), length), made.privateKey.publicKeyPkcs1Der());
        OPENSSL_free(der);

        // Byte-exact framing: the UTF-8 common name and the empty attributes [0] (A0 00) right
        // before the signature algorithm.
        const QByteArray requestDer = derOfPem(made.pem);
        // A UTF8String is its tag 0x0C, a length and the text: a name of 18 bytes starts with 0C
        // 12. A single length byte only reaches 127, so a longer name would need another
        // expectation.
        EXPECT_TRUE(
            requestDer.contains(char(0x0C) + QByteArray(1, char(c.expected.toUtf8().size())) + c.expected.toUtf8()));
        EXPECT_TRUE(requestDer.contains(QByteArray::fromHex("a000300d06092a864886f70d01010b0500")));
    }
}

TEST(CertificateSigningRequest, TwoRequestsHaveTwoKeys)
{
    const auto first = CertificateSigningRequest::make(QStringLiteral("Lumen"));
    const auto second = CertificateSigningRequest::make(QStringLiteral("Lumen"));
    EXPECT_NE(first.pem, second.pem);
    EXPECT_NE(first.privateKey.publicKeyPkcs1Der(), second.privateKey.publicKeyPkcs1Der());
}

TEST(CertificateSigningRequest, PemCutsBase64IntoLinesOf64)
{
    const QString header = QStringLiteral("-----BEGIN CERTIFICATE REQUEST-----");
    const QString footer = QStringLiteral("-----END CERTIFICATE REQUEST-----");
    struct Case
    {
        int derBytes;
        QList<int> lineLengths;
    };
    // Base64 turns each started group of 3 bytes into 4 characters: 100 bytes make 34 groups and
    // 136 characters, cut into 64, 64 and 8.
    const Case cases[] = {
        {0, {}},
        {1, {4}},
        {48, {64}}, // exactly one full line, then directly the footer
        {49, {64, 4}},
        {96, {64, 64}},
        {100, {64, 64, 8}},
    };
    for (const Case &c : cases) {
        QByteArray der(c.derBytes, '\0');
        // Because 37 is odd, the bytes all differ within one case, so a lost or swapped line
        // changes the decoded result.
        for (int i = 0; i < c.derBytes; ++i)
            der[i] = char(i * 37 + 11);
        const QString pem = CertificateSigningRequest::pem(der);
        EXPECT_FALSE(pem.endsWith(u'\n')) << c.derBytes;
        const QStringList lines = pem.split(u'\n');
        ASSERT_EQ(lines.size(), c.lineLengths.size() + 2) << c.derBytes;
        EXPECT_EQ(lines.first(), header);
        EXPECT_EQ(lines.last(), footer);
        for (qsizetype i = 0; i < c.lineLengths.size(); ++i)
            EXPECT_EQ(lines.at(i + 1).size(), c.lineLengths.at(i)) << c.derBytes << " line " << i;
        EXPECT_EQ(derOfPem(pem), der) << c.derBytes;
    }
}

TEST(CertificateSigningRequest, OpenSslCommandVerifiesTheRequest)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        GTEST_SKIP() << "openssl is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto made = CertificateSigningRequest::make(QStringLiteral("Lumen Distribution"));
    const QString path = folder.filePath(QStringLiteral("request.csr"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(made.pem.toLatin1());
    // Closing writes out what is buffered before the other process opens the file.
    file.close();

    QProcess process;
    // One read below then gets both the verify message and the subject, whichever stream each is
    // written to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(openssl,
        {QStringLiteral("req"), QStringLiteral("-verify"), QStringLiteral("-noout"), QStringLiteral("-subject"),
            QStringLiteral("-in"), path});
    ASSERT_TRUE(process.waitForFinished(60'000));
    const QString output = QString::fromUtf8(process.readAll());
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("verify OK"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("CN = Lumen Distribution"))) << output.toStdString();
}

TEST(CertificateSigningRequest, FailureTextsNameTheStep)
{
    using Failure = CertificateSigningRequest::Failure;
    EXPECT_EQ(Failure(Failure::Kind::keyGeneration, QStringLiteral("unknown error")).userMessage(),
        QStringLiteral("Couldn't create a signing key: unknown error"));
    EXPECT_EQ(Failure(Failure::Kind::signing, QStringLiteral("no key")).errorDescription(),
        QStringLiteral("Couldn't sign the certificate request: no key"));
}
