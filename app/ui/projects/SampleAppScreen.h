#pragma once

#include "app/model/Orientation.h"

#include <QColor>
#include <QImage>
#include <QSizeF>

class QPainter;

// The made-up day-planner screen every theme tile shows in place of the user's screenshot, so the
// style is judged and not the content: a title "Today", a gradient hero card and list rows, in a
// portrait (390 × 844) or landscape (1000 × 625 with a sidebar) layout. Everything but the title
// is a shape. Safe on any thread.
namespace SampleAppScreen {

QSizeF size(Orientation orientation);
// Draws the screen into (0, 0, size(orientation)).
void paint(QPainter &painter, Orientation orientation, const QColor &accent);
// The screen at scale 2: 780 × 1688 for portrait, 2000 × 1250 for landscape.
QImage render(Orientation orientation, const QColor &accent);
// The accent the theme picker uses.
QColor defaultAccent();

// The list row colour and bar widths of row i (they repeat every five rows).
QColor rowColor(int index, const QColor &accent);
double rowTitleWidth(int index);
double rowDetailWidth(int index);

} // namespace SampleAppScreen
