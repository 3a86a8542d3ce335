/*
 * Runs callbacks after a delay on a coarse single-shot QTimer and reads the time in UTC. The
 * caller owns the returned timer object, and dropping it cancels the call.
 */
#include "Clock.h"

#include <QTimer>

namespace vandrel {

ClockTimer::~ClockTimer() = default;
Clock::~Clock() = default;

namespace {

class SystemTimer final : public ClockTimer
{
public:
    SystemTimer(std::chrono::milliseconds delay, std::function<void()> callback)
        : m_timer(new QTimer)
    {
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::CoarseTimer);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(callback));
        m_timer->start(delay);
    }
    // The owner may drop a timer from inside its own callback, so the QTimer goes later.
    ~SystemTimer() override
    {
        // deleteLater waits for the event loop, so the timer is stopped first; otherwise it could
        // still fire a cancelled callback.
        m_timer->stop();
        m_timer->deleteLater();
    }

private:
    QTimer *m_timer;
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    std::unique_ptr<ClockTimer> schedule(std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        return std::make_unique<SystemTimer>(delay, std::move(callback));
    }
};

} // namespace

std::shared_ptr<Clock> Clock::system()
{
    // Made on first use and shared by every caller.
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace vandrel
