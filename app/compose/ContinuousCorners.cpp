#include "app/compose/ContinuousCorners.h"

#include <algorithm>
#include <cmath>

namespace {

// One corner drawn from the end of the top edge to the start of the right edge, in units of the
// radius, as offsets (inwards from the right, downwards from the top) of the top-right corner.
struct CornerPoint
{
    double x, y;
};

} // namespace

QPainterPath ContinuousCorners::roundedRect(const QRectF &rect, double radius)
{
    QPainterPath path;
    if (rect.width() <= 0 || rect.height() <= 0)
        return path;
    const double half = std::min(rect.width(), rect.height()) / 2.0;
    if (!(radius > 0)) {
        path.addRect(rect);
        return path;
    }
    if (radius * extent > half) {
        const double r = std::min(radius, half);
        path.addRoundedRect(rect, r, r);
        return path;
    }

    const double r = radius;
    const double l = rect.left(), t = rect.top(), rr = rect.right(), b = rect.bottom();
    // Each corner maps the unit corner (x inwards along the first edge, y along the second).
    auto topRight = [&](double x, double y) { return QPointF(rr - x * r, t + y * r); };
    auto bottomRight = [&](double x, double y) { return QPointF(rr - y * r, b - x * r); };
    auto bottomLeft = [&](double x, double y) { return QPointF(l + x * r, b - y * r); };
    auto topLeft = [&](double x, double y) { return QPointF(l + y * r, t + x * r); };

    auto corner = [&](auto map) {
        path.lineTo(map(1.52866471, 0.0));
        path.cubicTo(map(1.08849323, 0.0), map(0.86840689, 0.0), map(0.66993427, 0.06549600));
        path.lineTo(map(0.63149399, 0.07491100));
        path.cubicTo(map(0.37282392, 0.16905899), map(0.16906013, 0.37282401), map(0.07491176, 0.63149399));
        path.cubicTo(map(0.0, 0.86840701), map(0.0, 1.08849299), map(0.0, 1.52866483));
    };

    path.moveTo(l + extent * r, t);
    corner(topRight);
    corner(bottomRight);
    corner(bottomLeft);
    corner(topLeft);
    path.closeSubpath();
    return path;
}

QPainterPath ContinuousCorners::capsule(const QRectF &rect)
{
    QPainterPath path;
    if (rect.width() <= 0 || rect.height() <= 0)
        return path;
    const double r = std::min(rect.width(), rect.height()) / 2.0;
    path.addRoundedRect(rect, r, r);
    return path;
}
