/*
 * Checks the PKCS#12 file that AndroidUploadKeystore makes and the verdicts that KeystoreCheck
 * gives on such files. The generated file is opened with OpenSSL and, where it is installed, with
 * keytool, so that other readers confirm its key, alias and certificate. For the check, helpers
 * take a generated keystore apart and rebuild it with other round counts, more encrypted parts or
 * nested bags. Round counts and nesting that can be read without the password are judged before
 * the password is, so several tests expect the same verdict for a right and a wrong one.
 */
#include "app/github/AndroidUploadKeystore.h"
#include "app/core/CancelToken.h"
#include "app/github/KeystoreCheck.h"
#include "tests/support/Pkcs12Files.h"
#include "tests/support/RunTask.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

using testsupport::runTask;

namespace {

// Owns what PKCS12_parse hands out. Both free functions accept null, so an object that was never
// filled can be destroyed. A copy would free the same key and certificate twice, so pass it by
// reference.
struct Opened
{
    EVP_PKEY *key = nullptr;
    X509 *certificate = nullptr;
    ~Opened()
    {
        EVP_PKEY_free(key);
        X509_free(certificate);
    }
};

// Gives false both for bytes that do not decode as PKCS#12 and for a password that does not open
// them. On success `out` owns the key and the certificate.
bool openWithOpenSsl(const QByteArray &file, const QString &password, Opened &out)
{
    // The decoder moves this pointer past what it has read, so it needs a variable of its own.
    const auto *data = reinterpret_cast<const unsigned char *>(file.constData());
    PKCS12 *p12 = d2i_PKCS12(nullptr, &data, long(file.size()));
    if (!p12)
        return false;
    // The UTF-8 bytes are kept in a variable because the pointer handed to OpenSSL has to stay
    // valid during the call.
    const QByteArray pass = password.toUtf8();
    const bool ok = PKCS12_parse(p12, pass.constData(), &out.key, &out.certificate, nullptr) == 1;
    PKCS12_free(p12);
    return ok;
}

QString commonNameOf(X509_NAME *name)
{
    // Zeroed, so that a name without a common name reads as an empty string. A name longer than
    // 255 bytes would be cut.
    char buffer[256] = {};
    X509_NAME_get_text_by_NID(name, NID_commonName, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

} // namespace

TEST(UploadKeystore, OpensWithItsPasswordAndCarriesASelfSignedCertificate)
{
    // The umlaut makes the test depend on how a password outside ASCII is encoded: the generator
    // and OpenSSL have to derive the same key from it.
    const QByteArray keystore = runTask(AndroidUploadKeystore::generate("upload", "s3cret pässword"));
    Opened opened;
    ASSERT_TRUE(openWithOpenSsl(keystore, "s3cret pässword", opened));
    EXPECT_EQ(EVP_PKEY_get_bits(opened.key), 2048);
    EXPECT_EQ(commonNameOf(X509_get_subject_name(opened.certificate)), "upload");
    // Equal subject and issuer, together with a signature that verifies with the certificate's own
    // key, are what make it self-signed.
    EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(opened.certificate), X509_get_issuer_name(opened.certificate)), 0);
    EXPECT_EQ(X509_verify(opened.certificate, opened.key), 1);
    // The version field counts from zero, so 2 means an X.509 version 3 certificate.
    EXPECT_EQ(X509_get_version(opened.certificate), 2);
    EXPECT_EQ(X509_check_private_key(opened.certificate, opened.key), 1);
    int days = 0;
    int seconds = 0;
    ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(opened.certificate), X509_get0_notAfter(opened.certificate));
    // 25 years of 365 days, leap days not added: 25 * 365 = 9125.
    EXPECT_EQ(days, 9125);
    // Certificates write dates from 2050 on as GeneralizedTime and earlier ones as UTCTime, so the
    // type has to fit an end that lies this far ahead.
    EXPECT_EQ(ASN1_STRING_type(X509_get0_notAfter(opened.certificate)), V_ASN1_GENERALIZEDTIME);

    EXPECT_EQ(KeystoreCheck::check(keystore, "s3cret pässword"), KeystoreCheck::Result::opens);
    EXPECT_EQ(KeystoreCheck::check(keystore, "other"), KeystoreCheck::Result::wrongPassword);
}

