/*
 * Fits a text into a box and draws it as filled outlines. fit() tries smaller and smaller sizes
 * and returns the lines with their measured widths; paint() takes that result, builds the same
 * font from its size and places the lines by it. A Fitted therefore belongs to the text, font
 * settings and accent of the PosterText that made it, and changing those between the two calls
 * would break the positions.
 */
#include "app/design/PosterText.h"

#include "app/compose/FontCatalog.h"
#include "app/compose/TextLines.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

// A text that would not fit even at this many lines is cut anyway.
constexpr qsizetype maxShapedLength = 4096;

// The outline of one line of text, its origin at the left end of the baseline.
QPainterPath glyphOutline(const QString &text, const QFont &font)
{
    QPainterPath path;
    // Glyph contours may overlap, and the default odd-even rule would leave holes where they do.
    path.setFillRule(Qt::WindingFill);
    if (text.trimmed().isEmpty())
        return path;
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    TextLines::addOutlines(path, TextLines::shapeLine(text, font, option).glyphs);
    return path;
}

} // namespace

double PosterText::Fitted::width() const
{
    double w = 0;
    for (const Line &line : lines)
        w = std::max(w, line.width);
    return w;
}

QFont PosterText::font(double pixelSize, const QPaintDevice *target) const
{
    QFont f = FontCatalog::font(rawValue(family), pixelSize, weight >= QFont::DemiBold, italic, target);
    // The catalogue is told just bold or not, so the exact weight is set again afterwards.
    f.setWeight(weight);
    if (letterSpacing != 0) {
        // The spacing is scaled by the device's resolution over 72: 2 units stay 2 at 72 dpi and
        // become 4 at 144. A device reporting no resolution counts as 72.
        const int dpi = (target ? target : FontCatalog::referenceDevice())->logicalDpiX();
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing * double(dpi > 0 ? dpi : 72) / 72.0);
    }
    return f;
}

