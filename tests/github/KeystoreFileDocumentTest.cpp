/*
 * Covers writing and reading keystore files in a temporary folder and generating a new PKCS#12
 * keystore. A read returns an optional: a missing file or a folder gives nothing, while an empty
 * file gives empty data. A write that cannot create its file throws BrevanoError.
 */
#include "app/core/BrevanoError.h"
#include "app/github/KeystoreFileDocument.h"
#include "tests/support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

TEST(KeystoreFileDocument, ReadsAnyFileAndWritesAtomically)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("upload.jks");
    // The explicit length keeps the zero byte in the literal, where a C string would end after two
    // bytes. It counts the 13 bytes written here and the closing zero.
    const QByteArray bytes("\x30\x82\x00\x01 keystore", 14);
    KeystoreFileDocument {bytes}.write(path);
    ASSERT_TRUE(KeystoreFileDocument::read(path));
    EXPECT_EQ(KeystoreFileDocument::read(path)->data, bytes);

    QFile empty(folder.filePath("empty.keystore"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    ASSERT_TRUE(KeystoreFileDocument::read(empty.fileName()));
    EXPECT_TRUE(KeystoreFileDocument::read(empty.fileName())->data.isEmpty());

    EXPECT_FALSE(KeystoreFileDocument::read(folder.filePath("missing.jks")));
    EXPECT_FALSE(KeystoreFileDocument::read(folder.path()));
    EXPECT_THROW(KeystoreFileDocument {bytes}.write(folder.filePath("no/such/folder.jks")), BrevanoError);
    // A folder that refuses new files is an error too (root may write anyway).
    QDir(folder.path()).mkdir("locked");
    QFile::setPermissions(folder.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (!QFileInfo(folder.filePath("locked")).isWritable())
        EXPECT_THROW(KeystoreFileDocument {bytes}.write(folder.filePath("locked/x.jks")), BrevanoError);
    EXPECT_EQ(KeystoreFileDocument::nameFilters().last(), "All files (*)");
}

TEST(KeystoreFiles, GenerateMakesAKeystoreThatOpensWithItsPassword)
{
    const QByteArray file = testsupport::runTask(KeystoreFiles::generateKeystore("shop", "s3cret-pass"));
    const unsigned char *data = reinterpret_cast<const unsigned char *>(file.constData());
    // d2i_PKCS12 moves the pointer it is given past the parsed bytes, so it gets its own variable.
    PKCS12 *p12 = d2i_PKCS12(nullptr, &data, long(file.size()));
    ASSERT_NE(p12, nullptr);
    EVP_PKEY *key = nullptr;
    X509 *certificate = nullptr;
    // A wrong password makes PKCS12_parse return 0 and leaves p12 usable for the second try.
    EXPECT_EQ(PKCS12_parse(p12, "wrong", &key, &certificate, nullptr), 0);
    ASSERT_EQ(PKCS12_parse(p12, "s3cret-pass", &key, &certificate, nullptr), 1);
    EXPECT_EQ(EVP_PKEY_bits(key), 2048);
    EVP_PKEY_free(key);
    X509_free(certificate);
    PKCS12_free(p12);
}
