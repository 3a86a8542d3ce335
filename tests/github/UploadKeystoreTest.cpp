#include "app/github/AndroidUploadKeystore.h"
#include "app/github/KeystoreCheck.h"
#include "tests/support/RunTask.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

using testsupport::runTask;

namespace {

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

bool openWithOpenSsl(const QByteArray &file, const QString &password, Opened &out)
{
    const auto *data = reinterpret_cast<const unsigned char *>(file.constData());
    PKCS12 *p12 = d2i_PKCS12(nullptr, &data, long(file.size()));
    if (!p12)
        return false;
    const QByteArray pass = password.toUtf8();
    const bool ok = PKCS12_parse(p12, pass.constData(), &out.key, &out.certificate, nullptr) == 1;
    PKCS12_free(p12);
    return ok;
}

QString commonNameOf(X509_NAME *name)
{
    char buffer[256] = {};
    X509_NAME_get_text_by_NID(name, NID_commonName, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

} // namespace

TEST(UploadKeystore, OpensWithItsPasswordAndCarriesASelfSignedCertificate)
{
    const QByteArray keystore = runTask(AndroidUploadKeystore::generate("upload", "s3cret pässword"));
    Opened opened;
    ASSERT_TRUE(openWithOpenSsl(keystore, "s3cret pässword", opened));
    EXPECT_EQ(EVP_PKEY_get_bits(opened.key), 2048);
    EXPECT_EQ(commonNameOf(X509_get_subject_name(opened.certificate)), "upload");
    EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(opened.certificate), X509_get_issuer_name(opened.certificate)), 0);
    EXPECT_EQ(X509_verify(opened.certificate, opened.key), 1);
    EXPECT_EQ(X509_get_version(opened.certificate), 2);
    EXPECT_EQ(X509_check_private_key(opened.certificate, opened.key), 1);
    int days = 0;
    int seconds = 0;
    ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(opened.certificate), X509_get0_notAfter(opened.certificate));
    EXPECT_EQ(days, 9125);
    EXPECT_EQ(ASN1_STRING_type(X509_get0_notAfter(opened.certificate)), V_ASN1_GENERALIZEDTIME);

    EXPECT_EQ(KeystoreCheck::check(keystore, "s3cret pässword"), KeystoreCheck::Result::opens);
    EXPECT_EQ(KeystoreCheck::check(keystore, "other"), KeystoreCheck::Result::wrongPassword);
}

TEST(UploadKeystore, EmptyAliasGivesUploadAsCommonName)
{
    const QByteArray keystore = AndroidUploadKeystore::generateBlocking("", "pw");
    Opened opened;
    ASSERT_TRUE(openWithOpenSsl(keystore, "pw", opened));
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
    file.close();
    QProcess process;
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
    EXPECT_EQ(KeystoreCheck::check(QByteArray::fromHex("FEEDFEED00000002"), "pw"), KeystoreCheck::Result::cannotVerify);
    EXPECT_EQ(KeystoreCheck::check(QByteArray::fromHex("FEED"), "pw"), KeystoreCheck::Result::cannotVerify);
    EXPECT_EQ(KeystoreCheck::check(QByteArray(), "pw"), KeystoreCheck::Result::cannotVerify);
    EXPECT_EQ(KeystoreCheck::check("not a keystore at all", "pw"), KeystoreCheck::Result::cannotVerify);
}