TEST(UploadKeystore, EmptyAliasGivesUploadAsCommonName)
{
    const QByteArray keystore = AndroidUploadKeystore::generateBlocking("", "pw");
    Opened opened;
    ASSERT_TRUE(openWithOpenSsl(keystore, "pw", opened));
    // The fallback is for the common name alone. The alias is still stored as given, which the
    // next check finds as a string of length zero.
    EXPECT_EQ(commonNameOf(X509_get_subject_name(opened.certificate)), "Upload");
    EXPECT_TRUE(keystore.contains(QByteArray::fromHex("06092a864886f70d010914" "31021e00")))
        << "friendlyName attribute with an empty BMPString";
}

TEST(UploadKeystore, KeytoolListsTheKeyUnderItsAlias)
{
    const QString keytool = QStandardPaths::findExecutable("keytool");
    if (keytool.isEmpty())
        GTEST_SKIP() << "keytool is not installed (default-jre-headless)";
    QTemporaryDir folder;
    const QString path = folder.filePath("upload.p12");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AndroidUploadKeystore::generateBlocking("release-key", "changeit1"));
    // Closing flushes the buffered bytes to disk. Without it keytool, a process of its own, could
    // read an incomplete file.
    file.close();
    QProcess process;
    // The long listing of -v is needed: it prints the "Alias name:" line and the certificate's
    // owner, which the searches below look for.
    process.start(keytool, {"-list", "-v", "-keystore", path, "-storetype", "PKCS12", "-storepass", "changeit1"});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString() << process.readAllStandardError().toStdString();
    EXPECT_TRUE(output.contains("Alias name: release-key")) << output.toStdString();
    EXPECT_TRUE(output.contains("PrivateKeyEntry")) << output.toStdString();
    EXPECT_TRUE(output.contains("CN=release-key")) << output.toStdString();
}

TEST(KeystoreCheck, WhatCannotBeVerified)
{
    // A foreign header, a header cut short, no bytes at all and plain text: for none of them may
    // the answer be wrongPassword, which would send the user looking for another password.
    EXPECT_EQ(KeystoreCheck::check(QByteArray::fromHex("FEEDFEED00000002"), "pw"), KeystoreCheck::Result::cannotVerify);
    EXPECT_EQ(KeystoreCheck::check(QByteArray::fromHex("FEED"), "pw"), KeystoreCheck::Result::cannotVerify);
    EXPECT_EQ(KeystoreCheck::check(QByteArray(), "pw"), KeystoreCheck::Result::cannotVerify);
    EXPECT_EQ(KeystoreCheck::check("not a keystore at all", "pw"), KeystoreCheck::Result::cannotVerify);
}

