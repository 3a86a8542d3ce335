#pragma once

#include "app/core/BrevanoError.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <mutex>

// Feature switches and service settings delivered from the maker's configuration document: a
// JSON object of keys and values at an address that is a setting. Registered defaults apply until
// a fetch-and-activate succeeds; the fetched values then win. Values are read at every use.
// Configured and fetched on the main thread; values may be read from any thread (exports read
// the switches through the data model).
class RemoteConfig : public QObject
{
    Q_OBJECT
public:
    class FetchError : public BrevanoError
    {
    public:
        using BrevanoError::BrevanoError;
    };

    static QString urlKey() { return QStringLiteral("remoteConfig.url"); }

    static RemoteConfig &shared();
    explicit RemoteConfig(QObject *parent = nullptr);

    // The one configuration call (the client's own settings); nothing else is needed.
    void configure() { }
    void setDefaults(const QJsonObject &defaults);
    // Fetches the document through the instrumented call and activates it at once. Throws
    // NetworkError, Cancelled or FetchError (an answer that is not 2xx or not a JSON object).
    QCoro::Task<void> fetchAndActivate();

    // The active value (fetched, else default), or none.
    std::optional<QJsonValue> value(const QString &key) const;
    // true/false, or a text such as "true", "1", "yes", "on"; anything else is false.
    bool boolValue(const QString &key) const;
    // Texts as they are, Booleans and numbers as text; anything else is empty.
    QString stringValue(const QString &key) const;

    static QUrl documentUrl();

    // Whether the last fetch failed because the computer had no connection (none made yet: false).
    bool lastFetchFoundNoConnection() const;

Q_SIGNALS:
    void activated();

private:
    mutable std::mutex m_mutex;
    QJsonObject m_defaults;
    QJsonObject m_active;
    bool m_noConnection = false;
};

// Registers the defaults ("ai_model", and the build's defaults of "enable_google" and
// "release_automation_enabled", see BuildInfo) and starts
// the one fetch-and-activate of the run without waiting for it; a failed fetch is reported to
// telemetry as "remoteConfig.fetch" and otherwise ignored.
void configureRemoteConfig();
// The key's text value trimmed of white space and line breaks; empty when it has none.
QString remoteConfigString(const QString &key);
