#include "app/secrets/DerEncoder.h"

#include "app/secrets/RsaPrivateKey.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

using namespace DerEncoder;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

std::string hexOf(const QByteArray &bytes)
{
    return bytes.toHex(' ').toUpper().toStdString();
}

// A self-signed v3 certificate made with the encoders, the way the keystore generator makes it.
QByteArray selfSignedCertificate(const RsaPrivateKey &key, const QString &commonName)
{
    const QByteArray signatureAlgorithm = algorithmIdentifier(Oid::sha256WithRSAEncryption(), derNull());
    const QByteArray name = distinguishedName(commonName);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QByteArray subjectPublicKeyInfo = derSequence(
        {algorithmIdentifier(Oid::rsaEncryption(), derNull()), derElement(0x03, '\0' + key.publicKeyPkcs1Der())});
    const QByteArray tbs
        = derSequence({derElement(0xA0, derInteger(2)), derUnsignedInteger(randomBytes(12)), signatureAlgorithm, name,
            derSequence({derTime(now), derTime(now.addSecs(788'400'000))}), name, subjectPublicKeyInfo});
    return derSequence({tbs, signatureAlgorithm, derElement(0x03, '\0' + key.signSha256(tbs))});
}

struct Keystore
{
    QByteArray file;
    QByteArray keyInfo;
    QByteArray certificate;
};

// One RSA key for the whole suite: generating keys is the slow part.
const RsaPrivateKey &suiteKey()
{
    static const RsaPrivateKey key = RsaPrivateKey::generate(2048);
    return key;
}

Keystore makeKeystore(const QString &alias, const QString &password)
{
    Keystore made;
    made.certificate = selfSignedCertificate(suiteKey(), alias.isEmpty() ? QStringLiteral("Upload") : alias);
    made.keyInfo = privateKeyInfo(suiteKey().privateKeyPkcs1Der());
    const QByteArray localKeyId = randomBytes(20);
    const QByteArray keyBag = shroudedKeyBag(made.keyInfo, password, alias, localKeyId);
    const QByteArray certificateBag = certBag(made.certificate, alias, localKeyId);
    made.file = pfx(derSequence({certificateBag}), derSequence({keyBag}), password);
    return made;
}

struct P12Deleter
{
    void operator()(PKCS12 *p12) const { PKCS12_free(p12); }
};

std::unique_ptr<PKCS12, P12Deleter> parsePkcs12(const QByteArray &file)
{
    const auto *data = reinterpret_cast<const unsigned char *>(file.constData());
    return std::unique_ptr<PKCS12, P12Deleter>(d2i_PKCS12(nullptr, &data, long(file.size())));
}

struct ToolRun
{
    bool started = false;
    int exitCode = -1;
    QString output;
};

ToolRun runTool(const QString &program, const QStringList &arguments)
{
    ToolRun run;
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return run;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(path, arguments);
    run.started = process.waitForStarted(10'000);
    if (!run.started)
        return run;
    process.waitForFinished(60'000);
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAll());
    return run;
}

} // namespace

