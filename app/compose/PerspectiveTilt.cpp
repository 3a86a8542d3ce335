#include "app/compose/PerspectiveTilt.h"

#include <algorithm>
#include <cmath>

double PerspectiveTilt::eyeDistance(const QRectF &rect, double perspective)
{
    const double longer = std::max(rect.width(), rect.height());
    if (!(perspective > 0) || !(longer > 0))
        return 0;
    return longer / perspective;
}

QTransform PerspectiveTilt::transform(const QRectF &rect, double degrees, Axis axis, double perspective)
{
    if (!std::isfinite(degrees) || degrees == 0 || rect.isEmpty())
        return {};
    const double radians = degrees * 0.017453292519943295;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double d = eyeDistance(rect, perspective);
    // Without a perspective the turn is a plain foreshortening.
    const double p = d > 0 ? s / d : 0.0;

    // Row-vector convention: x' = m11 x + m21 y + m31, y' = m12 x + m22 y + m32, w = m13 x + m23 y + m33.
    QTransform turn;
    if (axis == Axis::vertical)
        turn.setMatrix(c, 0, p, 0, 1, 0, 0, 0, 1);
    else
        turn.setMatrix(1, 0, 0, 0, c, -p, 0, 0, 1);
    const QPointF centre = rect.center();
    return QTransform::fromTranslate(-centre.x(), -centre.y()) * turn
        * QTransform::fromTranslate(centre.x(), centre.y());
}
