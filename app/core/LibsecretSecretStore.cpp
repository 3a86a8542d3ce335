#include "app/core/LibsecretSecretStore.h"

#include "app/core/KeyringAnswers.h"
#include "app/core/OwnedThread.h"

#include <QCoroFuture>
#include <QFuture>
#include <QLoggingCategory>
#include <QPromise>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <libsecret/secret.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

Q_LOGGING_CATEGORY(lcKeyring, "brevano.keyring")

namespace {

const SecretSchema &schema()
{
    static const SecretSchema s = {
        "com.vandrelstudio.Brevano.Secret",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"keychain", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"synchronizable", SECRET_SCHEMA_ATTRIBUTE_BOOLEAN},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return s;
}

const char *keychainName(SecretStore::Keychain keychain)
{
    return keychain == SecretStore::Keychain::legacy ? "legacy" : "dataProtection";
}

struct HashTableDeleter
{
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableDeleter>;

struct ErrorHolder
{
    GError *error = nullptr;
    ~ErrorHolder()
    {
        if (error)
            g_error_free(error);
    }
};

Attributes attributes(
    SecretStore::Keychain keychain, const QString &service, const QString *account, const bool *synchronizable)
{
    Attributes table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(table.get(), g_strdup("service"), g_strdup(service.toUtf8().constData()));
    g_hash_table_insert(table.get(), g_strdup("keychain"), g_strdup(keychainName(keychain)));
    if (account)
        g_hash_table_insert(table.get(), g_strdup("account"), g_strdup(account->toUtf8().constData()));
    if (synchronizable)
        g_hash_table_insert(table.get(), g_strdup("synchronizable"), g_strdup(*synchronizable ? "true" : "false"));
    return table;
}

SecretStore::Status statusOf(const GError *error)
{
    if ((error->domain == G_IO_ERROR && error->code == G_IO_ERROR_TIMED_OUT)
        || (error->domain == G_DBUS_ERROR
            && (error->code == G_DBUS_ERROR_NO_REPLY || error->code == G_DBUS_ERROR_TIMEOUT
                || error->code == G_DBUS_ERROR_TIMED_OUT)))
        return SecretStore::Status::notAnswering; // said once by the store, not at every check
    // Only the error's kind is logged: messages from the service never carry item data, but the
    // attributes could, so they are not repeated here.
    qCWarning(lcKeyring) << "keyring call failed:" << g_quark_to_string(error->domain) << error->code;
    if (error->domain == SECRET_ERROR) {
        switch (error->code) {
        case SECRET_ERROR_IS_LOCKED:
            return SecretStore::Status::locked;
        case SECRET_ERROR_NO_SUCH_OBJECT: // no default keyring to write into
            return SecretStore::Status::unavailable;
        default:
            return SecretStore::Status::failed;
        }
    }
    if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR || error->domain == G_SPAWN_ERROR
        || error->domain == G_SPAWN_EXIT_ERROR)
        return SecretStore::Status::unavailable;
    return SecretStore::Status::failed;
}

struct VariantDeleter
{
    void operator()(GVariant *variant) const { g_variant_unref(variant); }
};
using Variant = std::unique_ptr<GVariant, VariantDeleter>;

struct ObjectDeleter
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using Object = std::unique_ptr<T, ObjectDeleter>;

// Cancelled when the store ends, so no call of its threads holds the program's exit: each thread
// sets the store's own before its first call.
thread_local GCancellable *ending = nullptr;

constexpr const char *serviceName = "org.freedesktop.secrets";
constexpr const char *servicePath = "/org/freedesktop/secrets";
// The D-Bus default, for calls made on the store's own threads (their callers wait with a bound).
constexpr int serviceTimeout = -1;

// libsecret keeps one connection to the Secret Service for the whole process (its proxy and its
// session with the daemon). A daemon that ended, or one started again since, knows nothing of
// them, and the proxy does not follow the name to a new owner, so every call through it would
// fail for the rest of the run. The owner of the name is looked at before each call: once it is
// another one (or none), libsecret's connection is dropped and the next call makes a fresh one.
std::mutex ownerMutex;
std::optional<std::string> connectedOwner; // the name's owner libsecret's connection was made with
bool freshConnectionAsked = false;

void dropConnection()
{
    secret_service_disconnect();
}

void followServiceOwner(GDBusConnection *bus, int timeoutMs)
{
    ErrorHolder err;
    const Variant reply(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
        "org.freedesktop.DBus", "GetNameOwner", g_variant_new("(s)", serviceName), G_VARIANT_TYPE("(s)"),
        G_DBUS_CALL_FLAGS_NONE, timeoutMs, ending, &err.error));
    std::string owner; // none: the next call starts the service again where the bus can
    if (reply) {
        const char *name = nullptr;
        g_variant_get(reply.get(), "(&s)", &name);
        owner = name;
    } else if (!(err.error->domain == G_DBUS_ERROR && err.error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
        return; // the bus itself did not say; the call that follows tells
    }
    std::lock_guard lock(ownerMutex);
    if (!freshConnectionAsked && connectedOwner == owner)
        return;
    if (connectedOwner && !freshConnectionAsked)
        qCInfo(lcKeyring) << "the Secret Service is another process now; connecting to it afresh";
    freshConnectionAsked = false;
    connectedOwner = owner;
    dropConnection();
}

// Whether this program's items can be read now: `locked` when the default collection is locked.
// Asked of the service each time (a cached property could be stale), directly over D-Bus, since
// libsecret has no call that reads the lock state without offering to unlock. Every call of the
// store begins here, so it also makes sure libsecret talks to the Secret Service that runs now.
SecretStore::Status defaultCollectionState(int timeoutMs)
{
    ErrorHolder err;
    const Object<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, ending, &err.error));
    // No session bus (none named, one named that is gone, or none that could be started): not a
    // keyring failure, and not a missing keyring daemon either; the user is told which.
    if (err.error) {
        qCWarning(lcKeyring) << "no session bus:" << g_quark_to_string(err.error->domain) << err.error->code;
        return SecretStore::Status::noSessionBus;
    }
    followServiceOwner(bus.get(), timeoutMs);
    const Variant alias(g_dbus_connection_call_sync(bus.get(), serviceName, servicePath,
        "org.freedesktop.Secret.Service", "ReadAlias", g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"),
        G_DBUS_CALL_FLAGS_NONE, timeoutMs, ending, &err.error));
    if (err.error)
        return statusOf(err.error);
    const char *collection = nullptr;
    g_variant_get(alias.get(), "(&o)", &collection);
    // No default collection: nothing is kept that could be locked, and nothing can be kept until
    // the user makes one (a write would have the daemon ask for a new keyring's password).
    if (std::strcmp(collection, "/") == 0)
        return SecretStore::Status::noKeyring;
    const Variant reply(g_dbus_connection_call_sync(bus.get(), serviceName, collection,
        "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, timeoutMs, ending, &err.error));
    if (err.error)
        return statusOf(err.error);
    GVariant *inner = nullptr;
    g_variant_get(reply.get(), "(v)", &inner);
    const Variant value(inner);
    const bool locked = g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value.get());
    return locked ? SecretStore::Status::locked : SecretStore::Status::success;
}

