/*
 * Fills a rounded rectangle and strokes a fading border just inside its edge, leaving the
 * painter's state as the caller had it.
 */
#include "app/ui/kit/LiquidSurface.h"

#include "app/compose/ContinuousCorners.h"
#include "app/ui/kit/BrandPalette.h"

#include <QLinearGradient>
#include <QPainter>

namespace LiquidSurface {

void paint(QPainter &painter, const QRectF &rect, double cornerRadius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousCorners::roundedRect(rect, cornerRadius), BrandPalette::lavenderEdge);
    // The border lies wholly inside the shape: a 1-pt line centred half a point in.
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient border(inner.topLeft(), inner.bottomLeft());
    border.setColorAt(0, BrandPalette::withOpacity(Qt::white, 0.22));
    border.setColorAt(1, BrandPalette::withOpacity(Qt::white, 0.06));
    painter.setPen(QPen(QBrush(border), 1));
    // drawPath also fills with the current brush, so one set by the caller would cover the
    // lavender.
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks with the inset to keep the corners parallel: 12 becomes 11.5, and
    // anything under 0.5 becomes 0.
    painter.drawPath(ContinuousCorners::roundedRect(inner, std::max(0.0, cornerRadius - 0.5)));
    painter.restore();
}

} // namespace LiquidSurface
