/*
 * Wraps an OpenSSL RSA key: generate() makes it, two exports give its DER forms and signSha256()
 * signs with it. Each operation empties the OpenSSL error queue first, so the text that fail()
 * throws comes from that operation. The exports and the signature throw on an object that holds no
 * key.
 */
#include "app/secrets/RsaPrivateKey.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

// The oldest queued OpenSSL error as text, draining the queue so later calls start clean.
QString takeOpenSslError()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    // Zero means the queue was empty: the call failed without leaving a reason.
    if (code == 0)
        return QStringLiteral("unknown error");
    char buffer[256] = {};
    // Cuts a long text to the buffer and ends it with a null.
    ERR_error_string_n(code, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

namespace {

[[noreturn]] void fail()
{
    const QString description = takeOpenSslError();
    throw RsaPrivateKey::Failure(description, description);
}

// One deleter for both context types, so a throw from fail() still frees them.
struct CtxDeleter
{
    void operator()(EVP_PKEY_CTX *ctx) const { EVP_PKEY_CTX_free(ctx); }
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};

// Takes over the buffer OpenSSL allocated and returns a copy. A secret one is wiped before it is
// freed.
QByteArray takeDer(unsigned char *der, int length, bool secret)
{
    if (length <= 0 || !der)
        fail();
    QByteArray out(reinterpret_cast<const char *>(der), length);
    if (secret)
        OPENSSL_clear_free(der, size_t(length));
    else
        OPENSSL_free(der);
    return out;
}

} // namespace

RsaPrivateKey RsaPrivateKey::generate(int bits)
{
    ERR_clear_error();
    const std::unique_ptr<EVP_PKEY_CTX, CtxDeleter> context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY *key = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1
        || EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), bits) != 1 || EVP_PKEY_generate(context.get(), &key) != 1
        || !key) {
        // Must come before fail(), which throws while nothing owns the key yet. Freeing null does
        // nothing.
        EVP_PKEY_free(key);
        fail();
    }
    RsaPrivateKey result;
    // From here the last copy of the object to go frees the key.
    result.m_key.reset(key, EVP_PKEY_free);
    return result;
}

QByteArray RsaPrivateKey::publicKeyPkcs1Der() const
{
    ERR_clear_error();
    if (!m_key)
        throw Failure(QStringLiteral("no key"));
    // For RSA the type-specific public form is the PKCS#1 RSAPublicKey.
    unsigned char *der = nullptr;
    // A null pointer makes OpenSSL allocate the buffer itself; a non-null one would be written to
    // and moved past the data.
    const int length = i2d_PublicKey(m_key.get(), &der);
    return takeDer(der, length, false);
}

QByteArray RsaPrivateKey::privateKeyPkcs1Der() const
{
    ERR_clear_error();
    if (!m_key)
        throw Failure(QStringLiteral("no key"));
    // For RSA the type-specific private form is the PKCS#1 RSAPrivateKey.
    unsigned char *der = nullptr;
    const int length = i2d_PrivateKey(m_key.get(), &der);
    return takeDer(der, length, true);
}

QByteArray RsaPrivateKey::signSha256(const QByteArray &message) const
{
    ERR_clear_error();
    if (!m_key)
        throw Failure(QStringLiteral("no key"));
    const std::unique_ptr<EVP_MD_CTX, CtxDeleter> context(EVP_MD_CTX_new());
    EVP_PKEY_CTX *keyContext = nullptr; // owned by the digest context
    size_t length = 0;
    // The order counts: the padding needs the key context that the init hands out. The last call
    // has no output buffer, so it just reports the largest signature size, 256 bytes for a
    // 2048-bit key.
    if (!context
        || EVP_DigestSignInit_ex(context.get(), &keyContext, "SHA256", nullptr, nullptr, m_key.get(), nullptr) != 1
        || EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING) != 1
        || EVP_DigestSign(context.get(), nullptr, &length, reinterpret_cast<const unsigned char *>(message.constData()),
               size_t(message.size()))
            != 1)
        fail();
    QByteArray signature(qsizetype(length), '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
            reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()))
        != 1)
        fail();
    // The second call sets the length really written, which may be below that maximum.
    signature.truncate(qsizetype(length));
    return signature;
}
