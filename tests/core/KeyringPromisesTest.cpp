#include "app/core/KeyringPromises.h"

#include "app/core/InMemorySecretStore.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/SecretRead.h"
#include "app/core/SecretWrite.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// A change the keyring did not confirm is settled by the keyring layer once the keyring answers,
// whoever made it: read back and told, a delete asked to be made again made again, and nothing
// made over a newer change.
namespace {

using Keychain = SecretStore::Keychain;
using Status = SecretStore::Status;
using Operation = InMemorySecretStore::Operation;
using Outcome = KeyringPromises::Outcome;
using Unconfirmed = SecretStore::Unconfirmed;

const QString service = QStringLiteral("brevano.test");

class KeyringPromisesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCoreApplication::processEvents(); // what earlier tests noted is told before this one listens
        store->seed(Keychain::dataProtection, {service, "A", "old", true});
        QObject::connect(&KeyringPromises::shared(), &KeyringPromises::settled, &receiver,
            [this](const KeyringPromises::Settled &s) { told.append(s); });
    }
    void TearDown() override
    {
        store.reset();
        KeyringAnswers::shared().note(Status::success);
        KeyringPromises::shared().settle(); // promises of a store that is gone are dropped
        QCoreApplication::processEvents();
        EXPECT_EQ(KeyringPromises::shared().pendingCount(), 0);
    }

    // The keyring answers again, as the window's quiet check or any read hears it.
    void answersAgain()
    {
        store->lookup(Keychain::dataProtection, service, "unrelated");
        QCoreApplication::processEvents();
    }

    QByteArray held(const QString &account) const
    {
        const auto read = store->lookup(Keychain::dataProtection, service, account);
        return read.isFound() ? read.value() : QByteArray();
    }

    std::shared_ptr<InMemorySecretStore> store = std::make_shared<InMemorySecretStore>();
    QObject receiver;
    QList<KeyringPromises::Settled> told;
};

TEST_F(KeyringPromisesTest, AChangeNotConfirmedIsToldAsTheKeyringHoldsItOnceItAnswers)
{
    struct Case
    {
        const char *name;
        Operation operation;
        bool makeAgain;
        bool lands;
        Outcome outcome;
        QByteArray after; // item A's data afterwards; empty: gone
    };
    const Case cases[] = {
        {"write landed", Operation::write, false, true, Outcome::made, "new"},
        {"write lost: told, never made again", Operation::write, false, false, Outcome::notMade, "old"},
        {"delete landed", Operation::remove, false, true, Outcome::made, {}},
        {"delete lost, only looked at", Operation::remove, false, false, Outcome::notMade, "old"},
        {"delete lost, made again", Operation::remove, true, false, Outcome::made, {}},
        {"delete of all landed", Operation::removeAll, false, true, Outcome::made, {}},
        {"delete of all lost", Operation::removeAll, false, false, Outcome::notMade, "old"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        store->seed(Keychain::dataProtection, {service, "A", "old", true});
        store->answerLate(c.operation, service);
        SecretWrite answer = SecretWrite::done();
        switch (c.operation) {
        case Operation::write:
            answer = store->store(Keychain::dataProtection, {service, "A", "new", true});
            break;
        case Operation::remove:
            answer = store->erase(
                Keychain::dataProtection, service, "A", c.makeAgain ? Unconfirmed::makeAgain : Unconfirmed::lookAgain);
            break;
        default:
            answer = store->eraseAll(Keychain::dataProtection, service);
            break;
        }
        ASSERT_TRUE(answer.notConfirmedYet());
        EXPECT_EQ(KeyringPromises::shared().pendingCount(), 1);

        // Still not answering: nothing is told, the promise stays.
        answersAgain();
        EXPECT_TRUE(told.isEmpty());
        EXPECT_EQ(KeyringPromises::shared().pendingCount(), 1);

        if (c.lands)
            store->landLate();
        else
            store->dropLate();
        answersAgain();
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told.first().outcome, c.outcome);
        EXPECT_EQ(told.first().change.account, c.operation == Operation::removeAll ? QString() : QStringLiteral("A"));
        EXPECT_EQ(KeyringPromises::shared().pendingCount(), 0);
        EXPECT_EQ(held("A"), c.after);

        answersAgain();
        EXPECT_EQ(told.size(), 1) << "told once";
    }
}

// A promise is looked at only while the keyring can tell; a newer answered change of the item (or
// of its service, for a delete of all) takes its place, so a late look never undoes it.
TEST_F(KeyringPromisesTest, APromiseWaitsWhileTheKeyringCannotTellAndYieldsToANewerChange)
{
    store->answerLate(Operation::remove, service);
    ASSERT_TRUE(store->erase(Keychain::dataProtection, service, "A", Unconfirmed::makeAgain).notConfirmedYet());
    store->dropLate();
    store->setLocked(true);
    KeyringAnswers::shared().note(Status::success); // an answer heard while the item is locked
    QCoreApplication::processEvents();
    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(KeyringPromises::shared().isPending(Keychain::dataProtection, service, "A"));
    store->setLocked(false);
    answersAgain();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first().outcome, Outcome::made);
    EXPECT_EQ(held("A"), QByteArray());

    // Newer changes answered meanwhile.
    struct Case
    {
        const char *name;
        Operation late;
        std::function<void()> newer;
        QByteArray after;
    };
    const Case cases[] = {
        {"a save after a delete", Operation::remove,
            [this] { ASSERT_TRUE(store->store(Keychain::dataProtection, {service, "A", "newer", true}).isDone()); },
            "newer"},
        {"a delete after a save", Operation::write,
            [this] { ASSERT_TRUE(store->erase(Keychain::dataProtection, service, "A").isDone()); }, {}},
        {"a save in the service after a delete of all", Operation::removeAll,
            [this] { ASSERT_TRUE(store->store(Keychain::dataProtection, {service, "B", "newer", true}).isDone()); },
            "old"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        store->seed(Keychain::dataProtection, {service, "A", "old", true});
        store->answerLate(c.late, service);
        if (c.late == Operation::remove)
            store->erase(Keychain::dataProtection, service, "A", Unconfirmed::makeAgain);
        else if (c.late == Operation::write)
            store->store(Keychain::dataProtection, {service, "A", "lost", true});
        else
            store->eraseAll(Keychain::dataProtection, service);
        store->dropLate();
        c.newer();
        EXPECT_EQ(KeyringPromises::shared().pendingCount(), 0);
        answersAgain();
        EXPECT_TRUE(told.isEmpty());
        EXPECT_EQ(held("A"), c.after);
    }
}

} // namespace