PosterText::Fitted PosterText::fit(double width, double maxHeight) const
{
    const QString shaped = text.left(maxShapedLength);
    const double available = std::max(0.0, width);
    auto layoutAt = [&](double scale, bool *fits) {
        Fitted fitted;
        fitted.size = size * scale;
        const QFont f = font(fitted.size);
        const QFontMetricsF metrics(f, FontCatalog::referenceDevice());
        fitted.lineHeight = metrics.lineSpacing();
        fitted.ascent = metrics.ascent();
        QTextLayout layout(shaped, f, FontCatalog::referenceDevice());
        QTextOption option;
        // A single line must not wrap, so a long one fails the width test below instead. With more
        // lines, a word wider than the box is broken inside, which the word test detects.
        option.setWrapMode(lineLimit == 1 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        *fits = true;
        for (const TextLines::Span &span : TextLines::wrap(layout, available, lineLimit)) {
            if (span.naturalWidth > available + 0.5)
                *fits = false;
            fitted.lines.push_back({span.start, span.length, span.naturalWidth, false, {}});
        }
        if (int(fitted.lines.size()) > lineLimit)
            *fits = false;
        // A word that had to be broken inside does not fit either.
        for (size_t i = 0; i + 1 < fitted.lines.size() && *fits; ++i) {
            const Line &l = fitted.lines[i];
            const qsizetype end = l.start + l.length;
            // Letters on both sides of the break mean a split word: "extra|ordinary" fails, while
            // "big |day" has a space before the break and passes.
            if (end > 0 && end < shaped.size() && !shaped.at(end - 1).isSpace() && !shaped.at(end).isSpace())
                *fits = false;
        }
        if (fitted.lineHeight * double(fitted.lines.size()) > maxHeight + 0.5)
            *fits = false;
        for (Line &l : fitted.lines) {
            // Just the end is trimmed, so that a trailing space does not push a centred line
            // aside. The start stays untouched because paint() maps characters of the line back to
            // positions in the text.
            l.shown = shaped.mid(l.start, l.length);
            while (!l.shown.isEmpty() && l.shown.back().isSpace())
                l.shown.chop(1);
            l.width = metrics.horizontalAdvance(l.shown);
        }
        return fitted;
    };

    bool fits = false;
    if (text.isEmpty())
        return layoutAt(1, &fits);
    // Each step takes off 5%. With a minimum of 0.8 the scales are 1, 0.95, 0.9025, 0.857 and
    // 0.815, then exactly 0.8 below. With a minimum of 1 the loop is skipped and the full size is
    // tried once.
    for (double scale = 1.0; scale > minimumScale; scale *= 0.95) {
        Fitted fitted = layoutAt(scale, &fits);
        if (fits)
            return fitted;
    }
    Fitted fitted = layoutAt(minimumScale, &fits);
    if (fits)
        return fitted;
    // Even the smallest size is too long: keep the first lines, the last one takes the rest cut.
    int shown = std::max(1, lineLimit);
    // A height of 100 with lines of 30 leaves room for 3, even if the limit is 5. The check for a
    // finite height matters, since infinity cannot be converted to int.
    if (std::isfinite(maxHeight) && fitted.lineHeight > 0)
        shown = std::max(1, std::min(shown, int(std::floor((maxHeight + 0.5) / fitted.lineHeight))));
    const bool tooWide = std::any_of(
        fitted.lines.cbegin(), fitted.lines.cend(), [&](const Line &l) { return l.width > available + 0.5; });
    // What failed may be just a word broken inside; then all the text is visible and needs no
    // ellipsis.
    if (int(fitted.lines.size()) <= shown && !tooWide)
        return fitted;
    if (int(fitted.lines.size()) > shown)
        fitted.lines.resize(size_t(shown));
    Line &last = fitted.lines.back();
    const QFontMetricsF metrics(font(fitted.size), FontCatalog::referenceDevice());
    // The last kept line takes everything from its start to the end of the text, so the ellipsis
    // falls where the box ends and not at the old line break.
    QString rest = shaped.mid(last.start);
    rest.replace(u'\n', u' ');
    last.shown = metrics.elidedText(rest, Qt::ElideRight, available);
    last.width = metrics.horizontalAdvance(last.shown);
    last.elided = true;
    return fitted;
}

void PosterText::paint(QPainter &painter, const QRectF &frame, const Fitted &fitted) const
{
    if (fitted.lines.empty())
        return;
    // Drawn as glyph outlines, shaped on the reference device: the pixels then depend only on the
    // text, the font and the transform, never on what a thread drew before.
    const QFont f = font(fitted.size);
    const QFontMetricsF metrics(f, FontCatalog::referenceDevice());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    auto fill = [&](const QString &piece, QPointF origin, const QColor &c, bool edged = false) {
        const QPainterPath path = glyphOutline(piece, f);
        if (path.isEmpty())
            return;
        if (edged) {
            // Half the pen lies under the fill: the edge shows outside the glyphs only.
            const double width = std::max(1.0, 0.05 * fitted.size);
            // Stroked before the fill, which then covers the inner half. At size 40 the edge is 2
            // wide and the pen 4; below size 20 the minimum of 1 applies.
            painter.strokePath(path.translated(origin), QPen(accentEdge, 2 * width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        painter.fillPath(path.translated(origin), c);
    };
    double y = frame.top() + fitted.ascent;
    for (const Line &line : fitted.lines) {
        const double x = centred ? frame.left() + (frame.width() - line.width) / 2 : frame.left();
        // A cut line no longer matches the text position by position, so it is drawn in one
        // colour.
        if (line.elided || accent.isEmpty()) {
            fill(line.shown, QPointF(x, y), colour);
        } else {
            // Runs of one colour, placed at the advance of what precedes them on the line.
            int pos = 0;
            while (pos < line.shown.size()) {
                const int at = line.start + pos;
                bool inAccent = false;
                int runEnd = int(line.shown.size());
                // Finds where the colour changes next. For a line starting at 10 and an accent at
                // 14 of length 5, the first piece ends at 4 in the line and the accent piece at 14
                // + 5 - 10 = 9.
                for (const auto &run : accent) {
                    if (at >= run.first && at < run.first + run.second) {
                        inAccent = true;
                        runEnd = std::min(runEnd, run.first + run.second - line.start);
                    } else if (run.first > at) {
                        runEnd = std::min(runEnd, run.first - line.start);
                    }
                }
                // Moves on by at least one character, so the loop ends whatever runs are listed.
                runEnd = std::max(runEnd, pos + 1);
                fill(line.shown.mid(pos, runEnd - pos), QPointF(x + metrics.horizontalAdvance(line.shown.left(pos)), y),
                    inAccent ? accentColour : colour, inAccent && accentEdge.isValid());
                pos = runEnd;
            }
        }
        y += fitted.lineHeight;
    }
    painter.restore();
}