namespace {

// The keystore with its MAC asking for `macRounds`, or with its encrypted certificates asking for
// `contentRounds` under a MAC that still verifies with the password.
QByteArray withRounds(const QByteArray &keystore, const char *password, std::optional<int> macRounds, std::optional<int> contentRounds)
{
    const auto *data = reinterpret_cast<const unsigned char *>(keystore.constData());
    PKCS12 *file = d2i_PKCS12(nullptr, &data, long(keystore.size()));
    EXPECT_NE(file, nullptr);
    if (!file)
        return {};
    // The contents are changed before the MAC because the MAC covers them: repacking the parts
    // changes those bytes, so the file is sealed again with the password. Sealing also sets a
    // round count of its own, which is why a wanted MAC count is written after this block.
    if (contentRounds) {
        STACK_OF(PKCS7) *safes = PKCS12_unpack_authsafes(file);
        bool replaced = false;
        // Only the stated algorithm is replaced, with a fresh salt and IV; the encrypted bytes
        // stay as they were, so a changed part no longer decrypts. That is why the 2,048-round
        // case at the end of the next test asserts only that the count is not refused, and not
        // that the file opens.
        X509_ALGOR *costly = PKCS5_pbe2_set_iv(EVP_aes_256_cbc(), *contentRounds, nullptr, 0, nullptr, NID_hmacWithSHA256);
        for (int i = 0; safes && i < sk_PKCS7_num(safes); ++i) {
            PKCS7 *safe = sk_PKCS7_value(safes, i);
            // An encrypted part states its algorithm in the clear beside the encrypted bytes, so
            // it can be changed without decrypting anything.
            if (OBJ_obj2nid(safe->type) == NID_pkcs7_encrypted) {
                X509_ALGOR_copy(safe->d.encrypted->enc_data->algorithm, costly);
                replaced = true;
                continue;
            }
            // The private key's own encryption, inside plain contents.
            STACK_OF(PKCS12_SAFEBAG) *bags = PKCS12_unpack_p7data(safe);
            for (int j = 0; bags && j < sk_PKCS12_SAFEBAG_num(bags); ++j) {
                PKCS12_SAFEBAG *bag = sk_PKCS12_SAFEBAG_value(bags, j);
                if (PKCS12_SAFEBAG_get_nid(bag) != NID_pkcs8ShroudedKeyBag)
                    continue;
                X509_ALGOR *algorithm = nullptr;
                // The accessor gives a const view of the shrouded key. The cast allows its
                // algorithm to be changed in place, inside the bag.
                X509_SIG_getm(const_cast<X509_SIG *>(PKCS12_SAFEBAG_get0_pkcs8(bag)), &algorithm, nullptr);
                X509_ALGOR_copy(algorithm, costly);
                replaced = true;
            }
            if (bags) {
                // The bags are decoded copies, so the change reaches the file only through a newly
                // packed part. Setting the stack's slot does not free the part that was there,
                // hence the free that follows.
                sk_PKCS7_set(safes, i, PKCS12_pack_p7data(bags));
                PKCS7_free(safe);
            }
            sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
        }
        X509_ALGOR_free(costly);
        // Guards against a keystore in which nothing was found to change: the rows would then test
        // the file as it was made.
        EXPECT_TRUE(replaced);
        PKCS12_pack_authsafes(file, safes);
        sk_PKCS7_pop_free(safes, PKCS7_free);
        EXPECT_EQ(PKCS12_set_mac(file, password, -1, nullptr, 0, 1, nullptr), 1);
    }
    if (macRounds) {
        // The pointer leads into the file itself, so writing through it changes the encoded count.
        // The MAC value is not computed again and no longer fits the count, so the check has to
        // decide on the count alone.
        const ASN1_INTEGER *rounds = nullptr;
        PKCS12_get0_mac(nullptr, nullptr, nullptr, &rounds, file);
        EXPECT_NE(rounds, nullptr);
        if (rounds)
            ASN1_INTEGER_set_int64(const_cast<ASN1_INTEGER *>(rounds), *macRounds);
    }
    unsigned char *out = nullptr;
    const int length = i2d_PKCS12(file, &out);
    // The encoder allocates the buffer. QByteArray copies it, so it can be freed before returning.
    QByteArray bytes(reinterpret_cast<const char *>(out), length);
    OPENSSL_free(out);
    PKCS12_free(file);
    return bytes;
}

} // namespace

