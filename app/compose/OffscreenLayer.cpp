/*
 * Sizes and fills temporary images for drawing that needs an effect before it reaches the device.
 * A scale is measured from how a rectangle lands on the device, and that scale then sets the
 * image's pixel size, within one shared pixel budget. The functions keep no state between calls.
 */
#include "app/compose/OffscreenLayer.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

QRectF OffscreenLayer::devicePixels(const QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    if (!device)
        return {};
    const double ratio = device->devicePixelRatioF();
    return QRectF(0, 0, device->width() * ratio, device->height() * ratio);
}

double OffscreenLayer::pixelScale(const QTransform &deviceTransform, const QRectF &localRect)
{
    const double localArea = localRect.width() * localRect.height();
    if (!(localArea > 0))
        return 1.0;
    const QPolygonF mapped = deviceTransform.map(QPolygonF(localRect));
    // Shoelace area of the mapped quad; perspective makes it a general quadrilateral.
    double area = 0;
    // The polygon built from a rectangle repeats its first corner, so the wrapped last edge adds
    // zero.
    for (int i = 0; i < mapped.size(); ++i) {
        const QPointF a = mapped[i];
        const QPointF b = mapped[(i + 1) % mapped.size()];
        area += a.x() * b.y() - b.x() * a.y();
    }
    area = std::abs(area) / 2.0;
    double scale = std::sqrt(area / localArea);
    if (!std::isfinite(scale) || scale <= 0)
        scale = 1.0;
    // Pixels grow with the square of the scale: a 1000 × 1000 rect may reach about 3.15.
    const double limit = std::sqrt(maxPixels / localArea);
    return std::clamp(scale, 1e-3, limit);
}

QImage OffscreenLayer::render(const QRectF &localRect, double scale, const Painting &paint)
{
    if (localRect.isEmpty() || !(scale > 0))
        return {};
    const int w = std::max(1, int(std::ceil(localRect.width() * scale)));
    const int h = std::max(1, int(std::ceil(localRect.height() * scale)));
    // The one percent of slack allows for both sides having been rounded up.
    if (double(w) * double(h) > maxPixels * 1.01)
        return {};
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QPainter q(&image);
    q.setRenderHint(QPainter::Antialiasing);
    q.setRenderHint(QPainter::SmoothPixmapTransform);
    // Uses the rounded size, so the content fills the image exactly: 10.5 units on 11 pixels scale
    // by about 1.048.
    q.scale(double(w) / localRect.width(), double(h) / localRect.height());
    q.translate(-localRect.topLeft());
    paint(q);
    return image;
}
