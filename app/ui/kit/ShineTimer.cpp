/*
 * Runs one single-shot timer for the registered buttons. Adding a button, or painting a registered
 * one while the clock is idle, starts it; each tick picks the buttons in view, asks them to
 * repaint and sets the next wait from the shared phase. Buttons are held by weak pointers, so one
 * destroyed without being removed is dropped at the next tick.
 */
#include "app/ui/kit/ShineTimer.h"

#include "app/ui/kit/BrandButtonStyle.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/SheetHost.h"

#include <QDateTime>
#include <QWindow>
#include <algorithm>
#include <cmath>

ShineTimer &ShineTimer::shared()
{
    // Never deleted, so its QTimer is not torn down during static destruction, after the
    // application object has gone.
    static ShineTimer *timer = new ShineTimer;
    return *timer;
}

void ShineTimer::add(QWidget *button)
{
    if (!button || contains(button))
        return;
    m_buttons.append(button);
    if (!m_wired) {
        m_wired = true;
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &ShineTimer::tick);
    }
    if (!m_timer.isActive())
        schedule(nextFrameDelay(BrandButtonStyle::phaseSeconds(QDateTime::currentDateTimeUtc())));
}

void ShineTimer::remove(QWidget *button)
{
    m_buttons.removeAll(button);
    m_buttons.removeAll(nullptr);
    m_stilled.removeAll(button);
    m_stilled.removeAll(nullptr);
    if (m_buttons.isEmpty())
        m_timer.stop();
}

void ShineTimer::painted(QWidget *button)
{
    // Starts only an idle clock: restarting on each paint would push back the frame already due.
    if (!m_timer.isActive() && contains(button))
        schedule(nextFrameDelay(BrandButtonStyle::phaseSeconds(QDateTime::currentDateTimeUtc())));
}

bool ShineTimer::contains(const QWidget *button) const
{
    return std::any_of(m_buttons.begin(), m_buttons.end(), [button](const QPointer<QWidget> &b) { return b == button; });
}

int ShineTimer::nextFrameDelay(double seconds)
{
    const double cycle = BrandButtonStyle::cycleSeconds;
    const double into = BrandButtonStyle::cycleFraction(seconds) * cycle;
    const double sweepEnd = 0.4 * cycle;
    double wait;
    // The extra 2 ms lands the frame just past the phase boundary. With 50 ms of sweep left the
    // wait is about 52 ms, not 100; with 10 ms left, the 12 ms result is raised to 34.
    if (into < sweepEnd)
        wait = std::min(sweepMilliseconds / 1000.0, sweepEnd - into + 0.002);
    else
        wait = std::min(restMilliseconds / 1000.0, cycle - into + 0.002);
    // Never two frames closer than 1/30 s, even where a phase ends.
    return std::max(34, int(std::ceil(wait * 1000)));
}

void ShineTimer::schedule(int milliseconds)
{
    m_timer.start(milliseconds);
}

void ShineTimer::tick()
{
    m_timer.stop();
    m_buttons.removeAll(nullptr);
    if (m_buttons.isEmpty())
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // During the sweep a whole repaint is due after 334 - 50 = 284 ms, so the third 100 ms frame
    // qualifies instead of slipping to the fourth. A clock set backwards also forces one, or the
    // glow would wait for time to catch up.
    const bool whole = !BrandButtonStyle::sweepVisible(BrandButtonStyle::phaseSeconds(now))
        || nowMs - m_glowDrawnAt >= restMilliseconds - sweepMilliseconds / 2 || nowMs < m_glowDrawnAt;
    bool onScreen = false;
    for (const QPointer<QWidget> &button : std::as_const(m_buttons)) {
        const QWidget *top = button->window();
        const QWindow *handle = top ? top->windowHandle() : nullptr;
        if (!handle || !handle->isExposed() || top->isMinimized())
            continue;
        // Scrolled out of view (or covered by opaque widgets) it needs no frames.
        if (button->visibleRegion().isEmpty())
            continue;
        const bool beneath = SheetHost::isBeneathSheet(button);
        const bool wasStill = m_stilled.contains(button);
        // The list remembers that the still picture was already requested, so a covered button
        // gets one update rather than one per tick.
        if (beneath && !wasStill) {
            m_stilled.append(button);
            button->update(); // once more, now without the highlight and glow
        } else if (!beneath && wasStill) {
            m_stilled.removeAll(button);
        }
        if (beneath)
            continue;
        onScreen = true;
        if (auto *kit = qobject_cast<KitButton *>(button.data()))
            kit->shineFrame(whole);
        else
            button->update();
    }
    if (onScreen && whole)
        m_glowDrawnAt = nowMs;
    // With none in view the clock stops; a shining button's next paint starts it again.
    if (onScreen)
        schedule(nextFrameDelay(BrandButtonStyle::phaseSeconds(QDateTime::currentDateTimeUtc())));
}
