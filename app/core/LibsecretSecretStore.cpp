#include "app/core/LibsecretSecretStore.h"

#include <QCoroFuture>
#include <QFuture>
#include <QLoggingCategory>
#include <cstring>
#include <libsecret/secret.h>
#include <memory>
#include <optional>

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
    // Cut short by the store's end (the quit): whether the keyring made it is not known.
    if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED)
        return SecretStore::Status::notAnswering;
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

// The store's own threads end their calls with it, so none holds the program's exit.
GCancellable *ending()
{
    return KeyringWorker::ending();
}

// The D-Bus default, for calls made on the store's own threads (their callers wait with a bound).
constexpr int serviceTimeout = -1;

// libsecret's connection to a Secret Service that is not the one running now: the next call makes
// a fresh one.
void dropConnection()
{
    secret_service_disconnect();
}

// Whether this program's items can be read now: `locked` when the default collection is locked.
// Asked of the service each time (a cached property could be stale), directly over D-Bus, since
// libsecret has no call that reads the lock state without offering to unlock. Every call of the
// store begins here, so it also makes sure libsecret talks to the Secret Service that runs now.
SecretStore::Status defaultCollectionState(int timeoutMs)
{
    ErrorHolder err;
    const Object<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, ending(), &err.error));
    // No session bus (none named, one named that is gone, or none that could be started): not a
    // keyring failure, and not a missing keyring daemon either; the user is told which.
    if (err.error) {
        qCWarning(lcKeyring) << "no session bus:" << g_quark_to_string(err.error->domain) << err.error->code;
        return SecretStore::Status::noSessionBus;
    }
    KeyringConnection::follow(bus.get(), timeoutMs, ending(), dropConnection);
    const Variant alias(g_dbus_connection_call_sync(bus.get(), KeyringConnection::serviceName, KeyringConnection::servicePath,
        "org.freedesktop.Secret.Service", "ReadAlias", g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"),
        G_DBUS_CALL_FLAGS_NONE, timeoutMs, ending(), &err.error));
    if (err.error)
        return statusOf(err.error);
    const char *collection = nullptr;
    g_variant_get(alias.get(), "(&o)", &collection);
    // No default collection: nothing is kept that could be locked, and nothing can be kept until
    // the user makes one (a write would have the daemon ask for a new keyring's password).
    if (std::strcmp(collection, "/") == 0)
        return SecretStore::Status::noKeyring;
    const Variant reply(g_dbus_connection_call_sync(bus.get(), KeyringConnection::serviceName, collection,
        "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, timeoutMs, ending(), &err.error));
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
    GList *found = secret_password_searchv_sync(&schema(), query.get(), SECRET_SEARCH_ALL, ending(), &err.error);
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
        SecretValue *value = secret_retrievable_retrieve_secret_sync(retrievable, ending(), &valueErr.error);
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

// Deletes every unlocked item of the query, each with a call of its own; `removed` tells whether
// any went. Not libsecret's own clear: a delete of it that fails (cancelled at the store's end,
// or a daemon that went away before answering) answers its task twice, as failed and then as
// done, where a task may be answered only once; an item's own delete answers once.
SecretStore::Status clearItems(const Attributes &query, bool &removed)
{
    using Status = SecretStore::Status;
    removed = false;
    ErrorHolder err;
    GList *found = secret_password_searchv_sync(&schema(), query.get(), SECRET_SEARCH_ALL, ending(), &err.error);
    if (err.error)
        return statusOf(err.error);
    Status status = Status::success;
    for (GList *node = found; node && status == Status::success; node = node->next) {
        if (!SECRET_IS_ITEM(node->data)) {
            status = Status::failed; // no item of the Secret Service's: nothing it could delete
            continue;
        }
        auto *item = SECRET_ITEM(node->data);
        // As the service's own clear: a locked item is not this call's to remove.
        if (secret_item_get_locked(item))
            continue;
        ErrorHolder deleteErr;
        if (secret_item_delete_sync(item, ending(), &deleteErr.error))
            removed = true;
        else if (deleteErr.error)
            status = statusOf(deleteErr.error);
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
        &schema(), stored.get(), SECRET_COLLECTION_DEFAULT, label.constData(), value, ending(), &err.error);
    secret_value_unref(value);
    if (err.error)
        return statusOf(err.error);
    if (!ok)
        return Status::failed;

    // Only now drop a copy with the other synchronisable value, so exactly one item remains (a
    // copy left by a failure here is dropped by the next write or delete).
    const bool other = !sync;
    bool removed = false;
    clearItems(attributes(keychain, item.service, &item.account, &other), removed);
    return Status::success;
}

SecretStore::Status removeNow(SecretStore::Keychain keychain, const QString &service, const QString *account)
{
    using Status = SecretStore::Status;
    if (const Status gate = defaultCollectionState(serviceTimeout); gate != Status::success && gate != Status::noKeyring)
        return gate;
    bool removed = false;
    if (const Status status = clearItems(attributes(keychain, service, account, nullptr), removed);
        status != Status::success)
        return status;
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
    const Object<SecretService> service(secret_service_get_sync(SECRET_SERVICE_NONE, ending(), &err.error));
    if (err.error)
        return statusOf(err.error);
    if (before == Status::noKeyring) {
        const Object<SecretCollection> made(secret_collection_create_sync(
            service.get(), "Login", SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_CREATE_NONE, ending(), &err.error));
        // Whatever the prompt reported, the service says whether a keyring is there now.
        return defaultCollectionState(serviceTimeout);
    }
    const Object<SecretCollection> collection(
        secret_collection_for_alias_sync(service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, ending(), &err.error));
    if (err.error)
        return statusOf(err.error);
    if (!collection)
        return Status::success;
    GList *objects = g_list_append(nullptr, collection.get());
    GList *unlocked = nullptr;
    secret_service_unlock_sync(service.get(), objects, ending(), &unlocked, &err.error);
    g_list_free(objects);
    g_list_free_full(unlocked, g_object_unref);
    if (err.error)
        return statusOf(err.error);
    // A dismissed prompt is no error; the collection's state tells what the user did.
    return defaultCollectionState(serviceTimeout);
}

} // namespace


LibsecretSecretStore::LibsecretSecretStore(std::chrono::milliseconds bound, std::chrono::milliseconds recheck)
    : m_news(m_unlock)
    , m_worker(
          bound, recheck, [](int timeoutMs) { return defaultCollectionState(timeoutMs); },
          [news = m_news](Status now) mutable { news.serviceChanged(now); })
    , m_watch([this] {
        KeyringConnection::askFresh();
        m_worker.serviceMoved();
    })
{ }

LibsecretSecretStore::~LibsecretSecretStore() = default;

void LibsecretSecretStore::reconnect()
{
    KeyringConnection::askFresh();
    // Asked again now, rather than at the store's next check.
    m_worker.tryAgain();
}

void LibsecretSecretStore::setBound(std::chrono::milliseconds bound)
{
    m_worker.setBound(bound);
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
    auto found = m_worker.call<Found>([keychain, service, account] {
        Found result {Status::failed, {}, false};
        result.status = findNow(keychain, service, account, result.bytes, result.open);
        return result;
    });
    const Status status = m_worker.answer(found ? std::optional(found->status) : std::nullopt);
    if (status == Status::success)
        data = found->bytes;
    if (found && found->open && (status == Status::success || status == Status::itemNotFound))
        m_news.seenOpen();
    return status;
}

SecretStore::Status LibsecretSecretStore::write(Keychain keychain, const Item &item)
{
    return m_worker.answer(m_worker.call<Status>([keychain, item] { return writeNow(keychain, item); }));
}

SecretStore::Status LibsecretSecretStore::remove(Keychain keychain, const QString &service, const QString &account)
{
    return m_worker.answer(
        m_worker.call<Status>([keychain, service, account] { return removeNow(keychain, service, &account); }));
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
    auto found = m_worker.call<Listed>([keychain, service] {
        Listed result {defaultCollectionState(serviceTimeout), {}, false};
        result.open = result.status == Status::success;
        // With no keyring yet, whatever other keyrings hold is still found.
        if (result.status == Status::success || result.status == Status::noKeyring)
            result.status = searchItems(keychain, service, nullptr, result.items);
        return result;
    });
    const Status status = m_worker.answer(found ? std::optional(found->status) : std::nullopt);
    if (found && status != Status::notAnswering)
        items = found->items;
    if (found && found->open && status == Status::success)
        m_news.seenOpen();
    return status;
}

SecretStore::Status LibsecretSecretStore::removeAll(Keychain keychain, const QString &service)
{
    return m_worker.answer(
        m_worker.call<Status>([keychain, service] { return removeNow(keychain, service, nullptr); }));
}

SecretStore::Status LibsecretSecretStore::state()
{
    const Status status
        = m_worker.answer(m_worker.call<Status>([] { return defaultCollectionState(serviceTimeout); }));
    if (status == Status::success)
        m_news.seenOpen();
    return status;
}

QCoro::Task<SecretStore::Status> LibsecretSecretStore::unlock()
{
    if (m_worker.givenUp())
        co_return Status::notAnswering;
    const KeyringWorker::Share worker = m_worker.share();
    const auto prompt = [worker] {
        worker.enter();
        // libsecret's objects made here deliver their signals on this thread's own context.
        GMainContext *const own = g_main_context_new();
        g_main_context_push_thread_default(own);
        const Status status = unlockNow();
        g_main_context_pop_thread_default(own);
        g_main_context_unref(own);
        if (status == Status::notAnswering)
            worker.markNotAnswering();
        return status;
    };
    const QFuture<Status> answer = m_unlock.ask(prompt, [worker] { worker.cancel(); });
    co_await answer;
    co_return answer.result();
}