// Every item of the query that can be read, without unlocking anything. `locked` when an item
// matched but is locked, so a locked item is never taken for a missing one.
SecretStore::Status searchItems(SecretStore::Keychain keychain, const QString &service, const QString *account,
    QList<SecretStore::Item> &items)
{
    items.clear();
    const Attributes query = attributes(keychain, service, account, nullptr);
    ErrorHolder err;
    GList *found = secret_password_searchv_sync(&schema(), query.get(), SECRET_SEARCH_ALL, ending, &err.error);
    if (err.error)
        return statusOf(err.error);

    SecretStore::Status status = SecretStore::Status::success;
    for (GList *node = found; node; node = node->next) {
        if (SECRET_IS_ITEM(node->data) && secret_item_get_locked(SECRET_ITEM(node->data))) {
            status = SecretStore::Status::locked;
            continue;
        }
        auto *retrievable = static_cast<SecretRetrievable *>(node->data);
        SecretStore::Item item;
        item.service = service;
        if (GHashTable *attrs = secret_retrievable_get_attributes(retrievable)) {
            item.account = QString::fromUtf8(static_cast<const char *>(g_hash_table_lookup(attrs, "account")));
            const auto *sync = static_cast<const char *>(g_hash_table_lookup(attrs, "synchronizable"));
            item.synchronizable = sync && qstrcmp(sync, "true") == 0;
            g_hash_table_unref(attrs);
        }
        ErrorHolder valueErr;
        SecretValue *value = secret_retrievable_retrieve_secret_sync(retrievable, ending, &valueErr.error);
        if (valueErr.error) {
            status = statusOf(valueErr.error);
            continue;
        }
        if (value) {
            gsize length = 0;
            const gchar *bytes = secret_value_get(value, &length);
            item.data = QByteArray(bytes, static_cast<qsizetype>(length));
            secret_value_unref(value);
        }
        items.append(item);
    }
    g_list_free_full(found, g_object_unref);
    return status;
}

