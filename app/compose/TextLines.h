#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <QTextLayout>
#include <QTextOption>
#include <vector>

// Breaking a text into lines and shaping one line, on a QTextLayout. The texts drawn as glyph
// outlines (a composed screen's headline and subtitle, the posters' texts) and the labels that
// wrap to a few lines all break and shape this way; what each does with the lines is its own.
namespace TextLines {

// One line of a broken text: where it starts, how many characters it holds (its trailing spaces
// and line break included) and how wide its text is.
struct Span
{
    int start = 0;
    int length = 0;
    double naturalWidth = 0;
};

// The lines of `layout` (its text, font and options set) at `width`: up to `limit` of them, and one
// more when the text goes on past them, which is all a caller needs to know the text is cut.
std::vector<Span> wrap(QTextLayout &layout, double width, int limit);

struct Shaped
{
    QList<QGlyphRun> glyphs; // in visual order, positioned from the left end of the baseline
    double width = 0;
};

// `text` as one line of unbounded width on the reference device, shaped in `font` with `option`
// (its wrap mode is the caller's) and the faces `formats` give its stretches. Without
// `withGlyphs` only the width is measured.
Shaped shapeLine(const QString &text, const QFont &font, const QTextOption &option,
    const QList<QTextLayout::FormatRange> &formats = {}, bool withGlyphs = true);

// Adds the outline of every glyph of `runs`, placed at `offset` plus its position, to `path`.
void addOutlines(QPainterPath &path, const QList<QGlyphRun> &runs, QPointF offset = {});

} // namespace TextLines
