/*
 * Builds DER values from the inside out and assembles them into a password-protected PKCS#12
 * container, with OpenSSL doing the hashing, encryption, MAC and random bytes. Each der function
 * returns a finished element, so an outer one only joins its children and measures the result. The
 * bag functions wrap a certificate or an encrypted key, and pfx takes two already encoded
 * contents, wraps them and adds the MAC. Nothing is kept between calls, and a failed OpenSSL call
 * ends in a KeyMaterialError of kind keygen.
 */
#include "app/secrets/DerEncoder.h"
#include "app/secrets/RsaPrivateKey.h"

#include <QTimeZone>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace DerEncoder {

namespace {

// Used for deriving the keys and also written into the output, because a reader must repeat the
// same number of rounds to get the same keys.
constexpr int kIterations = 2048;
constexpr int kSaltLength = 20;
constexpr qsizetype kBlockSize = 64; // SHA-1's input block, the "v" of the key derivation

QString errorText(KeyMaterialError::Kind kind, const QString &message)
{
    return kind == KeyMaterialError::Kind::keygen ? QStringLiteral("Keystore key generation failed: ") + message
                                          : QStringLiteral("Keystore certificate signing failed: ") + message;
}

// Does not return, so code after a failed-check call can rely on the check having passed.
[[noreturn]] void failCrypto(const char *what)
{
    throw KeyMaterialError(KeyMaterialError::Kind::keygen, QString::fromUtf8(what) + QStringLiteral(" (") + takeOpenSslError() + u')');
}

const uchar *bytes(const QByteArray &data)
{
    return reinterpret_cast<const uchar *>(data.constData());
}

// Calling data() detaches a shared buffer first, so writes reach this array alone. The pointer
// holds only until the array is resized.
uchar *bytes(QByteArray &data)
{
    return reinterpret_cast<uchar *>(data.data());
}

// `source` repeated and cut to the next multiple of the block size (empty stays empty).
QByteArray repeatToBlocks(const QByteArray &source)
{
    if (source.isEmpty())
        return {};
    // Rounds up to whole blocks: 20 bytes give 64 * (83 / 64) = 64, and 65 bytes give 64 * (128 /
    // 64) = 128.
    const qsizetype length = kBlockSize * ((source.size() + kBlockSize - 1) / kBlockSize);
    QByteArray out;
    out.reserve(length);
    // The last copy is cut to fit: a 20-byte salt goes in three times whole, then its first 4
    // bytes.
    while (out.size() < length)
        out.append(source.left(length - out.size()));
    return out;
}

struct MdDeleter
{
    void operator()(EVP_MD *md) const { EVP_MD_free(md); }
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};

// Writes the high byte of each UTF-16 unit first, so "A" becomes 00 41. A character above U+FFFF
// takes four bytes, as its two surrogates.
QByteArray utf16BigEndian(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (const QChar unit : text) {
        const char16_t value = unit.unicode();
        out.append(char(value >> 8));
        out.append(char(value & 0xFF));
    }
    return out;
}

} // namespace

// The base class gets the sentence with its prefix, while m_text keeps the bare message for
// message().
KeyMaterialError::KeyMaterialError(Kind kind, const QString &message)
    : BrevanoError(errorText(kind, message), message)
    , m_kind(kind)
    , m_text(message)
{ }

namespace Oid {
QByteArray commonName()
{
    // Contents only; the caller adds tag 06 and the length. The first two arcs share a byte: 2 *
    // 40 + 5 = 85 = 0x55.
    return QByteArray::fromHex("550403");
}
QByteArray rsaEncryption()
{
    // Arcs above 127 are split into 7-bit groups with the top bit set on all but the last: 840 = 6
    // * 128 + 72 gives 86 48.
    return QByteArray::fromHex("2a864886f70d010101");
}
QByteArray sha256WithRSAEncryption()
{
    return QByteArray::fromHex("2a864886f70d01010b");
}
QByteArray sha1()
{
    return QByteArray::fromHex("2b0e03021a");
}
QByteArray data()
{
    return QByteArray::fromHex("2a864886f70d010701");
}
QByteArray friendlyName()
{
    return QByteArray::fromHex("2a864886f70d010914");
}
QByteArray localKeyId()
{
    return QByteArray::fromHex("2a864886f70d010915");
}
QByteArray x509Certificate()
{
    return QByteArray::fromHex("2a864886f70d01091601");
}
QByteArray pbeWithSha1And3KeyTripleDesCbc()
{
    return QByteArray::fromHex("2a864886f70d010c0103");
}
QByteArray pkcs8ShroudedKeyBag()
{
    return QByteArray::fromHex("2a864886f70d010c0a0102");
}
QByteArray certBag()
{
    return QByteArray::fromHex("2a864886f70d010c0a0103");
}
} // namespace Oid

