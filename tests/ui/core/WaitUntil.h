#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <functional>

namespace uitest {

// How long a test waits for something that is bound to happen (background work, a queued
// signal): long enough for a loaded two-core machine, and the wait ends as soon as it happens.
constexpr int eventually = 60'000;

// Runs the event loop until the condition holds or the time is up; returns the condition.
inline bool waitUntil(const std::function<bool()> &condition, int ms = eventually)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

} // namespace uitest
