/*
 * Passes clicks, events, screens and caught errors on to the analytics framework and to the
 * outside clients, all reached through one shared set of backends. Calls copy that set under a
 * mutex and then work on the copy without the lock, so a swap does not disturb a call under way.
 * The ad consent follows the tracking status and is sent at start and again after the user has
 * been asked.
 */
#include "app/core/Telemetry.h"

#include "app/core/AnalyticsFramework.h"
#include "app/core/BuildInfo.h"
#include "app/core/CrashReportingClient.h"
#include "app/core/ErrorIdentity.h"
#include "app/core/TelemetryScreenTracker.h"
#include "app/core/TrackingAuthorization.h"
#include "app/core/UsageAnalyticsClient.h"
#include "app/core/UserDefaults.h"

#include <QMutex>
#include <VandrelAnalytics/VandrelAnalyticsConfig.h>

namespace {

const QString distributionKey = QStringLiteral("distribution");
const QString distributionValue = QStringLiteral("website");

// Guards the set that currentBackends() hands out by reference. That function takes no lock
// itself, so its callers must hold this one while they use the reference.
QMutex backendsMutex;

Telemetry::Backends &currentBackends()
{
    // Built on first use rather than at program load, so the factories run only once something
    // asks for the backends.
    static Telemetry::Backends backends {AnalyticsFramework::vandrel(), UsageAnalyticsClient::local(),
        CrashReportingClient::local(), TrackingAuthorization::local()};
    return backends;
}

QVariantMap withDistribution(const QVariantMap &properties)
{
    QVariantMap out = properties;
    // A distribution the caller already put in the map wins over the default.
    if (!out.contains(distributionKey))
        out.insert(distributionKey, distributionValue);
    return out;
}

} // namespace

QString Telemetry::name(Click click)
{
    switch (click) {
    case Click::browserNewProject:
        return QStringLiteral("browser_new_project");
    case Click::browserImportProject:
        return QStringLiteral("browser_import_project");
    case Click::browserRestoreICloud:
        return QStringLiteral("browser_restore_icloud");
    case Click::browserSettings:
        return QStringLiteral("browser_settings");
    }
    // Reached only with a value outside the enum. The switch has no default case, so a compiler
    // that checks switches can point out a new value left without a name.
    return {};
}

QString Telemetry::name(Event event)
{
    switch (event) {
    case Event::projectCreated:
        return QStringLiteral("project_created");
    case Event::publishStarted:
        return QStringLiteral("publish_started");
    case Event::publishFinished:
        return QStringLiteral("publish_finished");
    case Event::aiGeneration:
        return QStringLiteral("ai_generation");
    }
    return {};
}

// The text is built last because errorDescription() reads the four members declared before it. It
// is stored because what() returns a pointer into it, which must stay valid after the call.
Telemetry::ReportedError::ReportedError(QString type, QString domain, qint64 code, QString context)
    : m_type(std::move(type))
    , m_domain(std::move(domain))
    , m_code(code)
    , m_context(std::move(context))
    , m_what(errorDescription().toUtf8())
{ }

QString Telemetry::ReportedError::errorDescription() const
{
    // Type "Failure", domain "store", code 7 and context "open" give "Failure (store 7) at open".
    // One arg() call fills all four places, so a "%2" inside a type or domain is not taken for a
    // placeholder.
    return QStringLiteral("%1 (%2 %3) at %4").arg(m_type, m_domain, QString::number(m_code), m_context);
}

Telemetry::Backends Telemetry::backends()
{
    // The shared pointers are copied before the lock is let go, and the copy keeps its clients
    // alive even if they are replaced meanwhile.
    QMutexLocker lock(&backendsMutex);
    return currentBackends();
}

Telemetry::Backends Telemetry::setBackends(Backends backends)
{
    QMutexLocker lock(&backendsMutex);
    // Copied before any member is moved over, so handing the result back to setBackends() restores
    // the clients replaced here.
    Backends previous = currentBackends();
    Backends &current = currentBackends();
    if (backends.framework)
        current.framework = std::move(backends.framework);
    if (backends.usageAnalytics)
        current.usageAnalytics = std::move(backends.usageAnalytics);
    if (backends.crashReporting)
        current.crashReporting = std::move(backends.crashReporting);
    if (backends.tracking)
        current.tracking = std::move(backends.tracking);
    return previous;
}

