/*
 * Wraps OpenSSL for random bytes, hashing, key derivation, AES-256-GCM and signing with RSA or
 * P-256 keys. Failed OpenSSL calls go through fail, which empties the library's error queue into
 * the thrown Error; aesGcmOpen instead answers nothing for data it cannot authenticate. Contexts
 * and keys are held by owning types, so a throw midway still frees them. Sizes passed to OpenSSL
 * as int are bounded first in the random, sealing, opening and key-reading functions. PrivateKey
 * loads a key, and the signing functions check its kind before use.
 */
#include "app/secrets/Crypto.h"

#include <QStringList>
#include <climits>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ecdsa.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

namespace Crypto {

namespace {

// OpenSSL's queued reasons, oldest first; the queue is emptied so a later failure reports only
// its own.
QString openSslReason()
{
    QStringList reasons;
    // ERR_get_error removes the entry it returns, which is what ends the loop and leaves the queue
    // empty.
    while (const unsigned long code = ERR_get_error()) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        reasons.append(QString::fromLatin1(text));
    }
    return reasons.isEmpty() ? QStringLiteral("unknown") : reasons.join(QStringLiteral("; "));
}

[[noreturn]] void fail(const QString &what)
{
    // The reason is taken once and used twice, because a second call would find the queue already
    // emptied.
    const QString reason = openSslReason();
    throw Error(what + QStringLiteral(": ") + reason, reason);
}

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

struct DigestContextFree
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

struct BioFree
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};

struct SignatureFree
{
    void operator()(ECDSA_SIG *signature) const { ECDSA_SIG_free(signature); }
};

const unsigned char *bytes(QByteArrayView view)
{
    // An empty view may carry a null pointer. Pointing at a static byte gives OpenSSL a valid
    // address, and with length 0 the byte is not read.
    static const unsigned char empty = 0;
    return view.isEmpty() ? &empty : reinterpret_cast<const unsigned char *>(view.data());
}

// Refuses to ask for a passphrase: an encrypted key document fails instead of prompting on a
// terminal.
int noPassphrase(char *, int, int, void *)
{
    // A negative length tells the PEM reader that no passphrase was obtained, so reading the key
    // fails.
    return -1;
}

// Hashes the message with SHA-256 and signs it in one go. The result has the key type's own
// encoding: DER for ECDSA, a block as long as the modulus for RSA.
QByteArray digestSign(const PrivateKey &key, QByteArrayView message, const char *what)
{
    DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.handle()) != 1)
        fail(QString::fromLatin1(what));
    size_t length = 0;
    // With a null buffer this only asks for the largest possible size. For P-256 that is 72 bytes,
    // and the actual signature is often 70 or 71.
    if (EVP_DigestSign(context.get(), nullptr, &length, bytes(message), size_t(message.size())) != 1)
        fail(QString::fromLatin1(what));
    QByteArray signature(qsizetype(length), Qt::Uninitialized);
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &length, bytes(message),
            size_t(message.size()))
        != 1)
        fail(QString::fromLatin1(what));
    // The second call has set `length` to the bytes really written; without the cut, unused bytes
    // would trail the signature.
    signature.truncate(qsizetype(length));
    return signature;
}

} // namespace

QByteArray randomBytes(qsizetype count)
{
    // RAND_bytes takes its count as an int, so a larger one must be refused before the cast.
    if (count < 0 || count > INT_MAX)
        throw Error(QStringLiteral("Random bytes: count out of range."));
    QByteArray out(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), int(count)) != 1) {
        // Cleared before fail throws, so a partly filled buffer is not left in memory.
        wipe(out);
        fail(QStringLiteral("The system random generator failed"));
    }
    return out;
}

