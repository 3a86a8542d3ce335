#pragma once

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QStringList>
#include <QStringView>

class QPainter;

// Our own SVG icons, named like the platform symbols the design refers to ("photo", "photo.fill").
// Icons are drawn in one colour: the SVG's shapes give the coverage, the caller the colour.
class SymbolCatalog
{
public:
    // The SVG text of a symbol; empty for a name we do not have.
    static QByteArray svg(QStringView name);

    static QStringList names();

    // Draws `name` fitted (aspect kept) and centred in `rect`, in `color`. Returns false and draws
    // nothing for an unknown name.
    static bool paint(QPainter &painter, QStringView name, const QRectF &rect, const QColor &color);
};
