/*
 * Answers settings lookups from two JSON objects, the fetched one first and the registered
 * defaults behind it, both guarded by one mutex. A fetch replaces the first object whole, and only
 * after the answer has passed every test, so a failed one leaves the values in force as they were.
 * Start-up registers the defaults, routes the data model's switches here and then starts the
 * fetch, so lookups have values before any answer arrives.
 */
#include "app/core/RemoteConfig.h"

#include "app/core/BuildInfo.h"
#include "app/core/NetworkError.h"
#include "app/core/Telemetry.h"
#include "app/core/UserDefaults.h"
#include "app/model/RemoteFlags.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRemoteConfig, "brevano.remoteconfig", QtInfoMsg)

namespace {

const QString defaultDocumentUrl = QStringLiteral("https://vandrelstudio.com/brevano/remote-config.json");

} // namespace

// The instance is a child of the application object, which deletes it: call this after the
// application is made and keep no use of the reference beyond its end.
RemoteConfig &RemoteConfig::shared()
{
    static RemoteConfig *instance = new RemoteConfig(QCoreApplication::instance());
    return *instance;
}

RemoteConfig::RemoteConfig(QObject *parent)
    : QObject(parent)
{ }

QUrl RemoteConfig::documentUrl()
{
    if (const auto configured = UserDefaults::standard().stringValue(urlKey())) {
        // Strict mode rejects a malformed address instead of mending it. A setting that fails, or
        // names another scheme such as `ftp`, is passed over for the built-in address.
        const QUrl url(*configured, QUrl::StrictMode);
        if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
            return url;
    }
    return QUrl(defaultDocumentUrl);
}

void RemoteConfig::setDefaults(const QJsonObject &defaults)
{
    std::lock_guard lock(m_mutex);
    m_defaults = defaults;
}

QCoro::Task<void> RemoteConfig::fetchAndActivate()
{
    const QUrl url = documentUrl();
    HttpRequest request(url);
    request.setHeader("Accept", "application/json");
    request.maxResponseBytes = 1024 * 1024;
    HttpResponse response;
    try {
        response = co_await Telemetry::data(request);
    } catch (const NetworkError &error) {
        // The locks in this coroutine sit in small scopes so that none is held across `co_await`:
        // a suspended fetch would otherwise block every reader.
        std::lock_guard lock(m_mutex);
        m_noConnection = error.kind() == NetworkError::Kind::offline;
        throw;
    }
    {
        // Any answer, even a 500, shows that there was a connection, so the flag is cleared before
        // the status is judged.
        std::lock_guard lock(m_mutex);
        m_noConnection = false;
    }
    if (!response.isSuccess()) {
        throw FetchError(QStringLiteral("The app's settings couldn't be downloaded."),
            QStringLiteral("remote configuration answered %1").arg(response.status));
    }
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        throw FetchError(QStringLiteral("The app's settings couldn't be read."),
            QStringLiteral("remote configuration is not a JSON object: %1").arg(parseError.errorString()));
    }
    const QJsonObject active = document.object();
    {
        // The new object replaces the old one without merging: a key that has gone from the
        // document falls back to its default.
        std::lock_guard lock(m_mutex);
        m_active = active;
    }
    qCInfo(lcRemoteConfig) << "activated" << active.size() << "values";
    // Emitted with the mutex released. It is not recursive, so a directly connected slot that
    // reads a value would otherwise deadlock.
    Q_EMIT activated();
}

bool RemoteConfig::lastFetchFoundNoConnection() const
{
    std::lock_guard lock(m_mutex);
    return m_noConnection;
}

std::optional<QJsonValue> RemoteConfig::value(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    // A null in the document counts as no value: with `"ai_model": null` the default still
    // answers.
    const auto active = m_active.constFind(key);
    if (active != m_active.constEnd() && !active->isNull() && !active->isUndefined())
        return *active;
    const auto fallback = m_defaults.constFind(key);
    if (fallback != m_defaults.constEnd() && !fallback->isNull() && !fallback->isUndefined())
        return *fallback;
    return std::nullopt;
}

bool RemoteConfig::boolValue(const QString &key) const
{
    // So " Yes " is true, "enabled" is false, and any number but 0 is true.
    const auto v = value(key);
    if (!v)
        return false;
    if (v->isBool())
        return v->toBool();
    if (v->isString()) {
        const QString text = v->toString().trimmed().toLower();
        return text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes")
            || text == QLatin1String("on");
    }
    if (v->isDouble())
        return v->toDouble() != 0.0;
    return false;
}

QString RemoteConfig::stringValue(const QString &key) const
{
    const auto v = value(key);
    if (!v)
        return {};
    if (v->isString())
        return v->toString();
    if (v->isBool())
        return v->toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v->isDouble()) {
        const QVariant raw = v->toVariant();
        return raw.toString();
    }
    return {};
}

void configureRemoteConfig()
{
    RemoteConfig &config = RemoteConfig::shared();
    config.setDefaults({
        {QStringLiteral("ai_model"), QStringLiteral("gemini-3.1-flash-lite")},
        {QStringLiteral("enable_google"), BuildInfo::enableGoogleDefault()},
        {QStringLiteral("release_automation_enabled"), BuildInfo::releaseAutomationDefault()},
    });
    config.configure();
    // The data model and every screen read the switches through RemoteFlags, so one source
    // decides them; a key without a value reads as the model's default (off).
    RemoteFlags::install([](const QString &key) -> std::optional<bool> {
        // Asked first because `boolValue` gives false both for a missing key and for a real false,
        // and the model must tell them apart.
        if (!RemoteConfig::shared().value(key))
            return std::nullopt;
        return RemoteConfig::shared().boolValue(key);
    });
    // The configuration comes in as a parameter, not a capture: parameters are copied into the
    // coroutine's frame, while captures would die with the lambda when this function returns, with
    // the fetch still suspended.
    auto fetch = [](RemoteConfig *config) -> QCoro::Task<void> {
        try {
            co_await config->fetchAndActivate();
        } catch (const std::exception &error) {
            qCInfo(lcRemoteConfig) << "fetch failed; the defaults stay in force";
            Telemetry::reportError(error, QStringLiteral("remoteConfig.fetch"), std::nullopt, true);
        }
    };
    fetch(&config);
}

QString remoteConfigString(const QString &key)
{
    return RemoteConfig::shared().stringValue(key).trimmed();
}
