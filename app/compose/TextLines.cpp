/*
 * Turns text into measured lines and glyph outlines with Qt's text layout, keeping no state
 * between calls. Breaking works on a layout the caller has prepared, while shaping builds its own
 * layout on the catalog's reference device. The glyph runs that shaping returns are relative to
 * the baseline's left end, so they can go straight into the outline step with the offset where the
 * line should stand.
 */
#include "app/compose/TextLines.h"

#include "app/compose/FontCatalog.h"

#include <QRawFont>

namespace TextLines {

std::vector<Span> wrap(QTextLayout &layout, double width, int limit)
{
    std::vector<Span> spans;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        spans.push_back({line.textStart(), line.textLength(), line.naturalTextWidth()});
        // Checked after the push, so one line beyond the limit is kept as the sign of a cut: with
        // a limit of 2 and a text of five lines, three spans come back.
        if (int(spans.size()) > limit)
            break;
    }
    layout.endLayout();
    return spans;
}

Shaped shapeLine(const QString &text, const QFont &font, const QTextOption &option,
    const QList<QTextLayout::FormatRange> &formats, bool withGlyphs)
{
    Shaped shaped;
    QTextLayout layout(text, font, FontCatalog::referenceDevice());
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(4.0e6);
    layout.endLayout();
    if (!line.isValid())
        return shaped;
    shaped.width = line.naturalTextWidth();
    if (!withGlyphs)
        return shaped;
    // An aligned line can start far from x = 0 in so wide a layout, so its left edge and its
    // baseline are subtracted from each glyph position.
    const QPointF origin(line.naturalTextRect().left(), line.y() + line.ascent());
    for (QGlyphRun run : line.glyphRuns()) {
        QList<QPointF> positions = run.positions();
        for (QPointF &p : positions)
            p -= origin;
        run.setPositions(positions);
        shaped.glyphs << run;
    }
    return shaped;
}

void addOutlines(QPainterPath &path, const QList<QGlyphRun> &runs, QPointF offset)
{
    for (const QGlyphRun &run : runs) {
        const QRawFont face = run.rawFont();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
            const QPainterPath glyph = face.pathForGlyph(indexes[i]);
            // Glyphs without an outline, such as spaces, add nothing; their advance is already in
            // the positions of the others.
            if (!glyph.isEmpty())
                path.addPath(glyph.translated(offset + positions[i]));
        }
    }
}

} // namespace TextLines
