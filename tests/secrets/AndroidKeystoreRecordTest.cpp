/*
 * Checks when an upload keystore record counts as complete, which characters its generated
 * passwords use, and how records are stored and read back. The record tests run on an in-memory
 * keyring and place raw JSON under the service and account that ReleaseKeystore::read looks up,
 * which lets them present damaged and legacy records that save would not write.
 */
#include "app/secrets/AndroidKeystoreRecord.h"

#include "app/model/ProfileSpace.h"
#include "tests/secrets/SecretsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Keychain = SecretStore::Keychain;
const QString service = "com.vandrelstudio.vandrelstore.credentials";

// Adds nothing to its base, but gives the keyring tests a suite name of their own, since
// GoogleTest does not allow TEST and TEST_F to share one.
class ReleaseKeystoreTest : public secretstest::InMemorySecretsTest
{
};

TEST(ReleaseKeystore, Completeness)
{
    const ReleaseKeystore full {"amtz", "store", "key", "upload"};
    EXPECT_TRUE(full.isComplete());
    struct Case
    {
        ReleaseKeystore keystore;
        bool complete;
    };
    // An alias of spaces or tabs counts as blank, yet a lone newline counts as filled in, so the
    // check is narrower than QString::trimmed().
    for (const Case &c : {Case {{"amtz", "store", "key", "   "}, false}, Case {{"amtz", "store", "key", " \t"}, false},
             Case {{"amtz", "store", "key", "\n"}, true}, Case {{"amtz", "store", "", "upload"}, false},
             Case {{"", "store", "key", "upload"}, false}, Case {{"amtz", "", "key", "upload"}, false}})
        EXPECT_EQ(c.keystore.isComplete(), c.complete) << c.keystore.keyAlias.toStdString();
}

TEST(ReleaseKeystore, RandomPasswordUsesTheAlphanumericAlphabet)
{
    const QString password = ReleaseKeystore::randomPassword(24);
    ASSERT_EQ(password.size(), 24);
    // isLetterOrNumber accepts letters of any script; the bound of 128 narrows it to ASCII.
    for (QChar c : password)
        EXPECT_TRUE(c.isLetterOrNumber() && c.unicode() < 128) << c.toLatin1();
    EXPECT_TRUE(ReleaseKeystore::randomPassword(0).isEmpty());
}

TEST_F(ReleaseKeystoreTest, RoundTripAndUnreadableRecords)
{
    const QUuid target = QUuid::createUuid();
    EXPECT_EQ(ReleaseKeystore::read(target).valueOrThrow(), std::nullopt);
    const ReleaseKeystore keystore {"amtz", "s3cret", "k3y", "upload"};
    keystore.save(target);
    EXPECT_EQ(ReleaseKeystore::read(target).valueOrThrow(), keystore);

    // Accounts are the upper-case id without braces, while QUuid writes lower case.
    const QString account = target.toString(QUuid::WithoutBraces).toUpper();
    secrets->seed(Keychain::dataProtection,
        {service, account, R"({"jksBase64":"a","storePassword":"b","keyPassword":"c"})", true});
    const auto unreadable = RecordRead<ReleaseKeystore>::damaged("upload keystore");
    EXPECT_EQ(ReleaseKeystore::read(target), unreadable) << "a record without keyAlias is kept, not none";
    secrets->seed(Keychain::dataProtection, {service, account, "not json", true});
    EXPECT_EQ(ReleaseKeystore::read(target), unreadable);
}

TEST_F(ReleaseKeystoreTest, LegacyRecordIsMovedAcross)
{
    const QUuid target = QUuid::createUuid();
    const QString account = target.toString(QUuid::WithoutBraces).toUpper();
    // The unknown field x is ignored, and reading alone moves the record.
    secrets->seed(Keychain::legacy,
        {service, account, R"({"jksBase64":"a","storePassword":"b","keyPassword":"c","keyAlias":"d","x":1})", false});
    const ReleaseKeystore expected {"a", "b", "c", "d"};
    EXPECT_EQ(ReleaseKeystore::read(target).valueOrThrow(), expected);
    EXPECT_TRUE(secrets->allItems(Keychain::legacy).isEmpty());
    EXPECT_EQ(secrets->allItems(Keychain::dataProtection).size(), 1);
}

} // namespace
