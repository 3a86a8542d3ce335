/*
 * Paints a device's mirror image while rendering no more of it than shows. `paint` asks
 * `visiblePart` for the slice that lands on the painter's device, mirrors that slice back onto the
 * device drawing to find the rows to render, then has `flipAndFade` turn and mask the layer before
 * ProjectedImage::draw lays it through the painter's transform.
 */
#include "app/compose/Reflection.h"

#include "app/compose/OffscreenLayer.h"
#include "app/compose/ProjectedImage.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

void Reflection::flipAndFade(QImage &layer, double topOpacity, double bottomOpacity)
{
    if (layer.isNull())
        return;
    layer = layer.mirrored(false, true);
    // The mask works on alpha, so a layer without an alpha channel has to gain one before the
    // painter opens on it.
    if (layer.format() != QImage::Format_ARGB32_Premultiplied)
        layer = layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter q(&layer);
    // DestinationIn keeps the layer's own colours and multiplies them by the mask's alpha; the
    // black of the mask never shows.
    q.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    QLinearGradient mask(0, 0, 0, layer.height());
    mask.setColorAt(0, QColor::fromRgbF(0, 0, 0, float(std::clamp(topOpacity, 0.0, 1.0))));
    mask.setColorAt(1, QColor::fromRgbF(0, 0, 0, float(std::clamp(bottomOpacity, 0.0, 1.0))));
    q.fillRect(layer.rect(), mask);
}

QRectF Reflection::visiblePart(const QPainter &painter, const QRectF &deviceRect)
{
    const QRectF target = rect(deviceRect);
    if (!painter.device())
        return target;
    const QTransform toDevice = painter.deviceTransform();
    const QRectF visible = OffscreenLayer::devicePixels(painter);
    const QPolygonF quad = toDevice.map(QPolygonF(target));
    const QPolygonF onDevice = quad.intersected(QPolygonF(visible));
    if (onDevice.isEmpty())
        return {};
    bool invertible = false;
    const QTransform back = toDevice.inverted(&invertible);
    if (!invertible)
        return target;
    // Points inside the projected quad lie in front of the eye, so they map back safely.
    return back.map(onDevice).boundingRect().adjusted(-2, -2, 2, 2).intersected(target);
}

void Reflection::paint(QPainter &painter, const QRectF &deviceRect, double strength, const Painting &paintDevice)
{
    const double alpha = opacity(strength);
    // Written as a negation so that a NaN strength stops here too.
    if (!(alpha > 0) || deviceRect.isEmpty())
        return;
    const QRectF target = rect(deviceRect);
    const QRectF part = visiblePart(painter, deviceRect);
    if (part.isEmpty())
        return;
    // The device rows that mirror onto `part`: a row t below the device's bottom edge shows the
    // row t above it.
    const double bottom = deviceRect.bottom();
    // With a device from y 0 to 100 and `part` from 100 to 150, the source is 50 to 100 and the
    // fade below runs from 1.0 to 0.5.
    const QRectF source(part.left(), 2 * bottom - part.bottom(), part.width(), part.height());
    const double scale = OffscreenLayer::pixelScale(painter.deviceTransform(), part);
    QImage layer = OffscreenLayer::render(source, scale, paintDevice);
    if (layer.isNull())
        return;
    // The fade runs over the whole reflection, of which this is a slice.
    const double h = target.height();
    flipAndFade(layer, 1.0 - (part.top() - target.top()) / h, 1.0 - (part.bottom() - target.top()) / h);
    painter.save();
    painter.setOpacity(painter.opacity() * std::min(alpha, 1.0));
    // Without this hint ProjectedImage::draw falls back to plain drawImage.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    ProjectedImage::draw(painter, part, layer);
    painter.restore();
}
