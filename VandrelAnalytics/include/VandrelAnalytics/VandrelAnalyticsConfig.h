#pragma once

#include "VandrelAnalytics/Export.h"

#include <QSharedDataPointer>
#include <QString>
#include <QUrl>
#include <optional>

// What the host application tells the framework at start-up. A value: every field is fixed when
// it is made. `projectKey` and `apiKey` must not be empty; a configuration that breaks this is
// accepted but sends nothing.
class VANDREL_EXPORT VandrelAnalyticsConfig
{
public:
    // Fields in this order; `isDebug` left out means `defaultIsDebug()`. An empty iCloud container
    // counts as none. Intervals are seconds.
    explicit VandrelAnalyticsConfig(const QString &projectKey, bool events = false, bool revenue = false,
        bool crashes = false, bool network = false, const std::optional<QString> &iCloudContainer = std::nullopt,
        bool testMode = false, std::optional<bool> isDebug = std::nullopt, double flushInterval = 5.0,
        double sessionTimeout = 1800.0, const QUrl &serverUrl = defaultServerUrl(),
        const QString &apiKey = defaultApiKey());
    VandrelAnalyticsConfig(const VandrelAnalyticsConfig &other);
    VandrelAnalyticsConfig &operator=(const VandrelAnalyticsConfig &other);
    ~VandrelAnalyticsConfig();

    QString projectKey() const;
    bool events() const;
    bool revenue() const;
    bool crashes() const;
    bool network() const;
    std::optional<QString> iCloudContainer() const;
    bool testMode() const;
    bool isDebug() const;
    double flushInterval() const;
    double sessionTimeout() const;
    QUrl serverUrl() const;
    QString apiKey() const;

    // The hosted back end's base URL and publishable client key: build settings of the framework
    // (VANDREL_DEFAULT_SERVER_URL, VANDREL_DEFAULT_API_KEY), overridable per configuration.
    static QUrl defaultServerUrl();
    static QString defaultApiKey();
    // Whether this process is a development build, worked out once per process.
    static bool defaultIsDebug();

private:
    struct Data;
    QSharedDataPointer<Data> d;
};
