#pragma once

#include <QImage>
#include <QRectF>
#include <functional>

class QPainter;

// The mirror image that hangs below a device: the device drawing flipped top to bottom, faded by
// a mask from opaque at its top to clear at its bottom, at opacity strength × 0.6. It takes no
// layout space: its top edge sits on the device's bottom edge.
class Reflection
{
public:
    using Painting = std::function<void(QPainter &)>;

    static double opacity(double strength) { return strength * 0.6; }

    // Where the reflection of a device laid out in `deviceRect` is drawn.
    static QRectF rect(const QRectF &deviceRect) { return deviceRect.translated(0, deviceRect.height()); }

    // Flips `layer` top to bottom and applies the fading mask (in place): opacity runs from
    // `topOpacity` at its top row to `bottomOpacity` at its bottom one, so a slice of the whole
    // reflection fades as the whole would.
    static void flipAndFade(QImage &layer, double topOpacity = 1.0, double bottomOpacity = 0.0);

    // The part of the reflection of `deviceRect` that lands on the painter's device, in local
    // coordinates; empty when none does.
    static QRectF visiblePart(const QPainter &painter, const QRectF &deviceRect);

    // Draws the reflection of what `paintDevice` draws inside `deviceRect`. Nothing for a
    // strength of 0 or below. Only the part that lands on the device is rendered.
    static void paint(QPainter &painter, const QRectF &deviceRect, double strength, const Painting &paintDevice);
};
