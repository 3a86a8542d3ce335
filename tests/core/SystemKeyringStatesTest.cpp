#include "app/core/KeyringAnswers.h"
#include "app/core/KeyringPromises.h"
#include "app/core/SecretWrite.h"
#include "app/core/LibsecretSecretStore.h"
#include "app/core/Clock.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/ModelContainer.h"
#include "tests/support/ManualClock.h"
#include "tests/support/KeyringDaemon.h"
#include "tests/support/RunTask.h"
#include "tests/support/TempProfile.h"

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <QUuid>
#include <chrono>
#include <csignal>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <memory>
#include <QCoreApplication>
#include <QFileInfo>

// The system keyring when it is locked or does not answer, against a real gnome-keyring-daemon
// whose login keyring has a password and starts locked, and when it has no keyring at all. Runs
// only inside `tests/support/with-keyring.sh --locked` (the ctest entry "keyring.system.states")
// and `--no-keyring` ("keyring.system.none").
namespace {

using namespace std::chrono_literals;
using Keychain = SecretStore::Keychain;
using Status = SecretStore::Status;

constexpr const char *loginCollection = "/org/freedesktop/secrets/collection/login";

using keyringdaemon::Variant;

// A call to the keyring daemon; fails the test on an error.
Variant callDaemon(const char *path, const char *interface, const char *method, GVariant *args)
{
    return keyringdaemon::call(path, interface, method, args);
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

// The desktop's prompter as one that shows nothing and never answers: a prompt the daemon opens
// stays open. Holds the prompter's names on the session bus from a thread
// of its own, so it answers the daemon whatever the test's thread waits on.
class SilentPrompter
{
public:
    SilentPrompter()
    {
        m_thread = std::thread([this] { run(); });
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_ready; });
    }
    ~SilentPrompter()
    {
        g_main_context_invoke(
            m_context,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop *>(loop));
                return G_SOURCE_REMOVE;
            },
            m_loop);
        m_thread.join();
    }
    bool owned() const { return m_owned; }
    int prompts() const { return m_begun.load(); }
    // Waits for the daemon to open a prompt; false when the bound for a test that goes wrong
    // passes first.
    bool waitForPrompt()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(2), [this] { return m_begun.load() > 0; });
    }

