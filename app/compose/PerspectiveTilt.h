#pragma once

#include <QRectF>
#include <QTransform>

// A flat picture turned in 3D about an axis through its centre and projected back onto the screen.
// Positive angles turn the right edge (vertical axis) or the top edge (horizontal axis) away from
// the viewer. The eye sits max(width, height) / perspective in front of the picture, so a
// perspective of 1 is a strong one and 0.6 a milder one.
class PerspectiveTilt
{
public:
    enum class Axis { vertical, horizontal };

    // The projective transform (logical coordinates in, logical coordinates out) for turning the
    // plane of `rect` by `degrees` about `axis`. The identity for 0 degrees or an empty rect.
    static QTransform transform(const QRectF &rect, double degrees, Axis axis, double perspective);

    // The distance of the eye from the picture plane.
    static double eyeDistance(const QRectF &rect, double perspective);
};