QString randomPassword(qsizetype length)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static_assert(sizeof alphabet - 1 == 62);
    if (length < 0)
        throw Error(QStringLiteral("Password length must not be negative."));
    QByteArray random = randomBytes(length);
    QString password;
    password.reserve(length);
    // Each random byte picks one character: 200 % 62 is 14, which gives "O". The cast to unsigned
    // matters where char is signed, as bytes from 128 up would otherwise give a negative index.
    for (const char byte : std::as_const(random))
        password.append(QLatin1Char(alphabet[static_cast<unsigned char>(byte) % 62]));
    // These bytes determine the password, so they are overwritten once it has been built.
    wipe(random);
    return password;
}

QByteArray sha256(QByteArrayView data)
{
    QByteArray digest(32, '\0');
    unsigned int length = 0;
    if (EVP_Digest(bytes(data), size_t(data.size()), reinterpret_cast<unsigned char *>(digest.data()), &length,
            EVP_sha256(), nullptr)
            != 1
        || length != 32)
        fail(QStringLiteral("SHA-256 failed"));
    return digest;
}

QByteArray hmacSha256(QByteArrayView key, QByteArrayView data)
{
    QByteArray mac(32, '\0');
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), bytes(key), int(key.size()), bytes(data), size_t(data.size()),
            reinterpret_cast<unsigned char *>(mac.data()), &length)
        || length != 32)
        fail(QStringLiteral("HMAC-SHA256 failed"));
    return mac;
}

bool constantTimeEqual(QByteArrayView a, QByteArrayView b)
{
    // Sizes are compared first, so a difference in length returns at once. For equal lengths the
    // comparison takes the same time wherever the first difference lies.
    return a.size() == b.size() && (a.isEmpty() || CRYPTO_memcmp(a.data(), b.data(), size_t(a.size())) == 0);
}

QByteArray pbkdf2HmacSha256(QByteArrayView password, QByteArrayView salt, qint64 iterations, qsizetype keyLength)
{
    // OpenSSL takes both counts as int, and zero iterations or a zero-length key would not be a
    // usable derivation.
    if (iterations < 1 || iterations > INT_MAX)
        throw Error(QStringLiteral("Key derivation: iteration count out of range."));
    if (keyLength < 1 || keyLength > INT_MAX)
        throw Error(QStringLiteral("Key derivation: key length out of range."));
    QByteArray key(keyLength, '\0');
    if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char *>(bytes(password)), int(password.size()), bytes(salt),
            int(salt.size()), int(iterations), EVP_sha256(), int(keyLength),
            reinterpret_cast<unsigned char *>(key.data()))
        != 1) {
        wipe(key);
        fail(QStringLiteral("Key derivation failed"));
    }
    return key;
}

// Returns one block laid out as nonce, ciphertext, tag, which is exactly what aesGcmOpen takes
// apart. The nonce is not secret, but it must not repeat under the same key, so each call draws a
// new one.
QByteArray aesGcmSeal(QByteArrayView key, QByteArrayView plaintext)
{
    if (key.size() != 32)
        throw Error(QStringLiteral("AES-256-GCM needs a 32-byte key."));
    // Bounds the whole box and not just the message, so whatever is sealed here also passes the
    // size check in aesGcmOpen.
    if (plaintext.size() > INT_MAX - aesGcmNonceSize - aesGcmTagSize)
        throw Error(QStringLiteral("AES-256-GCM: message too long."));
    const QByteArray nonce = randomBytes(aesGcmNonceSize);
    CipherContext context(EVP_CIPHER_CTX_new());
    // Initialised in two steps: the cipher and nonce length have to be set before the key and
    // nonce are handed over.
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(aesGcmNonceSize), nullptr) != 1
        || EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1)
        fail(QStringLiteral("AES-GCM sealing failed"));

    QByteArray box(aesGcmNonceSize + plaintext.size() + aesGcmTagSize, '\0');
    std::copy(nonce.begin(), nonce.end(), box.begin());
    auto *out = reinterpret_cast<unsigned char *>(box.data()) + aesGcmNonceSize;
    int written = 0;
    if (!plaintext.isEmpty()
        && EVP_EncryptUpdate(context.get(), out, &written, bytes(plaintext), int(plaintext.size())) != 1)
        fail(QStringLiteral("AES-GCM sealing failed"));
    int finalWritten = 0;
    // GCM adds no padding, so the ciphertext must be as long as the plaintext; any other total is
    // treated as a failure.
    if (EVP_EncryptFinal_ex(context.get(), out + written, &finalWritten) != 1
        || written + finalWritten != plaintext.size())
        fail(QStringLiteral("AES-GCM sealing failed"));
    // The tag exists only after the final step, and it goes right behind the ciphertext.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(aesGcmTagSize), out + plaintext.size()) != 1)
        fail(QStringLiteral("AES-GCM sealing failed"));
    return box;
}