private:
    static void onCall(GDBusConnection *, const gchar *, const gchar *, const gchar *, const gchar *method, GVariant *,
        GDBusMethodInvocation *invocation, gpointer data)
    {
        auto *self = static_cast<SilentPrompter *>(data);
        {
            std::lock_guard lock(self->m_mutex);
            if (g_strcmp0(method, "BeginPrompting") == 0)
                ++self->m_begun;
        }
        self->m_changed.notify_all();
        // Answered as taken; the prompt itself is never shown nor answered.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    void run()
    {
        static const char *xml = "<node><interface name='org.gnome.keyring.internal.Prompter'>"
                                 "<method name='BeginPrompting'><arg type='o' direction='in'/></method>"
                                 "<method name='PerformPrompt'><arg type='o' direction='in'/>"
                                 "<arg type='s' direction='in'/><arg type='a{sv}' direction='in'/>"
                                 "<arg type='s' direction='in'/></method>"
                                 "<method name='StopPrompting'><arg type='o' direction='in'/></method>"
                                 "</interface></node>";
        m_context = g_main_context_new();
        g_main_context_push_thread_default(m_context);
        m_loop = g_main_loop_new(m_context, FALSE);
        GError *error = nullptr;
        gchar *address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        GDBusConnection *bus = address ? g_dbus_connection_new_for_address_sync(address,
                                             static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                                 | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                             nullptr, nullptr, &error)
                                       : nullptr;
        g_free(address);
        if (bus) {
            GDBusNodeInfo *node = g_dbus_node_info_new_for_xml(xml, nullptr);
            static const GDBusInterfaceVTable vtable {onCall, nullptr, nullptr, {}};
            g_dbus_connection_register_object(
                bus, "/org/gnome/keyring/Prompter", node->interfaces[0], &vtable, this, nullptr, nullptr);
            g_dbus_node_info_unref(node);
            bool owned = true;
            for (const char *name : {"org.gnome.keyring.SystemPrompter", "org.gnome.keyring.PrivatePrompter"}) {
                GVariant *reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                    "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name, 4u /* do not queue */),
                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
                guint32 result = 0;
                if (reply) {
                    g_variant_get(reply, "(u)", &result);
                    g_variant_unref(reply);
                }
                owned = owned && result == 1; // the primary owner
            }
            m_owned = owned;
        } else if (error) {
            g_error_free(error);
        }
        {
            std::lock_guard lock(m_mutex);
            m_ready = true;
        }
        m_changed.notify_all();
        if (bus) {
            g_main_loop_run(m_loop);
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        g_main_loop_unref(m_loop);
        g_main_context_pop_thread_default(m_context);
        g_main_context_unref(m_context);
    }

    std::thread m_thread;
    GMainContext *m_context = nullptr;
    GMainLoop *m_loop = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ready = false;
    bool m_owned = false;
    std::atomic<int> m_begun {0};
};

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

// Brevano's prompt is open (the desktop shows it and the user leaves it) and the keyring is
// unlocked elsewhere: the next call of the store sees it and answers the prompt's askers without
// waiting for the user to close the prompt.
TEST_F(SystemKeyringStates, AnUnlockMadeElsewhereWhileThePromptIsOpenAnswersIt)
{
    lockKeyring();
    // Both kept for the rest of the run: the prompt stays open with the desktop, and the daemon
    // does not survive one that is dismissed (the store dismisses its prompt when it ends) before
    // this stand-in prompter ever showed it.
    static SilentPrompter *const prompter = new SilentPrompter;
    static LibsecretSecretStore *const store = new LibsecretSecretStore(10min);
    ASSERT_TRUE(prompter->owned());
    auto asking = store->unlock();
    ASSERT_TRUE(prompter->waitForPrompt());
    EXPECT_EQ(store->state(), Status::locked);

    unlockWithPassword();
    EXPECT_EQ(store->state(), Status::success);
    EXPECT_EQ(testsupport::runTask(std::move(asking)), Status::success);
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

// The system keyring with the daemon stopped (SIGSTOP) just as a delete of one service reaches
// it: the call is sent, the store's bound gives up on it, and it lands once the daemon goes on.
class StopsAtDelete final : public SecretStore
{
public:
    StopsAtDelete(std::shared_ptr<SecretStore> inner, pid_t daemon, QString service)
        : m_inner(std::move(inner))
        , m_daemon(daemon)
        , m_service(std::move(service))
    { }
    Status find(Keychain k, const QString &s, const QString &a, QByteArray &data) override
    {
        return m_inner->find(k, s, a, data);
    }
    Status write(Keychain k, const Item &item) override { return m_inner->write(k, item); }
    Status remove(Keychain k, const QString &s, const QString &a) override
    {
        if (s == m_service && !std::exchange(m_stopped, true))
            ::kill(m_daemon, SIGSTOP);
        return m_inner->remove(k, s, a);
    }
    Status list(Keychain k, const QString &s, QList<Item> &items) override { return m_inner->list(k, s, items); }
    Status removeAll(Keychain k, const QString &s) override { return m_inner->removeAll(k, s); }
    Status state() override { return m_inner->state(); }
    QCoro::Task<Status> unlock() override { return m_inner->unlock(); }

private:
    std::shared_ptr<SecretStore> m_inner;
    pid_t m_daemon;
    QString m_service;
    bool m_stopped = false;
};

TEST_F(SystemKeyringStates, AProfileDeletionStalledAtItsOwnDeleteFinishesWholeOnceTheKeyringAnswers)
{
    unlockWithPassword();
    testsupport::TempUserFolders folders;
    UserDefaults defaults(folders.path("config/defaults.json"));
    auto real = std::make_shared<LibsecretSecretStore>(200ms, 50ms);
    const Profile work {QUuid::createUuid(), QStringLiteral("Work"), std::nullopt, QDateTime::currentDateTimeUtc()};
    ProfileStore::saveProfile(*real, work);
    ProfileStore::makeContainer(ProfileSpace(work.id));
    const QString account = work.id.toString(QUuid::WithoutBraces).toUpper();
    auto clock = std::make_shared<testsupport::ManualClock>();
    {
        ProfileStore profiles(
            std::make_shared<StopsAtDelete>(real, daemon, ProfileStore::profilesService()), defaults, clock);
        const auto listed = [&] {
            const QList<Profile> &all = profiles.profiles();
            return std::any_of(all.cbegin(), all.cend(), [&](const Profile &p) { return p.id == work.id; });
        };
        ASSERT_TRUE(listed());

        EXPECT_THROW(testsupport::runTask(profiles.deleteProfile(work)), ProfileDeletionUnconfirmedError);
        EXPECT_TRUE(listed()) << "listed while the keyring has not told";
        EXPECT_TRUE(QFileInfo::exists(ProfileSpace(work.id).storePath()));
        QCoreApplication::processEvents(); // the doubt is heard and watched

        ASSERT_EQ(::kill(daemon, SIGCONT), 0);
        // The store's own check finds the daemon again (the test's time-out ends a wait that never does).
        while (real->state() == Status::notAnswering)
            QThread::msleep(20);
        clock->advance(ProfileStore::recheckInterval); // the window's quiet check
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_FALSE(profiles.deletionUnconfirmed(work.id));
        EXPECT_FALSE(listed());
        EXPECT_FALSE(QFileInfo::exists(ProfileSpace(work.id).storePath())) << "no data left behind, unnamed";
        ASSERT_TRUE(profiles.deletionNews());
        EXPECT_TRUE(profiles.deletionNews()->contains("was deleted"));
    }
    QByteArray data;
    EXPECT_EQ(
        real->find(Keychain::dataProtection, ProfileStore::profilesService(), account, data), Status::itemNotFound)
        << "the delete the bound gave up on landed";
    ProfileSpace::setCurrent(ProfileSpace());
    KeyringAnswers::shared().note(Status::success);
}

// The same stall, and Brevano quits before the daemon goes on: the delete lands with Brevano gone,
// and the next start finishes the deletion whole and says so.
TEST_F(SystemKeyringStates, AProfileDeletionStalledWhenBrevanoQuitsFinishesAtTheNextStart)
{
    unlockWithPassword();
    testsupport::TempUserFolders folders;
    UserDefaults defaults(folders.path("config/defaults.json"));
    // A bound a loaded machine's calls keep within; only the stalled delete runs into it.
    auto real = std::make_shared<LibsecretSecretStore>(3s, 50ms);
    const Profile work {QUuid::createUuid(), QStringLiteral("Work"), std::nullopt, QDateTime::currentDateTimeUtc()};
    ProfileStore::saveProfile(*real, work);
    ProfileStore::makeContainer(ProfileSpace(work.id));
    auto clock = std::make_shared<testsupport::ManualClock>();
    {
        ProfileStore profiles(
            std::make_shared<StopsAtDelete>(real, daemon, ProfileStore::profilesService()), defaults, clock);
        EXPECT_THROW(testsupport::runTask(profiles.deleteProfile(work)), ProfileDeletionUnconfirmedError);
        ProfileSpace::setCurrent(ProfileSpace());
    }
    ASSERT_EQ(::kill(daemon, SIGCONT), 0);
    while (real->state() == Status::notAnswering)
        QThread::msleep(20);

    UserDefaults restarted(defaults.filePath());
    ProfileStore profiles(real, restarted, clock);
    std::optional<bool> settled;
    QObject::connect(&profiles, &ProfileStore::deletionSettled, [&](const Profile &, bool deleted) { settled = deleted; });
    while (!settled) // the test's time-out ends a wait that never does
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(*settled);
    EXPECT_EQ(profiles.profiles().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(*ProfileSpace(work.id).folder())) << "no data left behind, unnamed";
    ASSERT_TRUE(profiles.deletionNews());
    EXPECT_TRUE(profiles.deletionNews()->contains("after Brevano last quit"));
    ProfileSpace::setCurrent(ProfileSpace());
    KeyringAnswers::shared().note(Status::success);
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
        service = QStringLiteral("brevano.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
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
        SilentPrompter prompter;
        ASSERT_TRUE(prompter.owned());
        // Refused at once: the daemon would otherwise hold the write on its prompt for a new keyring.
        EXPECT_EQ(store.write(Keychain::dataProtection, {service, "A", "token", true}), Status::noKeyring);
        EXPECT_EQ(prompter.prompts(), 0);
    }

    // The prompt cannot be shown here (no display): as a cancelled one, no keyring was made.
    EXPECT_EQ(testsupport::runTask(store.unlock()), Status::noKeyring);
    EXPECT_EQ(store.state(), Status::noKeyring);

    // Asked again, and made meanwhile elsewhere: told as made.
    SilentPrompter prompter;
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


// The keyring daemon ended (SIGKILL, also while stopped) and a new one started by the session bus,
// as a desktop session does when the next call comes: with a password, its keyring starts locked.
class SystemKeyringRestart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("BREVANO_KEYRING_PASSWORD"))
            GTEST_SKIP() << "runs against a locked keyring daemon only under tests/support/with-keyring.sh --locked";
        service = QStringLiteral("brevano.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        KeyringAnswers::shared().note(Status::success);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        if (const pid_t pid = daemon())
            ::kill(pid, SIGCONT);
        KeyringAnswers::shared().note(Status::success);
        QCoreApplication::processEvents();
    }

    static Variant askBus(const char *method, GVariant *args)
    {
        static GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        return Variant(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
    }
    // The keyring daemon's process now; 0 when the name has no owner.
    static pid_t daemon()
    {
        const Variant reply = askBus("GetConnectionUnixProcessID", g_variant_new("(s)", "org.freedesktop.secrets"));
        guint32 pid = 0;
        if (reply)
            g_variant_get(reply.get(), "(u)", &pid);
        return static_cast<pid_t>(pid);
    }
    // Ends the daemon and has the bus start a new one; waits for each (the test's time-out ends a
    // wait that never does).
    static void restartDaemon()
    {
        const pid_t old = daemon();
        ASSERT_GT(old, 0);
        ASSERT_EQ(::kill(old, SIGKILL), 0);
        while (daemon() == old)
            QThread::msleep(10);
        ASSERT_TRUE(askBus("StartServiceByName", g_variant_new("(su)", "org.freedesktop.secrets", 0u)));
        ASSERT_GT(daemon(), 0);
        ASSERT_NE(daemon(), old);
    }

    QString service;
};

TEST_F(SystemKeyringRestart, ADaemonStartedAgainIsSeenLockedThenReadAgainOnceUnlocked)
{
    unlockWithPassword();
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

    unlockWithPassword();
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
    unlockWithPassword();
    EXPECT_EQ(store->find(Keychain::dataProtection, service, "B", data), Status::success);
    EXPECT_EQ(data, "new");
    EXPECT_EQ(store->removeAll(Keychain::dataProtection, service), Status::success);
}

// A save and a removal the daemon was stopped at, then killed, and a new daemon unlocked: once the
// keyring answers, the keyring layer tells each as the keyring holds it, and makes the removal
// that was asked to be made again.
TEST_F(SystemKeyringRestart, ChangesCaughtInTheRestartSettleToWhatTheKeyringHolds)
{
    unlockWithPassword();
    auto store = std::make_shared<LibsecretSecretStore>(200ms, 50ms);
    ASSERT_EQ(store->write(Keychain::dataProtection, {service, "A", "old", true}), Status::success);
    ASSERT_EQ(store->write(Keychain::dataProtection, {service, "C", "to go", true}), Status::success);
    QList<KeyringPromises::Settled> told;
    QObject receiver;
    QObject::connect(&KeyringPromises::shared(), &KeyringPromises::settled, &receiver,
        [&](const KeyringPromises::Settled &s) { told.append(s); });

    ASSERT_EQ(::kill(daemon(), SIGSTOP), 0);
    EXPECT_TRUE(store->store(Keychain::dataProtection, {service, "A", "new", true}).notConfirmedYet());
    EXPECT_TRUE(
        store->erase(Keychain::dataProtection, service, "C", SecretStore::Unconfirmed::makeAgain).notConfirmedYet());
    restartDaemon();
    unlockWithPassword();
    // The window's quiet check hears the keyring answer (the test's time-out ends a wait that never does).
    while (store->state() != Status::success)
        QThread::msleep(10);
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
