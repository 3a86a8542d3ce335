#pragma once

#include <QPainterPath>

class QPainter;

// The ring a kit control draws around itself while it holds the keyboard focus, so Tab never
// lands on a control the user cannot see.
namespace FocusRing {

// Strokes `shape` in the brand's violet, whatever opacity the painter carries.
void paint(QPainter &painter, const QPainterPath &shape);

} // namespace FocusRing
