#pragma once

#include "app/model/LocaleCode.h"

#include <QRectF>
#include <QSize>

class QBoxLayout;
class QLabel;
class QListView;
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

// What a language row starts with: the flag in a column of its own, then the name over the code.
struct LanguageLabels
{
    QLabel *flag;
    QLabel *name;
    QLabel *code;
    void show(const LocaleCode &locale, const QString &languageName) const;
};
// Adds them to the row, the names taking the room left.
LanguageLabels addLanguageLabels(QBoxLayout *row, int flagWidth);

// Sets up a list whose rows a face delegate draws: no frame or fill of its own, scrolled by the
// pixel, one row picked at a time, nothing edited in place.
void setUpList(QListView *list);

} // namespace RowFaces
