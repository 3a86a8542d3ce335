#pragma once

#include "app/core/CancelToken.h"
#include "app/core/HttpRequest.h"
#include "app/core/HttpResponse.h"
#include "app/core/TelemetryScreen.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>

class AnalyticsFramework;
class CrashReportingClient;
class QNetworkAccessManager;
class TrackingAuthorization;
class UsageAnalyticsClient;

// The application's one door to usage analytics and caught-error reports, and the instrumented
// HTTP call that every network client uses. Each signal goes to VandrelAnalytics and to the
// outside usage-analytics and crash-reporting clients. Main thread, except `data`, which runs
// wherever its caller runs.
class Telemetry
{
public:
    Telemetry() = delete;

    enum class Click { browserNewProject, browserImportProject, browserRestoreICloud, browserSettings };
    enum class Event { projectCreated, publishStarted, publishFinished, aiGeneration };

    static QString name(Click click);
    static QString name(Event event);

    // Stands in for a caught error at the crash reporter, so its row keeps the caught error's
    // identity: what() is "<type> (<domain> <code>) at <context>".
    class ReportedError : public std::exception
    {
    public:
        ReportedError(QString type, QString domain, qint64 code, QString context);
        const QString &type() const { return m_type; }
        const QString &domain() const { return m_domain; }
        qint64 code() const { return m_code; }
        const QString &context() const { return m_context; }
        QString errorDescription() const;
        const char *what() const noexcept override { return m_what.constData(); }

    private:
        QString m_type;
        QString m_domain;
        qint64 m_code;
        QString m_context;
        QByteArray m_what;
    };

    // Where the signals go. Start-up uses the real ones; tests swap in recorders.
    struct Backends
    {
        std::shared_ptr<AnalyticsFramework> framework;
        std::shared_ptr<UsageAnalyticsClient> usageAnalytics;
        std::shared_ptr<CrashReportingClient> crashReporting;
        std::shared_ptr<TrackingAuthorization> tracking;
    };
    static Backends backends();
    // Replaces the backends and returns the previous ones; a null member keeps the current one.
    static Backends setBackends(Backends backends);

    // The settings key of the analytics back end's base URL (the framework's default when unset).
    static QString analyticsServerKey() { return QStringLiteral("analytics.serverURL"); }

    static void start();
    static void applyConsent();
    static QCoro::Task<void> requestTrackingAuthorization();

    static void click(Click click, const QVariantMap &properties = {});
    static void event(Event event, const QVariantMap &properties);
    // Called by the screen tracker only.
    static void screen(TelemetryScreen screen);

    static void reportError(const std::exception &error, const QString &context, const std::optional<QString> &message,
        bool recordNonFatal);
    static bool isCancellation(const std::exception &error);

    // Performs the request and returns the answer for every HTTP status (a 404 or 500 is an
    // answer, not an error). Throws `Cancelled` when the token is cancelled (and logs no row),
    // `NetworkError` for transport failures and time-outs (after logging the row). Records one
    // network row of host, path, method, status, duration and sizes; never a query, a header or
    // a body, in the row or in a log line.
    static QCoro::Task<HttpResponse> data(HttpRequest request, std::shared_ptr<CancelToken> cancel = nullptr);

    // The shared access manager of the calling thread (one for the main thread).
    static QNetworkAccessManager &network();

    // The row step shared by both outcomes of `data`.
    static void logNetworkRow(const HttpRequest &request, std::chrono::steady_clock::time_point start,
        std::optional<int> status, std::optional<qint64> responseSize, const std::exception *error);
};
