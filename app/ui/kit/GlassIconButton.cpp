/*
 * Paints a disc and its ring, then lets IconButton draw the symbol and any focus ring over them.
 * Presses count within the circle alone.
 */
#include "app/ui/kit/GlassIconButton.h"

#include "app/ui/kit/BrandPalette.h"

#include <QPainter>

GlassIconButton::GlassIconButton(const QString &systemImage, const QString &label, QWidget *parent)
    : IconButton(systemImage, label, 34, 16, parent)
{
    setObjectName(QStringLiteral("glassIconButton"));
    setColor(BrandPalette::brandViolet);
}

void GlassIconButton::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before IconButton opens its own; two cannot be active
        // on one widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(BrandPalette::withOpacity(BrandPalette::brandViolet, isDown() ? 0.26 : 0.16));
        painter.drawEllipse(circle);
        painter.setPen(QPen(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.4), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
    }
    IconButton::paintEvent(event);
}

bool GlassIconButton::hitButton(const QPoint &pos) const
{
    // At 34 wide the centre is (17, 17): a press at (3, 3) gives 14² + 14² = 392, over 17² = 289,
    // and misses.
    const QPointF centre = QRectF(rect()).center();
    const double dx = pos.x() - centre.x();
    const double dy = pos.y() - centre.y();
    return dx * dx + dy * dy <= (width() / 2.0) * (width() / 2.0);
}