TEST(KeystoreCheck, AKeystoreAskingForEndlessRoundsIsNotChecked)
{
    const QByteArray keystore = AndroidUploadKeystore::generateBlocking("upload", "pw");
    struct Row {
        const char *name;
        std::optional<int> macRounds;
        std::optional<int> contentRounds;
        KeystoreCheck::Result result;
    };
    // The first row shows that decoding and encoding alone leave the keystore openable, so a
    // refusal in the others comes from the changed count. A count of zero is refused with the same
    // result as one that is too high.
    const Row rows[] = {
        {"as made", std::nullopt, std::nullopt, KeystoreCheck::Result::opens},
        {"a MAC of 2^31-1 rounds", 2147483647, std::nullopt, KeystoreCheck::Result::tooManyRounds},
        {"a MAC of no rounds", 0, std::nullopt, KeystoreCheck::Result::tooManyRounds},
        {"contents of 2^31-1 rounds", std::nullopt, 2147483647, KeystoreCheck::Result::tooManyRounds},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A check that began deriving a key with 2,147,483,647 rounds would hold up the test for a
        // very long time, so the verdict has to come from reading the count.
        EXPECT_EQ(KeystoreCheck::check(withRounds(keystore, "pw", row.macRounds, row.contentRounds), "pw"), row.result);
    }
    // Counts within the limit are checked as usual.
    EXPECT_NE(KeystoreCheck::check(withRounds(keystore, "pw", std::nullopt, 2048), "pw"), KeystoreCheck::Result::tooManyRounds);
}

namespace {

// The file of these parts under a MAC of `macRounds`; takes the parts.
QByteArray sealed(STACK_OF(PKCS7) *safes, const char *password, int macRounds)
{
    // The parts are encoded into the new file here, so the stack can be freed at once. Callers
    // must not touch `safes` after handing it over.
    PKCS12 *file = PKCS12_add_safes(safes, 0);
    sk_PKCS7_pop_free(safes, PKCS7_free);
    EXPECT_EQ(PKCS12_set_mac(file, password, -1, nullptr, 0, macRounds, nullptr), 1);
    unsigned char *out = nullptr;
    const int length = i2d_PKCS12(file, &out);
    QByteArray bytes(reinterpret_cast<const char *>(out), length);
    OPENSSL_free(out);
    PKCS12_free(file);
    return bytes;
}

// A keystore of `parts` encrypted parts, each holding the certificate under `partRounds`, and the
// key shrouded with `keyRounds` (inside an encrypted part when `keyInEncryptedPart`), under a MAC
// of `macRounds`: a small file whose rounds add up.
QByteArray manyParts(const QByteArray &keystore, const char *password, int parts, int partRounds, int keyRounds,
    int macRounds, bool keyInEncryptedPart = false)
{
    const auto *data = reinterpret_cast<const unsigned char *>(keystore.constData());
    PKCS12 *source = d2i_PKCS12(nullptr, &data, long(keystore.size()));
    EVP_PKEY *key = nullptr;
    X509 *certificate = nullptr;
    // The key and certificate are taken out once and packed again below, so the new file holds a
    // matching pair and can still open.
    EXPECT_EQ(PKCS12_parse(source, password, &key, &certificate, nullptr), 1);
    PKCS12_free(source);
    STACK_OF(PKCS7) *safes = nullptr;
    for (int i = 0; i < parts; ++i) {
        STACK_OF(PKCS12_SAFEBAG) *bags = nullptr;
        EXPECT_NE(PKCS12_add_cert(&bags, certificate), nullptr);
        // The first call creates the stack, since `safes` starts as null, and later calls append
        // to it. The bags are encoded and encrypted into the part, so they are freed in the same
        // turn.
        EXPECT_EQ(PKCS12_add_safe(&safes, bags, NID_aes_256_cbc, partRounds, password), 1);
        sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    }
    STACK_OF(PKCS12_SAFEBAG) *keyBags = nullptr;
    EXPECT_NE(PKCS12_add_key(&keyBags, key, 0, keyRounds, NID_aes_256_cbc, password), nullptr);
    // -1 stores the part unencrypted, which leaves the key's round count readable without the
    // password. In an encrypted part that count shows only after decryption, and the part adds one
    // round of its own.
    EXPECT_EQ(PKCS12_add_safe(&safes, keyBags, keyInEncryptedPart ? NID_aes_256_cbc : -1, 1, password), 1);
    sk_PKCS12_SAFEBAG_pop_free(keyBags, PKCS12_SAFEBAG_free);
    const QByteArray bytes = sealed(safes, password, macRounds);
    EVP_PKEY_free(key);
    X509_free(certificate);
    return bytes;
}

} // namespace