// `open` tells whether the default collection was there and unlocked.
SecretStore::Status findNow(
    SecretStore::Keychain keychain, const QString &service, const QString &account, QByteArray &data, bool &open)
{
    using Status = SecretStore::Status;
    const Status gate = defaultCollectionState(serviceTimeout);
    open = gate == Status::success;
    if (gate != Status::success && gate != Status::noKeyring)
        return gate;
    QList<SecretStore::Item> items;
    const Status status = searchItems(keychain, service, &account, items);
    if (!items.isEmpty()) {
        data = items.first().data;
        return Status::success;
    }
    return status == Status::success ? Status::itemNotFound : status;
}

SecretStore::Status writeNow(SecretStore::Keychain keychain, const SecretStore::Item &item)
{
    using Status = SecretStore::Status;
    // Storing into a locked collection would raise the unlock prompt; only `unlock` may do that.
    if (const Status gate = defaultCollectionState(serviceTimeout); gate != Status::success)
        return gate;
    const bool sync = item.synchronizable;
    const Attributes stored = attributes(keychain, item.service, &item.account, &sync);
    SecretValue *value
        = secret_value_new(item.data.constData(), static_cast<gssize>(item.data.size()), "application/octet-stream");
    const QByteArray label = QStringLiteral("Brevano: %1 (%2)").arg(item.service, item.account).toUtf8();
    ErrorHolder err;
    // The Secret Service replaces an item whose attributes all match, so this is an update in place.
    const gboolean ok = secret_password_storev_binary_sync(
        &schema(), stored.get(), SECRET_COLLECTION_DEFAULT, label.constData(), value, ending, &err.error);
    secret_value_unref(value);
    if (err.error)
        return statusOf(err.error);
    if (!ok)
        return Status::failed;

    // Only now drop a copy with the other synchronisable value, so exactly one item remains.
    const bool other = !sync;
    const Attributes stale = attributes(keychain, item.service, &item.account, &other);
    ErrorHolder clearErr;
    secret_password_clearv_sync(&schema(), stale.get(), ending, &clearErr.error);
    return Status::success;
}

SecretStore::Status removeNow(SecretStore::Keychain keychain, const QString &service, const QString *account)
{
    using Status = SecretStore::Status;
    if (const Status gate = defaultCollectionState(serviceTimeout); gate != Status::success && gate != Status::noKeyring)
        return gate;
    const Attributes query = attributes(keychain, service, account, nullptr);
    ErrorHolder err;
    const gboolean removed = secret_password_clearv_sync(&schema(), query.get(), ending, &err.error);
    if (err.error)
        return statusOf(err.error);
    return removed || !account ? Status::success : Status::itemNotFound;
}

