#pragma once

#include "Internal.h"

#include <QDateTime>
#include <chrono>
#include <functional>
#include <memory>

namespace vandrel {

// A pending call of `Clock::schedule`; destroying it cancels the call.
class VANDREL_INTERNAL ClockTimer
{
public:
    virtual ~ClockTimer();
};

// Time and waiting for the framework, so that tests move time by hand and never sleep.
class VANDREL_INTERNAL Clock
{
public:
    virtual ~Clock();
    virtual QDateTime now() const = 0;
    // Calls `callback` on the calling thread's event loop after `delay`, unless the returned timer
    // is destroyed first.
    [[nodiscard]] virtual std::unique_ptr<ClockTimer> schedule(
        std::chrono::milliseconds delay, std::function<void()> callback)
        = 0;

    static std::shared_ptr<Clock> system();
};

} // namespace vandrel
