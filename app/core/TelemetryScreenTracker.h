#pragma once

#include "app/core/TelemetryScreen.h"

#include <QList>
#include <QObject>
#include <QUuid>
#include <optional>

// Knows which tracked screen the user is looking at. Screens register while they are shown; the
// newest registration is the current screen (a sheet registers after the screen below it). A
// change is reported once, after the current pass of events, so that a screen that leaves while
// another arrives yields a single report. Main thread only.
class TelemetryScreenTracker : public QObject
{
    Q_OBJECT
public:
    static TelemetryScreenTracker &shared();

    explicit TelemetryScreenTracker(QObject *parent = nullptr);

    // Records that the view with this token shows this screen; a known token keeps its place.
    void registerScreen(TelemetryScreen screen, const QUuid &token);
    void unregisterScreen(const QUuid &token);

    // The screen of the newest registration, or none when nothing is registered.
    std::optional<TelemetryScreen> currentScreen() const;
    // The screen last reported; never cleared.
    std::optional<TelemetryScreen> lastScreen() const { return m_lastScreen; }

private:
    struct Entry
    {
        QUuid token;
        TelemetryScreen screen;
    };

    void scheduleSync();
    void sync();

    std::optional<TelemetryScreen> m_lastScreen;
    QList<Entry> m_visible;
    bool m_syncScheduled = false;
};