// Raises the desktop's prompt for the default collection and waits for the user's answer: the
// unlock prompt, or with no default collection yet the prompt to create one.
SecretStore::Status unlockNow()
{
    using Status = SecretStore::Status;
    const Status before = defaultCollectionState(serviceTimeout);
    if (before != Status::locked && before != Status::noKeyring)
        return before;
    ErrorHolder err;
    const Object<SecretService> service(secret_service_get_sync(SECRET_SERVICE_NONE, ending, &err.error));
    if (err.error)
        return statusOf(err.error);
    if (before == Status::noKeyring) {
        const Object<SecretCollection> made(secret_collection_create_sync(
            service.get(), "Login", SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_CREATE_NONE, ending, &err.error));
        // Whatever the prompt reported, the service says whether a keyring is there now.
        return defaultCollectionState(serviceTimeout);
    }
    const Object<SecretCollection> collection(
        secret_collection_for_alias_sync(service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, ending, &err.error));
    if (err.error)
        return statusOf(err.error);
    if (!collection)
        return Status::success;
    GList *objects = g_list_append(nullptr, collection.get());
    GList *unlocked = nullptr;
    secret_service_unlock_sync(service.get(), objects, ending, &unlocked, &err.error);
    g_list_free(objects);
    g_list_free_full(unlocked, g_object_unref);
    if (err.error)
        return statusOf(err.error);
    // A dismissed prompt is no error; the collection's state tells what the user did.
    return defaultCollectionState(serviceTimeout);
}

} // namespace

struct LibsecretSecretStore::Worker
{
    struct Job
    {
        std::function<void()> run;
        bool done = false;
        bool abandoned = false;
    };

    std::chrono::milliseconds bound;
    std::chrono::milliseconds recheck;
    std::mutex mutex;
    std::condition_variable wake; // for the store's thread: a job, a check or the end
    std::condition_variable finished; // for callers: a job is done
    std::deque<std::shared_ptr<Job>> queue;
    bool notAnswering = false;
    bool busy = false;
    bool stopping = false;
    // The Secret Service's name has another owner (or none) since it was last looked at.
    bool serviceMoved = false;
    std::shared_ptr<QPromise<Status>> pendingUnlock;
    GCancellable *const cancel = g_cancellable_new();
    OwnedThread thread;

    // The watch on the Secret Service's name, on a thread and a main context of its own, so a
    // daemon that is started again (or comes back after none) is seen when it happens, whether or
    // not anything asks the keyring then.
    GMainContext *const watchContext = g_main_context_new();
    GMainLoop *const watchLoop = g_main_loop_new(watchContext, FALSE);
    OwnedThread watcher;
    std::optional<std::string> watchedOwner; // the watcher thread's own

    ~Worker()
    {
        g_main_loop_unref(watchLoop);
        g_main_context_unref(watchContext);
        g_object_unref(cancel);
    }

    void ownerSeen(std::string owner)
    {
        const bool first = !watchedOwner;
        if (!first && *watchedOwner == owner)
            return;
        watchedOwner = std::move(owner);
        if (first)
            return; // how the name stood when the watch began
        std::lock_guard lock(mutex);
        serviceMoved = true;
        wake.notify_all();
    }

    void watch()
    {
        g_main_context_push_thread_default(watchContext);
        const guint id = g_bus_watch_name(
            G_BUS_TYPE_SESSION, serviceName, G_BUS_NAME_WATCHER_FLAGS_NONE,
            [](GDBusConnection *, const gchar *, const gchar *owner, gpointer self) {
                static_cast<Worker *>(self)->ownerSeen(owner);
            },
            [](GDBusConnection *, const gchar *, gpointer self) { static_cast<Worker *>(self)->ownerSeen({}); }, this,
            nullptr);
        g_main_loop_run(watchLoop);
        g_bus_unwatch_name(id);
        g_main_context_pop_thread_default(watchContext);
    }

    void stopWatching()
    {
        quitWatching();
        watcher.join();
    }

