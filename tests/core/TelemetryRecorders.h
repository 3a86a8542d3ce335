/*
 * Stands in for the telemetry backends in tests and keeps what each one is told, so that a test
 * can compare it afterwards. Setup calls go as short text entries into a recorder's own list and,
 * where one is linked, into a journal shared by the three recorders; events, reports and other
 * data are kept as values in separate fields. ScopedTelemetry makes the recorders, links them to
 * its journal and installs them for its lifetime. It runs the pending events before it puts the
 * former backends back, so late calls still reach the recorders.
 */
#pragma once

#include "app/core/AnalyticsFramework.h"
#include "app/core/CrashReportingClient.h"
#include "app/core/Telemetry.h"
#include "app/core/TrackingAuthorization.h"
#include "app/core/UsageAnalyticsClient.h"

#include <QCoreApplication>
#include <QList>
#include <QMap>
#include <QStringList>
#include <VandrelAnalytics/VandrelAnalyticsConfig.h>
#include <memory>
#include <optional>

namespace coretest {

// Records every call the telemetry facade makes to the analytics framework.
class RecordingFramework : public AnalyticsFramework
{
public:
    struct Tracked
    {
        QString kind; // "event", "click", "screen"
        QString name;
        QVariantMap properties;
    };
    struct Report
    {
        QString exceptionType;
        QString what;
        QString kind;
        std::optional<QString> screen;
        QVariantMap properties;
    };

    // Holds only what passes through note(): configure and installCrashReporter. Events, reports
    // and network rows don't appear here, so a test can compare the whole list after a start.
    QList<QString> calls;
    QStringList *journal = nullptr; // shared, in call order across recorders
    std::optional<VandrelAnalyticsConfig> config;
    QList<Tracked> tracked;
    QList<Report> reports;
    QList<NetworkRow> rows;

    void configure(const VandrelAnalyticsConfig &c) override
    {
        note(QStringLiteral("framework.configure"));
        config = c;
    }
    void installCrashReporter() override { note(QStringLiteral("framework.installCrashReporter")); }
    void note(const QString &call)
    {
        calls << call;
        if (journal)
            journal->append(call);
    }
    void trackEvent(const QString &name, const QVariantMap &p) override { tracked.append({"event", name, p}); }
    void trackClick(const QString &name, const QVariantMap &p) override { tracked.append({"click", name, p}); }
    void trackScreen(const QString &name, const QVariantMap &p) override { tracked.append({"screen", name, p}); }
    // typeid on the reference gives the dynamic type of the exception, so a std::runtime_error
    // passed as std::exception is kept as the former. The name is the compiler's own spelling and
    // differs between platforms.
    void reportError(const std::exception &error, const QString &kind, const std::optional<QString> &screen,
        const QVariantMap &properties) override
    {
        reports.append(
            {QString::fromLatin1(typeid(error).name()), QString::fromUtf8(error.what()), kind, screen, properties});
    }
    void logNetworkRow(const NetworkRow &row) override { rows.append(row); }
};

class RecordingUsageAnalytics : public UsageAnalyticsClient
{
public:
    struct LoggedEvent
    {
        QString name;
        std::optional<QVariantMap> parameters;
    };
    QList<QString> calls;
    QStringList *journal = nullptr;
    QMap<QString, QString> consent;
    QMap<QString, QString> userProperties;
    QList<LoggedEvent> events;

    void configure() override { note(QStringLiteral("usage.configure")); }
    void setCollectionEnabled(bool enabled) override
    {
        note(QStringLiteral("usage.collection=%1").arg(enabled ? "on" : "off"));
    }
    // The journal entry tells only that consent was set. The values replace the former map whole,
    // so a key left out of a later call is gone.
    void setConsent(const QMap<QString, QString> &c) override
    {
        note(QStringLiteral("usage.consent"));
        consent = c;
    }
    void note(const QString &call)
    {
        calls << call;
        if (journal)
            journal->append(call);
    }
    // The value comes first and the name second, the reverse of setCustomValue below; the map is
    // keyed by name.
    void setUserProperty(const QString &value, const QString &name) override { userProperties.insert(name, value); }
    // Parameters stay optional, so an event sent with none can be told from one sent with an empty
    // map.
    void logEvent(const QString &name, const std::optional<QVariantMap> &parameters) override
    {
        events.append({name, parameters});
    }
};

class RecordingCrashReporting : public CrashReportingClient
{
public:
    QList<QString> calls;
    QStringList *journal = nullptr;
    QMap<QString, QString> custom;
    QList<QString> lines;
    QList<RecordedError> errors;

    void configure() override { note(QStringLiteral("crash.configure")); }
    void setCollectionEnabled(bool enabled) override
    {
        note(QStringLiteral("crash.collection=%1").arg(enabled ? "on" : "off"));
    }
    void note(const QString &call)
    {
        calls << call;
        if (journal)
            journal->append(call);
    }
    void setCustomValue(const QString &key, const QString &value) override { custom.insert(key, value); }
    void log(const QString &line) override { lines << line; }
    void recordError(const RecordedError &error) override { errors << error; }
};

class FakeTracking : public TrackingAuthorization
{
public:
    Status current = Status::notDetermined;
    std::optional<bool> answer; // what the user answers when asked; none: no prompt possible
    int prompts = 0;

    Status status() const override { return current; }
    // Counts a prompt only when one could be shown. With answer = true the first request sets
    // prompts to 1 and the status to authorized; a second finds the status decided and leaves
    // prompts at 1. With no answer the status stays notDetermined and prompts 0.
    QCoro::Task<Status> request() override
    {
        if (current == Status::notDetermined && answer) {
            ++prompts;
            current = *answer ? Status::authorized : Status::denied;
        }
        co_return current;
    }
    void setPrompter(Prompter) override { }
};

// Puts recorders behind the telemetry facade for one test and restores the previous backends.
struct ScopedTelemetry
{
    std::shared_ptr<RecordingFramework> framework = std::make_shared<RecordingFramework>();
    std::shared_ptr<RecordingUsageAnalytics> usage = std::make_shared<RecordingUsageAnalytics>();
    std::shared_ptr<RecordingCrashReporting> crash = std::make_shared<RecordingCrashReporting>();
    std::shared_ptr<FakeTracking> tracking = std::make_shared<FakeTracking>();
    // The recorders hold a plain pointer to this list, so none may be called once the scope has
    // ended.
    QStringList journal;
    Telemetry::Backends previous;

    ScopedTelemetry()
    {
        framework->journal = &journal;
        usage->journal = &journal;
        crash->journal = &journal;
        // Installed last, when the journal links are in place, so that no call misses the journal.
        previous = Telemetry::setBackends({framework, usage, crash, tracking});
    }
    ~ScopedTelemetry()
    {
        // Rows queued for the main thread land before the recorders go.
        QCoreApplication::processEvents();
        Telemetry::setBackends(previous);
    }
    // A copy would restore the backends a second time, and its recorders would still write to the
    // first one's journal.
    ScopedTelemetry(const ScopedTelemetry &) = delete;
    ScopedTelemetry &operator=(const ScopedTelemetry &) = delete;
};

} // namespace coretest
