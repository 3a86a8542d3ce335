#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPixmap>

// A blurred silhouette (a shadow or a glow) drawn once per size and reused: the kit's drop
// shadows stand still while the shapes over them repaint.
class SoftShadow
{
public:
    // `shape` in a box of `size`; `radius` is the blur radius in device-independent pixels.
    void paint(QPainter &painter, const QPainterPath &shape, const QColor &color, double radius, QPointF offset = {});

private:
    QPixmap m_cache;
    QRectF m_bounds;
    QColor m_color;
    double m_radius = -1;
};
