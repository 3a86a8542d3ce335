#include "app/core/KeyringAnswers.h"
#include "app/core/LibsecretSecretStore.h"
#include "app/core/Clock.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "tests/support/KeyringDaemon.h"
#include "tests/support/RunTask.h"

#include <QFuture>
#include <QUuid>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

// The keyring store's calls when the keyring is locked and when it has no keyring at all, against
// a real gnome-keyring-daemon whose login keyring has a password and starts locked. Runs only
// inside `tests/support/with-keyring.sh --locked` (the ctest entry "keyring.system.states") and
// `--no-keyring` ("keyring.system.none").
namespace {

using namespace std::chrono_literals;
using Keychain = SecretStore::Keychain;
using Status = SecretStore::Status;

class SystemKeyringStates : public keyringdaemon::LockedDaemonTest
{ };

TEST_F(SystemKeyringStates, ALockedKeyringAnswersLockedUntilItIsUnlocked)
{
    // A bound no machine needs: an answer other than `notAnswering` is one given within it.
    LibsecretSecretStore store(10min);
    EXPECT_EQ(store.state(), Status::locked) << "the daemon starts with the login keyring locked";

    keyringdaemon::unlockWithPassword();
    ASSERT_EQ(store.state(), Status::success);
    ASSERT_EQ(store.write(Keychain::dataProtection, {service, "A", "kept", true}), Status::success);
    keyringdaemon::lockKeyring();

    // Locked is neither "no item" nor "no items", for an item that exists and for one that does not.
    QByteArray data;
    EXPECT_EQ(store.find(Keychain::dataProtection, service, "A", data), Status::locked);
    EXPECT_EQ(store.find(Keychain::dataProtection, service, "missing", data), Status::locked);
    EXPECT_TRUE(data.isEmpty());
    QList<SecretStore::Item> items;
    EXPECT_EQ(store.list(Keychain::dataProtection, service, items), Status::locked);
    EXPECT_TRUE(items.isEmpty());
    EXPECT_EQ(store.write(Keychain::dataProtection, {service, "B", "new", true}), Status::locked);
    EXPECT_EQ(store.remove(Keychain::dataProtection, service, "A"), Status::locked);
    EXPECT_EQ(store.state(), Status::locked);

    keyringdaemon::unlockWithPassword();
    EXPECT_EQ(store.state(), Status::success);
    EXPECT_EQ(store.find(Keychain::dataProtection, service, "A", data), Status::success);
    EXPECT_EQ(data, "kept");
    EXPECT_EQ(store.find(Keychain::dataProtection, service, "B", data), Status::itemNotFound)
        << "the write refused while locked was not made later";
    EXPECT_EQ(store.removeAll(Keychain::dataProtection, service), Status::success);
}

// A Secret Service with no keyring yet (no default collection), as for a user whose desktop never
// made one.
class SystemKeyringNone : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qgetenv("BREVANO_KEYRING_MODE") != "none")
            GTEST_SKIP() << "runs against a keyring daemon without a keyring only under tests/support/with-keyring.sh "
                            "--no-keyring";
        service = keyringdaemon::freshService();
    }

    // Makes the keyring outside the store (as the desktop's own tool would).
    static void createKeyringElsewhere() { keyringdaemon::createDefaultKeyring(); }

    QString service;
};

// The start's first reading of the profile list, made off the main thread, tells a Secret Service
// without a keyring as such, and a store opened on it says so at once. (Before the test below,
// which makes the daemon's keyring.)
TEST_F(SystemKeyringNone, TheStartsFirstReadingTellsThereIsNoKeyringYet)
{
    auto store = std::make_shared<LibsecretSecretStore>(10min);
    QFuture<ProfileStore::FirstListing> first = ProfileStore::readFirstListing(store);
    first.waitForFinished();
    ASSERT_EQ(first.result().listing.status, Status::success);
    EXPECT_EQ(first.result().state, Status::noKeyring);
    {
        ProfileStore profiles(store, UserDefaults::standard(), Clock::system(), first);
        EXPECT_FALSE(profiles.isListPending());
        EXPECT_TRUE(profiles.keyring().hasNoKeyring());
    }
    KeyringAnswers::shared().setNoKeyring(false);
}

TEST_F(SystemKeyringNone, NothingIsKeptAndMakingAKeyringIsToldAsTheUserAnswers)
{
    LibsecretSecretStore store(10min);
    EXPECT_EQ(store.state(), Status::noKeyring);
    QByteArray data;
    EXPECT_EQ(store.find(Keychain::dataProtection, service, "A", data), Status::itemNotFound);
    QList<SecretStore::Item> items;
    EXPECT_EQ(store.list(Keychain::dataProtection, service, items), Status::success);
    EXPECT_TRUE(items.isEmpty());
    {
        keyringdaemon::SilentPrompter prompter;
        ASSERT_TRUE(prompter.owned());
        // Refused at once: the daemon would otherwise hold the write on its prompt for a new keyring.
        EXPECT_EQ(store.write(Keychain::dataProtection, {service, "A", "token", true}), Status::noKeyring);
        EXPECT_EQ(prompter.prompts(), 0);
    }

    // The prompt cannot be shown here (no display): as a cancelled one, no keyring was made.
    EXPECT_EQ(testsupport::runTask(store.unlock()), Status::noKeyring);
    EXPECT_EQ(store.state(), Status::noKeyring);

    // Asked again, and made meanwhile elsewhere: told as made.
    keyringdaemon::SilentPrompter prompter;
    ASSERT_TRUE(prompter.owned());
    auto creating = store.unlock();
    ASSERT_TRUE(prompter.waitForPrompt());
    createKeyringElsewhere();
    EXPECT_EQ(store.state(), Status::success);
    EXPECT_EQ(testsupport::runTask(std::move(creating)), Status::success);
    ASSERT_EQ(store.write(Keychain::dataProtection, {service, "A", "token", true}), Status::success);
    EXPECT_EQ(store.find(Keychain::dataProtection, service, "A", data), Status::success);
    EXPECT_EQ(data, "token");
}


} // namespace