QByteArray derNull()
{
    // The explicit size is needed because the second byte is zero, where a C string would end.
    return QByteArray("\x05\x00", 2);
}

// Below 128 the length is a single byte. Above that, a first byte of 0x80 plus the digit count
// comes before the digits: 300 gives 82 01 2C.
QByteArray derLength(qsizetype count)
{
    Q_ASSERT(count >= 0);
    if (count < 128)
        return QByteArray(1, char(count));
    QByteArray digits;
    // Stops as soon as no bits are left, so there is no leading zero digit; DER demands the
    // shortest form.
    for (auto rest = quint64(count); rest != 0; rest >>= 8)
        digits.prepend(char(rest & 0xFF));
    return char(0x80 + digits.size()) + digits;
}

QByteArray derElement(std::uint8_t tag, const QByteArray &contents)
{
    QByteArray out;
    const QByteArray length = derLength(contents.size());
    out.reserve(1 + length.size() + contents.size());
    out.append(char(tag));
    out.append(length);
    out.append(contents);
    return out;
}

QByteArray derConstructed(const QList<QByteArray> &elements, std::uint8_t tag)
{
    QByteArray contents;
    for (const QByteArray &element : elements)
        contents.append(element);
    return derElement(tag, contents);
}

QByteArray derSequence(const QList<QByteArray> &elements)
{
    return derConstructed(elements, 0x30);
}

QByteArray derSet(const QList<QByteArray> &elements)
{
    // Members stay in the order given: the PKCS#12 readers expect friendlyName before localKeyId.
    return derConstructed(elements, 0x31);
}

// Spreads the value over eight big-endian bytes and leaves the trimming to derUnsignedInteger:
// 2048 ends as 02 02 08 00.
QByteArray derInteger(std::uint64_t value)
{
    QByteArray bigEndian(8, '\0');
    for (int i = 7; i >= 0; --i, value >>= 8)
        bigEndian[i] = char(value & 0xFF);
    return derUnsignedInteger(bigEndian);
}

QByteArray derUnsignedInteger(const QByteArray &bigEndian)
{
    qsizetype first = 0;
    while (first < bigEndian.size() && bigEndian.at(first) == '\0')
        ++first;
    QByteArray contents = bigEndian.mid(first);
    // INTEGER is signed, so a first byte of 0x80 or more would read as negative; 80 is therefore
    // written as 00 80. Zero has lost all its bytes by now and needs one back.
    if (contents.isEmpty() || (uchar(contents.at(0)) & 0x80))
        contents.prepend('\0');
    return derElement(0x02, contents);
}

QByteArray derUTF8String(const QString &text)
{
    return derElement(0x0C, text.toUtf8());
}

QByteArray derBMPString(const QString &text)
{
    // No terminator is added here, unlike in bmpPassword.
    return derElement(0x1E, utf16BigEndian(text));
}

