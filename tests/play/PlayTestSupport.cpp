/*
 * Gives the Play tests a closed world: settings that lead the client to a fake store, a
 * service-account key it can sign with, and a clock that does not really wait. The PlayTest
 * constructor writes the fake's addresses into the settings before a test body runs, and context()
 * and keyFile() then supply what a call needs. Key file and signature check draw on the same key
 * pair, so a token signed with the one can be verified by the other.
 */
#include "tests/play/PlayTestSupport.h"

#include "app/core/UserDefaults.h"
#include "app/play/PlayAddress.h"

#include <QFile>
#include <QJsonDocument>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <stdexcept>

namespace playtest {

namespace {

struct Keys
{
    QByteArray privatePem;
    QByteArray publicPem;
};

const Keys &keys()
{
    // A function-local static is built on first use and once only, even with several threads.
    // Generating a 2048-bit key is slow, and a second pair would not match signatures made with
    // the first.
    static const Keys made = [] {
        EVP_PKEY *key = EVP_RSA_gen(2048);
        if (!key)
            throw std::runtime_error("RSA key generation failed");
        Keys out;
        BIO *bio = BIO_new(BIO_s_mem());
        // No cipher and no passphrase, so the PEM is unencrypted and can go straight into the key
        // file.
        PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
        char *data = nullptr;
        long length = BIO_get_mem_data(bio, &data);
        // `data` points into the BIO's own buffer, so the bytes must be copied before BIO_free.
        out.privatePem = QByteArray(data, length);
        BIO_free(bio);
        bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, key);
        length = BIO_get_mem_data(bio, &data);
        out.publicPem = QByteArray(data, length);
        BIO_free(bio);
        EVP_PKEY_free(key);
        return out;
    }();
    return made;
}

} // namespace

const QByteArray &privateKeyPem()
{
    return keys().privatePem;
}

bool verifiesRS256(const QString &compactToken)
{
    const QStringList parts = compactToken.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return false;
    // The signature covers the first two parts in their encoded form, joined by the dot, so they
    // must not be decoded first.
    const QByteArray message = (parts.at(0) + QLatin1Char('.') + parts.at(1)).toLatin1();
    const QByteArray signature = QByteArray::fromBase64(
        parts.at(2).toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    BIO *bio = BIO_new_mem_buf(keys().publicPem.constData(), int(keys().publicPem.size()));
    EVP_PKEY *key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    // The checks run left to right and stop at a key that failed to parse. OpenSSL can return
    // negative values on errors, so only exactly 1 counts as success.
    const bool ok = key && EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1
        && EVP_DigestVerify(context, reinterpret_cast<const unsigned char *>(signature.constData()),
               size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
               size_t(message.size()))
            == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return ok;
}

InstantClock::InstantClock(QDateTime start)
    : m_now(std::move(start))
{ }

// Finishes without suspending. Since now() moves on by the same amount, code that checks a
// deadline after sleeping still sees the time pass.
QCoro::Task<void> InstantClock::sleep(std::chrono::milliseconds duration)
{
    m_sleeps.push_back(duration);
    m_now = m_now.addMSecs(duration.count());
    co_return;
}

PlayTest::PlayTest()
{
    UserDefaults &defaults = UserDefaults::standard();
    const QString base = play.baseUrl().toString();
    defaults.setValue(PlayAddress::publisherBaseKey(), base);
    defaults.setValue(PlayAddress::reportingBaseKey(), base);
    defaults.setValue(PlayAddress::tokenEndpointKey(), play.tokenUrl().toString());
}

// Every context shares the fixture's clock, so waits from several runs collect in one record. The
// loopback permission is needed because the token endpoint is the local fake.
PlayContext PlayTest::context() const
{
    PlayContext context;
    context.clock = clock;
    context.jitter = [] { return 0.0; };
    context.allowLoopbackTokenEndpoint = true;
    return context;
}

QByteArray PlayTest::keyFile(const QJsonObject &overrides) const
{
    QJsonObject object {
        {QStringLiteral("type"), QStringLiteral("service_account")},
        {QStringLiteral("project_id"), QStringLiteral("brevano-test")},
        {QStringLiteral("private_key_id"), QStringLiteral("0123456789abcdef")},
        {QStringLiteral("private_key"), QString::fromLatin1(privateKeyPem())},
        {QStringLiteral("client_email"), QStringLiteral("publisher@brevano-test.iam.gserviceaccount.com")},
        {QStringLiteral("token_uri"), play.tokenUrl().toString()},
    };
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        if (it.value().isNull())
            object.remove(it.key());
        else
            object.insert(it.key(), it.value());
    }
    return QJsonDocument(object).toJson();
}

// Opening for writing truncates, so a repeated name overwrites the earlier file. Callers need a
// distinct name for each image.
QUrl PlayTest::imageFile(const QString &name, const QByteArray &bytes)
{
    const QString path = files.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("could not write a test image");
    return QUrl::fromLocalFile(path);
}

QStringList requestLines(const testsupport::FakeServer &server)
{
    QStringList lines;
    for (const auto &request : server.requests())
        lines.append(request.method + QLatin1Char(' ') + request.path);
    return lines;
}

} // namespace playtest
