/*
 * Draws a ring of spokes whose brightest one is chosen from the wall clock, while a timer merely
 * asks for repaints. A late or missed tick therefore skips ahead instead of slowing the turn.
 */
#include "app/ui/kit/Spinner.h"

#include "app/ui/kit/AnimationPolicy.h"
#include "app/ui/kit/BrandPalette.h"

#include <QDateTime>
#include <QPainter>
#include <cmath>

Spinner::Spinner(int size, QWidget *parent)
    : QWidget(parent)
    , m_color(BrandPalette::textSecondary)
    , m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Slightly shorter than one spoke's step, 1000 / 12 or about 83 ms, so steps are rarely
    // skipped.
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void Spinner::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize Spinner::sizeHint() const
{
    return {m_size, m_size};
}

double Spinner::currentPhase()
{
    if (!AnimationPolicy::enabled())
        return 0;
    return double(QDateTime::currentMSecsSinceEpoch() % 1000) / 1000.0;
}

void Spinner::paint(QPainter &painter, const QRectF &rect, const QColor &color, double phase)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(rect.width(), rect.height());
    painter.translate(rect.center());
    // The modulo brings a phase of exactly 1 back to spoke 0.
    const int lead = int(std::floor(phase * 12)) % 12;
    for (int i = 0; i < 12; ++i) {
        // The leading spoke is solid, the ones behind it fade.
        const int age = (lead - i + 12) % 12;
        QColor spoke = color;
        spoke.setAlphaF(float(color.alphaF() * (1.0 - age / 14.0)));
        painter.setPen(QPen(spoke, std::max(1.2, side / 9), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -side * 0.24), QPointF(0, -side * 0.46));
        painter.rotate(30);
    }
    painter.restore();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), m_color, currentPhase());
}

void Spinner::showEvent(QShowEvent *event)
{
    // The policy is read here only to start the timer; one enabled while the spinner is already
    // showing takes effect at the next show.
    if (AnimationPolicy::enabled())
        m_timer.start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}
