/*
 * Keeps the visible screens in registration order and reports the last one when it differs from
 * the last report. Registering and unregistering only edit the list and queue sync, which reads
 * the list once the event loop runs it.
 */
#include "app/core/TelemetryScreenTracker.h"

#include "app/core/Telemetry.h"

#include <QPointer>

TelemetryScreenTracker &TelemetryScreenTracker::shared()
{
    static TelemetryScreenTracker *instance = new TelemetryScreenTracker();
    return *instance;
}

TelemetryScreenTracker::TelemetryScreenTracker(QObject *parent)
    : QObject(parent)
{ }

void TelemetryScreenTracker::registerScreen(TelemetryScreen screen, const QUuid &token)
{
    auto it = std::find_if(m_visible.begin(), m_visible.end(), [&](const Entry &e) { return e.token == token; });
    // Updating in place keeps the order: with A then B registered, a new screen for A leaves B
    // current.
    if (it != m_visible.end())
        it->screen = screen;
    else
        m_visible.append({token, screen});
    scheduleSync();
}

void TelemetryScreenTracker::unregisterScreen(const QUuid &token)
{
    m_visible.removeIf([&](const Entry &e) { return e.token == token; });
    scheduleSync();
}

std::optional<TelemetryScreen> TelemetryScreenTracker::currentScreen() const
{
    if (m_visible.isEmpty())
        return std::nullopt;
    return m_visible.last().screen;
}

void TelemetryScreenTracker::scheduleSync()
{
    if (m_syncScheduled)
        return;
    m_syncScheduled = true;
    // Queued: the rest of this pass (one screen hiding, the next showing) lands before the check.
    QMetaObject::invokeMethod(this, &TelemetryScreenTracker::sync, Qt::QueuedConnection);
}

void TelemetryScreenTracker::sync()
{
    // Cleared before reporting, so a change made during the report can queue another sync.
    m_syncScheduled = false;
    const auto current = currentScreen();
    // An empty list leaves m_lastScreen alone, so settings, nothing, settings is reported once.
    if (!current)
        return;
    if (m_lastScreen == current)
        return;
    m_lastScreen = current;
    Telemetry::screen(*current);
}
