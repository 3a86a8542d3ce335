#pragma once

#include "app/model/LocaleCode.h"
#include "app/model/StyleVocabulary.h"
#include "app/model/TemplateOverrides.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPaintDevice>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

class QPainter;

// One of the two texts of a composed screen (the headline or, under it, the subtitle), styled from
// the effective style: font, colour, alignment, side padding and line limit. A text fills the
// width it is offered; lines beyond the limit are cut with an ellipsis at the end.
//
// Text is drawn as the outlines of its glyphs, filled like any other shape: its pixels depend on
// nothing but the text, the font file and the painter's transform, never on which glyphs a
// thread happened to draw before. That is what keeps a render byte-identical on every thread.
struct HeadlineText
{
    QString text;
    HeadlineFont family = HeadlineFont::system;
    double pixelSize = 16;
    bool bold = true;
    bool italic = false;
    QColor colour = Qt::white;
    HeadlineAlignment alignment = HeadlineAlignment::center;
    double padding = 0; // leading and trailing
    int lineLimit = 3;
    // The language the text is in: picks the forms of Han characters (Japanese, Korean, Chinese).
    LocaleCode locale;

    friend bool operator==(const HeadlineText &, const HeadlineText &) = default;

    // The headline and subtitle views for `text` in `locale` on a canvas of size scale `scale`;
    // nothing for an empty text (a text of spaces is shown).
    static std::optional<HeadlineText> headline(
        const TemplateOverrides &style, const QString &text, double scale, const LocaleCode &locale = {});
    static std::optional<HeadlineText> subtitle(
        const TemplateOverrides &style, const QString &text, double scale, const LocaleCode &locale = {});

    // The colour a text takes when the style sets none (the dark scheme's primary colour).
    static QColor primaryColour() { return Qt::white; }

    // The font for drawing on `target` (measuring uses the reference device).
    QFont font(const QPaintDevice *target = nullptr) const;

    // Whether the text runs right to left (its first strong character is Arabic, Hebrew ...):
    // then leading is the right edge.
    bool rightToLeft() const;

    // One laid-out line, in the coordinates of a frame at (0, 0).
    struct Line
    {
        QString text;
        QPointF baseline; // the left end of the line on its baseline
        double width = 0;
        // The shaped glyphs in visual order, positioned from `baseline`, each run in the face
        // that has them (the family's own or a script fallback).
        QList<QGlyphRun> glyphs;
    };

    // The lines for a frame of `width` (padding included), and their total height.
    std::vector<Line> lines(double width, double *height = nullptr) const;
    double height(double width) const;
    // Every glyph of the lines as one filled shape, in frame coordinates.
    QPainterPath outline(double width) const;
    void paint(QPainter &painter, const QRectF &frame) const;
};
