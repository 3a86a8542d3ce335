/*
 * Checks the public classes from the caller's side, first in their unconfigured state and then
 * through the fixed texts and default values that callers can rely on. The first test works on
 * process-wide singletons, so it needs a process in which nothing has called configure() yet. The
 * second test uses only static functions and value objects, so it does not depend on that state.
 */
#include "VandrelAnalytics/VandrelAnalytics.h"
#include "VandrelAnalytics/VandrelAnalyticsError.h"
#include "VandrelAnalytics/VandrelCrashReporter.h"
#include "VandrelAnalytics/VandrelNetworkRecorder.h"
#include "VandrelAnalytics/VandrelRevenueRecorder.h"

#include <gtest/gtest.h>

// The process-wide objects before anyone configures them: they keep the screen, record nothing
// and flush without sending.
TEST(PublicInterface, BeforeConfigureNothingIsRecorded)
{
    VandrelAnalytics &analytics = VandrelAnalytics::shared();
    EXPECT_EQ(&analytics, &VandrelAnalytics::shared());
    EXPECT_EQ(VandrelAnalytics::sdkVersion(), "0.4.0");
    EXPECT_FALSE(analytics.isConfigured());
    EXPECT_FALSE(analytics.isEnabled());
    analytics.track(QStringLiteral("settings"), VandrelAnalytics::Category::screenView);
    EXPECT_EQ(analytics.currentScreen(), QStringLiteral("settings"));

    // Installing too early must leave the reporter uninstalled instead of half set up.
    VandrelCrashReporter::shared().install();
    EXPECT_FALSE(VandrelCrashReporter::shared().isInstalled());
    EXPECT_FALSE(VandrelNetworkRecorder::shared().isEnabled());
    EXPECT_FALSE(VandrelRevenueRecorder::shared().isEnabled());

    // The future has to complete even with nothing to send. If it never finished, the wait below
    // would hang the test instead of failing it.
    QFuture<void> flushed = analytics.flush();
    flushed.waitForFinished();
    EXPECT_TRUE(flushed.isFinished());
}

TEST(PublicInterface, CategoriesAndErrorTexts)
{
    EXPECT_EQ(VandrelAnalytics::rawValue(VandrelAnalytics::Category::screenView), "screen_view");
    EXPECT_EQ(VandrelAnalytics::categoryFromRaw(QStringLiteral("click")), VandrelAnalytics::Category::click);
    // Unknown raw text gives an empty optional; there is no fallback category.
    EXPECT_EQ(VandrelAnalytics::categoryFromRaw(QStringLiteral("system")), std::nullopt);

    EXPECT_EQ(VandrelAnalyticsError::network().description(), "Network error: unknown.");
    EXPECT_EQ(VandrelAnalyticsError::network(QStringLiteral("offline")).description(), "Network error: offline.");
    EXPECT_EQ(VandrelAnalyticsError::server(503).description(), "Server error (503): no body.");
    EXPECT_EQ(VandrelAnalyticsError::server(400, QStringLiteral("bad")).description(), "Server error (400): bad.");
    EXPECT_EQ(VandrelAnalyticsError::notConfigured().description(),
        "VandrelAnalytics not configured. Call configure() first.");

    // Only six arguments are passed, so the interval, timeout and URL checked below are the
    // constructor's defaults.
    const VandrelAnalyticsConfig config(QStringLiteral("proj"), true, false, false, false, QString());
    EXPECT_EQ(config.iCloudContainer(), std::nullopt); // empty counts as none
    EXPECT_EQ(config.flushInterval(), 5.0);
    EXPECT_EQ(config.sessionTimeout(), 1800.0);
    EXPECT_EQ(config.serverUrl(), VandrelAnalyticsConfig::defaultServerUrl());
    EXPECT_EQ(config.serverUrl().scheme(), "https");
    EXPECT_EQ(VandrelAnalyticsConfig::defaultApiKey().size(), 46);
    EXPECT_FALSE(VandrelAnalyticsConfig::defaultIsDebug());
}
