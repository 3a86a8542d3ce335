#include "app/core/KeyringAnswers.h"
#include "app/core/KeyringPromises.h"
#include "app/core/LibsecretSecretStore.h"
#include "app/core/SecretWrite.h"
#include "tests/support/KeyringDaemon.h"

#include <QCoreApplication>
#include <QThread>
#include <QUuid>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

// What the keyring store tells of a keyring daemon that was stopped at two changes, then ended and
// started again: once the new one answers, every change caught in the restart is settled as the
// keyring holds it. Runs only inside `tests/support/with-keyring.sh --locked` (the ctest entry
// "keyring.system.restart").
namespace {

using namespace std::chrono_literals;
using Keychain = SecretStore::Keychain;
using Status = SecretStore::Status;

// The keyring daemon ended (SIGKILL, also while stopped) and a new one started by the session bus,
// as a desktop session does when the next call comes: with a password, its keyring starts locked.
class SystemKeyringNews : public keyringdaemon::RestartedDaemonTest
{ };

// A save and a removal the daemon was stopped at, then killed, and a new daemon unlocked: once the
// keyring answers, the keyring layer tells each as the keyring holds it, and makes the removal
// that was asked to be made again.
TEST_F(SystemKeyringNews, ChangesCaughtInTheRestartSettleToWhatTheKeyringHolds)
{
    keyringdaemon::unlockWithPassword();
    // A bound no machine needs, but for the changes the daemon is stopped at.
    auto store = std::make_shared<LibsecretSecretStore>(10min, 50ms);
    ASSERT_EQ(store->write(Keychain::dataProtection, {service, "A", "old", true}), Status::success);
    ASSERT_EQ(store->write(Keychain::dataProtection, {service, "C", "to go", true}), Status::success);
    store->setBound(200ms);
    QList<KeyringPromises::Settled> told;
    QObject receiver;
    QObject::connect(&KeyringPromises::shared(), &KeyringPromises::settled, &receiver,
        [&](const KeyringPromises::Settled &s) { told.append(s); });

    ASSERT_EQ(::kill(daemon(), SIGSTOP), 0);
    EXPECT_TRUE(store->store(Keychain::dataProtection, {service, "A", "new", true}).notConfirmedYet());
    EXPECT_TRUE(
        store->erase(Keychain::dataProtection, service, "C", SecretStore::Unconfirmed::makeAgain).notConfirmedYet());
    restartDaemon();
    keyringdaemon::unlockWithPassword();
    // The window's quiet check hears the keyring answer (the test's time-out ends a wait that never does).
    while (store->state() != Status::success)
        QThread::msleep(10);
    store->setBound(10min);
    KeyringAnswers::shared().note(store->state());
    QCoreApplication::processEvents();

    ASSERT_EQ(told.size(), 2);
    for (const KeyringPromises::Settled &settled : told) {
        SCOPED_TRACE(settled.change.account.toStdString());
        EXPECT_EQ(settled.outcome,
            settled.change.account == "A" ? KeyringPromises::Outcome::notMade : KeyringPromises::Outcome::made);
    }
    QByteArray data;
    EXPECT_EQ(store->find(Keychain::dataProtection, service, "A", data), Status::success);
    EXPECT_EQ(data, "old") << "the save never reached the daemon that was killed";
    EXPECT_EQ(store->find(Keychain::dataProtection, service, "C", data), Status::itemNotFound);
    EXPECT_EQ(KeyringPromises::shared().pendingCount(), 0);
    store->removeAll(Keychain::dataProtection, service);
}

} // namespace
