#include "SessionManager.h"

#include <QUuid>
#include <cmath>

namespace vandrel {

namespace {
const QString kSessionId = QStringLiteral("VandrelAnalytics_sessionId");
const QString kSessionNumber = QStringLiteral("VandrelAnalytics_sessionNumber");
const QString kStartedAt = QStringLiteral("VandrelAnalytics_sessionStartedAt");
const QString kLastEventAt = QStringLiteral("VandrelAnalytics_lastEventAt");
const QString kScreens = QStringLiteral("VandrelAnalytics_sessionScreens");
const QString kClicks = QStringLiteral("VandrelAnalytics_sessionClicks");
const QString kEndSent = QStringLiteral("VandrelAnalytics_sessionEndSent");
const QString kLastOpenDay = QStringLiteral("VandrelAnalytics_lastOpenDay");
const QString kLastAppVersion = QStringLiteral("VandrelAnalytics_lastAppVersion");
const QString kLastAppBuild = QStringLiteral("VandrelAnalytics_lastAppBuild");
const QString kFirstOpenDone = QStringLiteral("VandrelAnalytics_firstOpenDone");

double secondsBetween(const QDateTime &from, const QDateTime &to)
{
    return double(from.msecsTo(to)) / 1000.0;
}
} // namespace

SessionManager::SessionManager(std::shared_ptr<Defaults> defaults, double timeoutSeconds)
    : m_defaults(std::move(defaults))
    , m_timeout(timeoutSeconds)
{ }

qint64 SessionManager::durationMs(double seconds)
{
    return qint64(std::llround(std::max(seconds, 0.0) * 1000.0));
}

QString SessionManager::dayText(const QDateTime &moment)
{
    return moment.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

SessionManager::Transition SessionManager::touch(const QDateTime &now)
{
    QMutexLocker lock(&m_lock);
    Defaults &d = *m_defaults;
    const auto storedId = d.string(kSessionId);
    const auto lastEvent = d.date(kLastEventAt);

    // A clock that went back counts as recent.
    if (storedId && lastEvent && m_timeout > secondsBetween(*lastEvent, now)) {
        d.setValue(kLastEventAt, now);
        d.remove(kEndSent);
        return {Transition::Kind::continued, *storedId, 0, std::nullopt};
    }

    std::optional<Ended> replaced;
    if (storedId && lastEvent && d.string(kEndSent) != storedId) {
        const QDateTime start = d.date(kStartedAt).value_or(*lastEvent);
        replaced = Ended {*storedId, durationMs(secondsBetween(start, *lastEvent)), d.integer(kScreens),
            d.integer(kClicks), *lastEvent};
    }

    const QString newId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    qint64 number = 1;
    if (d.hasNumber(kSessionNumber))
        number = d.integer(kSessionNumber) + 1;
    else if (storedId)
        number = 2; // a session from before numbering

    d.setValue(kSessionId, newId);
    d.setValue(kStartedAt, now);
    d.setValue(kLastEventAt, now);
    d.setValue(kSessionNumber, number);
    d.setValue(kScreens, qint64(0));
    d.setValue(kClicks, qint64(0));
    d.remove(kEndSent);
    return {Transition::Kind::started, newId, number, replaced};
}

std::optional<SessionManager::Ended> SessionManager::endSession(const QDateTime &now)
{
    QMutexLocker lock(&m_lock);
    Defaults &d = *m_defaults;
    const auto storedId = d.string(kSessionId);
    const auto start = d.date(kStartedAt);
    if (!storedId || !start)
        return std::nullopt;
    if (d.string(kEndSent) == storedId)
        return std::nullopt;
    d.setValue(kLastEventAt, now);
    d.setValue(kEndSent, *storedId);
    return Ended {*storedId, durationMs(secondsBetween(*start, now)), d.integer(kScreens), d.integer(kClicks), now};
}

std::optional<QString> SessionManager::currentSessionId() const
{
    QMutexLocker lock(&m_lock);
    return m_defaults->string(kSessionId);
}

void SessionManager::recordScreen()
{
    QMutexLocker lock(&m_lock);
    m_defaults->setValue(kScreens, m_defaults->integer(kScreens) + 1);
}

void SessionManager::recordClick()
{
    QMutexLocker lock(&m_lock);
    m_defaults->setValue(kClicks, m_defaults->integer(kClicks) + 1);
}

bool SessionManager::isNewDay(const QDateTime &now) const
{
    QMutexLocker lock(&m_lock);
    const auto day = m_defaults->string(kLastOpenDay);
    return !day || *day != dayText(now);
}

void SessionManager::markOpened(const QDateTime &now)
{
    QMutexLocker lock(&m_lock);
    m_defaults->setValue(kLastOpenDay, dayText(now));
}

SessionManager::Version SessionManager::lastVersion() const
{
    return {m_defaults->string(kLastAppVersion), m_defaults->string(kLastAppBuild)};
}

void SessionManager::recordVersion(const std::optional<QString> &version, const std::optional<QString> &build)
{
    m_defaults->setValue(kFirstOpenDone, true);
    if (version)
        m_defaults->setValue(kLastAppVersion, *version);
    else
        m_defaults->remove(kLastAppVersion);
    if (build)
        m_defaults->setValue(kLastAppBuild, *build);
    else
        m_defaults->remove(kLastAppBuild);
}

bool SessionManager::firstOpenDone() const
{
    return m_defaults->boolean(kFirstOpenDone).value_or(false);
}

} // namespace vandrel
