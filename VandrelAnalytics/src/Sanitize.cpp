#include "Sanitize.h"

#include "Json.h"

namespace vandrel::sanitize {

const QSet<QString> &sensitiveKeyFragments()
{
    // "token" already covers access_token, refresh_token and the like; the fragments after "ssn"
    // catch keys and signed assertions that the original list let through.
    static const QSet<QString> fragments {
        QStringLiteral("password"),
        QStringLiteral("passwd"),
        QStringLiteral("secret"),
        QStringLiteral("token"),
        QStringLiteral("apikey"),
        QStringLiteral("api_key"),
        QStringLiteral("authorization"),
        QStringLiteral("auth"),
        QStringLiteral("bearer"),
        QStringLiteral("session"),
        QStringLiteral("cookie"),
        QStringLiteral("x-api-key"),
        QStringLiteral("credit_card"),
        QStringLiteral("creditcard"),
        QStringLiteral("card_number"),
        QStringLiteral("cvv"),
        QStringLiteral("ssn"),
        QStringLiteral("private_key"),
        QStringLiteral("privatekey"),
        QStringLiteral("private-key"),
        QStringLiteral("api-key"),
        QStringLiteral("jwt"),
        QStringLiteral("assertion"),
        QStringLiteral("passphrase"),
    };
    return fragments;
}

const QSet<QString> &reservedRowKeys()
{
    static const QSet<QString> keys {
        QStringLiteral("event_name"),
        QStringLiteral("category"),
        QStringLiteral("occurred_at"),
        QStringLiteral("device_id"),
        QStringLiteral("session_id"),
        QStringLiteral("platform"),
        QStringLiteral("os_name"),
        QStringLiteral("os_version"),
        QStringLiteral("device_model"),
        QStringLiteral("device_brand"),
        QStringLiteral("device_type"),
        QStringLiteral("app_id"),
        QStringLiteral("app_version"),
        QStringLiteral("app_build"),
        QStringLiteral("sdk_version"),
        QStringLiteral("locale"),
        QStringLiteral("device_language"),
        QStringLiteral("region"),
        QStringLiteral("timezone"),
        QStringLiteral("screen_resolution"),
        QStringLiteral("is_debug"),
        QStringLiteral("icloud_id"),
        QStringLiteral("user_id"),
        QStringLiteral("person_id"),
        QStringLiteral("screen_name"),
    };
    return keys;
}

bool isSensitiveKey(const QString &key)
{
    const QString lower = key.toLower();
    for (const QString &fragment : sensitiveKeyFragments()) {
        if (lower.contains(fragment))
            return true;
    }
    return false;
}

QVariant redactSensitive(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QVariantMap out;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            out.insert(it.key(),
                isSensitiveKey(it.key()) ? QVariant(QStringLiteral("<redacted>")) : redactSensitive(it.value()));
        return out;
    }
    case QMetaType::QVariantHash: {
        const QVariantHash hash = value.toHash();
        QVariantHash out;
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            out.insert(it.key(),
                isSensitiveKey(it.key()) ? QVariant(QStringLiteral("<redacted>")) : redactSensitive(it.value()));
        return out;
    }
    case QMetaType::QVariantList: {
        QVariantList out;
        for (const QVariant &item : value.toList())
            out.append(redactSensitive(item));
        return out;
    }
    default:
        return value;
    }
}

std::optional<QVariantMap> redactSensitive(const std::optional<QVariantMap> &properties)
{
    if (!properties)
        return std::nullopt;
    return redactSensitive(QVariant(*properties)).toMap();
}

QVariantMap jsonSafeProperties(const QVariantMap &properties)
{
    QVariantMap out;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        if (json::isValid(it.value()))
            out.insert(it.key(), it.value());
    }
    return out;
}

bool isUnreservedKey(const QString &key)
{
    return !reservedRowKeys().contains(key);
}

std::optional<QVariantMap> redactedForRow(const std::optional<QVariantMap> &properties)
{
    if (!properties)
        return std::nullopt;
    QVariantMap safe = jsonSafeProperties(*redactSensitive(properties));
    if (safe.isEmpty())
        return std::nullopt;
    return safe;
}

} // namespace vandrel::sanitize
