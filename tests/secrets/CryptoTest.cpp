#include "app/secrets/Crypto.h"

#include "tests/secrets/TestKeys.h"

#include <gtest/gtest.h>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

TEST(Crypto, Sha256MatchesTheStandardVector)
{
    EXPECT_EQ(Crypto::sha256("abc").toHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Crypto::sha256("").toHex(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Crypto, Pbkdf2HmacSha256MatchesPublishedVectors)
{
    struct Case
    {
        QByteArray password, salt;
        int iterations;
        const char *expected;
    };
    const Case cases[] = {
        {"password", "salt", 1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {"password", "salt", 2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
        {"password", "salt", 4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Crypto::pbkdf2HmacSha256(c.password, c.salt, c.iterations, 32).toHex(), c.expected) << c.iterations;

    // An empty password and an empty salt are still derivable.
    EXPECT_EQ(Crypto::pbkdf2HmacSha256("", "", 1, 32).size(), 32);
}

TEST(Crypto, Pbkdf2RefusesIterationCountsOutOfRange)
{
    for (const qint64 iterations : {qint64(0), qint64(-1), qint64(1) << 31, qint64(1) << 40})
        EXPECT_THROW(Crypto::pbkdf2HmacSha256("pw", "salt", iterations, 32), Crypto::Error) << iterations;
}

TEST(Crypto, AesGcmOpensTheNistVectorInCombinedForm)
{
    // NIST GCM test case 14: zero key, zero nonce, one zero block.
    const QByteArray key(32, '\0');
    const QByteArray combined
        = QByteArray(12, '\0') + hex("cea7403d4d606b6e074ec5d3baf39d18") + hex("d0d1c8a799996bf0265b98b5d48ab919");
    const auto plain = Crypto::aesGcmOpen(key, combined);
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, QByteArray(16, '\0'));
}

TEST(Crypto, AesGcmRoundTripsAndRejectsEveryChangedByte)
{
    const QByteArray key = Crypto::randomBytes(32);
    const QByteArray message = "the keys to the kingdom";
    const QByteArray box = Crypto::aesGcmSeal(key, message);
    ASSERT_EQ(box.size(), message.size() + 28);
    EXPECT_EQ(Crypto::aesGcmOpen(key, box), message);
    EXPECT_NE(Crypto::aesGcmSeal(key, message), box) << "a fresh nonce every time";

    for (qsizetype i = 0; i < box.size(); ++i) {
        QByteArray changed = box;
        changed[i] = char(changed[i] ^ 0x01);
        EXPECT_FALSE(Crypto::aesGcmOpen(key, changed)) << "byte " << i;
    }
    QByteArray otherKey = key;
    otherKey[0] = char(otherKey[0] ^ 0x80);
    EXPECT_FALSE(Crypto::aesGcmOpen(otherKey, box));
    EXPECT_FALSE(Crypto::aesGcmOpen(key, box.left(27)));
    EXPECT_FALSE(Crypto::aesGcmOpen(key, QByteArray()));

    const QByteArray emptyBox = Crypto::aesGcmSeal(key, QByteArray());
    EXPECT_EQ(emptyBox.size(), 28);
    EXPECT_EQ(Crypto::aesGcmOpen(key, emptyBox), QByteArray());

    EXPECT_THROW(Crypto::aesGcmSeal(QByteArray(16, 'k'), message), Crypto::Error);
}

TEST(Crypto, RandomPasswordUsesTheAlphabetAndHasTheLength)
{
    const QString password = Crypto::randomPassword(24);
    ASSERT_EQ(password.size(), 24);
    for (const QChar c : password)
        EXPECT_TRUE(c.isLetterOrNumber() && c.unicode() < 128) << qPrintable(password);
    EXPECT_NE(Crypto::randomPassword(24), password);
    EXPECT_EQ(Crypto::randomPassword(0), QString());
    EXPECT_THROW(Crypto::randomPassword(-1), Crypto::Error);
}

TEST(Crypto, AFailingRandomSourceThrowsInsteadOfReturningBytes)
{
    testkeys::FailingRandom failing;
    EXPECT_THROW(Crypto::randomBytes(16), Crypto::Error);
    EXPECT_THROW(Crypto::randomPassword(24), Crypto::Error);
    EXPECT_THROW(Crypto::aesGcmSeal(QByteArray(32, 'k'), "message"), Crypto::Error);
}

TEST(Crypto, PemKeysAreRecognisedByKind)
{
    EXPECT_TRUE(Crypto::PrivateKey::fromPem(testkeys::p256().privatePkcs8Pem).isP256());
    EXPECT_TRUE(Crypto::PrivateKey::fromPem(testkeys::p256().privateTraditionalPem).isP256());
    EXPECT_FALSE(Crypto::PrivateKey::fromPem(testkeys::p384().privatePkcs8Pem).isP256());
    const auto rsa = Crypto::PrivateKey::fromPem(testkeys::rsa2048().privatePkcs8Pem);
    EXPECT_TRUE(rsa.isRsa());
    EXPECT_FALSE(rsa.isP256());
    EXPECT_THROW(Crypto::PrivateKey::fromPem("not a key"), Crypto::Error);
    EXPECT_THROW(Crypto::signEcdsaP256Sha256(rsa, "x"), Crypto::Error);
}
