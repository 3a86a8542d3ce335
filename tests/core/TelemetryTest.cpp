/*
 * Checks what the telemetry facade passes to its backends on start, on consent changes, for
 * clicks, events and errors, and how the screen tracker turns views coming and going into screen
 * reports. The facade tests and the tracker test put recorders in place of the backends for their
 * own scope, act, and compare what was recorded. Screen changes are reported through the event
 * loop, so the tracker test calls settle() after each step whose report it expects; steps made
 * without it in between count as one change.
 */
#include "app/core/Telemetry.h"

#include "app/core/BuildInfo.h"
#include "app/core/NetworkError.h"
#include "app/core/TelemetryScreenTracker.h"
#include "app/core/UserDefaults.h"
#include "tests/core/RunTask.h"
#include "tests/core/TelemetryRecorders.h"
#include "tests/support/TempProfile.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>

using Status = TrackingAuthorization::Status;

namespace {

// The second pass gives a turn to work that was posted while the first one ran.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

TEST(Telemetry, StartSwitchesEverythingOnInOrderWithTheAppConfiguration)
{
    testsupport::TempUserFolders folders;
    // Set before start(), because the address must already be there when the framework is
    // configured; the same one is expected in the config below.
    UserDefaults::standard().setValue(Telemetry::analyticsServerKey(), QStringLiteral("http://127.0.0.1:9/"));
    coretest::ScopedTelemetry t;
    t.tracking->current = Status::authorized;
    Telemetry::start();

    // Whole lists are compared, so an extra call such as usage.configure fails the test just as a
    // missing or misplaced one does.
    EXPECT_EQ(t.usage->calls, (QList<QString> {"usage.collection=on", "usage.consent"}));
    EXPECT_EQ(t.crash->calls, (QList<QString> {"crash.collection=on"}));
    EXPECT_EQ(t.framework->calls, (QList<QString> {"framework.configure", "framework.installCrashReporter"}));
    ASSERT_TRUE(t.framework->config.has_value());
    const auto &config = *t.framework->config;
    EXPECT_TRUE(config.events() && config.revenue() && config.crashes() && config.network());
    EXPECT_FALSE(config.testMode());
    EXPECT_FALSE(config.isDebug());
    EXPECT_FALSE(config.iCloudContainer().has_value());
    EXPECT_EQ(config.flushInterval(), 5.0);
    EXPECT_EQ(config.sessionTimeout(), 1800.0);
    EXPECT_EQ(config.serverUrl(), QUrl(QStringLiteral("http://127.0.0.1:9/")));
    // Six letters, digits or underscores, then 32 lowercase hex digits: 38 characters in all, with
    // nothing before or after.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[A-Za-z0-9_]{6}[0-9a-f]{32}$")).match(config.projectKey()).hasMatch());
    EXPECT_EQ(config.projectKey(), BuildInfo::analyticsProjectKey());
    EXPECT_EQ(t.usage->userProperties.value("distribution"), QStringLiteral("website"));
    EXPECT_EQ(t.crash->custom.value("distribution"), QStringLiteral("website"));
    EXPECT_EQ(t.usage->consent.value("ad_storage"), QStringLiteral("granted"));
}

TEST(Telemetry, ConsentFollowsTheTrackingStatus)
{
    coretest::ScopedTelemetry t;
    // Only authorized grants consent; an undecided user counts as one who refused.
    for (const auto &[status, expected] :
        {std::pair(Status::authorized, "granted"), std::pair(Status::denied, "denied"),
            std::pair(Status::restricted, "denied"), std::pair(Status::notDetermined, "denied")}) {
        t.tracking->current = status;
        Telemetry::applyConsent();
        // QMap gives its keys sorted, so the expected names must stand in alphabetical order.
        EXPECT_EQ(t.usage->consent.keys(), (QList<QString> {"ad_personalization", "ad_storage", "ad_user_data"}));
        for (const QString &value : t.usage->consent)
            EXPECT_EQ(value, QString::fromLatin1(expected));
    }
}

TEST(Telemetry, TrackingPermissionIsAskedOnlyWhileUndetermined)
{
    coretest::ScopedTelemetry t;
    t.tracking->answer = true;
    coretest::runTask(Telemetry::requestTrackingAuthorization());
    EXPECT_EQ(t.tracking->prompts, 1);
    EXPECT_EQ(t.usage->consent.value("ad_user_data"), QStringLiteral("granted"));
    // The first request left the status authorized, so this one must add no prompt.
    coretest::runTask(Telemetry::requestTrackingAuthorization());
    EXPECT_EQ(t.tracking->prompts, 1);
}

TEST(Telemetry, ClicksAndEventsCarryTheDistributionMarker)
{
    coretest::ScopedTelemetry t;
    Telemetry::click(Telemetry::Click::browserNewProject, {});
    // This event brings its own distribution, which must win over the marker the facade adds:
    // "beta" stays, while the click above gets "website".
    Telemetry::event(Telemetry::Event::publishFinished,
        {{QStringLiteral("destination"), QStringLiteral("both")},
            {QStringLiteral("distribution"), QStringLiteral("beta")}});

    ASSERT_EQ(t.framework->tracked.size(), 2);
    EXPECT_EQ(t.framework->tracked[0].kind, QStringLiteral("click"));
    EXPECT_EQ(t.framework->tracked[0].name, QStringLiteral("browser_new_project"));
    EXPECT_EQ(t.framework->tracked[0].properties, (QVariantMap {{"distribution", "website"}}));
    EXPECT_EQ(t.framework->tracked[1].name, QStringLiteral("publish_finished"));
    EXPECT_EQ(t.framework->tracked[1].properties.value("distribution"), QStringLiteral("beta"));

    ASSERT_EQ(t.usage->events.size(), 2);
    EXPECT_EQ(t.usage->events[0].name, QStringLiteral("browser_new_project"));
    // The click had no properties, and usage analytics is told so: the marker added for the
    // framework is not added here.
    EXPECT_FALSE(t.usage->events[0].parameters.has_value());
    EXPECT_EQ(t.usage->events[1].parameters->value("destination"), QStringLiteral("both"));
}

TEST(Telemetry, ErrorReportsKeepTheCaughtIdentityAndSkipCancellations)
{
    coretest::ScopedTelemetry t;
    // A cancellation is no failure, so neither backend hears of it, even with the last argument
    // true as in the next call.
    Telemetry::reportError(Cancelled(), QStringLiteral("PublishSheet.runStoreUpload"), std::nullopt, true);
    EXPECT_TRUE(t.framework->reports.isEmpty());
    EXPECT_TRUE(t.crash->errors.isEmpty());

    Telemetry::reportError(NetworkError(NetworkError::Kind::offline, 3, QStringLiteral("host not found")),
        QStringLiteral("remoteConfig.fetch"), std::nullopt, true);
    ASSERT_EQ(t.framework->reports.size(), 1);
    const auto &report = t.framework->reports.first();
    EXPECT_EQ(report.kind, QStringLiteral("caught_error"));
    // The text is built from the error's type, its code and the context; the detail "host not
    // found" is not part of it.
    EXPECT_EQ(report.what, QStringLiteral("NetworkError (QNetworkReply 3) at remoteConfig.fetch"));
    EXPECT_EQ(report.properties,
        (QVariantMap {{"context", "remoteConfig.fetch"}, {"error_domain", "QNetworkReply"}, {"error_code", 3}}));
    EXPECT_EQ(report.screen, std::nullopt);
    ASSERT_EQ(t.crash->errors.size(), 1);
    // The crash backend gets the context alone, without the domain and code the framework gets as
    // properties.
    EXPECT_EQ(t.crash->errors.first().userInfo, (QVariantMap {{"context", "remoteConfig.fetch"}}));

    const QUuid token = QUuid::createUuid();
    // Registered with the shared tracker, not a local one, since that is where the facade finds
    // the screen for a report. It is taken off again below so that it doesn't stay on for later
    // tests.
    TelemetryScreenTracker::shared().registerScreen(TelemetryScreen::settings, token);
    Telemetry::reportError(std::runtime_error("x"), QStringLiteral("vault.upload"), QStringLiteral("Shown"), false);
    TelemetryScreenTracker::shared().unregisterScreen(token);
    settle();
    ASSERT_EQ(t.framework->reports.size(), 2);
    EXPECT_EQ(t.framework->reports[1].screen, QStringLiteral("settings"));
    EXPECT_EQ(t.framework->reports[1].properties.value("message"), QStringLiteral("Shown"));
    // Still one: with false as the last argument the second error went to the framework only.
    EXPECT_EQ(t.crash->errors.size(), 1);
}

TEST(TelemetryScreenTracker, ReportsTheScreenOnTopOncePerChange)
{
    coretest::ScopedTelemetry t;
    TelemetryScreenTracker tracker;
    // Names of all tracked entries in order, whatever their kind, so a stray click or event would
    // show up in the comparisons too.
    auto screens = [&] {
        QStringList names;
        for (const auto &tracked : t.framework->tracked)
            names << tracked.name;
        return names;
    };
    const QUuid browser = QUuid::createUuid(), sheet = QUuid::createUuid(), editor = QUuid::createUuid(),
                other = QUuid::createUuid();

    tracker.registerScreen(TelemetryScreen::projectBrowser, browser);
    settle();
    tracker.registerScreen(TelemetryScreen::newProject, sheet);
    settle();
    // With the sheet gone the browser is on top again and is reported a second time, the third
    // entry below.
    tracker.unregisterScreen(sheet);
    settle();
    EXPECT_EQ(screens(), (QStringList {"project_browser", "new_project", "project_browser"}));

    // One pass: the browser leaves and the editor arrives; then a tab switch keeps its place.
    tracker.unregisterScreen(browser);
    // No settle() since the browser left, so the moment without a screen goes unreported.
    tracker.registerScreen(TelemetryScreen::editorListing, editor);
    settle();
    // The same token with another screen replaces the view's entry; it doesn't add a second view.
    tracker.registerScreen(TelemetryScreen::editorScreenshots, editor);
    settle();
    // Skips the three entries already checked above.
    EXPECT_EQ(screens().mid(3), (QStringList {"editor_listing", "editor_screenshots"}));

    // The same screen from a second view is not reported again.
    tracker.registerScreen(TelemetryScreen::editorScreenshots, other);
    settle();
    // Three entries from the first part and two from the second; the second view of the same
    // screen adds none.
    EXPECT_EQ(screens().size(), 5);

    // With both views gone nothing is on top, which is not reported: the count stays at 5, and the
    // last screen is still remembered.
    tracker.unregisterScreen(editor);
    tracker.unregisterScreen(other);
    settle();
    EXPECT_EQ(tracker.currentScreen(), std::nullopt);
    EXPECT_EQ(tracker.lastScreen(), TelemetryScreen::editorScreenshots);
    EXPECT_EQ(screens().size(), 5);
    ASSERT_FALSE(t.usage->events.isEmpty());
    // Usage analytics gets a screen as an ordinary event, with the screen's name as a parameter.
    EXPECT_EQ(t.usage->events.last().name, QStringLiteral("screen_view"));
    EXPECT_EQ(t.usage->events.last().parameters->value("screen_name"), QStringLiteral("editor_screenshots"));
}

TEST(TelemetryScreen, RawNamesRoundTrip)
{
    for (TelemetryScreen screen : allCases<TelemetryScreen>())
        EXPECT_EQ(fromRaw<TelemetryScreen>(rawValue(screen)), screen);
    // A new screen changes this count, so it must be raised along with the enum.
    EXPECT_EQ(allCases<TelemetryScreen>().size(), 18);
    // Raw names are matched by case: "settings" is a screen, "Settings" is none.
    EXPECT_EQ(fromRaw<TelemetryScreen>(u"Settings"), std::nullopt);
}