    void quitWatching()
    {
        // Through the watch's own context: a quit made before its loop runs would be lost.
        GSource *quit = g_idle_source_new();
        g_source_set_callback(
            quit,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop *>(loop));
                return G_SOURCE_REMOVE;
            },
            watchLoop, nullptr);
        g_source_attach(quit, watchContext);
        g_source_unref(quit);
    }

    // The store's end, or the process's: the thread stops, its call in flight is cancelled, and
    // callers still waiting hear at once.
    void stop()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            wake.notify_all();
            finished.notify_all();
        }
        g_cancellable_cancel(cancel);
    }

    // Remembers a keyring that did not answer (the caller holds `mutex`).
    void markNotAnswering()
    {
        if (notAnswering)
            return;
        qCWarning(lcKeyring) << "the keyring did not answer; keyring calls answer at once until it answers again";
        notAnswering = true;
        wake.notify_all();
        finished.notify_all();
    }

    // Runs the work on the store's thread; nothing when it did not end within the bound. Work that
    // has not begun by then is dropped, so a write the caller was told failed is not made later.
    template <typename R> std::optional<R> call(std::function<R()> work)
    {
        auto result = std::make_shared<std::optional<R>>();
        auto job = std::make_shared<Job>();
        job->run = [work = std::move(work), result] { *result = work(); };
        std::unique_lock lock(mutex);
        if (notAnswering)
            return std::nullopt;
        queue.push_back(job);
        wake.notify_all();
        // A keyring found not answering meanwhile (by another call or the first check) ends the
        // wait at once.
        if (!finished.wait_for(lock, bound, [&] { return job->done || notAnswering || stopping; }) || !job->done) {
            job->abandoned = true;
            // A store (or process) that is ending is no sign of a keyring that does not answer.
            if (!stopping)
                markNotAnswering();
            return std::nullopt;
        }
        return std::move(*result);
    }

    Status answer(std::optional<Status> status)
    {
        if (status && *status != Status::notAnswering)
            return *status;
        std::lock_guard lock(mutex);
        markNotAnswering();
        return Status::notAnswering;
    }

    // A call found the default collection there and unlocked while our prompt is open: it was
    // unlocked (or made) elsewhere. Its askers are answered now, not when the user happens to close the prompt. The
    // prompt itself is left to the desktop: dismissing it from here can bring the keyring daemon
    // down, and once the keyring is open whatever the user answers changes nothing.
    void settleUnlock()
    {
        std::shared_ptr<QPromise<Status>> done;
        {
            std::lock_guard lock(mutex);
            done = std::exchange(pendingUnlock, nullptr);
        }
        if (!done)
            return;
        qCInfo(lcKeyring) << "the keyring was unlocked elsewhere; the open unlock prompt is left to the desktop";
        done->addResult(Status::success);
        done->finish();
    }

    // The Secret Service is another process now (or none): a fresh connection, and its state told
    // to the program, so the window and the screens settle without anyone asking (the caller
    // holds `mutex`, which is released meanwhile).
    void followMove(std::unique_lock<std::mutex> &lock)
    {
        serviceMoved = false;
        busy = true;
        lock.unlock();
        {
            std::lock_guard owner(ownerMutex);
            freshConnectionAsked = true;
        }
        const Status now = defaultCollectionState(static_cast<int>(bound.count()));
        lock.lock();
        busy = false;
        if (stopping)
            return;
        if (now == Status::notAnswering)
            markNotAnswering();
        else
            notAnswering = false;
        lock.unlock();
        qCInfo(lcKeyring) << "the Secret Service changed; it answers" << static_cast<int>(now);
        KeyringAnswers::shared().serviceChanged(now);
        if (now == Status::success)
            settleUnlock();
        lock.lock();
    }

    void loop()
    {
        ending = cancel;
        // libsecret's objects made on this thread deliver their signals here, not on whatever
        // thread runs the process's default main context; drained after each call.
        GMainContext *const own = g_main_context_new();
        g_main_context_push_thread_default(own);
        const auto drain = [own] {
            while (g_main_context_iteration(own, FALSE)) { }
        };
        struct Popped
        {
            GMainContext *context;
            ~Popped()
            {
                g_main_context_pop_thread_default(context);
                g_main_context_unref(context);
            }
        } popped {own};
        std::unique_lock lock(mutex);
        // A first check as soon as the store exists: a keyring that does not answer is then known
        // by the time the first call comes, or that call's wait ends with this check's.
        busy = true;
        lock.unlock();
        const Status first = defaultCollectionState(static_cast<int>(bound.count()));
        lock.lock();
        busy = false;
        if (first == Status::notAnswering)
            markNotAnswering();
        for (;;) {
            wake.wait(lock, [&] { return stopping || !queue.empty() || notAnswering || serviceMoved; });
            if (stopping)
                return;
            if (serviceMoved) {
                followMove(lock);
                drain();
                if (stopping)
                    return;
                continue;
            }
            if (!queue.empty()) {
                const std::shared_ptr<Job> job = queue.front();
                queue.pop_front();
                if (job->abandoned)
                    continue;
                busy = true;
                lock.unlock();
                job->run();
                drain();
                lock.lock();
                busy = false;
                job->done = true;
                finished.notify_all();
                continue;
            }
            // Not answering and nothing to do: see whether it answers again, with the callers'
            // bound (a check is cancelled when the store ends).
            busy = true;
            lock.unlock();
            const Status now = defaultCollectionState(static_cast<int>(bound.count()));
            lock.lock();
            busy = false;
            if (stopping)
                return;
            if (now != Status::notAnswering) {
                qCInfo(lcKeyring) << "the keyring answers again";
                notAnswering = false;
                continue;
            }
            wake.wait_for(lock, recheck, [&] { return stopping || !queue.empty() || serviceMoved; });
        }
    }
};

