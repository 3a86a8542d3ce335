#include "app/core/KeyringAnswers.h"
#include "app/core/LibsecretSecretStore.h"
#include "tests/support/KeyringDaemon.h"

#include <QCoreApplication>
#include <QThread>
#include <QUuid>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

// The Secret Service that the keyring store talks to, followed across a daemon that is ended
// (SIGKILL) and started again by the session bus, or not started again until the store's own look
// has the bus start one: each seen, locked, and told without anyone asking. Runs only inside
// `tests/support/with-keyring.sh --locked` (the ctest entry "keyring.system.restart").
namespace {

using namespace std::chrono_literals;
using Keychain = SecretStore::Keychain;
using Status = SecretStore::Status;

// The keyring daemon ended (SIGKILL, also while stopped) and a new one started by the session bus,
// as a desktop session does when the next call comes: with a password, its keyring starts locked.
class SystemKeyringRestart : public keyringdaemon::RestartedDaemonTest
{ };

TEST_F(SystemKeyringRestart, ADaemonStartedAgainIsSeenLockedThenReadAgainOnceUnlocked)
{
    keyringdaemon::unlockWithPassword();
    auto store = std::make_shared<LibsecretSecretStore>(10min);
    ASSERT_EQ(store->write(Keychain::dataProtection, {service, "A", "kept", true}), Status::success);
    QByteArray data;
    ASSERT_EQ(store->find(Keychain::dataProtection, service, "A", data), Status::success);

    restartDaemon();
    // Told by the store itself, with nothing asked of it: the window offers the unlock.
    while (KeyringAnswers::shared().doubt() != Status::locked)
        QThread::msleep(10);
    EXPECT_EQ(store->state(), Status::locked);
    EXPECT_EQ(store->find(Keychain::dataProtection, service, "A", data), Status::locked);

    keyringdaemon::unlockWithPassword();
    EXPECT_EQ(store->state(), Status::success);
    data.clear();
    EXPECT_EQ(store->find(Keychain::dataProtection, service, "A", data), Status::success);
    EXPECT_EQ(data, "kept");
    QList<SecretStore::Item> items;
    EXPECT_EQ(store->list(Keychain::dataProtection, service, items), Status::success);
    EXPECT_EQ(items.size(), 1);
    EXPECT_EQ(store->write(Keychain::dataProtection, {service, "B", "new", true}), Status::success);

    // Ended with nothing started in its place and nothing asked: the store's own look at the
    // keyring has the bus start a new one, seen locked as well.
    KeyringAnswers::shared().note(Status::success);
    const pid_t running = daemon();
    ASSERT_EQ(::kill(running, SIGKILL), 0);
    while (KeyringAnswers::shared().doubt() != Status::locked)
        QThread::msleep(10);
    EXPECT_NE(daemon(), running);
    EXPECT_EQ(store->state(), Status::locked);
    keyringdaemon::unlockWithPassword();
    EXPECT_EQ(store->find(Keychain::dataProtection, service, "B", data), Status::success);
    EXPECT_EQ(data, "new");
    EXPECT_EQ(store->removeAll(Keychain::dataProtection, service), Status::success);
}

} // namespace
