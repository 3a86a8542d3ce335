#pragma once

#include "VandrelAnalytics/Export.h"

#include <QFuture>
#include <QString>
#include <QVariantMap>
#include <exception>
#include <optional>

// Feeds the crashes stream: caught errors the host reports, and fatal failures (uncaught
// exceptions, fatal signals) written to a crash file and queued at the next launch that installs
// the reporter. One per process, used on the main thread. No operation throws.
class VANDREL_EXPORT VandrelCrashReporter
{
public:
    static VandrelCrashReporter &shared();

    bool isInstalled() const;
    // Configured, the configuration's crashes switch on and the crashes stream enabled.
    bool isEnabled() const;

    // Arms the crash handlers and queues the crash files of earlier runs. Does nothing before
    // `VandrelAnalytics::configure`, with the crashes stream off, or in a debug configuration
    // without test mode. A second call does nothing.
    void install();

    // Records a caught error: its dynamic type is the exception class, `what()` the message.
    void report(const std::exception &error, const QString &kind, const std::optional<QString> &screen,
        const std::optional<QVariantMap> &properties, bool debugOverride);

    QFuture<void> flush();
    void setEnabled(bool enabled);

    VandrelCrashReporter(const VandrelCrashReporter &) = delete;
    VandrelCrashReporter &operator=(const VandrelCrashReporter &) = delete;

private:
    VandrelCrashReporter() = default;
};
