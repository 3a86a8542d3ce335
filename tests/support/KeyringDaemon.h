#pragma once

#include "app/core/KeyringAnswers.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QUuid>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>

// Calls straight to the keyring daemon of a private session (tests/support/with-keyring.sh), as
// the desktop's own tools would make them: for the tests that change the keyring behind the
// program's back. A test that uses them links the GLib D-Bus client (PkgConfig::LIBSECRET).
namespace keyringdaemon {

struct VariantDeleter
{
    void operator()(GVariant *variant) const { g_variant_unref(variant); }
};
using Variant = std::unique_ptr<GVariant, VariantDeleter>;

// A call to the keyring daemon; fails the test on an error. The connection is kept for the whole
// run: a session opened on it ends with it.
inline Variant call(const char *path, const char *interface, const char *method, GVariant *args)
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

// A session with the daemon that carries secrets in the clear (a test's own, on a private bus).
inline Variant openPlainSession()
{
    return call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "OpenSession",
        g_variant_new("(sv)", "plain", g_variant_new_string("")));
}

// The object path of the session `openPlainSession` answered; lives as long as the answer.
inline const char *sessionPathOf(const Variant &session)
{
    const char *path = nullptr;
    GVariant *output = nullptr;
    g_variant_get(session.get(), "(v&o)", &output, &path);
    g_variant_unref(output);
    return path;
}

// Makes a keyring with an empty password outside the program (as the desktop's own tool would)
// and names it the default one.
inline void createDefaultKeyring()
{
    const Variant session = openPlainSession();
    ASSERT_TRUE(session);
    const char *sessionPath = sessionPathOf(session);
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Collection.Label", g_variant_new_string("Login"));
    GVariant *secret = g_variant_new("(o@ay@ays)", sessionPath, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1), "text/plain");
    const Variant made(call("/org/freedesktop/secrets", "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
        "CreateWithMasterPassword", g_variant_new("(a{sv}@(oayays))", &properties, secret)));
    ASSERT_TRUE(made);
    const char *collection = nullptr;
    g_variant_get(made.get(), "(&o)", &collection);
    ASSERT_TRUE(call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "SetAlias",
        g_variant_new("(so)", "default", collection)));
    call(sessionPath, "org.freedesktop.Secret.Session", "Close", nullptr);
}

// Unlocks the keyring at `collection` with the password in BREVANO_KEYRING_PASSWORD, the way the
// daemon's own login hook does, so no prompt is needed (the private session has no display).
inline void unlockWithPassword(const char *collection = "/org/freedesktop/secrets/collection/login")
{
    const Variant session = openPlainSession();
    ASSERT_TRUE(session);
    const char *sessionPath = sessionPathOf(session);
    const QByteArray password = qgetenv("BREVANO_KEYRING_PASSWORD");
    GVariant *secret = g_variant_new("(o@ay@ays)", sessionPath, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, password.constData(), password.size(), 1), "text/plain");
    ASSERT_TRUE(call("/org/freedesktop/secrets", "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
        "UnlockWithMasterPassword", g_variant_new("(o@(oayays))", collection, secret)));
    call(sessionPath, "org.freedesktop.Secret.Session", "Close", nullptr);
}

