/*
 * Forwards the public analytics calls to the one AnalyticsCore of the process. This class keeps no
 * state beyond the pointer d, so settings, the current screen and tracked events are all the
 * core's business. The work done here is small: translating categories to and from text, choosing
 * the track method for a category, and turning the core's callback-style flush into a QFuture.
 */
#include "VandrelAnalytics/VandrelAnalytics.h"

#include "AnalyticsCore.h"
#include "Futures.h"

QString VandrelAnalytics::rawValue(Category category)
{
    switch (category) {
    case Category::screenView:
        return QStringLiteral("screen_view");
    case Category::click:
        return QStringLiteral("click");
    case Category::custom:
        return QStringLiteral("custom");
    }
    return {};
}

// Compares against rawValue() so both directions share one set of texts. The match is exact:
// "click" gives Category::click, "Click" gives nullopt. A new category must be added to this list
// too, or its text is never recognised.
std::optional<VandrelAnalytics::Category> VandrelAnalytics::categoryFromRaw(const QString &raw)
{
    for (const Category category : {Category::screenView, Category::click, Category::custom}) {
        if (rawValue(category) == raw)
            return category;
    }
    return std::nullopt;
}

// Points at the shared core instead of creating one, so constructing this object also brings the
// core into being if nothing has used it yet.
VandrelAnalytics::VandrelAnalytics()
    : d(&vandrel::AnalyticsCore::shared())
{ }

VandrelAnalytics::~VandrelAnalytics() = default;

VandrelAnalytics &VandrelAnalytics::shared()
{
    // Deliberately left undeleted by the static pointer: code that runs during exit can still call
    // it.
    static VandrelAnalytics *instance = new VandrelAnalytics;
    return *instance;
}

QString VandrelAnalytics::sdkVersion()
{
    return QStringLiteral("0.4.0");
}

void VandrelAnalytics::configure(const VandrelAnalyticsConfig &config)
{
    d->configure(config);
}

// Every option other than the key takes the default of the VandrelAnalyticsConfig constructor.
void VandrelAnalytics::configure(const QString &projectKey)
{
    d->configure(VandrelAnalyticsConfig(projectKey));
}

bool VandrelAnalytics::isConfigured() const
{
    return d->isConfigured();
}

bool VandrelAnalytics::isEnabled() const
{
    return d->isEnabled();
}

void VandrelAnalytics::setEnabled(bool enabled)
{
    d->setEnabled(enabled);
}

std::optional<QString> VandrelAnalytics::currentScreen() const
{
    return d->currentScreen();
}

void VandrelAnalytics::setUserId(const std::optional<QString> &userId)
{
    d->setUserId(userId);
}

void VandrelAnalytics::trackScreen(
    const QString &name, const std::optional<QVariantMap> &properties, bool debugOverride)
{
    d->trackScreen(name, properties, debugOverride);
}

void VandrelAnalytics::trackClick(const QString &name, const std::optional<QVariantMap> &properties, bool debugOverride)
{
    d->trackClick(name, properties, debugOverride);
}

void VandrelAnalytics::trackEvent(const QString &name, const std::optional<QVariantMap> &properties, bool debugOverride)
{
    d->trackEvent(name, properties, debugOverride);
}

// Goes through the public methods, so an event tracked by category is handled just like a direct
// call. A value outside the enumeration matches no case and records nothing.
void VandrelAnalytics::track(
    const QString &name, Category category, const std::optional<QVariantMap> &properties, bool debugOverride)
{
    switch (category) {
    case Category::screenView:
        trackScreen(name, properties, debugOverride);
        return;
    case Category::click:
        trackClick(name, properties, debugOverride);
        return;
    case Category::custom:
        trackEvent(name, properties, debugOverride);
        return;
    }
}

QFuture<void> VandrelAnalytics::flush()
{
    // The lambda may capture this because the shared instance is never destroyed. The core
    // receives done and signals the end of the flush through it.
    return vandrel::futureFrom([this](std::function<void()> done) { d->flush(std::move(done)); });
}

void VandrelAnalytics::setPersonIdStore(std::shared_ptr<VandrelPersonIdStore> store)
{
    d->setPersonIdStore(std::move(store));
}
