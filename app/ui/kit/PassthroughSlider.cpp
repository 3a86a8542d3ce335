#include "app/ui/kit/PassthroughSlider.h"

#include "app/ui/kit/BrandStyle.h"

#include <QPainter>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <cmath>
#include <limits>

PassthroughSlider::PassthroughSlider(double lower, double upper, double step, QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
    , m_lower(lower)
    , m_upper(std::max(lower, upper))
    , m_step(step)
    , m_ticks(tickCount(lower, std::max(lower, upper), step))
    , m_value(lower)
{
    setObjectName(QStringLiteral("passthroughSlider"));
    setRange(0, positions);
    setTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    updateKeySteps();
    if (m_ticks > 0)
        setTickPosition(QSlider::TicksBelow);
    connect(this, &QSlider::valueChanged, this, [this](int position) {
        double value = valueAt(position);
        if (m_step > 0)
            value = snapped(value, m_lower, m_upper, m_step);
        if (value == m_value)
            return;
        m_value = value;
        Q_EMIT valueEdited(value);
    });
}

void PassthroughSlider::setStep(double step)
{
    m_step = step;
    updateKeySteps();
}

void PassthroughSlider::updateKeySteps()
{
    // An arrow key moves the knob one step (a hundredth of the range without one), Page Up and
    // Page Down ten; the track's own unit is far too fine to move a snapped value at all.
    const double range = m_upper - m_lower;
    int single = 1;
    if (range > 0) {
        const double fraction = m_step > 0 ? m_step / range : 0.01;
        single = int(std::clamp(std::lround(fraction * positions), 1L, long(positions)));
    }
    setSingleStep(single);
    setPageStep(std::min(positions, single * 10));
}

void PassthroughSlider::setValue(double value)
{
    // Compared with where the knob is, so a snapped value moves the knob onto it, and the same
    // value again leaves a drag alone.
    if (value == m_value && positionOf(value) == QSlider::value())
        return;
    m_value = value;
    const QSignalBlocker block(this);
    QSlider::setValue(positionOf(value));
}

int PassthroughSlider::tickCount(double lower, double upper, double step)
{
    if (!(step > 0))
        return 0;
    const double count = std::trunc((upper - lower) / step);
    // Ranges beyond what a track can show get the most ticks that still read as ticks.
    if (!std::isfinite(count) || count > 1000)
        return 1001;
    return std::max(2, int(count) + 1);
}

double PassthroughSlider::snapped(double value, double lower, double upper, double step)
{
    if (!(step > 0))
        return value;
    const double rounded = std::round(value / step) * step; // std::round: halves away from zero
    return std::clamp(rounded, lower, upper);
}

double PassthroughSlider::valueAt(int position) const
{
    return m_lower + (m_upper - m_lower) * double(position) / positions;
}

int PassthroughSlider::positionOf(double value) const
{
    if (m_upper <= m_lower || std::isnan(value))
        return 0;
    return int(std::lround(std::clamp((value - m_lower) / (m_upper - m_lower), 0.0, 1.0) * positions));
}

void PassthroughSlider::wheelEvent(QWheelEvent *event)
{
    // Scrolling belongs to the view around the slider.
    event->ignore();
}

void PassthroughSlider::paintEvent(QPaintEvent *)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    QPainter painter(this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    BrandStyle::paintSlider(painter, groove, handle, m_ticks, isEnabled(), hasFocus());
}
