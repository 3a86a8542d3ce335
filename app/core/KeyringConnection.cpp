/*
 * Compares the current owner of the Secret Service's bus name with the one remembered from the
 * previous check, and calls the caller's `drop` when they differ or when `askFresh` has set its
 * flag. The remembered owner and the flag are process-wide, under one mutex. The name watch keeps
 * a separate owner on its own thread and reports moves only through its callback; it does not
 * touch the remembered one.
 */
#include "app/core/KeyringConnection.h"

#include <QLoggingCategory>
#include <gio/gio.h>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcKeyring)

namespace {

std::mutex ownerMutex;
std::optional<std::string> connectedOwner; // the name's owner libsecret's connection was made with
bool freshConnectionAsked = false;

} // namespace

void KeyringConnection::follow(GDBusConnection *bus, int timeoutMs, GCancellable *cancel, void (*drop)())
{
    GError *error = nullptr;
    GVariant *reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
        "org.freedesktop.DBus", "GetNameOwner", g_variant_new("(s)", serviceName), G_VARIANT_TYPE("(s)"),
        G_DBUS_CALL_FLAGS_NONE, timeoutMs, cancel, &error);
    std::string owner; // none: the next call starts the service again where the bus can
    if (reply) {
        const char *name = nullptr;
        g_variant_get(reply, "(&s)", &name);
        owner = name;
        g_variant_unref(reply);
    } else {
        // A name without an owner is a real answer, kept as an empty string. After any other
        // error, such as a timeout or a cancel, nothing is changed, so a fresh connection asked
        // for stays due.
        const bool noOwner = error->domain == G_DBUS_ERROR && error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER;
        g_error_free(error);
        if (!noOwner)
            return; // the bus itself did not say; the call that follows tells
    }
    std::lock_guard lock(ownerMutex);
    // Before the first check `connectedOwner` is empty and equals no string, so `drop` runs even
    // when nobody owns the name. Later, ":1.5" followed by ":1.5" returns here, while ":1.5"
    // followed by "" goes on to `drop`.
    if (!freshConnectionAsked && connectedOwner == owner)
        return;
    if (connectedOwner && !freshConnectionAsked)
        qCInfo(lcKeyring) << "the Secret Service is another process now; connecting to it afresh";
    freshConnectionAsked = false;
    connectedOwner = owner;
    // Called with `ownerMutex` held, so `drop` must not call `follow` or `askFresh`, which lock it
    // too.
    drop();
}

void KeyringConnection::askFresh()
{
    std::lock_guard lock(ownerMutex);
    freshConnectionAsked = true;
}

struct KeyringNameWatch::State
{
    std::function<void()> moved;
    GMainContext *const context = g_main_context_new();
    GMainLoop *const loop = g_main_loop_new(context, FALSE);
    std::optional<std::string> owner; // the watch thread's own

    ~State()
    {
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    void seen(std::string now)
    {
        const bool first = !owner;
        if (!first && *owner == now)
            return;
        owner = std::move(now);
        if (!first) // the first is how the name stood when the watch began
            moved();
    }

    void run()
    {
        // GLib delivers the watch's callbacks to the context that is the thread's default when
        // `g_bus_watch_name` is called, so the push has to come first.
        g_main_context_push_thread_default(context);
        const guint id = g_bus_watch_name(
            G_BUS_TYPE_SESSION, KeyringConnection::serviceName, G_BUS_NAME_WATCHER_FLAGS_NONE,
            [](GDBusConnection *, const gchar *, const gchar *now, gpointer self) {
                static_cast<State *>(self)->seen(now);
            },
            [](GDBusConnection *, const gchar *, gpointer self) { static_cast<State *>(self)->seen({}); }, this,
            nullptr);
        g_main_loop_run(loop);
        g_bus_unwatch_name(id);
        g_main_context_pop_thread_default(context);
    }

    void quit()
    {
        // Through the watch's own context: a quit made before its loop runs would be lost.
        GSource *source = g_idle_source_new();
        g_source_set_callback(
            source,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop *>(loop));
                return G_SOURCE_REMOVE;
            },
            loop, nullptr);
        g_source_attach(source, context);
        g_source_unref(source);
    }
};

KeyringNameWatch::KeyringNameWatch(std::function<void()> moved)
    : m_state(std::make_shared<State>())
{
    m_state->moved = std::move(moved);
    const std::weak_ptr<State> stopped = m_state;
    m_thread = OwnedThread([state = m_state] { state->run(); }, [stopped] {
        if (const auto state = stopped.lock())
            state->quit();
    });
}

KeyringNameWatch::~KeyringNameWatch()
{
    // The thread's function returns only after its loop quits, so the quit comes before the wait.
    m_state->quit();
    m_thread.join();
}