TEST(KeystoreCheck, TheRoundsOfAllPartsTogetherAreCapped)
{
    const QByteArray keystore = AndroidUploadKeystore::generateBlocking("upload", "pw");
    // Small counts with lowered limits stand for the real ones: 20 parts at the most each allows.
    const KeystoreCheck::Limits limits {100, 1000};
    struct Row
    {
        const char *name;
        int parts, partRounds, keyRounds, macRounds;
        bool keyInEncryptedPart;
        KeystoreCheck::Result result;
    };
    // The sum is parts * partRounds + keyRounds + macRounds. "The whole limit exactly" is 8 * 100
    // + 100 + 100 = 1000 and opens; nine parts with a one-round key give 900 + 1 + 100 = 1001 and
    // are refused. With the key in an encrypted part, the clear counts come to 800 + 1 + 100 =
    // 901, and the key's 100, found after decryption, bring them to 1001. The last row stays far
    // below the sum, but its part asks for 101 rounds where 100 are allowed.
    const Row rows[] = {
        {"within both limits", 3, 100, 100, 100, false, KeystoreCheck::Result::opens},
        {"the key in an encrypted part", 3, 100, 100, 100, true, KeystoreCheck::Result::opens},
        {"the whole limit exactly", 8, 100, 100, 100, false, KeystoreCheck::Result::opens},
        {"twenty parts, each within its limit", 20, 100, 10, 10, false, KeystoreCheck::Result::tooManyRounds},
        {"one round past the whole limit", 9, 100, 1, 100, false, KeystoreCheck::Result::tooManyRounds},
        {"past it only with the key of an encrypted part", 8, 100, 100, 100, true,
            KeystoreCheck::Result::tooManyRounds},
        {"one part past its own limit", 1, 101, 1, 1, false, KeystoreCheck::Result::tooManyRounds},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray file = manyParts(
            keystore, "pw", row.parts, row.partRounds, row.keyRounds, row.macRounds, row.keyInEncryptedPart);
        EXPECT_EQ(KeystoreCheck::check(file, "pw", nullptr, limits), row.result);
    }
    // What the file says in the clear is refused before the password is tried: a wrong one
    // gets the same answer, not a verdict on the password.
    EXPECT_EQ(KeystoreCheck::check(manyParts(keystore, "pw", 20, 100, 10, 10), "wrong", nullptr, limits),
        KeystoreCheck::Result::tooManyRounds);
    // The counterpart within the limits, 3 * 100 + 100 + 100 = 500: here the password is tried and
    // does get its verdict.
    EXPECT_EQ(KeystoreCheck::check(manyParts(keystore, "pw", 3, 100, 100, 100), "wrong", nullptr, limits),
        KeystoreCheck::Result::wrongPassword);
    // The standard limits take a keystore of ordinary counts.
    EXPECT_EQ(KeystoreCheck::check(manyParts(keystore, "pw", 2, 2048, 2048, 2048), "pw"), KeystoreCheck::Result::opens);
}

