/*
 * Stands in for an outside crash reporter by writing to the local log. Each call of the factory
 * returns a separate object with its own switch and custom values.
 */
#include "app/core/CrashReportingClient.h"

#include <QHash>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCrashReporting, "brevano.crashreporting", QtInfoMsg)

namespace {

class LocalCrashReporting final : public CrashReportingClient
{
public:
    void setCollectionEnabled(bool enabled) override { m_enabled = enabled; }
    void setCustomValue(const QString &key, const QString &value) override { m_custom.insert(key, value); }
    void log(const QString &line) override
    {
        // Collection starts off, and a line arriving while it is off is dropped, not queued for
        // later.
        if (m_enabled)
            qCInfo(lcCrashReporting).noquote() << line;
    }
    void recordError(const RecordedError &error) override
    {
        // Of the user info only the "context" entry is written; without one the line ends in an
        // empty string.
        if (m_enabled)
            qCWarning(lcCrashReporting).noquote() << "non-fatal" << error.type << error.domain << error.code
                                                  << error.userInfo.value(QStringLiteral("context")).toString();
    }

private:
    bool m_enabled = false;
    QHash<QString, QString> m_custom;
};

} // namespace

std::shared_ptr<CrashReportingClient> CrashReportingClient::local()
{
    return std::make_shared<LocalCrashReporting>();
}
