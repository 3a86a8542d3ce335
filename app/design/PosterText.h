#pragma once

#include "app/model/StyleVocabulary.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPair>
#include <QRectF>
#include <QString>
#include <limits>
#include <vector>

class QPainter;
class QPaintDevice;

// A text of the poster and the creative images: one family, size, weight and colour, wrapped at
// words to at most `lineLimit` lines and shrunk (down to `minimumScale`) until it fits, the last
// line cut with an ellipsis when even that is too long. Measured on the reference device, so the
// layout is the same on every canvas. Pieces listed in `accent` are drawn in `accentColour`.
struct PosterText
{
    QString text;
    HeadlineFont family = HeadlineFont::system;
    double size = 16;
    QFont::Weight weight = QFont::Bold;
    bool italic = false;
    QColor colour = Qt::white;
    int lineLimit = 1;
    double minimumScale = 1;
    bool centred = true;
    double letterSpacing = 0; // in canvas units
    QList<QPair<int, int>> accent; // (start, length)
    QColor accentColour;
    // When valid, the accent pieces are edged in this colour (outside their glyphs), for an accent
    // colour that alone would hardly stand out from what lies behind it.
    QColor accentEdge;

    struct Line
    {
        int start = 0;
        int length = 0;
        double width = 0;
        bool elided = false;
        QString shown;
    };

    struct Fitted
    {
        double size = 0;
        double lineHeight = 0;
        double ascent = 0;
        std::vector<Line> lines;
        double height() const { return lineHeight * double(lines.size()); }
        double width() const;
    };

    QFont font(double pixelSize, const QPaintDevice *target = nullptr) const;
    // Shrinks until the text fits `width` in at most lineLimit lines and `maxHeight`.
    Fitted fit(double width, double maxHeight = std::numeric_limits<double>::infinity()) const;
    // Draws the fitted lines in `frame` (aligned by `centred`), top aligned.
    void paint(QPainter &painter, const QRectF &frame, const Fitted &fitted) const;
};