namespace {

// The length field of a DER value. Below 128 it is the length itself in one byte. From there on
// the first byte is 0x80 plus the number of length bytes, which follow with the highest first: 300
// is 0x012C, the loop prepends 2C and then 01, and the result is 82 01 2C.
QByteArray derLength(qsizetype length)
{
    if (length < 0x80)
        return QByteArray(1, char(length));
    QByteArray digits;
    for (qsizetype left = length; left > 0; left >>= 8)
        digits.prepend(char(left & 0xff));
    return char(0x80 | digits.size()) + digits;
}

// One DER value: tag, length, content. The tag is a single byte, which is enough for the sequence
// and the [0] wrapper used below.
QByteArray der(char tag, const QByteArray &content)
{
    return tag + derLength(content.size()) + content;
}

// A keystore whose certificate lies `depth` safe-contents bags deep in a plain part, under a MAC
// of 2,048 rounds.
QByteArray nestedBags(const QByteArray &keystore, const char *password, int depth)
{
    const auto *data = reinterpret_cast<const unsigned char *>(keystore.constData());
    PKCS12 *source = d2i_PKCS12(nullptr, &data, long(keystore.size()));
    EVP_PKEY *key = nullptr;
    X509 *certificate = nullptr;
    EXPECT_EQ(PKCS12_parse(source, password, &key, &certificate, nullptr), 1);
    PKCS12_free(source);
    STACK_OF(PKCS12_SAFEBAG) *inner = nullptr;
    EXPECT_NE(PKCS12_add_cert(&inner, certificate), nullptr);
    unsigned char *out = nullptr;
    // Encodes the stack as a sequence of bags, the form in which a bag of this kind holds its
    // contents, so that further levels can be wrapped around it as plain bytes.
    const int innerLength = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE *>(inner), &out, ASN1_ITEM_rptr(PKCS12_SAFEBAGS));
    QByteArray contents(reinterpret_cast<const char *>(out), innerLength);
    OPENSSL_free(out);
    sk_PKCS12_SAFEBAG_pop_free(inner, PKCS12_SAFEBAG_free);
    // safeContentsBag: 1.2.840.113549.1.12.10.1.6
    const QByteArray kind = QByteArray::fromHex("060B2A864886F70D010C0A0106");
    // The inner sequence is one bag, its kind followed by the contents under tag [0]; the outer
    // one is a list holding just that bag. The result is a list of bags again, so the next turn
    // can wrap it in the same way. A depth of 0 leaves the certificate in the top list.
    for (int level = 0; level < depth; ++level)
        contents = der(0x30, der(0x30, kind + der(char(0xA0), contents)));
    // Decoded again because PKCS12_add_safe takes a stack and not bytes. The expectation below
    // also catches a mistake in the DER built by hand.
    const auto *bagData = reinterpret_cast<const unsigned char *>(contents.constData());
    auto *bags = reinterpret_cast<STACK_OF(PKCS12_SAFEBAG) *>(
        ASN1_item_d2i(nullptr, &bagData, long(contents.size()), ASN1_ITEM_rptr(PKCS12_SAFEBAGS)));
    EXPECT_NE(bags, nullptr);
    STACK_OF(PKCS7) *safes = nullptr;
    // The part is stored unencrypted, so the nesting can be seen without the password.
    EXPECT_EQ(PKCS12_add_safe(&safes, bags, -1, 0, nullptr), 1);
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    const QByteArray bytes = sealed(safes, password, 2048);
    EVP_PKEY_free(key);
    X509_free(certificate);
    return bytes;
}

} // namespace

// Bags nested deeper than any tool writes them are told as that, not as a cost of password rounds
// (the file asks for 2,048), and before the password is tried.
TEST(KeystoreCheck, BagsNestedTooDeepAreToldAsWhatTheyAre)
{
    const QByteArray keystore = AndroidUploadKeystore::generateBlocking("upload", "pw");
    // Two levels have to pass and six have to be refused. The file holds a certificate but no key,
    // so the assertion is just that depth is not the reason given.
    EXPECT_NE(KeystoreCheck::check(nestedBags(keystore, "pw", 2), "pw"), KeystoreCheck::Result::nestedTooDeep);
    for (const char *password : {"pw", "wrong"})
        EXPECT_EQ(KeystoreCheck::check(nestedBags(keystore, "pw", 6), password), KeystoreCheck::Result::nestedTooDeep)
            << password;
}

