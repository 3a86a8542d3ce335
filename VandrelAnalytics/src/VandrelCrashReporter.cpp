/*
 * Passes the public crash calls on to the shared CrashReporterCore, which holds the installed and
 * enabled state. Only report() prepares data of its own, turning an exception and the current
 * stack into the values the core takes.
 */
#include "VandrelAnalytics/VandrelCrashReporter.h"

#include "CrashReporterCore.h"
#include "Futures.h"
#include "Signatures.h"

VandrelCrashReporter &VandrelCrashReporter::shared()
{
    static VandrelCrashReporter *instance = new VandrelCrashReporter;
    return *instance;
}

bool VandrelCrashReporter::isInstalled() const
{
    return vandrel::CrashReporterCore::shared().isInstalled();
}

bool VandrelCrashReporter::isEnabled() const
{
    return vandrel::CrashReporterCore::shared().isEnabled();
}

void VandrelCrashReporter::install()
{
    vandrel::CrashReporterCore::shared().install();
}

void VandrelCrashReporter::report(const std::exception &error, const QString &kind,
    const std::optional<QString> &screen, const std::optional<QVariantMap> &properties, bool debugOverride)
{
    auto &reporter = vandrel::CrashReporterCore::shared();
    // Checked first so that a disabled reporter does not pay for capturing and filtering the
    // stack.
    if (!reporter.isEnabled())
        return;
    // The stack is taken at this call, so the frames show where the error was reported, not where
    // it was thrown.
    const QStringList frames = vandrel::signatures::stableFrames(vandrel::signatures::currentStackSymbols());
    // The exception's type name and text are extracted now, so the core is not handed the
    // exception itself.
    reporter.report(vandrel::CrashReporterCore::typeName(error), QString::fromUtf8(error.what()), frames, kind, screen,
        properties, debugOverride);
}

QFuture<void> VandrelCrashReporter::flush()
{
    return vandrel::futureFrom(
        [](std::function<void()> done) { vandrel::CrashReporterCore::shared().flush(std::move(done)); });
}

void VandrelCrashReporter::setEnabled(bool enabled)
{
    vandrel::CrashReporterCore::shared().setEnabled(enabled);
}
