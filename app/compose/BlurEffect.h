#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <array>
#include <functional>

class QPainter;

// Gaussian blur and soft shadows for the composition. A shadow is drawn from the alpha of whatever
// a callback paints; the silhouette is rendered at a resolution reduced in step with the blur, so a
// wide shadow on a 4K canvas costs about as much as a narrow one.
class BlurEffect
{
public:
    using Painting = std::function<void(QPainter &)>;

    // Blurs an 8-bit alpha image (Format_Alpha8) in place: three box blurs approximating a
    // Gaussian with standard deviation `sigma` pixels. Deterministic integer arithmetic.
    static void blurAlpha(QImage &alpha, double sigma);

    // The box widths of the three passes for `sigma` (odd, at least 1).
    static std::array<int, 3> boxSizes(double sigma);

    // Paints, under the current painter state, the soft shadow of what `paint` draws: its alpha
    // blurred with standard deviation `radius` (device pixels), tinted with `color` (whose opacity
    // scales the shadow) and moved by `offset` (device pixels). `deviceBounds` is where `paint`
    // draws, in device pixels; it only limits the work. Nothing is drawn for a fully transparent
    // colour. Radii beyond what the device can show are clamped; the look does not change.
    static void paintShadow(QPainter &painter, const QRectF &deviceBounds, const Painting &paint, const QColor &color,
        double radius, QPointF offset = {});

    // The device-space area a shadow of `radius` around `deviceBounds` can touch, before clipping.
    static QRectF shadowReach(const QRectF &deviceBounds, double radius, QPointF offset);

    // The largest blur radius worth computing on a device of the given size.
    static double clampedRadius(double radius, const QSizeF &deviceSize);
};
