#pragma once

#include <QRectF>
#include <QStringView>

class QPainter;

// Draws a symbol filled with the brand gradient (violet at the top left to blue at the bottom
// right), fitted in `rect`. The update screens and the tutorial draw their symbols this way.
void paintGradientSymbol(QPainter &painter, QStringView name, const QRectF &rect);
