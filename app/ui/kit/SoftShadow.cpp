/*
 * Builds a blurred, tinted pixmap of the shape and keeps it until the size, RGB colour, radius or
 * device pixel ratio changes. Position, offset and opacity are applied at drawing time, so moving
 * or fading a shadow costs no new blur.
 */
#include "app/ui/kit/SoftShadow.h"

#include "app/compose/BlurEffect.h"

#include <QPaintDevice>
#include <QPainter>

void SoftShadow::paint(QPainter &painter, const QPainterPath &shape, const QColor &color, double radius, QPointF offset)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF bounds = shape.boundingRect();
    const double reach = 2 * radius;
    if (m_cache.isNull() || m_bounds.size() != bounds.size() || m_color.rgb() != color.rgb() || m_radius != radius
        || m_cache.devicePixelRatio() != ratio) {
        // The margin gives the blur room on all sides. A 100 by 40 shape with radius 10 at ratio 2
        // has a reach of 20, giving 140 by 80 units, or 280 by 160 pixels.
        const QSize pixels = ((bounds.size() + QSizeF(2 * reach, 2 * reach)) * ratio).toSize();
        QImage alpha(pixels, QImage::Format_Alpha8);
        alpha.fill(0);
        {
            QPainter mask(&alpha);
            mask.setRenderHint(QPainter::Antialiasing);
            mask.scale(ratio, ratio);
            mask.translate(reach - bounds.left(), reach - bounds.top());
            mask.fillPath(shape, Qt::black);
        }
        BlurEffect::blurAlpha(alpha, radius / 2 * ratio);
        QImage tinted(pixels, QImage::Format_ARGB32_Premultiplied);
        QColor opaque = color;
        opaque.setAlpha(255);
        tinted.fill(opaque);
        {
            QPainter mix(&tinted);
            // Keeps the opaque tint in proportion to the mask's alpha; the colour's own alpha
            // comes in later, as painter opacity.
            mix.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            mix.drawImage(0, 0, alpha);
        }
        m_cache = QPixmap::fromImage(tinted);
        m_cache.setDevicePixelRatio(ratio);
        m_bounds = bounds;
        m_color = color;
        m_radius = radius;
    }
    painter.save();
    painter.setOpacity(painter.opacity() * color.alphaF());
    painter.drawPixmap(bounds.topLeft() - QPointF(reach, reach) + offset, m_cache);
    painter.restore();
}