void Telemetry::start()
{
    const Backends b = backends();
    // Collection is switched on whatever the tracking status is; that status decides only the ad
    // consent.
    b.usageAnalytics->setCollectionEnabled(true);
    b.crashReporting->setCollectionEnabled(true);
    applyConsent();

    QUrl serverUrl = VandrelAnalyticsConfig::defaultServerUrl();
    if (const auto configured = UserDefaults::standard().stringValue(analyticsServerKey())) {
        const QUrl url(*configured);
        // A stored value without an http or https scheme, such as a bare host name, is passed over
        // and the default server stays.
        if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
            serverUrl = url;
    }
    const VandrelAnalyticsConfig config(BuildInfo::analyticsProjectKey(), /*events*/ true, /*revenue*/ true,
        /*crashes*/ true, /*network*/ true, /*iCloudContainer*/ std::nullopt, /*testMode*/ false, /*isDebug*/ false,
        /*flushInterval*/ 5.0, /*sessionTimeout*/ 1800.0, serverUrl, VandrelAnalyticsConfig::defaultApiKey());
    b.framework->configure(config);
    b.framework->installCrashReporter();

    // The two clients take the pair in opposite orders, value first here and key first below. Both
    // are strings, so a swap would still compile.
    b.usageAnalytics->setUserProperty(distributionValue, distributionKey);
    b.crashReporting->setCustomValue(distributionKey, distributionValue);
}

void Telemetry::applyConsent()
{
    const Backends b = backends();
    // Every status but authorized counts as denied, also one the user has not decided yet.
    const bool granted = b.tracking->status() == TrackingAuthorization::Status::authorized;
    const QString status = granted ? QStringLiteral("granted") : QStringLiteral("denied");
    b.usageAnalytics->setConsent({
        {QStringLiteral("ad_storage"), status},
        {QStringLiteral("ad_user_data"), status},
        {QStringLiteral("ad_personalization"), status},
    });
}

QCoro::Task<void> Telemetry::requestTrackingAuthorization()
{
    // This copy keeps the tracking client alive across the wait, even if the backends are swapped
    // meanwhile.
    const auto tracking = backends().tracking;
    if (tracking->status() == TrackingAuthorization::Status::notDetermined)
        co_await tracking->request();
    // Also runs when nothing had to be asked. It reads the status afresh, so the answer to the
    // request is not needed here.
    applyConsent();
}

void Telemetry::click(Click click, const QVariantMap &properties)
{
    const Backends b = backends();
    b.framework->trackClick(name(click), withDistribution(properties));
    // The usage client gets the caller's properties without the distribution, which start() set as
    // a user property; an empty map goes as no properties at all.
    b.usageAnalytics->logEvent(name(click), properties.isEmpty() ? std::nullopt : std::optional(properties));
}

void Telemetry::event(Event event, const QVariantMap &properties)
{
    const Backends b = backends();
    b.framework->trackEvent(name(event), withDistribution(properties));
    b.usageAnalytics->logEvent(name(event), properties.isEmpty() ? std::nullopt : std::optional(properties));
}

void Telemetry::screen(TelemetryScreen screen)
{
    const Backends b = backends();
    const QString raw = rawValue(screen);
    b.framework->trackScreen(raw, {{distributionKey, distributionValue}});
    b.usageAnalytics->logEvent(QStringLiteral("screen_view"), QVariantMap {{QStringLiteral("screen_name"), raw}});
}

bool Telemetry::isCancellation(const std::exception &error)
{
    return dynamic_cast<const Cancelled *>(&error) != nullptr;
}

void Telemetry::reportError(
    const std::exception &error, const QString &context, const std::optional<QString> &message, bool recordNonFatal)
{
    // Tested first, so a cancelled operation leaves no row at either backend.
    if (isCancellation(error))
        return;
    const Backends b = backends();
    const ErrorIdentity id = ErrorIdentity::of(error);
    QVariantMap properties {
        {QStringLiteral("context"), context},
        {QStringLiteral("error_domain"), id.domain},
        {QStringLiteral("error_code"), id.code},
    };
    // The message goes only to the framework; the crash record below carries the error's own
    // description and the context.
    if (message)
        properties.insert(QStringLiteral("message"), *message);

    const ReportedError wrapper(id.type, id.domain, id.code, context);
    // Stays unset while the tracker has no current screen.
    std::optional<QString> screen;
    if (const auto current = TelemetryScreenTracker::shared().currentScreen())
        screen = rawValue(*current);
    b.framework->reportError(wrapper, QStringLiteral("caught_error"), screen, properties);

    if (recordNonFatal) {
        b.crashReporting->recordError(
            {id.type, id.domain, id.code, id.description, QVariantMap {{QStringLiteral("context"), context}}});
    }
}