QByteArray derTime(const QDateTime &instant)
{
    // The fields must come from the converted value, since the trailing Z declares them to be UTC.
    const QDateTime utc = instant.toTimeZone(QTimeZone::utc());
    const QDate date = utc.date();
    const QTime time = utc.time();
    const QString rest = QString::asprintf(
        "%02d%02d%02d%02d%02dZ", date.month(), date.day(), time.hour(), time.minute(), time.second());
    // RFC 5280: UTCTime only covers 1950 to 2049; a two-digit year outside that range would be
    // read back as a different century.
    const int year = date.year();
    // The last second of 2049 is written as 491231235959Z under tag 17, and the next one as
    // 20500101000000Z under tag 18.
    if (year >= 1950 && year <= 2049)
        return derElement(0x17, (QString::asprintf("%02d", year % 100) + rest).toLatin1());
    return derElement(0x18, (QString::asprintf("%04d", year) + rest).toLatin1());
}

// A name is a sequence of sets of attributes, so even this single attribute needs both outer
// layers.
QByteArray distinguishedName(const QString &commonName)
{
    const QByteArray attribute = derSequence({derElement(0x06, Oid::commonName()), derUTF8String(commonName)});
    return derSequence({derSet({attribute})});
}

// The parameters must already be a complete DER element, because they are appended as they are.
QByteArray algorithmIdentifier(const QByteArray &oidContent, const QByteArray &parameters)
{
    return derSequence({derElement(0x06, oidContent), parameters});
}

// The key is embedded as opaque bytes in an OCTET STRING and is not checked. The result is still
// unencrypted; shroudedKeyBag is what encrypts it.
QByteArray privateKeyInfo(const QByteArray &rsaPrivateKeyPkcs1)
{
    return derSequence(
        {derInteger(0), algorithmIdentifier(Oid::rsaEncryption(), derNull()), derElement(0x04, rsaPrivateKeyPkcs1)});
}

QByteArray friendlyNameAttribute(const QString &name)
{
    return derSequence({derElement(0x06, Oid::friendlyName()), derSet({derBMPString(name)})});
}

// Readers pair a certificate with its key by this value, so both bags need the same identifier.
QByteArray localKeyIdAttribute(const QByteArray &identifier)
{
    return derSequence({derElement(0x06, Oid::localKeyId()), derSet({derElement(0x04, identifier)})});
}

QByteArray certBag(const QByteArray &certificateDer, const QString &friendlyName, const QByteArray &localKeyId)
{
    // A0 is the explicit context tag 0: it wraps the whole inner element and does not replace that
    // element's own tag.
    const QByteArray bag
        = derSequence({derElement(0x06, Oid::x509Certificate()), derElement(0xA0, derElement(0x04, certificateDer))});
    return derSequence({derElement(0x06, Oid::certBag()), derElement(0xA0, bag),
        derSet({friendlyNameAttribute(friendlyName), localKeyIdAttribute(localKeyId)})});
}

QByteArray shroudedKeyBag(const QByteArray &privateKeyInfo, const QString &password, const QString &friendlyName,
    const QByteArray &localKeyId)
{
    const QByteArray salt = randomBytes(kSaltLength);
    QByteArray passwordBytes = bmpPassword(password);
    // Key and IV come from the same password and salt; the ids 1 and 2 are what make them differ.
    QByteArray key = pkcs12DeriveKey(passwordBytes, salt, kIterations, 1, 24);
    const QByteArray iv = pkcs12DeriveKey(passwordBytes, salt, kIterations, 2, 8);
    const QByteArray ciphertext = encrypt3DES(privateKeyInfo, key, iv);
    // Wiped once the ciphertext exists. These arrays must stay unshared: data() on a shared one
    // would detach, and the wipe would hit only the copy.
    OPENSSL_cleanse(passwordBytes.data(), size_t(passwordBytes.size()));
    OPENSSL_cleanse(key.data(), size_t(key.size()));

    // The salt and round count are stored unencrypted, as a reader needs them before it can derive
    // the key.
    const QByteArray pbeParameters = derSequence({derElement(0x04, salt), derInteger(kIterations)});
    const QByteArray encryptedPrivateKeyInfo = derSequence(
        {algorithmIdentifier(Oid::pbeWithSha1And3KeyTripleDesCbc(), pbeParameters), derElement(0x04, ciphertext)});
    return derSequence({derElement(0x06, Oid::pkcs8ShroudedKeyBag()), derElement(0xA0, encryptedPrivateKeyInfo),
        derSet({friendlyNameAttribute(friendlyName), localKeyIdAttribute(localKeyId)})});
}

