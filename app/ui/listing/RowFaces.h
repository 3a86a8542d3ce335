#pragma once

#include <QRectF>
#include <QSize>

class QPainter;
class QWidget;

// Drawing list rows from a hidden "face": a widget laid out as a row would be, whose parts (labels,
// icon buttons, symbols) are painted as their own widgets paint themselves. A delegate shows rows
// that look as widgets did while the list holds none.
namespace RowFaces {

// Lays the face out at the size (a hidden widget gets no resize event to do it).
void layOut(QWidget *face, QSize size);
// Paints the face's direct children at the painter's origin, each clipped to its own rectangle.
void paint(QPainter *painter, QWidget *face);
// The kit's keyboard focus ring inside a button's square.
void focusRing(QPainter *painter, const QRectF &button);

} // namespace RowFaces
