#include "app/compose/HeadlineText.h"

#include "app/compose/FontCatalog.h"
#include "app/model/Color.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

// A font larger than twice the canvas shows no more than part of one letter; keep it drawable.
double boundedSize(double size, double scale)
{
    const double limit = 2.0 * 420.0 * std::max(scale, 0.0);
    if (!std::isfinite(size))
        return std::max(limit, 1.0);
    return std::clamp(size, 0.01, std::max(limit, 1.0));
}

QColor colourFrom(const Color &c)
{
    return QColor::fromRgbF(float(std::clamp(c.red, 0.0, 1.0)), float(std::clamp(c.green, 0.0, 1.0)),
        float(std::clamp(c.blue, 0.0, 1.0)), float(std::clamp(c.alpha, 0.0, 1.0)));
}

HeadlineText common(const TemplateOverrides &style, const QString &text, double scale)
{
    HeadlineText t;
    t.text = text;
    t.family = style.headlineFont();
    t.italic = style.headlineItalic();
    t.colour
        = style.headlineColorHex ? colourFrom(Color::fromHex(*style.headlineColorHex)) : HeadlineText::primaryColour();
    t.alignment = style.headlineAlignment();
    const bool beside = style.headlinePositionRaw && isBeside(*style.headlinePositionRaw);
    t.padding = scale * (beside ? 4.0 : 14.0);
    t.lineLimit = beside ? 6 : 3;
    return t;
}

QTextOption textOption(QTextOption::WrapMode wrap, Qt::LayoutDirection direction)
{
    QTextOption option;
    option.setWrapMode(wrap);
    option.setTextDirection(direction);
    // Glyphs start at the left whatever the direction; the caller places the line.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    return option;
}

struct Shaped
{
    QList<QGlyphRun> glyphs;
    double width = 0;
};

// One line shaped on its own (bidi order, the faces of its scripts), its glyphs positioned from
// its left end on the baseline. Trailing white space is left out, so it takes no room.
Shaped shapeLine(QString text, const QFont &font, Qt::LayoutDirection direction)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    Shaped shaped;
    if (text.isEmpty())
        return shaped;
    QTextLayout layout(text, font, FontCatalog::referenceDevice());
    layout.setTextOption(textOption(QTextOption::NoWrap, direction));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(4.0e6);
    layout.endLayout();
    if (!line.isValid())
        return shaped;
    shaped.width = line.naturalTextWidth();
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

} // namespace

std::optional<HeadlineText> HeadlineText::headline(const TemplateOverrides &style, const QString &text, double scale)
{
    if (text.isEmpty())
        return std::nullopt;
    HeadlineText t = common(style, text, scale);
    t.pixelSize = boundedSize(style.headlinePreviewSize() * scale, scale);
    t.bold = style.headlineWeight() != HeadlineWeight::regular;
    return t;
}

std::optional<HeadlineText> HeadlineText::subtitle(const TemplateOverrides &style, const QString &text, double scale)
{
    if (text.isEmpty())
        return std::nullopt;
    HeadlineText t = common(style, text, scale);
    const double preview = style.headlinePreviewSizeRaw ? std::max(*style.headlinePreviewSizeRaw * 0.65, 10.0) : 10.4;
    t.pixelSize = boundedSize(preview * scale, scale);
    t.bold = false;
    t.colour.setAlphaF(t.colour.alphaF() * 0.85f);
    return t;
}

QFont HeadlineText::font(const QPaintDevice *target) const
{
    return FontCatalog::font(rawValue(family), pixelSize, bold, italic, target);
}

bool HeadlineText::rightToLeft() const
{
    return text.isRightToLeft();
}

std::vector<HeadlineText::Line> HeadlineText::lines(double width, double *height) const
{
    std::vector<Line> result;
    const QFont f = font();
    const QFontMetricsF metrics(f, FontCatalog::referenceDevice());
    const double available = std::max(0.0, width - 2 * padding);
    const double lineHeight = metrics.lineSpacing();
    const Qt::LayoutDirection direction = rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;

    QTextLayout layout(text, f, FontCatalog::referenceDevice());
    layout.setTextOption(textOption(QTextOption::WrapAtWordBoundaryOrAnywhere, direction));
    layout.beginLayout();
    struct Span
    {
        int start, length;
    };
    std::vector<Span> spans;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(available);
        spans.push_back({line.textStart(), line.textLength()});
        // Only one line past the limit is needed to know the text is cut.
        if (int(spans.size()) > lineLimit)
            break;
    }
    layout.endLayout();

    // Leading is the side the text starts from.
    HeadlineAlignment side = alignment;
    if (direction == Qt::RightToLeft && side != HeadlineAlignment::center)
        side = side == HeadlineAlignment::leading ? HeadlineAlignment::trailing : HeadlineAlignment::leading;
    const int shown = std::min<int>(int(spans.size()), std::max(lineLimit, 0));
    auto place = [&](const QString &lineText, int index) {
        Shaped shaped = shapeLine(lineText, f, direction);
        double x = padding;
        if (side == HeadlineAlignment::center)
            x += (available - shaped.width) / 2.0;
        else if (side == HeadlineAlignment::trailing)
            x += available - shaped.width;
        result.push_back(
            {lineText, QPointF(x, index * lineHeight + metrics.ascent()), shaped.width, std::move(shaped.glyphs)});
    };
    for (int i = 0; i < shown; ++i) {
        const Span &span = spans[size_t(i)];
        const bool last = i == shown - 1 && int(spans.size()) > shown;
        if (!last) {
            QString lineText = text.mid(span.start, span.length);
            while (!lineText.isEmpty() && (lineText.back() == u'\n' || lineText.back() == QChar::LineSeparator))
                lineText.chop(1);
            place(lineText, i);
            continue;
        }
        // The last line that fits takes the rest of the text, cut with an ellipsis.
        // No line shows more than a few thousand characters; a huge text is not shaped whole.
        QString rest = text.mid(span.start, 4096);
        rest.replace(u'\n', u' ');
        place(metrics.elidedText(rest, Qt::ElideRight, available), i);
    }
    if (height)
        *height = shown * lineHeight;
    return result;
}

double HeadlineText::height(double width) const
{
    double h = 0;
    lines(width, &h);
    return h;
}

QPainterPath HeadlineText::outline(double width) const
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const Line &line : lines(width)) {
        for (const QGlyphRun &run : line.glyphs) {
            const QRawFont face = run.rawFont();
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
                const QPainterPath glyph = face.pathForGlyph(indexes[i]);
                if (!glyph.isEmpty())
                    path.addPath(glyph.translated(line.baseline + positions[i]));
            }
        }
    }
    return path;
}

void HeadlineText::paint(QPainter &painter, const QRectF &frame) const
{
    const QPainterPath shape = outline(frame.width());
    if (shape.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape.translated(frame.topLeft()), colour);
    painter.restore();
}
