#pragma once

#include "app/core/Clock.h"

#include <QCoroSignal>
#include <QObject>

#include <vector>

namespace testsupport {

// A clock that moves only when the test says so. Sleepers resume, in order of their wake time,
// when `advance` passes their wake time; `advance` runs the woken coroutines before returning.
class ManualClock : public QObject, public Clock
{
    Q_OBJECT
public:
    explicit ManualClock(QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));

    QDateTime now() const override { return m_now; }
    std::chrono::nanoseconds elapsed() const override { return m_elapsed; }
    QCoro::Task<void> sleep(std::chrono::milliseconds duration) override;

    // Time passes: both clocks move on. A negative duration only sets the wall clock back.
    void advance(std::chrono::milliseconds duration);
    // The wall clock is set (by the user or a time service); the continuous clock does not move.
    void shiftWallClock(std::chrono::milliseconds duration);
    int sleeperCount() const { return int(m_wakeTimes.size()); }

Q_SIGNALS:
    void ticked();

private:
    QDateTime m_now;
    std::chrono::nanoseconds m_elapsed {0};
    std::vector<QDateTime> m_wakeTimes;
};

} // namespace testsupport