// Answers nothing when the data is too short, altered or sealed with another key. A key of the
// wrong size or a cipher that cannot be set up throws instead, since neither says anything about
// the data.
std::optional<QByteArray> aesGcmOpen(QByteArrayView key, QByteArrayView combined)
{
    if (key.size() != 32)
        throw Error(QStringLiteral("AES-256-GCM needs a 32-byte key."));
    // A box of just nonce and tag is allowed: it is a sealed empty message and opens to an empty
    // array.
    if (combined.size() < aesGcmNonceSize + aesGcmTagSize || combined.size() > INT_MAX)
        return std::nullopt;
    const QByteArrayView nonce = combined.first(aesGcmNonceSize);
    const QByteArrayView ciphertext
        = combined.sliced(aesGcmNonceSize, combined.size() - aesGcmNonceSize - aesGcmTagSize);
    // Copied because the call that sets the tag takes a pointer to non-const data.
    QByteArray tag = combined.last(aesGcmTagSize).toByteArray();

    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(aesGcmNonceSize), nullptr) != 1
        || EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1)
        fail(QStringLiteral("AES-GCM opening failed"));

    QByteArray plaintext(ciphertext.size(), '\0');
    auto *out = reinterpret_cast<unsigned char *>(plaintext.data());
    int written = 0;
    if (!ciphertext.isEmpty()
        && EVP_DecryptUpdate(context.get(), out, &written, bytes(ciphertext), int(ciphertext.size())) != 1) {
        // The queue is cleared because this failure is answered without fail, and its reasons
        // would otherwise turn up in a later error.
        ERR_clear_error();
        wipe(plaintext);
        return std::nullopt;
    }
    int finalWritten = 0;
    // The expected tag must be set before the final step, which does the verifying. Until that
    // succeeds, the bytes in `plaintext` are unauthenticated and must not be returned.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(aesGcmTagSize), tag.data()) != 1
        || EVP_DecryptFinal_ex(context.get(), out + written, &finalWritten) != 1) {
        // A tag that does not verify: wrong key or changed bytes. Nothing decrypted leaves here.
        ERR_clear_error();
        wipe(plaintext);
        return std::nullopt;
    }
    plaintext.truncate(written + finalWritten);
    return plaintext;
}

// Takes over the key handle, which Free releases later; the caller must not free it.
PrivateKey::PrivateKey(evp_pkey_st *key)
    : m_key(key)
{ }

PrivateKey::PrivateKey(PrivateKey &&) noexcept = default;
PrivateKey &PrivateKey::operator=(PrivateKey &&) noexcept = default;
PrivateKey::~PrivateKey() = default;

void PrivateKey::Free::operator()(evp_pkey_st *key) const
{
    EVP_PKEY_free(key);
}

