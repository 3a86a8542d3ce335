/*
 * Checks RsaPrivateKey with OpenSSL as the independent reader: exported keys are parsed back,
 * compared as a pair and used to verify a signature. Objects without a key and impossible sizes
 * must throw Failure.
 */
#include "app/secrets/RsaPrivateKey.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace {

// Returns a key the caller must free, or null if the bytes do not parse. The d2i functions advance
// the pointer they are given, hence the local one.
EVP_PKEY *readKey(const QByteArray &der, bool isPrivate)
{
    const auto *data = reinterpret_cast<const unsigned char *>(der.constData());
    return isPrivate ? d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &data, long(der.size()))
                     : d2i_PublicKey(EVP_PKEY_RSA, nullptr, &data, long(der.size()));
}

} // namespace

TEST(RsaPrivateKey, ExportsPkcs1AndSignsPkcs1v15Sha256)
{
    const RsaPrivateKey key = RsaPrivateKey::generate(2048);
    ASSERT_FALSE(key.isNull());

    const QByteArray publicDer = key.publicKeyPkcs1Der();
    const QByteArray privateDer = key.privateKeyPkcs1Der();
    // PKCS#1 forms, not SubjectPublicKeyInfo / PKCS#8: RSAPublicKey starts with the modulus
    // INTEGER, RSAPrivateKey with version 0 and then the modulus.
    EXPECT_EQ(publicDer.mid(4, 2).toHex(), "0282");
    // A four-byte SEQUENCE header comes first. Then 02 01 00 is version 0, and 02 82 opens a
    // modulus whose length takes two bytes: 257, being 256 plus a leading zero.
    EXPECT_EQ(privateDer.mid(4, 5).toHex(), "0201000282");

    EVP_PKEY *publicKey = readKey(publicDer, false);
    EVP_PKEY *privateKey = readKey(privateDer, true);
    ASSERT_NE(publicKey, nullptr);
    ASSERT_NE(privateKey, nullptr);
    EXPECT_EQ(EVP_PKEY_get_bits(publicKey), 2048);
    EXPECT_EQ(EVP_PKEY_eq(publicKey, privateKey), 1);

    const QByteArray message("to be signed");
    const QByteArray signature = key.signSha256(message);
    // An RSA signature is as long as the modulus: 2048 / 8 = 256 bytes.
    EXPECT_EQ(signature.size(), 256);
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    // No padding is set, so OpenSSL verifies with its RSA default, PKCS#1 v1.5.
    ASSERT_EQ(EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, publicKey), 1);
    EXPECT_EQ(EVP_DigestVerify(context, reinterpret_cast<const unsigned char *>(signature.constData()),
                  size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
                  size_t(message.size())),
        1);
    EVP_MD_CTX_free(context);
    // Deterministic padding: the same message signs to the same bytes.
    EXPECT_EQ(key.signSha256(message), signature);

    EVP_PKEY_free(publicKey);
    EVP_PKEY_free(privateKey);

    // Each call must make a new key pair.
    EXPECT_NE(RsaPrivateKey::generate(2048).publicKeyPkcs1Der(), publicDer);
}

TEST(RsaPrivateKey, RefusesWithoutAKeyOrWithAnImpossibleSize)
{
    // A default-constructed object holds no key, so each use throws instead of returning empty
    // bytes.
    const RsaPrivateKey empty;
    EXPECT_THROW(empty.publicKeyPkcs1Der(), RsaPrivateKey::Failure);
    EXPECT_THROW(empty.privateKeyPkcs1Der(), RsaPrivateKey::Failure);
    EXPECT_THROW(empty.signSha256("x"), RsaPrivateKey::Failure);
    try {
        RsaPrivateKey::generate(16);
        ADD_FAILURE() << "a 16-bit key was made";
    } catch (const RsaPrivateKey::Failure &failure) {
        EXPECT_FALSE(failure.userMessage().isEmpty());
    }
}