LibsecretSecretStore::LibsecretSecretStore(std::chrono::milliseconds bound, std::chrono::milliseconds recheck)
    : m_worker(std::make_shared<Worker>())
{
    m_worker->bound = bound;
    m_worker->recheck = recheck;
    const std::weak_ptr<Worker> stopped = m_worker;
    m_worker->thread = OwnedThread([worker = m_worker] { worker->loop(); }, [stopped] {
        if (const auto worker = stopped.lock())
            worker->stop();
    });
    m_worker->watcher = OwnedThread([worker = m_worker] { worker->watch(); }, [stopped] {
        if (const auto worker = stopped.lock())
            worker->quitWatching();
    });
}

LibsecretSecretStore::~LibsecretSecretStore()
{
    bool busy = false;
    {
        std::lock_guard lock(m_worker->mutex);
        busy = m_worker->busy;
    }
    m_worker->stop();
    m_worker->stopWatching();
    // A call that still runs (the cancel reaches D-Bus calls, not every wait inside the keyring
    // library) is left to end by itself; it holds its own share of the state, and the process's
    // end waits for it.
    if (busy)
        m_worker->thread.release();
    else
        m_worker->thread.join();
}

void LibsecretSecretStore::reconnect()
{
    {
        std::lock_guard owner(ownerMutex);
        freshConnectionAsked = true;
    }
    // Asked again now, rather than at the store's next check.
    std::lock_guard lock(m_worker->mutex);
    if (m_worker->notAnswering)
        qCInfo(lcKeyring) << "asked to try the keyring again";
    m_worker->notAnswering = false;
}

void LibsecretSecretStore::setBound(std::chrono::milliseconds bound)
{
    std::lock_guard lock(m_worker->mutex);
    m_worker->bound = bound;
}