TEST(DerEncoding, PrimitivesAreByteExact)
{
    struct Case
    {
        const char *label;
        QByteArray actual;
        const char *expected;
    };
    const Case cases[] = {
        {"length 0", derLength(0), "00"},
        {"length 127", derLength(127), "7F"},
        {"length 128", derLength(128), "81 80"},
        {"length 255", derLength(255), "81 FF"},
        {"length 256", derLength(256), "82 01 00"},
        {"length 65536", derLength(65536), "83 01 00 00"},
        {"integer 0", derInteger(0), "02 01 00"},
        {"integer 3", derInteger(3), "02 01 03"},
        {"integer 128", derInteger(128), "02 02 00 80"},
        {"integer 2048", derInteger(2048), "02 02 08 00"},
        {"unsigned 7F", derUnsignedInteger(hex("7f")), "02 01 7F"},
        {"unsigned 80", derUnsignedInteger(hex("80")), "02 02 00 80"},
        {"unsigned 00 00 7F", derUnsignedInteger(hex("00007f")), "02 01 7F"},
        {"unsigned 00 80", derUnsignedInteger(hex("0080")), "02 02 00 80"},
        {"unsigned empty", derUnsignedInteger({}), "02 01 00"},
        {"unsigned all zero", derUnsignedInteger(hex("000000")), "02 01 00"},
        {"BMP A", derBMPString(QStringLiteral("A")), "1E 02 00 41"},
        {"BMP empty", derBMPString({}), "1E 00"},
        {"BMP outside the BMP", derBMPString(QString::fromUtf8("\xF0\x9F\x94\x91")), "1E 04 D8 3D DD 11"},
        {"password A", bmpPassword(QStringLiteral("A")), "00 41 00 00"},
        {"password empty", bmpPassword({}), "00 00"},
        {"UTF8 non-ASCII", derUTF8String(QString::fromUtf8("Zo\xC3\xAB")), "0C 04 5A 6F C3 AB"},
        {"empty sequence", derSequence({}), "30 00"},
        {"set keeps order", derSet({hex("0401ff"), hex("020100")}), "31 06 04 01 FF 02 01 00"},
        {"NULL", derNull(), "05 00"},
        {"name", distinguishedName(QStringLiteral("A")), "30 0C 31 0A 30 08 06 03 55 04 03 0C 01 41"},
        {"private key info", privateKeyInfo(hex("3000")),
            "30 16 02 01 00 30 0D 06 09 2A 86 48 86 F7 0D 01 01 01 05 00 04 02 30 00"},
        {"data content info", dataContentInfo(hex("3000")), "30 11 06 09 2A 86 48 86 F7 0D 01 07 01 A0 04 04 02 30 00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hexOf(c.actual), hexOf(QByteArray::fromHex(QByteArray(c.expected).replace(' ', "")))) << c.label;

    // A long element: 300 content bytes take a two-byte length.
    const QByteArray longElement = derElement(0x04, QByteArray(300, 'x'));
    EXPECT_EQ(hexOf(longElement.left(4)), "04 82 01 2C");
    EXPECT_EQ(longElement.size(), 304);
}

TEST(DerEncoding, ObjectIdentifiersMatchTheirDottedForms)
{
    const std::pair<QByteArray, const char *> cases[] = {
        {Oid::commonName(), "2.5.4.3"},
        {Oid::rsaEncryption(), "1.2.840.113549.1.1.1"},
        {Oid::sha256WithRSAEncryption(), "1.2.840.113549.1.1.11"},
        {Oid::sha1(), "1.3.14.3.2.26"},
        {Oid::data(), "1.2.840.113549.1.7.1"},
        {Oid::friendlyName(), "1.2.840.113549.1.9.20"},
        {Oid::localKeyId(), "1.2.840.113549.1.9.21"},
        {Oid::x509Certificate(), "1.2.840.113549.1.9.22.1"},
        {Oid::pbeWithSha1And3KeyTripleDesCbc(), "1.2.840.113549.1.12.1.3"},
        {Oid::pkcs8ShroudedKeyBag(), "1.2.840.113549.1.12.10.1.2"},
        {Oid::certBag(), "1.2.840.113549.1.12.10.1.3"},
    };
    for (const auto &[content, dotted] : cases) {
        ASN1_OBJECT *object = OBJ_txt2obj(dotted, 1);
        ASSERT_NE(object, nullptr) << dotted;
        unsigned char *der = nullptr;
        const int length = i2d_ASN1_OBJECT(object, &der);
        EXPECT_EQ(hexOf(derElement(0x06, content)), hexOf(QByteArray(reinterpret_cast<char *>(der), length))) << dotted;
        OPENSSL_free(der);
        ASN1_OBJECT_free(object);
    }
}

TEST(DerEncoding, TimeSwitchesToGeneralizedTimeOutsideUtcTimeYears)
{
    const QTimeZone utc = QTimeZone::utc();
    struct Case
    {
        QDateTime instant;
        char tag;
        const char *text;
    };
    const Case cases[] = {
        {QDateTime(QDate(2049, 12, 31), QTime(23, 59, 59), utc), 0x17, "491231235959Z"},
        {QDateTime(QDate(2050, 1, 1), QTime(0, 0, 0), utc), 0x18, "20500101000000Z"},
        {QDateTime(QDate(2026, 3, 4), QTime(12, 34, 56, 999), utc), 0x17, "260304123456Z"},
        {QDateTime(QDate(2000, 1, 1), QTime(0, 0), utc), 0x17, "000101000000Z"},
        {QDateTime(QDate(1950, 1, 1), QTime(0, 0), utc), 0x17, "500101000000Z"},
        // Two digits would read back as 2049.
        {QDateTime(QDate(1949, 12, 31), QTime(23, 59, 59), utc), 0x18, "19491231235959Z"},
        // Local offsets are converted: 01:30 at +02:00 is 23:30 UTC the day before.
        {QDateTime(QDate(2030, 6, 1), QTime(1, 30), QTimeZone(7200)), 0x17, "300531233000Z"},
    };
    for (const Case &c : cases) {
        const QByteArray encoded = derTime(c.instant);
        ASSERT_GE(encoded.size(), 2);
        EXPECT_EQ(encoded.at(0), c.tag) << c.text;
        EXPECT_EQ(encoded.mid(2).toStdString(), c.text);
        EXPECT_EQ(encoded.at(1), char(qstrlen(c.text)));
    }
}

TEST(Pkcs12Encoding, KeyDerivationMatchesOpenSsl)
{
    struct Case
    {
        QString password;
        QByteArray salt;
        int iterations;
        std::uint8_t id;
        int length;
    };
    const Case cases[] = {
        {QStringLiteral("smeg"), hex("0a58cf64530d823f"), 1, 1, 24},
        {QStringLiteral("smeg"), hex("0a58cf64530d823f"), 1, 2, 8},
        {QStringLiteral("secret"), QByteArray(20, '\x11'), 2048, 1, 24},
        {QStringLiteral("secret"), QByteArray(20, '\x22'), 2048, 2, 8},
        {QStringLiteral("secret"), QByteArray(20, '\x33'), 2048, 3, 20},
        {QString(), QByteArray(20, '\x44'), 3, 1, 24},
        {QString(QChar(u'\xE9')).repeated(40), QByteArray(70, '\x55'), 5, 1, 64}, // multi-block I, 4 rounds
        {QStringLiteral("p"), QByteArray(), 2, 3, 20},
    };
    for (const Case &c : cases) {
        const QByteArray passwordBytes = bmpPassword(c.password);
        QByteArray expected(c.length, '\0');
        ASSERT_EQ(PKCS12_key_gen_uni(reinterpret_cast<unsigned char *>(const_cast<char *>(passwordBytes.constData())),
                      int(passwordBytes.size()),
                      reinterpret_cast<unsigned char *>(const_cast<char *>(c.salt.constData())), int(c.salt.size()),
                      c.id, c.iterations, c.length, reinterpret_cast<unsigned char *>(expected.data()), EVP_sha1()),
            1);
        EXPECT_EQ(hexOf(pkcs12DeriveKey(passwordBytes, c.salt, c.iterations, c.id, c.length)), hexOf(expected))
            << c.password.size() << " chars, id " << int(c.id) << ", " << c.length << " bytes";
    }
    // A published vector (password "smeg", one iteration, key material).
    EXPECT_EQ(pkcs12DeriveKey(bmpPassword(QStringLiteral("smeg")), hex("0a58cf64530d823f"), 1, 1, 24).toHex(),
        QByteArray("8aaae6297b6cb04642ab5b077851284eb7128f1a2a7fbca3"));
}

TEST(Pkcs12Encoding, TripleDesAlwaysAddsOneToEightPaddingBytes)
{
    const QByteArray key = hex("0123456789abcdef23456789abcdef01456789abcdef0123");
    const QByteArray iv = hex("1234567890abcdef");
    for (int size : {0, 1, 7, 8, 9, 15, 16, 17, 1217}) {
        const QByteArray plaintext(size, 'k');
        const QByteArray ciphertext = encrypt3DES(plaintext, key, iv);
        EXPECT_EQ(ciphertext.size() % 8, 0) << size;
        EXPECT_GE(ciphertext.size() - size, 1) << size;
        EXPECT_LE(ciphertext.size() - size, 8) << size;

        // It decrypts with the same key and IV in CBC mode.
        EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
        QByteArray decrypted(ciphertext.size() + 8, '\0');
        int written = 0, finalWritten = 0;
        auto *out = reinterpret_cast<unsigned char *>(decrypted.data());
        ASSERT_EQ(EVP_DecryptInit_ex(context, EVP_des_ede3_cbc(), nullptr,
                      reinterpret_cast<const unsigned char *>(key.constData()),
                      reinterpret_cast<const unsigned char *>(iv.constData())),
            1);
        ASSERT_EQ(EVP_DecryptUpdate(context, out, &written,
                      reinterpret_cast<const unsigned char *>(ciphertext.constData()), int(ciphertext.size())),
            1);
        ASSERT_EQ(EVP_DecryptFinal_ex(context, out + written, &finalWritten), 1);
        EVP_CIPHER_CTX_free(context);
        EXPECT_EQ(decrypted.left(written + finalWritten), plaintext) << size;
    }

    EXPECT_THROW(encrypt3DES("x", key.left(16), iv), KeyMaterialError);
    EXPECT_THROW(encrypt3DES("x", key, iv.left(7)), KeyMaterialError);
}

TEST(Pkcs12Encoding, BagAttributesKeepFriendlyNameFirst)
{
    const QByteArray localKeyId = hex("0102030405060708090a0b0c0d0e0f1011121314");
    // With 11 or more UTF-16 units DER's SET sorting would put localKeyId first.
    for (const QString &name : {QString(), QStringLiteral("upload"), QStringLiteral("a much longer friendly name")}) {
        const QByteArray expectedSet = derSet({friendlyNameAttribute(name), localKeyIdAttribute(localKeyId)});
        const QByteArray bag = certBag(hex("3000"), name, localKeyId);
        EXPECT_TRUE(bag.endsWith(expectedSet)) << name.toStdString();
        EXPECT_TRUE(shroudedKeyBag(hex("3000"), QStringLiteral("pw"), name, localKeyId).endsWith(expectedSet))
            << name.toStdString();
    }

    EXPECT_EQ(
        hexOf(friendlyNameAttribute(QStringLiteral("A"))), "30 11 06 09 2A 86 48 86 F7 0D 01 09 14 31 04 1E 02 00 41");
    EXPECT_EQ(hexOf(localKeyIdAttribute(hex("ab"))), "30 10 06 09 2A 86 48 86 F7 0D 01 09 15 31 03 04 01 AB");
    EXPECT_EQ(hexOf(certBag(hex("3000"), QStringLiteral("A"), hex("ab"))),
        "30 4A 06 0B 2A 86 48 86 F7 0D 01 0C 0A 01 03 A0 14 30 12 06 0A 2A 86 48 86 F7 0D 01 09 16 01 A0 04 04 "
        "02 30 00 31 25 30 11 06 09 2A 86 48 86 F7 0D 01 09 14 31 04 1E 02 00 41 30 10 06 09 2A 86 48 86 F7 "
        "0D 01 09 15 31 03 04 01 AB");
}

TEST(Pkcs12Encoding, ShroudedKeyBagDecryptsToThePrivateKeyInfo)
{
    const QByteArray keyInfo = privateKeyInfo(suiteKey().privateKeyPkcs1Der());
    for (const QString &password :
        {QStringLiteral("correct horse"), QString(), QString::fromUtf8("p\xC3\xA4sswo\xCC\x88rd")}) {
        const QByteArray bag = shroudedKeyBag(keyInfo, password, QStringLiteral("upload"), randomBytes(20));
        const auto *data = reinterpret_cast<const unsigned char *>(bag.constData());
        PKCS12_SAFEBAG *parsed = d2i_PKCS12_SAFEBAG(nullptr, &data, long(bag.size()));
        ASSERT_NE(parsed, nullptr);
        ASSERT_EQ(PKCS12_SAFEBAG_get_nid(parsed), NID_pkcs8ShroudedKeyBag);

        const X509_SIG *encrypted = PKCS12_SAFEBAG_get0_pkcs8(parsed);
        const X509_ALGOR *algorithm = nullptr;
        X509_SIG_get0(encrypted, &algorithm, nullptr);
        const ASN1_OBJECT *algorithmOid = nullptr;
        X509_ALGOR_get0(&algorithmOid, nullptr, nullptr, algorithm);
        EXPECT_EQ(OBJ_obj2nid(algorithmOid), NID_pbe_WithSHA1And3_Key_TripleDES_CBC);

        const QByteArray utf8 = password.toUtf8();
        PKCS8_PRIV_KEY_INFO *decrypted = PKCS8_decrypt(encrypted, utf8.constData(), int(utf8.size()));
        ASSERT_NE(decrypted, nullptr) << password.toStdString();
        unsigned char *der = nullptr;
        const int length = i2d_PKCS8_PRIV_KEY_INFO(decrypted, &der);
        EXPECT_EQ(QByteArray(reinterpret_cast<char *>(der), length), keyInfo);
        OPENSSL_free(der);
        PKCS8_PRIV_KEY_INFO_free(decrypted);

        EXPECT_EQ(PKCS8_decrypt(encrypted, "wrong", 5), nullptr);
        PKCS12_SAFEBAG_free(parsed);
    }
}

TEST(Pkcs12Encoding, PfxVerifiesAndOpensUnderItsPasswordOnly)
{
    for (const QString &password : {QStringLiteral("Kx9-p2!q"), QString(), QString::fromUtf8("\xC3\xA4\xC3\xB6")}) {
        const Keystore keystore = makeKeystore(QStringLiteral("upload"), password);
        const auto p12 = parsePkcs12(keystore.file);
        ASSERT_TRUE(p12);
        const QByteArray utf8 = password.toUtf8();
        EXPECT_EQ(PKCS12_verify_mac(p12.get(), utf8.constData(), int(utf8.size())), 1) << password.toStdString();
        EXPECT_EQ(PKCS12_verify_mac(p12.get(), "other", 5), 0);

        EVP_PKEY *key = nullptr;
        X509 *certificate = nullptr;
        ASSERT_EQ(PKCS12_parse(p12.get(), utf8.constData(), &key, &certificate, nullptr), 1);
        ASSERT_NE(key, nullptr);
        ASSERT_NE(certificate, nullptr);
        EXPECT_EQ(X509_check_private_key(certificate, key), 1);
        int aliasLength = 0;
        const unsigned char *alias = X509_alias_get0(certificate, &aliasLength);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(alias), aliasLength), "upload");
        EVP_PKEY_free(key);
        X509_free(certificate);
    }
}

