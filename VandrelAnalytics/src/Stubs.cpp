// Temporary bodies so the application can build against the public interface.
#include "VandrelAnalytics/VandrelAnalytics.h"
#include "VandrelAnalytics/VandrelCrashReporter.h"
#include "VandrelAnalytics/VandrelNetworkRecorder.h"
#include "VandrelAnalytics/VandrelPersonIdStore.h"
#include "VandrelAnalytics/VandrelRevenueRecorder.h"

#include <QPromise>

// The promise is started and finished before its future is returned, so a caller that waits on the
// future continues at once. Without finish(), destroying the promise would cancel the future
// instead.
static QFuture<void> done()
{
    QPromise<void> p;
    p.start();
    p.finish();
    return p.future();
}

// VandrelAnalytics.cpp defines the same members, so one program can link only one of the two sets.
// A value outside the three enumerators gets a null string.
QString VandrelAnalytics::rawValue(Category c)
{
    switch (c) {
    case Category::screenView:
        return QStringLiteral("screen_view");
    case Category::click:
        return QStringLiteral("click");
    case Category::custom:
        return QStringLiteral("custom");
    }
    return {};
}
// Every text counts as unknown here, even "click", which rawValue returns for Category::click.
std::optional<VandrelAnalytics::Category> VandrelAnalytics::categoryFromRaw(const QString &)
{
    return std::nullopt;
}
// The instance is made on the first call and never deleted, so the reference stays valid even
// while other static objects are destroyed at exit.
VandrelAnalytics &VandrelAnalytics::shared()
{
    static auto *s = new VandrelAnalytics;
    return *s;
}
QString VandrelAnalytics::sdkVersion()
{
    return QStringLiteral("0.4.0");
}
// None of the bodies in this file reads d, which is why null is enough. A body that starts to use
// it needs a real object set here first.
VandrelAnalytics::VandrelAnalytics()
    : d(nullptr)
{ }
VandrelAnalytics::~VandrelAnalytics() = default;
void VandrelAnalytics::configure(const VandrelAnalyticsConfig &) { }
void VandrelAnalytics::configure(const QString &) { }
// Stays false after configure(), because both overloads discard their argument.
bool VandrelAnalytics::isConfigured() const
{
    return false;
}
bool VandrelAnalytics::isEnabled() const
{
    return false;
}
// The value is dropped, so isEnabled() still answers false after setEnabled(true).
void VandrelAnalytics::setEnabled(bool) { }
std::optional<QString> VandrelAnalytics::currentScreen() const
{
    return std::nullopt;
}
void VandrelAnalytics::setUserId(const std::optional<QString> &) { }
void VandrelAnalytics::trackScreen(const QString &, const std::optional<QVariantMap> &, bool) { }
void VandrelAnalytics::trackClick(const QString &, const std::optional<QVariantMap> &, bool) { }
void VandrelAnalytics::trackEvent(const QString &, const std::optional<QVariantMap> &, bool) { }
void VandrelAnalytics::track(const QString &, Category, const std::optional<QVariantMap> &, bool) { }
// The track methods above keep nothing, so there is nothing to wait for and the future is already
// finished.
QFuture<void> VandrelAnalytics::flush()
{
    return done();
}
// The pointer is taken by value and released when the call ends, so no reference to the store is
// kept.
void VandrelAnalytics::setPersonIdStore(std::shared_ptr<VandrelPersonIdStore>) { }

VandrelCrashReporter &VandrelCrashReporter::shared()
{
    static auto *s = new VandrelCrashReporter;
    return *s;
}
bool VandrelCrashReporter::isInstalled() const
{
    return false;
}
bool VandrelCrashReporter::isEnabled() const
{
    return false;
}
void VandrelCrashReporter::install() { }
void VandrelCrashReporter::report(
    const std::exception &, const QString &, const std::optional<QString> &, const std::optional<QVariantMap> &, bool)
{ }
// report() discards its arguments, so this too can hand back a finished future.
QFuture<void> VandrelCrashReporter::flush()
{
    return done();
}
void VandrelCrashReporter::setEnabled(bool) { }

VandrelNetworkRecorder &VandrelNetworkRecorder::shared()
{
    static auto *s = new VandrelNetworkRecorder;
    return *s;
}
bool VandrelNetworkRecorder::isEnabled() const
{
    return false;
}
void VandrelNetworkRecorder::log(const QString &, const QString &, std::optional<int>, qint64,
    const std::optional<QString> &, std::optional<qint64>, const std::optional<QVariantMap> &, std::optional<qint64>,
    const std::optional<QVariantMap> &, const std::optional<QString> &, const std::optional<QString> &,
    const std::optional<QVariantMap> &, bool)
{ }
QFuture<void> VandrelNetworkRecorder::flush()
{
    return done();
}
void VandrelNetworkRecorder::setEnabled(bool) { }

VandrelRevenueRecorder &VandrelRevenueRecorder::shared()
{
    static auto *s = new VandrelRevenueRecorder;
    return *s;
}
bool VandrelRevenueRecorder::isEnabled() const
{
    return false;
}
void VandrelRevenueRecorder::recordPurchase(const std::optional<QString> &, const QString &, const QString &,
    const std::optional<QString> &, qint64, const QString &, const QString &, const QString &, const QString &,
    const QString &, const std::optional<QString> &, const std::optional<QVariantMap> &, bool)
{ }
QFuture<void> VandrelRevenueRecorder::flush()
{
    return done();
}
void VandrelRevenueRecorder::setEnabled(bool) { }

// A string literal lives as long as the program, so the pointer outlasts the exception object and
// nothing here can throw.
const char *VandrelPersonIdStoreError::what() const noexcept
{
    return "person id store failed";
}
VandrelPersonIdStore::~VandrelPersonIdStore() = default;