// The token is cancelled before the check starts, so the call has to leave by exception and return
// no result that could be taken for a verdict. A token that is never cancelled must not change the
// outcome.
TEST(KeystoreCheck, ACancelledCheckStopsWithoutAVerdict)
{
    const QByteArray keystore = AndroidUploadKeystore::generateBlocking("upload", "pw");
    const auto cancel = CancelToken::make();
    cancel->cancel();
    EXPECT_THROW(KeystoreCheck::check(keystore, "pw", cancel), Cancelled);
    EXPECT_EQ(KeystoreCheck::check(keystore, "pw", CancelToken::make()), KeystoreCheck::Result::opens);
}

// Every layout the usual tools write opens with its password, a wrong one is told as wrong, and
// an opened file gives the certificate that goes with its key.
TEST(KeystoreCheck, EveryLayoutOfTheUsualToolsOpens)
{
    using testsupport::P12Layout;
    for (const P12Layout layout : {P12Layout::aes, P12Layout::tripleDes, P12Layout::legacyRc2}) {
        SCOPED_TRACE(testsupport::layoutName(layout));
        const testsupport::P12File file = testsupport::makeP12(layout, "pässword 1");
        EXPECT_EQ(KeystoreCheck::check(file.bytes, "pässword 1"), KeystoreCheck::Result::opens);
        EXPECT_EQ(KeystoreCheck::check(file.bytes, "pässword 2"), KeystoreCheck::Result::wrongPassword);
        // `pkcs12` tells whether the bytes are such a file, and the certificate whether the
        // password opened it. With a wrong password the first is still true and the second is
        // empty.
        const KeystoreCheck::Opened opened = KeystoreCheck::open(file.bytes, "pässword 1");
        EXPECT_TRUE(opened.pkcs12);
        EXPECT_EQ(opened.certificate, file.certificate);
        const KeystoreCheck::Opened refused = KeystoreCheck::open(file.bytes, "pässword 2");
        EXPECT_TRUE(refused.pkcs12);
        EXPECT_FALSE(refused.certificate);
    }
    // Holds only where OpenSSL can load its legacy provider, so this test needs that module
    // installed.
    EXPECT_TRUE(KeystoreCheck::readsOlderLayouts());
    EXPECT_FALSE(KeystoreCheck::open("not a keystore at all", "pw").pkcs12);
}

// Where OpenSSL's legacy provider cannot be found, a file of the older layout whose password is
// right is told as needing it, never as unreadable; a wrong password is still wrong and today's
// layout still opens. In a process of its own, where the provider was never looked for.
TEST(KeystoreCheckDeathTest, WithoutTheLegacyProviderTheOlderLayoutIsNamed)
{
    // This style starts the test program afresh for the child instead of only forking, so the
    // child does not inherit a provider that an earlier test has loaded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using testsupport::P12Layout;
    // Both files are made before OPENSSL_MODULES points to the empty folder, since writing the
    // older layout needs its cipher.
    const testsupport::P12File older = testsupport::makeP12(P12Layout::legacyRc2, "pw");
    const testsupport::P12File today = testsupport::makeP12(P12Layout::aes, "pw");
    QTemporaryDir noModules;
    ASSERT_TRUE(noModules.isValid());
    // A failed expectation inside the child would not reach the parent, so the four answers are
    // folded into the exit code, 0 when all of them hold. The variable has to be set before the
    // first KeystoreCheck call in there, which is the one that looks for the provider.
    EXPECT_EXIT(
        {
            qputenv("OPENSSL_MODULES", QFile::encodeName(noModules.path()));
            const bool told = !KeystoreCheck::readsOlderLayouts()
                && KeystoreCheck::check(older.bytes, "pw") == KeystoreCheck::Result::needsLegacyProvider
                && KeystoreCheck::check(older.bytes, "wrong") == KeystoreCheck::Result::wrongPassword
                && KeystoreCheck::check(today.bytes, "pw") == KeystoreCheck::Result::opens;
            std::_Exit(told ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
