#include "app/core/LibsecretSecretStore.h"

#include <QLoggingCategory>
#include <libsecret/secret.h>
#include <memory>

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
    if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR || error->domain == G_SPAWN_ERROR)
        return SecretStore::Status::unavailable;
    return SecretStore::Status::failed;
}

} // namespace

SecretStore::Status LibsecretSecretStore::find(
    Keychain keychain, const QString &service, const QString &account, QByteArray &data)
{
    const Attributes query = attributes(keychain, service, &account, nullptr);
    ErrorHolder err;
    SecretValue *value = secret_password_lookupv_binary_sync(&schema(), query.get(), nullptr, &err.error);
    if (err.error)
        return statusOf(err.error);
    if (!value)
        return Status::itemNotFound;
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    data = QByteArray(bytes, static_cast<qsizetype>(length));
    secret_value_unref(value);
    return Status::success;
}

SecretStore::Status LibsecretSecretStore::write(Keychain keychain, const Item &item)
{
    const bool sync = item.synchronizable;
    const Attributes stored = attributes(keychain, item.service, &item.account, &sync);
    SecretValue *value
        = secret_value_new(item.data.constData(), static_cast<gssize>(item.data.size()), "application/octet-stream");
    const QByteArray label = QStringLiteral("Brevano: %1 (%2)").arg(item.service, item.account).toUtf8();
    ErrorHolder err;
    // The Secret Service replaces an item whose attributes all match, so this is an update in place.
    const gboolean ok = secret_password_storev_binary_sync(
        &schema(), stored.get(), SECRET_COLLECTION_DEFAULT, label.constData(), value, nullptr, &err.error);
    secret_value_unref(value);
    if (err.error)
        return statusOf(err.error);
    if (!ok)
        return Status::failed;

    // Only now drop a copy with the other synchronisable value, so exactly one item remains.
    const bool other = !sync;
    const Attributes stale = attributes(keychain, item.service, &item.account, &other);
    ErrorHolder clearErr;
    secret_password_clearv_sync(&schema(), stale.get(), nullptr, &clearErr.error);
    return Status::success;
}

SecretStore::Status LibsecretSecretStore::remove(Keychain keychain, const QString &service, const QString &account)
{
    const Attributes query = attributes(keychain, service, &account, nullptr);
    ErrorHolder err;
    const gboolean removed = secret_password_clearv_sync(&schema(), query.get(), nullptr, &err.error);
    if (err.error)
        return statusOf(err.error);
    return removed ? Status::success : Status::itemNotFound;
}

SecretStore::Status LibsecretSecretStore::list(Keychain keychain, const QString &service, QList<Item> &items)
{
    items.clear();
    const Attributes query = attributes(keychain, service, nullptr, nullptr);
    ErrorHolder err;
    GList *found = secret_password_searchv_sync(&schema(), query.get(),
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK), nullptr, &err.error);
    if (err.error)
        return statusOf(err.error);

    Status status = Status::success;
    for (GList *node = found; node; node = node->next) {
        auto *retrievable = static_cast<SecretRetrievable *>(node->data);
        GHashTable *attrs = secret_retrievable_get_attributes(retrievable);
        Item item;
        item.service = service;
        if (attrs) {
            item.account = QString::fromUtf8(static_cast<const char *>(g_hash_table_lookup(attrs, "account")));
            const auto *sync = static_cast<const char *>(g_hash_table_lookup(attrs, "synchronizable"));
            item.synchronizable = sync && qstrcmp(sync, "true") == 0;
            g_hash_table_unref(attrs);
        }
        ErrorHolder valueErr;
        SecretValue *value = secret_retrievable_retrieve_secret_sync(retrievable, nullptr, &valueErr.error);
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

SecretStore::Status LibsecretSecretStore::removeAll(Keychain keychain, const QString &service)
{
    const Attributes query = attributes(keychain, service, nullptr, nullptr);
    ErrorHolder err;
    secret_password_clearv_sync(&schema(), query.get(), nullptr, &err.error);
    if (err.error)
        return statusOf(err.error);
    return Status::success;
}