// Locks the keyring at `collection`, as the desktop's own tools would.
inline void lockKeyring(const char *collection = "/org/freedesktop/secrets/collection/login")
{
    const char *paths[] = {collection};
    ASSERT_TRUE(call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock",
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

// A call to the session bus itself; null on an error.
inline Variant askBus(const char *method, GVariant *args)
{
    static GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    return Variant(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
        "org.freedesktop.DBus", method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
}

// The keyring daemon's process now; 0 when the name has no owner.
inline pid_t daemonPid()
{
    const Variant reply = askBus("GetConnectionUnixProcessID", g_variant_new("(s)", "org.freedesktop.secrets"));
    guint32 pid = 0;
    if (reply)
        g_variant_get(reply.get(), "(u)", &pid);
    return static_cast<pid_t>(pid);
}

// Has the bus start a keyring daemon once the last one has gone (as a desktop session does when
// the next call comes); waits for each (the test's time-out ends a wait that never does).
inline void startAgainAfter(pid_t old)
{
    while (daemonPid() == old)
        QThread::msleep(10);
    ASSERT_TRUE(askBus("StartServiceByName", g_variant_new("(su)", "org.freedesktop.secrets", 0u)));
    ASSERT_GT(daemonPid(), 0);
    ASSERT_NE(daemonPid(), old);
}

// Sends `signal` to the keyring daemon at the moment this process sends it a call of `member`,
// once: the daemon stops (SIGSTOP) or ends (SIGKILL) with that call on the wire. Watches the
// session bus connection the keyring library shares with the rest of the process.
class SignalAtCall
{
public:
    SignalAtCall(std::string member, pid_t daemon, int signal)
        : m_member(std::move(member))
        , m_daemon(daemon)
        , m_signal(signal)
    {
        m_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        m_filter = g_dbus_connection_add_filter(m_bus, &SignalAtCall::filter, this, nullptr);
    }
    ~SignalAtCall()
    {
        g_dbus_connection_remove_filter(m_bus, m_filter);
        g_object_unref(m_bus);
    }
    SignalAtCall(const SignalAtCall &) = delete;
    SignalAtCall &operator=(const SignalAtCall &) = delete;

    // Waits for the call to be sent (the test's time-out ends a wait that never does).
    void waitSent()
    {
        std::unique_lock lock(m_mutex);
        m_sent.wait(lock, [this] { return m_fired.load(); });
    }
    bool sent() const { return m_fired.load(); }

private:
    // On the connection's own thread, before the message goes out.
    static GDBusMessage *filter(GDBusConnection *, GDBusMessage *message, gboolean incoming, gpointer data)
    {
        auto *self = static_cast<SignalAtCall *>(data);
        const char *member = g_dbus_message_get_member(message);
        if (!incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL && member
            && self->m_member == member && !self->m_fired.exchange(true)) {
            ::kill(self->m_daemon, self->m_signal);
            std::lock_guard lock(self->m_mutex);
            self->m_sent.notify_all();
        }
        return message;
    }

    std::string m_member;
    pid_t m_daemon;
    int m_signal;
    GDBusConnection *m_bus = nullptr;
    guint m_filter = 0;
    std::atomic<bool> m_fired {false};
    std::mutex m_mutex;
    std::condition_variable m_sent;
};

// A fresh service name per test, so no test reads another's items.
inline QString freshService()
{
    return QStringLiteral("brevano.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A test against the locked keyring daemon of `with-keyring.sh --locked`; skipped elsewhere. A
// daemon the test stopped goes on at its end.
class LockedDaemonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("BREVANO_KEYRING_PASSWORD") || !qEnvironmentVariableIsSet("BREVANO_KEYRING_PID"))
            GTEST_SKIP() << "runs against a locked keyring daemon only under tests/support/with-keyring.sh --locked";
        daemon = qEnvironmentVariableIntValue("BREVANO_KEYRING_PID");
        service = freshService();
    }
    void TearDown() override
    {
        if (daemon > 0)
            ::kill(daemon, SIGCONT);
    }

    pid_t daemon = 0;
    QString service;
};

// A test that ends the keyring daemon (SIGKILL, also while stopped) and has the session bus start
// a new one, as a desktop session does when the next call comes: with a password, its keyring
// starts locked (`with-keyring.sh --locked`; skipped elsewhere).
class RestartedDaemonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("BREVANO_KEYRING_PASSWORD"))
            GTEST_SKIP() << "runs against a locked keyring daemon only under tests/support/with-keyring.sh --locked";
        service = freshService();
        KeyringAnswers::shared().note(SecretStore::Status::success);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        if (const pid_t pid = daemon())
            ::kill(pid, SIGCONT);
        KeyringAnswers::shared().note(SecretStore::Status::success);
        QCoreApplication::processEvents();
    }

    // The keyring daemon's process now; 0 when the name has no owner.
    static pid_t daemon() { return daemonPid(); }
    // Ends the daemon and has the bus start a new one; waits for each (the test's time-out ends a
    // wait that never does).
    static void restartDaemon()
    {
        const pid_t old = daemon();
        ASSERT_GT(old, 0);
        ASSERT_EQ(::kill(old, SIGKILL), 0);
        startAgainAfter(old);
    }

    QString service;
};

} // namespace keyringdaemon
