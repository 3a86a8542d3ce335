/*
 * Supplies the running program's clock, plus a default elapsed time derived from the wall clock
 * for implementations that override only the rest. One shared instance serves every caller of the
 * factory.
 */
#include "app/core/Clock.h"

#include <QCoroTimer>
#include <QTimer>

#include <ctime>

namespace {

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }

    std::chrono::nanoseconds elapsed() const override
    {
#ifdef CLOCK_BOOTTIME
        timespec time {};
        // Boot time keeps counting through suspend, which the steady clock on Linux does not; that
        // one serves only where this clock is missing or fails.
        if (clock_gettime(CLOCK_BOOTTIME, &time) == 0)
            return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
#endif
        return std::chrono::steady_clock::now().time_since_epoch();
    }

    QCoro::Task<void> sleep(std::chrono::milliseconds duration) override
    {
        if (duration.count() <= 0)
            co_return;
        // The timer lives in the coroutine frame, so it outlasts the suspension; the calling
        // thread needs a running event loop to resume.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(duration);
        co_await timer;
    }
};

} // namespace

std::chrono::nanoseconds Clock::elapsed() const
{
    return std::chrono::milliseconds(now().toMSecsSinceEpoch());
}

std::shared_ptr<Clock> Clock::system()
{
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}
