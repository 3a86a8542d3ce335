/*
 * Strokes an outline as the focus ring and hands the painter back as it came.
 */
#include "app/ui/kit/FocusRing.h"

#include "app/ui/kit/BrandPalette.h"

#include <QPainter>

namespace FocusRing {

void paint(QPainter &painter, const QPainterPath &shape)
{
    painter.save();
    // A caller may be painting half transparent; the ring keeps its strength.
    painter.setOpacity(1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.9), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}

} // namespace FocusRing
