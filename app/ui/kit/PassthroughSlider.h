#pragma once

#include <QSlider>

// A horizontal slider over a range of real numbers, with optional tick marks and snapping to a
// step, that leaves wheel and trackpad scrolling to the view around it (so a long panel of
// sliders scrolls with the pointer resting on one). The value belongs to the screen: `setValue`
// shows it, `valueEdited` reports the user's (snapped) choice.
class PassthroughSlider : public QSlider
{
    Q_OBJECT
public:
    // Resolution of the track: positions per unit range.
    static constexpr int positions = 10000;

    PassthroughSlider(double lower, double upper, double step, QWidget *parent = nullptr);

    double lower() const { return m_lower; }
    double upper() const { return m_upper; }
    double step() const { return m_step; }
    // Changes the snapping step; the range and tick marks stay as they were made.
    void setStep(double step);

    double value() const { return m_value; }
    // Moves the knob to `value` when it differs from the shown one (a drag is left alone otherwise).
    void setValue(double value);

    // Tick marks for a range and step: (range / step, cut towards zero) + 1, at least 2; 0 for none.
    static int tickCount(double lower, double upper, double step);
    // `value` rounded to the nearest multiple of `step` (halves away from zero), then kept within
    // the bounds (multiples count from 0, so without the clamp 1…10 in steps of 4 could give 0).
    static double snapped(double value, double lower, double upper, double step);

Q_SIGNALS:
    void valueEdited(double value);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    double valueAt(int position) const;
    int positionOf(double value) const;
    void updateKeySteps();

    double m_lower;
    double m_upper;
    double m_step;
    int m_ticks;
    double m_value;
};
