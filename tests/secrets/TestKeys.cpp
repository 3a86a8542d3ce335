// The replaceable random method is the one way to make OpenSSL's generator fail on demand.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "tests/secrets/TestKeys.h"

#include <memory>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace testkeys {

namespace {

// The pointer that BIO_get_mem_data gives leads into the BIO's own buffer, so the bytes are copied
// here, while the caller has yet to free that BIO.
QByteArray drain(BIO *bio)
{
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(length));
}

// Takes over the key and frees it at the end, so a caller can hand in the result of a key
// generation directly. A null key throws before anything is allocated.
KeyPair makePair(EVP_PKEY *key)
{
    if (!key)
        throw std::runtime_error("key generation failed");
    KeyPair pair;
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    pair.privatePkcs8Pem = drain(bio);
    BIO_free(bio);
    // Each form gets a BIO of its own: drain() doesn't consume what it reads, so a second PEM
    // written to the first BIO would come out with the first one in front of it.
    bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey_traditional(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    pair.privateTraditionalPem = drain(bio);
    BIO_free(bio);
    bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    pair.publicPem = drain(bio);
    BIO_free(bio);
    EVP_PKEY_free(key);
    return pair;
}

// Null when the text holds no readable public key; otherwise the caller frees the key.
EVP_PKEY *readPublic(const QByteArray &pem)
{
    BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    EVP_PKEY *key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return key;
}

bool verifyDer(const QByteArray &publicPem, const QByteArray &message, const QByteArray &signature)
{
    EVP_PKEY *key = readPublic(publicPem);
    if (!key)
        return false;
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    // OpenSSL answers 1 for a good signature and 0 or a negative number otherwise, so a plain
    // truth test would take an error for success. The key's type picks the scheme, which lets
    // ES256 and RS256 share this function.
    const bool ok = EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1
        && EVP_DigestVerify(context, reinterpret_cast<const unsigned char *>(signature.constData()),
               size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
               size_t(message.size()))
            == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return ok;
}

// RAND_bytes reports success with 1, so 0 tells the caller that no random bytes were made.
int failingBytes(unsigned char *, int)
{
    return 0;
}

int failingStatus()
{
    return 0;
}

const RAND_METHOD failingMethod = {nullptr, failingBytes, nullptr, nullptr, failingBytes, failingStatus};

} // namespace

const KeyPair &p256()
{
    // Made at the first call and shared from then on; if makePair() throws, the next call tries
    // again.
    static const KeyPair pair = makePair(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    return pair;
}

const KeyPair &p384()
{
    static const KeyPair pair = makePair(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-384"));
    return pair;
}

const KeyPair &rsa2048()
{
    static const KeyPair pair = makePair(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(2048)));
    return pair;
}

QByteArray rawToDerSignature(const QByteArray &rawSignature)
{
    // Two 32-byte halves, as P-256 has them; a 96-byte P-384 signature gives an empty result.
    if (rawSignature.size() != 64)
        return {};
    const auto *raw = reinterpret_cast<const unsigned char *>(rawSignature.constData());
    ECDSA_SIG *signature = ECDSA_SIG_new();
    // set0 hands both numbers to the signature, so ECDSA_SIG_free releases them too.
    ECDSA_SIG_set0(signature, BN_bin2bn(raw, 32, nullptr), BN_bin2bn(raw + 32, 32, nullptr));
    // Starting from null makes i2d allocate the buffer, which is why it is freed separately after
    // the copy.
    unsigned char *der = nullptr;
    const int length = i2d_ECDSA_SIG(signature, &der);
    QByteArray out(reinterpret_cast<const char *>(der), length);
    OPENSSL_free(der);
    ECDSA_SIG_free(signature);
    return out;
}

bool verifyES256(const QByteArray &publicPem, const QByteArray &message, const QByteArray &rawSignature)
{
    const QByteArray der = rawToDerSignature(rawSignature);
    return !der.isEmpty() && verifyDer(publicPem, message, der);
}

bool verifyRS256(const QByteArray &publicPem, const QByteArray &message, const QByteArray &signature)
{
    return verifyDer(publicPem, message, signature);
}

QByteArray base64UrlDecode(const QString &text)
{
    const auto result = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    return result ? result.decoded : QByteArray();
}

FailingRandom::FailingRandom()
    : m_previous(RAND_get_rand_method())
{
    // The method is process-wide, and the previous one was saved in the initialiser before this
    // line. Objects that overlap must end in reverse order.
    RAND_set_rand_method(&failingMethod);
}

FailingRandom::~FailingRandom()
{
    RAND_set_rand_method(static_cast<const RAND_METHOD *>(m_previous));
}

} // namespace testkeys