QByteArray dataContentInfo(const QByteArray &content)
{
    return derSequence({derElement(0x06, Oid::data()), derElement(0xA0, derElement(0x04, content))});
}

QByteArray pfx(const QByteArray &certSafeContents, const QByteArray &keySafeContents, const QString &password)
{
    // The MAC is computed over exactly these bytes, and the same buffer is embedded at the end;
    // encoding it differently there would break verification.
    const QByteArray authSafe = derSequence({dataContentInfo(certSafeContents), dataContentInfo(keySafeContents)});

    const QByteArray macSalt = randomBytes(kSaltLength);
    QByteArray passwordBytes = bmpPassword(password);
    // Id 3 selects the MAC key, 20 bytes long like a SHA-1 digest, with a salt of its own.
    QByteArray macKey = pkcs12DeriveKey(passwordBytes, macSalt, kIterations, 3, 20);
    OPENSSL_cleanse(passwordBytes.data(), size_t(passwordBytes.size()));

    QByteArray mac(EVP_MAX_MD_SIZE, '\0');
    size_t macLength = 0;
    const bool ok = EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA1", nullptr, bytes(macKey), size_t(macKey.size()),
                        bytes(authSafe), size_t(authSafe.size()), bytes(mac), size_t(mac.size()), &macLength)
        != nullptr;
    // Comes before the result check so that the key is wiped on failure too.
    OPENSSL_cleanse(macKey.data(), size_t(macKey.size()));
    if (!ok || macLength != 20)
        failCrypto("HMAC-SHA1 failed");
    // The buffer was sized for the largest digest; only the 20 MAC bytes may reach the file.
    mac.truncate(qsizetype(macLength));

    const QByteArray digestInfo = derSequence({algorithmIdentifier(Oid::sha1(), derNull()), derElement(0x04, mac)});
    const QByteArray macData = derSequence({digestInfo, derElement(0x04, macSalt), derInteger(kIterations)});
    return derSequence({derInteger(3), dataContentInfo(authSafe), macData});
}

// The terminator is part of the derivation input: "ab" becomes 00 61 00 62 00 00.
QByteArray bmpPassword(const QString &password)
{
    QByteArray out = utf16BigEndian(password);
    out.append(2, '\0');
    return out;
}

