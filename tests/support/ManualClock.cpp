/*
 * Keeps a wall time and an elapsed time that move only when told to. A sleeper waits on the ticked
 * signal and checks its wake time again at each one.
 */
#include "tests/support/ManualClock.h"

#include <QCoreApplication>

#include <algorithm>

namespace testsupport {

ManualClock::ManualClock(QDateTime start)
    : m_now(std::move(start))
{
}

QCoro::Task<void> ManualClock::sleep(std::chrono::milliseconds duration)
{
    const QDateTime wake = m_now.addMSecs(duration.count());
    m_wakeTimes.push_back(wake);
    while (m_now < wake)
        co_await qCoro(this, &ManualClock::ticked);
    m_wakeTimes.erase(std::find(m_wakeTimes.begin(), m_wakeTimes.end(), wake));
}

void ManualClock::shiftWallClock(std::chrono::milliseconds duration)
{
    // No tick is sent, so a sleeper whose wake time this passes resumes only at the next advance.
    m_now = m_now.addMSecs(duration.count());
}

void ManualClock::advance(std::chrono::milliseconds duration)
{
    m_now = m_now.addMSecs(duration.count());
    m_elapsed += std::max(duration, std::chrono::milliseconds(0));
    Q_EMIT ticked();
    // Let the resumed coroutines run their next steps.
    QCoreApplication::processEvents();
}

} // namespace testsupport
