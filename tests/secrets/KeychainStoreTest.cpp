/*
 * Exercises KeychainStore against an in-memory keyring whose operations can be made to fail or
 * answer late. The tests go through the store's static calls, then look behind them at the raw
 * items in `secrets` and at the tombstone list, which is kept in UserDefaults. A tombstone makes a
 * read report no token while an item may still be in the keyring. The current ProfileSpace decides
 * which service and which tombstone key are used, so a test that changes it has to change it back
 * before looking at the default profile again.
 */
#include "app/secrets/KeychainStore.h"

#include "app/core/KeyringPromises.h"
#include "app/core/UserDefaults.h"
#include "app/model/ProfileSpace.h"
#include "tests/secrets/SecretsTestSupport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

using Keychain = SecretStore::Keychain;
using Status = SecretStore::Status;
using Account = KeychainStore::Account;

// Upper case here, while the defaults key expected further down spells the same id in lower case.
const QUuid otherProfile("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
const QString service = "com.vandrelstudio.vandrelstore";
// The same text names the keyring account and the entry in the tombstone list.
const QString tokenAccount = "anthropicOAuthAccessToken";

class KeychainStoreTest : public secretstest::InMemorySecretsTest
{
};

TEST_F(KeychainStoreTest, RoundTripsUnderThePlainServiceAndAccount)
{
    EXPECT_EQ(KeychainStore::read(Account::anthropicOAuthAccessToken).valueOrThrow(), std::nullopt);
    KeychainStore::set("sk-token", Account::anthropicOAuthAccessToken);
    EXPECT_EQ(KeychainStore::read(Account::anthropicOAuthAccessToken).valueOrThrow(), QByteArray("sk-token"));
    const auto items = secrets->allItems(Keychain::dataProtection);
    // An assertion that stops the test, because items[0] is read next and would be out of range in
    // an empty list.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].service, service);
    EXPECT_EQ(items[0].account, tokenAccount);
    EXPECT_TRUE(items[0].synchronizable);

    KeychainStore::set("sk-new", Account::anthropicOAuthAccessToken);
    EXPECT_EQ(KeychainStore::read(Account::anthropicOAuthAccessToken).valueOrThrow(), QByteArray("sk-new"));
    // The second set replaced the value; it did not add another item for the same service and
    // account.
    EXPECT_EQ(secrets->allItems(Keychain::dataProtection).size(), 1);
}

TEST_F(KeychainStoreTest, ReadTellsAKeyringThatCannotAnswerFromAMissingToken)
{
    using Read = SecretRead<QByteArray>;
    EXPECT_EQ(KeychainStore::read(Account::anthropicOAuthAccessToken), Read::none());
    KeychainStore::set("sk-token", Account::anthropicOAuthAccessToken);
    // Each status has to come back unchanged inside the result. The token is still stored all the
    // while, so answering none here would pass off a locked keyring as a missing token.
    for (Status status : {Status::locked, Status::notAnswering, Status::unavailable, Status::failed}) {
        secrets->setFailure(InMemorySecretStore::Operation::find, status);
        EXPECT_EQ(KeychainStore::read(Account::anthropicOAuthAccessToken), Read::cannotTell(status));
    }
    secrets->setFailure(InMemorySecretStore::Operation::find, Status::success);
    EXPECT_EQ(KeychainStore::read(Account::anthropicOAuthAccessToken), Read::found("sk-token"));
    KeychainStore::remove(Account::anthropicOAuthAccessToken);
    EXPECT_EQ(KeychainStore::read(Account::anthropicOAuthAccessToken), Read::none()) << "a removed token is none";
}

TEST_F(KeychainStoreTest, ALocalCopyIsReplacedBySynchronisedItem)
{
    // The last field is the synchronizable flag. An item that differs from the store's own only in
    // that flag must not survive beside the new one.
    secrets->seed(Keychain::dataProtection, {service, tokenAccount, "old", false});
    KeychainStore::set("new", Account::anthropicOAuthAccessToken);
    const auto items = secrets->allItems(Keychain::dataProtection);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].data, "new");
    EXPECT_TRUE(items[0].synchronizable);
}

TEST_F(KeychainStoreTest, TombstoneHidesAnItemThatCouldNotBeRemoved)
{
    KeychainStore::set("sk-token", Account::anthropicOAuthAccessToken);
    secrets->setFailure(InMemorySecretStore::Operation::remove, Status::failed);
    KeychainStore::remove(Account::anthropicOAuthAccessToken);
    // Lets later removals work again but does not repeat the failed one, so the item is still
    // there for the checks below.
    secrets->setFailure(InMemorySecretStore::Operation::remove, Status::success);

    EXPECT_EQ(KeychainStore::read(Account::anthropicOAuthAccessToken).valueOrThrow(), std::nullopt);
    EXPECT_EQ(KeychainStore::tombstones(), QSet<QString> {tokenAccount});
    const auto items = secrets->allItems(Keychain::dataProtection);
    ASSERT_EQ(items.size(), 1);
    EXPECT_TRUE(items[0].data.isEmpty()) << "the value is blanked where removal failed";

    // A synchronised copy coming back stays hidden until the next set.
    secrets->seed(Keychain::dataProtection, {service, tokenAccount, "from elsewhere", true});
    // The seeded value is not empty, so it is the tombstone that hides it here and not the
    // blanking.
    EXPECT_EQ(KeychainStore::read(Account::anthropicOAuthAccessToken).valueOrThrow(), std::nullopt);
    KeychainStore::set("fresh", Account::anthropicOAuthAccessToken);
    EXPECT_TRUE(KeychainStore::tombstones().isEmpty());
    EXPECT_EQ(KeychainStore::read(Account::anthropicOAuthAccessToken).valueOrThrow(), QByteArray("fresh"));
}

