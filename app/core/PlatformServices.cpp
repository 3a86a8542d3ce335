/*
 * Configures usage analytics, crash reporting and then remote configuration, once per process.
 */
#include "app/core/PlatformServices.h"

#include "app/core/CrashReportingClient.h"
#include "app/core/RemoteConfig.h"
#include "app/core/Telemetry.h"
#include "app/core/UsageAnalyticsClient.h"

void configurePlatformServices()
{
    static bool configured = false;
    if (configured)
        return;
    // Set before the calls below, so a call made from within them returns at once.
    configured = true;
    const Telemetry::Backends backends = Telemetry::backends();
    backends.usageAnalytics->configure();
    backends.crashReporting->configure();
    RemoteConfig::shared().configure();
}
