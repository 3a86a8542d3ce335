/*
 * Runs the remote configuration against a fake HTTP server, and the updater wrapper against a fake
 * updater. The fixture stores the server's address in the user defaults, and a test registers its
 * reply with `server.on` before it starts a fetch. One test awaits the fetch on a RemoteConfig of
 * its own; the other starts the shared one and learns of the failure through recorded telemetry.
 */
#include "app/core/RemoteConfig.h"

#include "app/core/AppUpdater.h"
#include "app/core/BuildInfo.h"
#include "app/core/UserDefaults.h"
#include "tests/core/RunTask.h"
#include "tests/core/TelemetryRecorders.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TempProfile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::FakeServer;

namespace {

class RemoteConfigTest : public testsupport::TempProfileTest
{
protected:
    FakeServer server;
    void SetUp() override
    {
        // Runs before the test body, so the URL is in place before a RemoteConfig is made or the
        // start-up fetch begins.
        UserDefaults::standard().setValue(
            RemoteConfig::urlKey(), server.baseUrl().toString() + QStringLiteral("/config.json"));
    }
};

} // namespace

TEST_F(RemoteConfigTest, DefaultsHoldUntilAFetchActivatesTheDocument)
{
    RemoteConfig config;
    config.setDefaults({{"ai_model", "gemini-3.1-flash-lite"}, {"enable_google", false}});
    EXPECT_EQ(config.stringValue("ai_model"), QStringLiteral("gemini-3.1-flash-lite"));
    EXPECT_FALSE(config.boolValue("enable_google"));
    EXPECT_EQ(config.stringValue("gemini_api_key"), QString());

    // Values keep no fixed type: the string "true" is read back as a boolean, and the number 3 as
    // the string "3".
    server.on("GET", "/config.json",
        FakeResponse::json(200, R"({"enable_google":"true","ai_model":"  \n","gemini_api_key":"k-1","n":3})"));
    coretest::runTask(config.fetchAndActivate());
    EXPECT_TRUE(config.boolValue("enable_google"));
    EXPECT_EQ(config.stringValue("gemini_api_key"), QStringLiteral("k-1"));
    // A blank value in the document still replaces the default; if it did not, the trimmed text
    // would be the model's name.
    EXPECT_EQ(config.stringValue("ai_model").trimmed(), QString());
    EXPECT_EQ(config.stringValue("n"), QStringLiteral("3"));
    EXPECT_FALSE(config.boolValue("missing"));

    // A failed fetch leaves the active values in force.
    server.on("GET", "/config.json", FakeResponse::json(500, "{}"));
    EXPECT_THROW(coretest::runTask(config.fetchAndActivate()), RemoteConfig::FetchError);
    // Status 200 and valid JSON are not enough: an array at the top level is refused like the 500
    // above.
    server.on("GET", "/config.json", FakeResponse::json(200, "[1,2]"));
    EXPECT_THROW(coretest::runTask(config.fetchAndActivate()), RemoteConfig::FetchError);
    EXPECT_EQ(config.stringValue("gemini_api_key"), QStringLiteral("k-1"));
}

TEST_F(RemoteConfigTest, StartUpFetchReportsAFailureAndKeepsTheDefaults)
{
    // Made before the fetch starts, so the recorders are there when the failure is reported.
    coretest::ScopedTelemetry telemetry;
    server.on("GET", "/config.json", FakeResponse::json(503, "{}"));
    bool finished = false;
    configureRemoteConfig();
    // Returns at once; the fetch goes on in the background.
    QEventLoop loop;
    QTimer poll;
    // Looks for the recorded error every 10 ms. `finished` tells the two ways out of the loop
    // apart: after 5 seconds the loop quits with it still false, and the test fails instead of
    // hanging.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!telemetry.crash->errors.isEmpty()) {
            finished = true;
            loop.quit();
        }
    });
    poll.start(10);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(finished);
    EXPECT_EQ(telemetry.crash->errors.first().userInfo.value("context"), QStringLiteral("remoteConfig.fetch"));
    ASSERT_EQ(telemetry.framework->reports.size(), 1);
    EXPECT_EQ(remoteConfigString(QStringLiteral("ai_model")), QStringLiteral("gemini-3.1-flash-lite"));
    // Unreached, the build's defaults decide: Google Play on in this build.
    EXPECT_TRUE(RemoteConfig::shared().boolValue(QStringLiteral("enable_google")));
    EXPECT_EQ(BuildInfo::enableGoogleDefault(), true);
    EXPECT_FALSE(RemoteConfig::shared().boolValue(QStringLiteral("release_automation_enabled")));
}

namespace {

class FakeUpdater : public SoftwareUpdater
{
public:
    bool can = false;
    int checks = 0;
    bool canCheckForUpdates() const override { return can; }
    void checkForUpdates() override { ++checks; }
    void report(bool value)
    {
        // Set before the signal, so a slot that asks `canCheckForUpdates` already gets the new
        // value.
        can = value;
        Q_EMIT canCheckForUpdatesChanged(value);
    }
};

} // namespace

TEST(AppUpdater, MirrorsWhetherTheUpdaterCanCheck)
{
    auto owned = std::make_unique<FakeUpdater>();
    // Taken before the move, which leaves `owned` null; the test needs it to drive the fake from
    // outside.
    FakeUpdater *updater = owned.get();
    AppUpdater app(std::move(owned));
    QList<bool> seen;
    QObject::connect(&app, &AppUpdater::canCheckForUpdatesChanged, [&](bool can) { seen << can; });
    EXPECT_FALSE(app.canCheckForUpdates());
    updater->report(true);
    EXPECT_FALSE(app.canCheckForUpdates()); // delivered on the main loop
    QCoreApplication::processEvents();
    EXPECT_TRUE(app.canCheckForUpdates());
    updater->report(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(app.canCheckForUpdates());
    // Just the two changes are announced; the false it began with adds no entry.
    EXPECT_EQ(seen, (QList<bool> {true, false}));
    app.checkForUpdates();
    EXPECT_EQ(updater->checks, 1);
}
