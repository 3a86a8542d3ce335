#include "app/core/AnalyticsFramework.h"

#include <VandrelAnalytics/VandrelAnalytics.h>
#include <VandrelAnalytics/VandrelCrashReporter.h>
#include <VandrelAnalytics/VandrelNetworkRecorder.h>

namespace {

class VandrelAnalyticsFramework final : public AnalyticsFramework
{
public:
    void configure(const VandrelAnalyticsConfig &config) override { VandrelAnalytics::shared().configure(config); }
    void installCrashReporter() override { VandrelCrashReporter::shared().install(); }
    void trackEvent(const QString &name, const QVariantMap &properties) override
    {
        VandrelAnalytics::shared().trackEvent(name, properties, false);
    }
    void trackClick(const QString &name, const QVariantMap &properties) override
    {
        VandrelAnalytics::shared().trackClick(name, properties, false);
    }
    void trackScreen(const QString &name, const QVariantMap &properties) override
    {
        VandrelAnalytics::shared().trackScreen(name, properties, false);
    }
    void reportError(const std::exception &error, const QString &kind, const std::optional<QString> &screen,
        const QVariantMap &properties) override
    {
        VandrelCrashReporter::shared().report(error, kind, screen, properties, false);
    }
    void logNetworkRow(const NetworkRow &row) override
    {
        VandrelNetworkRecorder::shared().log(row.endpoint, row.httpMethod, row.httpStatus, row.durationMs, row.screen,
            row.requestSizeBytes, std::nullopt, row.responseSizeBytes, std::nullopt, row.errorMessage, std::nullopt,
            std::nullopt, false);
    }
};

} // namespace

std::shared_ptr<AnalyticsFramework> AnalyticsFramework::vandrel()
{
    return std::make_shared<VandrelAnalyticsFramework>();
}