// A token removal the keyring did not confirm is made by the keyring layer once the keyring
// answers, though no screen is left to look again: it never stays kept behind the tombstone.
TEST_F(KeychainStoreTest, ARemovalNotConfirmedIsMadeOnceTheKeyringAnswersWithNoScreenLeft)
{
    KeychainStore::set("sk-token", Account::anthropicOAuthAccessToken);
    secrets->answerLate(InMemorySecretStore::Operation::remove);
    // With the answer late, remove cannot report success, yet the tombstone already hides the
    // token from read.
    EXPECT_TRUE(KeychainStore::remove(Account::anthropicOAuthAccessToken).notConfirmedYet());
    EXPECT_TRUE(KeychainStore::read(Account::anthropicOAuthAccessToken).isNone()) << "hidden meanwhile";
    secrets->dropLate();
    // Unlike read, readItem looks past the tombstone and shows what the keyring itself holds: the
    // removal has not happened yet.
    EXPECT_TRUE(KeychainStore::readItem(Account::anthropicOAuthAccessToken).isFound());
    QCoreApplication::processEvents(); // the keyring answered the read above
    EXPECT_TRUE(KeychainStore::readItem(Account::anthropicOAuthAccessToken).isNone());
    EXPECT_EQ(KeyringPromises::shared().pendingCount(), 0);
}

TEST_F(KeychainStoreTest, FailedWriteKeepsTheOldValueAndClearsTheTombstone)
{
    KeychainStore::set("kept", Account::anthropicOAuthAccessToken);
    // Sets the tombstone without calling remove, so "kept" is hidden but stays whole in the
    // keyring.
    KeychainStore::saveTombstones({tokenAccount});
    secrets->setFailure(InMemorySecretStore::Operation::write, Status::locked);
    try {
        KeychainStore::set("lost?", Account::anthropicOAuthAccessToken);
        // Ends the test at once, so a set that does not throw never reaches the checks below.
        FAIL() << "expected a keychain error";
    } catch (const KeychainStore::KeychainError &error) {
        EXPECT_EQ(error.status(), Status::locked);
        // The message is meant for the user and must not carry the secret that was being written.
        EXPECT_FALSE(error.userMessage().contains("lost?"));
    }
    secrets->setFailure(InMemorySecretStore::Operation::write, Status::success);
    EXPECT_TRUE(KeychainStore::tombstones().isEmpty()) << "the tombstone goes before the keyring is touched";
    // The failed set lifted the tombstone first, so the untouched old value can be read again.
    EXPECT_EQ(KeychainStore::read(Account::anthropicOAuthAccessToken).valueOrThrow(), QByteArray("kept"));
}

TEST_F(KeychainStoreTest, MalformedTombstoneListReadsAsEmpty)
{
    auto &defaults = UserDefaults::standard();
    // A bare string, a list with one good name and a number, and a boolean. The good name in the
    // mixed list is not rescued: one wrong element empties the whole list.
    for (const QJsonValue &value :
        {QJsonValue("anthropicOAuthAccessToken"), QJsonValue(QJsonArray {tokenAccount, 3}), QJsonValue(true)}) {
        defaults.setValue("keychain.tombstoned", value);
        EXPECT_TRUE(KeychainStore::tombstones().isEmpty()) << value.toVariant().toString().toStdString();
    }
}

TEST_F(KeychainStoreTest, ServiceAndTombstonesArePerProfile)
{
    KeychainStore::set("personal", Account::anthropicOAuthAccessToken);
    ProfileSpace::setCurrent(ProfileSpace(otherProfile));
    EXPECT_EQ(KeychainStore::read(Account::anthropicOAuthAccessToken).valueOrThrow(), std::nullopt);
    KeychainStore::set("work", Account::anthropicOAuthAccessToken);
    // Removes the token of the other profile only; the personal one is read back after the switch
    // below.
    KeychainStore::remove(Account::anthropicOAuthAccessToken);
    EXPECT_TRUE(UserDefaults::standard().contains("keychain.tombstoned.profile.3f2504e0-4f89-11d3-9a0c-0305e82c3301"));
    ProfileSpace::setCurrent(ProfileSpace());
    EXPECT_EQ(KeychainStore::read(Account::anthropicOAuthAccessToken).valueOrThrow(), QByteArray("personal"));
    const auto items = secrets->allItems(Keychain::dataProtection);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].service, service);
}

} // namespace

// The access object reads and writes the same account as the direct calls, so a token written
// through it is seen from both sides.
TEST_F(KeychainStoreTest, KeyBundleReachesTheSubscriptionToken)
{
    const auto access = KeychainStore::subscriptionTokenAccess();
    EXPECT_TRUE(access.read().isNone());
    access.write("sk-restored");
    EXPECT_EQ(KeychainStore::read(Account::anthropicOAuthAccessToken).valueOrThrow(), QByteArray("sk-restored"));
    EXPECT_EQ(access.read(), SecretRead<QByteArray>::found("sk-restored"));
}
