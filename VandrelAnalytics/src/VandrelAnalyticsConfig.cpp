/*
 * Holds the settings passed to configure() as a value that is cheap to copy. The constructor fills
 * a reference-counted Data block, copies share that block, and the accessors only read it. No
 * method here changes a setting after construction, so sharing is never visible to callers. The
 * default address, key and debug flag come from static functions that can be used without a config
 * object.
 */
#include "VandrelAnalytics/VandrelAnalyticsConfig.h"

#include "Entitlements.h"

#ifndef VANDREL_DEFAULT_SERVER_URL
// Used only when the build has not defined the macro. A replacement must also be a plain string
// literal, since QStringLiteral needs one.
#define VANDREL_DEFAULT_SERVER_URL "https://ingest.vandrelstudio.com"
#endif
#ifndef VANDREL_DEFAULT_API_KEY
#define VANDREL_DEFAULT_API_KEY "vacnxju_tvxhfgvwjac_Eo5Qe7So3Nu8Wg8Ck3Ob0Wx9Xn"
#endif

// The constructor overwrites these initial values, except iCloudContainer when none is given.
// Changing 5.0 or 1800.0 here therefore does not change what a finished config reports.
struct VandrelAnalyticsConfig::Data : QSharedData
{
    QString projectKey;
    bool events = false;
    bool revenue = false;
    bool crashes = false;
    bool network = false;
    std::optional<QString> iCloudContainer;
    bool testMode = false;
    bool isDebug = false;
    double flushInterval = 5.0;
    double sessionTimeout = 1800.0;
    QUrl serverUrl;
    QString apiKey;
};

VandrelAnalyticsConfig::VandrelAnalyticsConfig(const QString &projectKey, bool events, bool revenue, bool crashes,
    bool network, const std::optional<QString> &iCloudContainer, bool testMode, std::optional<bool> isDebug,
    double flushInterval, double sessionTimeout, const QUrl &serverUrl, const QString &apiKey)
    : d(new Data)
{
    d->projectKey = projectKey;
    d->events = events;
    d->revenue = revenue;
    d->crashes = crashes;
    d->network = network;
    // An empty name is treated like a missing one, so readers need to test only whether the
    // optional has a value.
    if (iCloudContainer && !iCloudContainer->isEmpty())
        d->iCloudContainer = iCloudContainer;
    d->testMode = testMode;
    // value_or() evaluates its argument first, so the entitlement lookup happens even when the
    // caller passes isDebug.
    d->isDebug = isDebug.value_or(defaultIsDebug());
    d->flushInterval = flushInterval;
    d->sessionTimeout = sessionTimeout;
    d->serverUrl = serverUrl;
    d->apiKey = apiKey;
}

// Copying, assignment and destruction are defaulted in this file because Data is a complete type
// only here.
VandrelAnalyticsConfig::VandrelAnalyticsConfig(const VandrelAnalyticsConfig &other) = default;
VandrelAnalyticsConfig &VandrelAnalyticsConfig::operator=(const VandrelAnalyticsConfig &other) = default;
VandrelAnalyticsConfig::~VandrelAnalyticsConfig() = default;

QString VandrelAnalyticsConfig::projectKey() const
{
    return d->projectKey;
}
bool VandrelAnalyticsConfig::events() const
{
    return d->events;
}
bool VandrelAnalyticsConfig::revenue() const
{
    return d->revenue;
}
bool VandrelAnalyticsConfig::crashes() const
{
    return d->crashes;
}
bool VandrelAnalyticsConfig::network() const
{
    return d->network;
}
std::optional<QString> VandrelAnalyticsConfig::iCloudContainer() const
{
    return d->iCloudContainer;
}
bool VandrelAnalyticsConfig::testMode() const
{
    return d->testMode;
}
bool VandrelAnalyticsConfig::isDebug() const
{
    return d->isDebug;
}
double VandrelAnalyticsConfig::flushInterval() const
{
    return d->flushInterval;
}
double VandrelAnalyticsConfig::sessionTimeout() const
{
    return d->sessionTimeout;
}
QUrl VandrelAnalyticsConfig::serverUrl() const
{
    return d->serverUrl;
}
QString VandrelAnalyticsConfig::apiKey() const
{
    return d->apiKey;
}

QUrl VandrelAnalyticsConfig::defaultServerUrl()
{
    // Parsed on the first call and kept; later calls return a cheap shared copy.
    static const QUrl url(QStringLiteral(VANDREL_DEFAULT_SERVER_URL));
    return url;
}

QString VandrelAnalyticsConfig::defaultApiKey()
{
    return QStringLiteral(VANDREL_DEFAULT_API_KEY);
}

// The entitlement is read once per process. A change while the program runs is not noticed until
// the next start.
bool VandrelAnalyticsConfig::defaultIsDebug()
{
    static const bool value = vandrel::entitlementIsTrue(vandrel::entitlementValue(vandrel::kDebugEntitlement));
    return value;
}
