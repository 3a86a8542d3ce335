#include "app/core/LibsecretSecretStore.h"
#include "tests/support/KeyringDaemon.h"
#include "tests/support/RunTask.h"

#include <QUuid>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>

// The desktop's unlock prompt and its askers, against a real gnome-keyring-daemon whose login
// keyring starts locked: a prompt that cannot be shown, and one answered by an unlock made
// elsewhere while it is open. Runs only inside `tests/support/with-keyring.sh --locked` (the ctest
// entry "keyring.system.unlock").
namespace {

using namespace std::chrono_literals;
using Keychain = SecretStore::Keychain;
using Status = SecretStore::Status;

class SystemKeyringUnlock : public keyringdaemon::LockedDaemonTest
{ };

TEST_F(SystemKeyringUnlock, AnUnlockPromptThatCannotBeShownLeavesTheKeyringLocked)
{
    LibsecretSecretStore store(10min);
    keyringdaemon::lockKeyring();
    // This session has no display, so the daemon cannot show its prompt: as a dismissed prompt,
    // the request ends and the keyring stays locked.
    EXPECT_EQ(testsupport::runTask(store.unlock()), Status::locked);
    EXPECT_EQ(store.state(), Status::locked);
    keyringdaemon::unlockWithPassword();
    EXPECT_EQ(testsupport::runTask(store.unlock()), Status::success) << "an open keyring needs no prompt";
}

// Brevano's prompt is open (the desktop shows it and the user leaves it) and the keyring is
// unlocked elsewhere: the next call of the store sees it and answers the prompt's askers without
// waiting for the user to close the prompt.
TEST_F(SystemKeyringUnlock, AnUnlockMadeElsewhereWhileThePromptIsOpenAnswersIt)
{
    keyringdaemon::lockKeyring();
    // Both kept for the rest of the run: the prompt stays open with the desktop, and the daemon
    // does not survive one that is dismissed (the store dismisses its prompt when it ends) before
    // this stand-in prompter ever showed it.
    static keyringdaemon::SilentPrompter *const prompter = new keyringdaemon::SilentPrompter;
    static LibsecretSecretStore *const store = new LibsecretSecretStore(10min);
    ASSERT_TRUE(prompter->owned());
    auto asking = store->unlock();
    ASSERT_TRUE(prompter->waitForPrompt());
    EXPECT_EQ(store->state(), Status::locked);

    keyringdaemon::unlockWithPassword();
    EXPECT_EQ(store->state(), Status::success);
    EXPECT_EQ(testsupport::runTask(std::move(asking)), Status::success);
}

} // namespace
