#include "app/compose/Reflection.h"

#include "app/compose/OffscreenLayer.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

void Reflection::flipAndFade(QImage &layer)
{
    if (layer.isNull())
        return;
    layer = layer.mirrored(false, true);
    if (layer.format() != QImage::Format_ARGB32_Premultiplied)
        layer = layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter q(&layer);
    q.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    QLinearGradient mask(0, 0, 0, layer.height());
    mask.setColorAt(0, QColor(0, 0, 0, 255));
    mask.setColorAt(1, QColor(0, 0, 0, 0));
    q.fillRect(layer.rect(), mask);
}

void Reflection::paint(QPainter &painter, const QRectF &deviceRect, double strength, const Painting &paintDevice)
{
    const double alpha = opacity(strength);
    if (!(alpha > 0) || deviceRect.isEmpty())
        return;
    const QRectF target = rect(deviceRect);
    const double scale = OffscreenLayer::pixelScale(painter.deviceTransform(), target);
    QImage layer = OffscreenLayer::render(deviceRect, scale, paintDevice);
    if (layer.isNull())
        return;
    flipAndFade(layer);
    painter.save();
    painter.setOpacity(painter.opacity() * std::min(alpha, 1.0));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, layer);
    painter.restore();
}
