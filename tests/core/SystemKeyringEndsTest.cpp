#include "app/core/LibsecretSecretStore.h"
#include "app/core/OwnedThread.h"
#include "tests/support/KeyringDaemon.h"

#include <QDeadlineTimer>
#include <QUuid>
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string_view>
#include <thread>

// A keyring call whose delete is on the wire when Brevano quits, or when the keyring daemon ends:
// each is answered once, with no GLib critical (the ctest entry "keyring.system.ends" runs this
// under G_DEBUG=fatal-criticals, inside tests/support/with-keyring.sh --locked, in a process of its
// own, since the quit ends every thread of the program's own).
namespace {

using namespace std::chrono_literals;
using Keychain = SecretStore::Keychain;
using Status = SecretStore::Status;

class SystemKeyringCallEnds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("BREVANO_KEYRING_PASSWORD"))
            GTEST_SKIP() << "runs against a locked keyring daemon only under tests/support/with-keyring.sh --locked";
        keyringdaemon::unlockWithPassword();
    }
    void TearDown() override
    {
        if (const pid_t pid = keyringdaemon::daemonPid())
            ::kill(pid, SIGCONT);
    }

    // Every call of the store that deletes items, each with the item(s) it deletes already kept.
    struct Case
    {
        const char *name;
        std::function<void(SecretStore &, const QString &service)> keep;
        std::function<Status(SecretStore &, const QString &service)> call;
    };
    static std::vector<Case> cases()
    {
        return {
            {"a delete of one item",
                [](SecretStore &store, const QString &service) {
                    ASSERT_EQ(store.write(Keychain::dataProtection, {service, "A", "kept", true}), Status::success);
                },
                [](SecretStore &store, const QString &service) {
                    return store.remove(Keychain::dataProtection, service, "A");
                }},
            {"a delete of a service's items",
                [](SecretStore &store, const QString &service) {
                    ASSERT_EQ(store.write(Keychain::dataProtection, {service, "A", "kept", true}), Status::success);
                    ASSERT_EQ(store.write(Keychain::dataProtection, {service, "B", "kept", false}), Status::success);
                },
                [](SecretStore &store, const QString &service) {
                    return store.removeAll(Keychain::dataProtection, service);
                }},
            {"a write that drops the copy of the other synchronisable value",
                [](SecretStore &store, const QString &service) {
                    ASSERT_EQ(store.write(Keychain::dataProtection, {service, "A", "old", true}), Status::success);
                },
                [](SecretStore &store, const QString &service) {
                    return store.write(Keychain::dataProtection, {service, "A", "new", false});
                }},
        };
    }
};

// The daemon stopped with the delete on the wire, and Brevano quits: the process's end stops the
// store's thread, the call is cancelled and answered once, and the caller is told nothing was
// confirmed.
TEST_F(SystemKeyringCallEnds, ADeleteOnTheWireWhenBrevanoQuitsIsAnsweredOnce)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        const QString service = keyringdaemon::freshService();
        // A bound no machine needs: only the quit ends the wait.
        auto store = std::make_shared<LibsecretSecretStore>(10min);
        c.keep(*store, service);
        const pid_t daemon = keyringdaemon::daemonPid();
        std::optional<Status> answered;
        {
            keyringdaemon::SignalAtCall stop("Delete", daemon, SIGSTOP);
            std::thread caller([&] { answered = c.call(*store, service); });
            stop.waitSent();
            EXPECT_TRUE(OwnedThread::stopAndJoinAll(QDeadlineTimer(QDeadlineTimer::Forever)));
            caller.join();
        }
        ASSERT_TRUE(answered);
        if (std::string_view(c.name).starts_with("a write"))
            EXPECT_TRUE(*answered == Status::success || *answered == Status::notAnswering)
                << "the item itself was kept before the quit: made, or not confirmed, as the caller heard first";
        else
            EXPECT_EQ(*answered, Status::notAnswering) << "a delete the quit cut is not told as made";
        ASSERT_EQ(::kill(daemon, SIGCONT), 0);
        store.reset();
        LibsecretSecretStore after(10min);
        after.removeAll(Keychain::dataProtection, service);
    }
}

// The daemon ends with the delete on the wire (and the bus starts a new one, locked): the call is
// answered once, a delete is not told as made, and the store reads the new daemon.
TEST_F(SystemKeyringCallEnds, ADeleteOnTheWireWhenTheDaemonEndsIsAnsweredOnce)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        const QString service = keyringdaemon::freshService();
        LibsecretSecretStore store(10min);
        c.keep(store, service);
        const pid_t daemon = keyringdaemon::daemonPid();
        Status answered = Status::success;
        {
            keyringdaemon::SignalAtCall end("Delete", daemon, SIGKILL);
            answered = c.call(store, service);
            EXPECT_TRUE(end.sent());
        }
        if (std::string_view(c.name).starts_with("a write"))
            EXPECT_EQ(answered, Status::success) << "the item itself was kept before its other copy's delete";
        else
            EXPECT_NE(answered, Status::success) << "a delete the daemon never answered is not told as made";
        keyringdaemon::startAgainAfter(daemon);
        keyringdaemon::unlockWithPassword();
        // The store follows the new daemon (the test's time-out ends a wait that never does).
        while (store.state() != Status::success)
            std::this_thread::sleep_for(10ms);
        QByteArray data;
        if (std::string_view(c.name).starts_with("a write"))
            EXPECT_EQ(store.find(Keychain::dataProtection, service, "A", data), Status::success);
        EXPECT_EQ(store.removeAll(Keychain::dataProtection, service), Status::success);
    }
}

} // namespace
