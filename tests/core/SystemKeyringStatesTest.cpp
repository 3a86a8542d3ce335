#include "app/core/LibsecretSecretStore.h"
#include "tests/support/RunTask.h"

#include <QThread>
#include <QUuid>
#include <chrono>
#include <csignal>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <memory>

// The system keyring when it is locked or does not answer, against a real gnome-keyring-daemon
// whose login keyring has a password and starts locked. Runs only inside
// `tests/support/with-keyring.sh --locked` (the ctest entry "keyring.system.states").
namespace {

using namespace std::chrono_literals;
using Keychain = SecretStore::Keychain;
using Status = SecretStore::Status;

constexpr const char *loginCollection = "/org/freedesktop/secrets/collection/login";

struct VariantDeleter
{
    void operator()(GVariant *variant) const { g_variant_unref(variant); }
};
using Variant = std::unique_ptr<GVariant, VariantDeleter>;

// A call to the keyring daemon; fails the test on an error. The connection is kept for the whole
// run: a session opened on it ends with it.
Variant callDaemon(const char *path, const char *interface, const char *method, GVariant *args)
{
    GError *error = nullptr;
    static GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        ADD_FAILURE() << "no session bus";
        if (error)
            g_error_free(error);
        return nullptr;
    }
    Variant reply(g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", path, interface, method, args, nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error));
    if (!reply) {
        ADD_FAILURE() << method << " failed: " << error->message;
        g_error_free(error);
    }
    return reply;
}

// Unlocks the login keyring with its password, the way the daemon's own login hook does, so no
// prompt is needed (this session has no display to show one on).
void unlockWithPassword()
{
    const Variant session(callDaemon("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "OpenSession",
        g_variant_new("(sv)", "plain", g_variant_new_string(""))));
    ASSERT_TRUE(session);
    const char *sessionPath = nullptr;
    GVariant *output = nullptr;
    g_variant_get(session.get(), "(v&o)", &output, &sessionPath);
    g_variant_unref(output);
    const QByteArray password = qgetenv("BREVANO_KEYRING_PASSWORD");
    GVariant *secret = g_variant_new("(o@ay@ays)", sessionPath,
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, password.constData(), password.size(), 1), "text/plain");
    ASSERT_TRUE(callDaemon("/org/freedesktop/secrets", "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
        "UnlockWithMasterPassword", g_variant_new("(o@(oayays))", loginCollection, secret)));
    callDaemon(sessionPath, "org.freedesktop.Secret.Session", "Close", nullptr);
}

void lockKeyring()
{
    const char *paths[] = {loginCollection};
    ASSERT_TRUE(callDaemon("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock",
        g_variant_new("(@ao)", g_variant_new_objv(paths, 1))));
}

class SystemKeyringStates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("BREVANO_KEYRING_PASSWORD") || !qEnvironmentVariableIsSet("BREVANO_KEYRING_PID"))
            GTEST_SKIP() << "runs against a locked keyring daemon only under tests/support/with-keyring.sh --locked";
        daemon = qEnvironmentVariableIntValue("BREVANO_KEYRING_PID");
        service = QStringLiteral("brevano.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    void TearDown() override
    {
        if (daemon > 0)
            ::kill(daemon, SIGCONT);
    }

    pid_t daemon = 0;
    QString service;
};

TEST_F(SystemKeyringStates, ALockedKeyringAnswersLockedUntilItIsUnlocked)
{
    // A bound no machine needs: an answer other than `notAnswering` is one given within it.
    LibsecretSecretStore store(10min);
    EXPECT_EQ(store.state(), Status::locked) << "the daemon starts with the login keyring locked";

    unlockWithPassword();
    ASSERT_EQ(store.state(), Status::success);
    ASSERT_EQ(store.write(Keychain::dataProtection, {service, "A", "kept", true}), Status::success);
    lockKeyring();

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

    unlockWithPassword();
    EXPECT_EQ(store.state(), Status::success);
    EXPECT_EQ(store.find(Keychain::dataProtection, service, "A", data), Status::success);
    EXPECT_EQ(data, "kept");
    EXPECT_EQ(store.find(Keychain::dataProtection, service, "B", data), Status::itemNotFound)
        << "the write refused while locked was not made later";
    EXPECT_EQ(store.removeAll(Keychain::dataProtection, service), Status::success);
}

TEST_F(SystemKeyringStates, AnUnlockPromptThatCannotBeShownLeavesTheKeyringLocked)
{
    LibsecretSecretStore store(10min);
    lockKeyring();
    // This session has no display, so the daemon cannot show its prompt: as a dismissed prompt,
    // the request ends and the keyring stays locked.
    EXPECT_EQ(testsupport::runTask(store.unlock()), Status::locked);
    EXPECT_EQ(store.state(), Status::locked);
    unlockWithPassword();
    EXPECT_EQ(testsupport::runTask(store.unlock()), Status::success) << "an open keyring needs no prompt";
}

TEST_F(SystemKeyringStates, AKeyringThatStopsAnsweringIsGivenUpOnOnceAndFoundAgain)
{
    unlockWithPassword();
    LibsecretSecretStore store(200ms, 50ms);
    ASSERT_EQ(store.write(Keychain::dataProtection, {service, "A", "kept", true}), Status::success);

    ASSERT_EQ(::kill(daemon, SIGSTOP), 0);
    QByteArray data;
    EXPECT_EQ(store.find(Keychain::dataProtection, service, "A", data), Status::notAnswering);
    // Once given up on, the keyring is not waited on again: with a bound no test outlives, every
    // call still answers, and at once.
    store.setBound(24h);
    EXPECT_EQ(store.find(Keychain::dataProtection, service, "A", data), Status::notAnswering);
    QList<SecretStore::Item> items;
    EXPECT_EQ(store.list(Keychain::dataProtection, service, items), Status::notAnswering);
    EXPECT_EQ(store.write(Keychain::dataProtection, {service, "B", "new", true}), Status::notAnswering);
    EXPECT_EQ(store.state(), Status::notAnswering);
    EXPECT_EQ(testsupport::runTask(store.unlock()), Status::notAnswering);
    store.setBound(10min);

    ASSERT_EQ(::kill(daemon, SIGCONT), 0);
    // The store's own check finds the keyring answering again (the test's time-out ends a wait
    // that never does).
    Status now = Status::notAnswering;
    while (now == Status::notAnswering) {
        QThread::msleep(20);
        now = store.state();
    }
    EXPECT_EQ(now, Status::success);
    EXPECT_EQ(store.find(Keychain::dataProtection, service, "A", data), Status::success);
    EXPECT_EQ(data, "kept");
    EXPECT_EQ(store.find(Keychain::dataProtection, service, "B", data), Status::itemNotFound)
        << "a write refused as not answering is not made later";
    store.removeAll(Keychain::dataProtection, service);
}

} // namespace
