#pragma once

#include <QImage>
#include <QRectF>
#include <QTransform>
#include <functional>

class QPainter;

// Renders part of a drawing into a transparent image, so an effect (a mask, a mirror) can be
// applied before it goes back through the painter's transform. The image resolution follows how
// large the part appears on the device, and is bounded, so no stored zoom can make it huge.
class OffscreenLayer
{
public:
    using Painting = std::function<void(QPainter &)>;

    // The painter's whole device in device pixels (a high-resolution widget reports its size in
    // logical units); empty when the painter has no device.
    static QRectF devicePixels(const QPainter &painter);

    // Most pixels one layer may hold (about a 4K frame).
    static constexpr double maxPixels = 3840.0 * 2160.0 * 1.2;

    // Device pixels per logical unit of `localRect` under `deviceTransform` (its mapped area over
    // its own area), bounded so the layer stays within maxPixels.
    static double pixelScale(const QTransform &deviceTransform, const QRectF &localRect);

    // `paint` (logical coordinates) rendered into a transparent premultiplied image that covers
    // `localRect` at `scale` pixels per unit. Null when the rect is empty or memory is short.
    static QImage render(const QRectF &localRect, double scale, const Painting &paint);
};