TEST(Pkcs12Encoding, EveryPfxHasFreshSalts)
{
    const QByteArray keyInfo = privateKeyInfo(suiteKey().privateKeyPkcs1Der());
    const QByteArray certificate = selfSignedCertificate(suiteKey(), QStringLiteral("upload"));
    const QByteArray localKeyId = hex("0102030405060708090a0b0c0d0e0f1011121314");
    auto build = [&] {
        return pfx(derSequence({certBag(certificate, QStringLiteral("upload"), localKeyId)}),
            derSequence({shroudedKeyBag(keyInfo, QStringLiteral("pw"), QStringLiteral("upload"), localKeyId)}),
            QStringLiteral("pw"));
    };
    const QByteArray first = build();
    const QByteArray second = build();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_NE(first, second);
    // The MacData tail: DigestInfo (mac), salt and iteration count; both the MAC and its salt differ.
    const qsizetype macDataSize = 2 + (2 + 11 + 2 + 20) + 22 + 4;
    const QByteArray firstMacData = first.right(macDataSize);
    const QByteArray secondMacData = second.right(macDataSize);
    EXPECT_EQ(hexOf(firstMacData.left(15)), "30 3D 30 21 30 09 06 05 2B 0E 03 02 1A 05 00");
    EXPECT_NE(firstMacData.mid(17, 20), secondMacData.mid(17, 20));
    EXPECT_NE(firstMacData.mid(39, 20), secondMacData.mid(39, 20));
    EXPECT_EQ(hexOf(firstMacData.right(4)), "02 02 08 00");
    // The key bags' salts (and so their ciphertexts) differ as well: the key SafeContents differ.
    EXPECT_NE(first.left(first.size() - macDataSize), second.left(second.size() - macDataSize));
}