// Produces output in 20-byte digests, changing the input block between them, and cuts the result
// to the wanted length. The id separates the uses: 1 for a key, 2 for an IV, 3 for a MAC key.
QByteArray pkcs12DeriveKey(
    const QByteArray &passwordBytes, const QByteArray &salt, int iterations, std::uint8_t id, int length)
{
    if (iterations < 1 || length < 0)
        throw KeyMaterialError(KeyMaterialError::Kind::keygen, QStringLiteral("invalid key derivation parameters"));

    const std::unique_ptr<EVP_MD, MdDeleter> sha1(EVP_MD_fetch(nullptr, "SHA1", nullptr));
    const std::unique_ptr<EVP_MD_CTX, MdDeleter> context(EVP_MD_CTX_new());
    if (!sha1 || !context)
        failCrypto("SHA-1 is unavailable");

    const QByteArray diversifier(kBlockSize, char(id));
    // The salt must come before the password. A 20-byte salt and an 18-byte password give 64 + 64
    // = 128 bytes.
    QByteArray input = repeatToBlocks(salt) + repeatToBlocks(passwordBytes);
    QByteArray output;
    // Whole digests are appended, so the output can overshoot: 24 wanted bytes briefly become 40.
    output.reserve(length + 20);
    uchar digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;

    // Leaves its result in the shared digest buffer. When chained, the previous digest is fed in
    // before the final step overwrites it. Each call starts the context afresh.
    auto hash = [&](const QList<QByteArray> &parts, bool chained) {
        bool ok = EVP_DigestInit_ex2(context.get(), sha1.get(), nullptr) == 1;
        if (chained)
            ok = ok && EVP_DigestUpdate(context.get(), digest, digestLength) == 1;
        for (const QByteArray &part : parts)
            ok = ok && EVP_DigestUpdate(context.get(), part.constData(), size_t(part.size())) == 1;
        ok = ok && EVP_DigestFinal_ex(context.get(), digest, &digestLength) == 1;
        if (!ok || digestLength != 20)
            failCrypto("SHA-1 failed");
    };

    while (output.size() < length) {
        hash({diversifier, input}, false);
        // The hash above counts as the first iteration, so 2048 iterations mean 2047 rounds here.
        for (int round = 1; round < iterations; ++round)
            hash({}, true);
        output.append(reinterpret_cast<const char *>(digest), digestLength);
        // The input only has to change if another digest follows: 8 or 20 bytes need one pass, 24
        // need two.
        if (output.size() >= length)
            break;

        // I_j = (I_j + B + 1) mod 2^512 for every 64-byte block of I.
        uchar block[kBlockSize];
        for (qsizetype k = 0; k < kBlockSize; ++k)
            block[k] = digest[k % digestLength];
        uchar *data = bytes(input);
        for (qsizetype start = 0; start < input.size(); start += kBlockSize) {
            // The initial carry supplies the + 1. Bytes are added from last to first, and the
            // carry out of the first is dropped, which gives the modulus. For example FF + 01 + 1
            // = 0x101 stores 01 and carries 1.
            unsigned carry = 1;
            for (qsizetype k = kBlockSize - 1; k >= 0; --k) {
                const unsigned sum = unsigned(data[start + k]) + block[k] + carry;
                data[start + k] = uchar(sum & 0xFF);
                carry = sum >> 8;
            }
        }
    }
    // Both buffers depend on the password, so they are wiped before returning.
    OPENSSL_cleanse(digest, sizeof digest);
    OPENSSL_cleanse(input.data(), size_t(input.size()));
    output.truncate(length);
    return output;
}

QByteArray encrypt3DES(const QByteArray &plaintext, const QByteArray &key, const QByteArray &iv)
{
    // OpenSSL receives bare pointers for key and IV, so a shorter buffer would be read past its
    // end.
    if (key.size() != 24 || iv.size() != 8)
        throw KeyMaterialError(KeyMaterialError::Kind::keygen, QStringLiteral("triple DES needs a 24-byte key and an 8-byte IV"));

    struct Deleter
    {
        void operator()(EVP_CIPHER *cipher) const { EVP_CIPHER_free(cipher); }
        void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
    };
    const std::unique_ptr<EVP_CIPHER, Deleter> cipher(EVP_CIPHER_fetch(nullptr, "DES-EDE3-CBC", nullptr));
    const std::unique_ptr<EVP_CIPHER_CTX, Deleter> context(EVP_CIPHER_CTX_new());
    if (!cipher || !context)
        failCrypto("triple DES is unavailable");

    // Padding adds 1 to 8 bytes, a full block when the input is already aligned: 16 bytes become
    // 24, and so do 17.
    QByteArray out(plaintext.size() + 8, '\0');
    int written = 0;
    int finalWritten = 0;
    // The order matters: the final step writes its padded block right after the bytes counted in
    // written by the update.
    const bool ok = EVP_EncryptInit_ex2(context.get(), cipher.get(), bytes(key), bytes(iv), nullptr) == 1
        && EVP_EncryptUpdate(context.get(), bytes(out), &written, bytes(plaintext), int(plaintext.size())) == 1
        && EVP_EncryptFinal_ex(context.get(), bytes(out) + written, &finalWritten) == 1;
    if (!ok)
        failCrypto("triple DES encryption failed");
    out.truncate(written + finalWritten);
    return out;
}

QByteArray randomBytes(qsizetype count)
{
    Q_ASSERT(count >= 0);
    QByteArray out(count, '\0');
    // Only a return of 1 means the buffer was filled; anything else throws, so the initial zeros
    // are not handed out as random. A count of zero skips the call.
    if (count > 0 && RAND_bytes(bytes(out), int(count)) != 1)
        failCrypto("the secure random source failed");
    return out;
}

} // namespace DerEncoder
