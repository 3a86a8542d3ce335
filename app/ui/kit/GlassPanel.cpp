/*
 * Paints a filled, outlined shape from a radius the panel holds; the drawing itself is static, so
 * other painters can use it with their own rectangle.
 */
#include "app/ui/kit/GlassPanel.h"

#include "app/compose/ContinuousCorners.h"
#include "app/ui/kit/BrandPalette.h"

#include <QPainter>

GlassPanel::GlassPanel(double cornerRadius, QWidget *parent)
    : QFrame(parent)
    , m_radius(cornerRadius)
{
    // No frame shape, so QFrame reserves no width for a frame.
    setFrameShape(QFrame::NoFrame);
}

void GlassPanel::setCornerRadius(double radius)
{
    m_radius = radius;
    update();
}

QColor GlassPanel::materialFill()
{
    // A lighter, slightly violet veil over the dark background stands in for the blur.
    return QColor(0xC8, 0xC0, 0xFF, 20);
}

void GlassPanel::paint(QPainter &painter, const QRectF &rect, double cornerRadius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the line width inward, so the whole 1-wide outline stays inside `rect`; fill and
    // outline share this shape.
    const QRectF edge = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = ContinuousCorners::roundedRect(edge, cornerRadius);
    painter.fillPath(shape, materialFill());
    painter.setPen(QPen(BrandPalette::glassStroke, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}

void GlassPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), m_radius);
}
