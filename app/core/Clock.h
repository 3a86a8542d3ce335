#pragma once

#include <QCoroTask>
#include <QDateTime>

#include <chrono>
#include <memory>

// Time as the services see it. Every debounce, poll and back-off takes a Clock, so tests drive
// time with a manual clock instead of sleeping.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Time on a continuous clock, from an arbitrary start: it only counts forward, also while the
    // computer sleeps, whatever the wall clock is set to. For measuring how long something took.
    // Fakes that only ever move `now` forward can keep this default, which reads `now`.
    virtual std::chrono::nanoseconds elapsed() const;
    // Resumes after the given time has passed on this clock.
    virtual QCoro::Task<void> sleep(std::chrono::milliseconds duration) = 0;

    // The real clock (wall time, Qt timers).
    static std::shared_ptr<Clock> system();
};
