#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// The one frame clock of every shining button. All of them repaint in the same turn of the event
// loop, so a window paints and flushes once per frame however many shine. While the highlight
// sweeps it ticks every `sweepMilliseconds` (never more than 30 times a second); during the rest
// of the cycle, when only the slow glow moves, every `restMilliseconds`. The band lies within the
// capsule, so frames of the sweep repaint the capsule alone and the glow around it keeps the
// glow's own pace, a whole repaint every `restMilliseconds`. Buttons in windows that
// are not on screen (minimised, unmapped) or scrolled out of view, and buttons beneath an
// in-window sheet, are not repainted; while no registered button is in view the clock stops, and
// the next paint of a shining button (scrolled or uncovered into view, its window shown) starts it.
class ShineTimer : public QObject
{
    Q_OBJECT
public:
    static ShineTimer &shared();

    // The soft band, about half the button wide, moves a tenth of the button a frame at 10 frames a
    // second; the glow changes slowly enough for 3. A frame costs about the same for one shining
    // button as for four (Qt's repaint pass and the round trips to the display), so the rate sets
    // what an idle screen with shining buttons costs.
    static constexpr int sweepMilliseconds = 100;
    static constexpr int restMilliseconds = 334;

    // A button that needs frames: shown, shining, enabled, animations on. Adding twice is harmless.
    void add(QWidget *button);
    void remove(QWidget *button);
    // A registered button painted with its shine: it is in view, so frames go on (or start again).
    void painted(QWidget *button);
    bool contains(const QWidget *button) const;
    bool isRunning() const { return m_timer.isActive(); }

    // The wait from `seconds` (the shared phase) to the next frame: the next sweep frame while
    // the highlight sweeps, with one frame just after the sweep ends so the band leaves; otherwise the
    // rest interval, cut short so that a frame falls at the start of the next sweep.
    static int nextFrameDelay(double seconds);

    // One frame: repaints the registered buttons in view and schedules the next frame, or stops
    // the clock when none is in view.
    void tick();

private:
    ShineTimer() = default;
    void schedule(int milliseconds);

    QList<QPointer<QWidget>> m_buttons;
    QList<QPointer<QWidget>> m_stilled; // beneath a sheet: drawn once without the shine
    QTimer m_timer;
    bool m_wired = false;
    qint64 m_glowDrawnAt = 0; // when buttons were last repainted whole (ms since the epoch)
};