SecretStore::Status LibsecretSecretStore::find(
    Keychain keychain, const QString &service, const QString &account, QByteArray &data)
{
    struct Found
    {
        Status status;
        QByteArray bytes;
        bool open;
    };
    auto found = m_worker->call<Found>([keychain, service, account] {
        Found result {Status::failed, {}, false};
        result.status = findNow(keychain, service, account, result.bytes, result.open);
        return result;
    });
    const Status status = m_worker->answer(found ? std::optional(found->status) : std::nullopt);
    if (status == Status::success)
        data = found->bytes;
    if (found && found->open && (status == Status::success || status == Status::itemNotFound))
        m_worker->settleUnlock();
    return status;
}

SecretStore::Status LibsecretSecretStore::write(Keychain keychain, const Item &item)
{
    return m_worker->answer(m_worker->call<Status>([keychain, item] { return writeNow(keychain, item); }));
}

SecretStore::Status LibsecretSecretStore::remove(Keychain keychain, const QString &service, const QString &account)
{
    return m_worker->answer(
        m_worker->call<Status>([keychain, service, account] { return removeNow(keychain, service, &account); }));
}

SecretStore::Status LibsecretSecretStore::list(Keychain keychain, const QString &service, QList<Item> &items)
{
    items.clear();
    struct Listed
    {
        Status status;
        QList<Item> items;
        bool open;
    };
    auto found = m_worker->call<Listed>([keychain, service] {
        Listed result {defaultCollectionState(serviceTimeout), {}, false};
        result.open = result.status == Status::success;
        // With no keyring yet, whatever other keyrings hold is still found.
        if (result.status == Status::success || result.status == Status::noKeyring)
            result.status = searchItems(keychain, service, nullptr, result.items);
        return result;
    });
    const Status status = m_worker->answer(found ? std::optional(found->status) : std::nullopt);
    if (found && status != Status::notAnswering)
        items = found->items;
    if (found && found->open && status == Status::success)
        m_worker->settleUnlock();
    return status;
}

SecretStore::Status LibsecretSecretStore::removeAll(Keychain keychain, const QString &service)
{
    return m_worker->answer(
        m_worker->call<Status>([keychain, service] { return removeNow(keychain, service, nullptr); }));
}

SecretStore::Status LibsecretSecretStore::state()
{
    const Status status
        = m_worker->answer(m_worker->call<Status>([] { return defaultCollectionState(serviceTimeout); }));
    if (status == Status::success)
        m_worker->settleUnlock();
    return status;
}

QCoro::Task<SecretStore::Status> LibsecretSecretStore::unlock()
{
    std::shared_ptr<QPromise<Status>> promise;
    {
        std::lock_guard lock(m_worker->mutex);
        if (m_worker->notAnswering)
            co_return Status::notAnswering;
        if (!m_worker->pendingUnlock) {
            auto promise = std::make_shared<QPromise<Status>>();
            promise->start();
            m_worker->pendingUnlock = promise;
            // The prompt may stay open for minutes: it gets a thread of its own, so the store's
            // thread keeps answering (`locked`) meanwhile.
            const auto prompt = [worker = m_worker, promise] {
                ending = worker->cancel;
                GMainContext *const own = g_main_context_new();
                g_main_context_push_thread_default(own);
                const Status status = unlockNow();
                g_main_context_pop_thread_default(own);
                g_main_context_unref(own);
                bool ours = false;
                {
                    std::lock_guard lock(worker->mutex);
                    // Not when an unlock made elsewhere answered its askers already: a prompt
                    // opened since is another's.
                    ours = worker->pendingUnlock == promise;
                    if (ours)
                        worker->pendingUnlock.reset();
                    if (status == Status::notAnswering)
                        worker->markNotAnswering();
                }
                if (ours) {
                    promise->addResult(status);
                    promise->finish();
                }
            };
            // Not waited for here; the process's end cancels it and waits for it.
            const auto cancelPrompt = [stopped = std::weak_ptr<Worker>(m_worker)] {
                if (const auto worker = stopped.lock())
                    g_cancellable_cancel(worker->cancel);
            };
            OwnedThread(prompt, cancelPrompt).release();
        }
        promise = m_worker->pendingUnlock;
    }
    const QFuture<Status> answer = promise->future();
    co_await answer;
    co_return answer.result();
}