PrivateKey PrivateKey::fromPem(QByteArrayView pem)
{
    if (pem.size() > INT_MAX)
        throw Error(QStringLiteral("Key document too large."));
    // Drops reasons left by earlier OpenSSL calls, so that a failure below reports only its own.
    ERR_clear_error();
    // The BIO reads straight from the caller's bytes without copying them, so `pem` has to stay
    // valid until the key is parsed.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(bytes(pem), int(pem.size())));
    if (!bio)
        fail(QStringLiteral("Could not read the key"));
    // Accepts any private key type OpenSSL can read; whether it suits a purpose is checked later
    // with isRsa or isP256.
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr);
    if (!key)
        fail(QStringLiteral("Could not read the key"));
    return PrivateKey(key);
}

PrivateKey PrivateKey::fromRsaDer(QByteArrayView der)
{
    if (der.size() > INT_MAX)
        throw Error(QStringLiteral("Key document too large."));
    ERR_clear_error();
    // d2i_PrivateKey moves the pointer it is given past what it has read, so it gets a separate
    // variable.
    const unsigned char *cursor = bytes(der);
    EVP_PKEY *key = d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &cursor, long(der.size()));
    if (!key)
        fail(QStringLiteral("Could not read the RSA key"));
    // Wrapped before the type check, so the key is freed if that check throws.
    PrivateKey result(key);
    if (!result.isRsa())
        throw Error(QStringLiteral("The key is not an RSA key."));
    return result;
}

bool PrivateKey::isRsa() const
{
    // A PrivateKey without a handle answers false, which makes the signing functions refuse it.
    return m_key && EVP_PKEY_is_a(m_key.get(), "RSA");
}

bool PrivateKey::isP256() const
{
    if (!m_key || !EVP_PKEY_is_a(m_key.get(), "EC"))
        return false;
    char group[64] = {};
    size_t length = 0;
    if (EVP_PKEY_get_group_name(m_key.get(), group, sizeof group, &length) != 1)
        return false;
    const QByteArrayView name(group, qsizetype(length));
    // These are three names for the same curve, from OpenSSL, NIST and SEC, and which one is
    // reported can depend on where the key came from.
    return name == "prime256v1" || name == "P-256" || name == "secp256r1";
}

// Returns the fixed 64-byte form, r then s at 32 bytes each, as JSON web signatures use it, and
// not the DER form that OpenSSL produces.
QByteArray signEcdsaP256Sha256(const PrivateKey &key, QByteArrayView message)
{
    if (!key.isP256())
        throw Error(QStringLiteral("The key is not a P-256 key."));
    ERR_clear_error();
    const QByteArray der = digestSign(key, message, "ECDSA signing failed");
    const auto *cursor = reinterpret_cast<const unsigned char *>(der.constData());
    std::unique_ptr<ECDSA_SIG, SignatureFree> signature(d2i_ECDSA_SIG(nullptr, &cursor, long(der.size())));
    if (!signature)
        fail(QStringLiteral("ECDSA signing failed"));
    QByteArray raw(64, '\0');
    auto *out = reinterpret_cast<unsigned char *>(raw.data());
    // DER drops leading zeros, so a number may be shorter than 32 bytes. The padded write puts
    // them back: a 31-byte r gets one zero byte in front, and s still starts at offset 32.
    if (BN_bn2binpad(ECDSA_SIG_get0_r(signature.get()), out, 32) != 32
        || BN_bn2binpad(ECDSA_SIG_get0_s(signature.get()), out + 32, 32) != 32)
        fail(QStringLiteral("ECDSA signing failed"));
    return raw;
}

QByteArray signRsaPkcs1Sha256(const PrivateKey &key, QByteArrayView message)
{
    if (!key.isRsa())
        throw Error(QStringLiteral("The key is not an RSA key."));
    ERR_clear_error();
    // EVP_DigestSignInit on an RSA key pads with PKCS#1 v1.5 unless told otherwise.
    return digestSign(key, message, "RSA signing failed");
}

void wipe(QByteArray &bytes)
{
    // OPENSSL_cleanse is used because a compiler may drop an ordinary memset on memory that is
    // about to be released.
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

} // namespace Crypto
