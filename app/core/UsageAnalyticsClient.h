#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

// The outside usage-analytics client: events with parameters, user properties, consent and the
// collection switch. Nothing it returns is relied on. Main thread.
class UsageAnalyticsClient
{
public:
    virtual ~UsageAnalyticsClient() = default;

    // The one configuration call, before any other use.
    virtual void configure() { }
    virtual void setCollectionEnabled(bool enabled) = 0;
    // Consent type ("ad_storage", …) to "granted" or "denied".
    virtual void setConsent(const QMap<QString, QString> &consent) = 0;
    virtual void setUserProperty(const QString &value, const QString &name) = 0;
    virtual void logEvent(const QString &name, const std::optional<QVariantMap> &parameters) = 0;

    // Writes to the "brevano.usage" log category (debug level) while collection is on; it sends
    // nothing anywhere.
    static std::shared_ptr<UsageAnalyticsClient> local();
};
