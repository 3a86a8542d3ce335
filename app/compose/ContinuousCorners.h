#pragma once

#include <QPainterPath>
#include <QRectF>

// Rounded rectangles whose corners ease into the straight edges (a continuous-curvature corner,
// the "squircle" look of device outlines) rather than meeting them with a circular arc.
class ContinuousCorners
{
public:
    // How far along each edge a corner of radius r reaches: the curve starts 1.5287 r from the corner.
    static constexpr double extent = 1.52866483;

    // A rounded rectangle with continuous corners of `radius`. When the rectangle is too small for
    // the corner curve, the corners fall back to circular arcs of at most half the shorter side.
    static QPainterPath roundedRect(const QRectF &rect, double radius);

    // A pill: semicircular ends along the longer side.
    static QPainterPath capsule(const QRectF &rect);
};