TEST(Pkcs12Encoding, OpenSslCommandReadsTheKeystore)
{
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "openssl is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString password = QStringLiteral("Zu8-wq2Lp");
    const Keystore keystore = makeKeystore(QStringLiteral("upload"), password);
    const QString path = folder.filePath(QStringLiteral("upload.p12"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(keystore.file);
    file.close();

    const ToolRun good = runTool(QStringLiteral("openssl"),
        {QStringLiteral("pkcs12"), QStringLiteral("-info"), QStringLiteral("-in"), path, QStringLiteral("-passin"),
            QStringLiteral("pass:") + password, QStringLiteral("-nodes")});
    ASSERT_TRUE(good.started);
    EXPECT_EQ(good.exitCode, 0) << good.output.toStdString();
    for (const char *expected :
        {"MAC: sha1, Iteration 2048", "Shrouded Keybag: pbeWithSHA1And3-KeyTripleDES-CBC, Iteration 2048",
            "friendlyName: upload", "-----BEGIN CERTIFICATE-----", "-----BEGIN PRIVATE KEY-----"})
        EXPECT_TRUE(good.output.contains(QLatin1String(expected))) << expected << "\n" << good.output.toStdString();

    const ToolRun wrong = runTool(QStringLiteral("openssl"),
        {QStringLiteral("pkcs12"), QStringLiteral("-info"), QStringLiteral("-in"), path, QStringLiteral("-passin"),
            QStringLiteral("pass:not-it"), QStringLiteral("-nodes")});
    EXPECT_NE(wrong.exitCode, 0);
}

TEST(Pkcs12Encoding, KeytoolListsTheKeyEntry)
{
    if (QStandardPaths::findExecutable(QStringLiteral("keytool")).isEmpty())
        GTEST_SKIP() << "keytool is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString password = QStringLiteral("Zu8-wq2Lp");
    const Keystore keystore = makeKeystore(QStringLiteral("upload"), password);
    const QString path = folder.filePath(QStringLiteral("upload.p12"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(keystore.file);
    file.close();

    auto list = [&](const QString &storePassword) {
        return runTool(QStringLiteral("keytool"),
            {QStringLiteral("-list"), QStringLiteral("-keystore"), path, QStringLiteral("-storetype"),
                QStringLiteral("PKCS12"), QStringLiteral("-storepass"), storePassword});
    };
    const ToolRun good = list(password);
    ASSERT_TRUE(good.started);
    EXPECT_EQ(good.exitCode, 0) << good.output.toStdString();
    EXPECT_TRUE(good.output.contains(QLatin1String("upload,"))) << good.output.toStdString();
    EXPECT_TRUE(good.output.contains(QLatin1String("PrivateKeyEntry"))) << good.output.toStdString();

    const ToolRun wrong = list(QStringLiteral("not-it"));
    EXPECT_NE(wrong.exitCode, 0) << wrong.output.toStdString();
}

TEST(Pkcs12Encoding, ErrorTextsNameTheStep)
{
    EXPECT_EQ(KeyMaterialError(KeyMaterialError::Kind::keygen, QStringLiteral("unknown error")).userMessage(),
        QStringLiteral("Keystore key generation failed: unknown error"));
    EXPECT_EQ(KeyMaterialError(KeyMaterialError::Kind::signing, QStringLiteral("bad key")).errorDescription(),
        QStringLiteral("Keystore certificate signing failed: bad key"));
}
