#pragma once

#include <QString>
#include <QVariantMap>
#include <exception>
#include <memory>
#include <optional>

class VandrelAnalyticsConfig;

// The slice of the VandrelAnalytics framework that the telemetry facade calls. The real one
// forwards to the framework's single objects; tests put a recorder in its place.
class AnalyticsFramework
{
public:
    // The measured facts of one HTTP request: never a body, a header, a query or a scheme.
    struct NetworkRow
    {
        QString endpoint; // host followed directly by path, both percent-encoded
        QString httpMethod;
        std::optional<int> httpStatus;
        qint64 durationMs = 0;
        std::optional<QString> screen;
        std::optional<qint64> requestSizeBytes;
        std::optional<qint64> responseSizeBytes;
        std::optional<QString> errorMessage;
    };

    virtual ~AnalyticsFramework() = default;

    virtual void configure(const VandrelAnalyticsConfig &config) = 0;
    virtual void installCrashReporter() = 0;
    virtual void trackEvent(const QString &name, const QVariantMap &properties) = 0;
    virtual void trackClick(const QString &name, const QVariantMap &properties) = 0;
    virtual void trackScreen(const QString &name, const QVariantMap &properties) = 0;
    virtual void reportError(const std::exception &error, const QString &kind, const std::optional<QString> &screen,
        const QVariantMap &properties)
        = 0;
    virtual void logNetworkRow(const NetworkRow &row) = 0;

    // Forwards to VandrelAnalytics, VandrelCrashReporter and VandrelNetworkRecorder, always
    // without a debug override.
    static std::shared_ptr<AnalyticsFramework> vandrel();
};
