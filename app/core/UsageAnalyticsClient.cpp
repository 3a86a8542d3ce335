/*
 * Writes analytics calls to a debug log category, and only while collection is enabled.
 */
#include "app/core/UsageAnalyticsClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

// The warning threshold hides this category's debug output until logging rules enable it.
Q_LOGGING_CATEGORY(lcUsage, "brevano.usage", QtWarningMsg)

namespace {

class LocalUsageAnalytics final : public UsageAnalyticsClient
{
public:
    void setCollectionEnabled(bool enabled) override { m_enabled = enabled; }
    void setConsent(const QMap<QString, QString> &consent) override
    {
        if (m_enabled)
            qCDebug(lcUsage) << "consent" << consent;
    }
    void setUserProperty(const QString &value, const QString &name) override
    {
        if (m_enabled)
            qCDebug(lcUsage) << "user property" << name << value;
    }
    void logEvent(const QString &name, const std::optional<QVariantMap> &parameters) override
    {
        if (!m_enabled)
            return;
        // With noquote the JSON's own quotation marks print unescaped. Absent parameters print as
        // empty text, while an empty map prints as {}.
        qCDebug(lcUsage).noquote()
            << "event" << name
            << (parameters ? QString::fromUtf8(
                    QJsonDocument(QJsonObject::fromVariantMap(*parameters)).toJson(QJsonDocument::Compact))
                           : QString());
    }

private:
    // Collection starts off; calls made before it is enabled are dropped, not replayed later.
    bool m_enabled = false;
};

} // namespace

std::shared_ptr<UsageAnalyticsClient> UsageAnalyticsClient::local()
{
    return std::make_shared<LocalUsageAnalytics>();
}
