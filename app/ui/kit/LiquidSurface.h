#pragma once

#include <QRectF>

class QPainter;

// The surface behind menu-backed fields: a lavender fill in a rounded rectangle with continuous
// corners and an inner border fading from white 0.22 at the top to white 0.06 at the bottom
// (the flat form; this platform has no interactive glass).
namespace LiquidSurface {

void paint(QPainter &painter, const QRectF &rect, double cornerRadius);

} // namespace LiquidSurface
