#include "app/compose/HeadlineText.h"

#include "app/compose/FontCatalog.h"
#include "app/compose/TextLines.h"
#include "app/model/Color.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <array>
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

HeadlineText common(const TemplateOverrides &style, const QString &text, double scale, const LocaleCode &locale)
{
    HeadlineText t;
    t.text = text;
    t.locale = locale;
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

bool attachesToPrevious(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        // Joiners and variation selectors belong to the character before them.
        return c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
    }
}

// The face of each stretch of `text` that the family's own face cannot draw: the first script
// fallback that has the character. Marks and joiners stay with the character they belong to,
// so a cluster is shaped in one face.
QList<QTextLayout::FormatRange> fallbackRanges(const QString &text, const QString &primary, const QStringList &fallbacks)
{
    QList<QTextLayout::FormatRange> ranges;
    QString current = primary;
    int start = 0;
    auto close = [&](int end) {
        if (current != primary && end > start) {
            QTextLayout::FormatRange range;
            range.start = start;
            range.length = end - start;
            range.format.setFontFamilies(QStringList {current});
            ranges << range;
        }
    };
    for (int i = 0; i < text.size();) {
        char32_t c = text.at(i).unicode();
        int length = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            length = 2;
        }
        QString face = current;
        const QChar::Script script = QChar::script(c);
        // Spaces, digits and punctuation between letters of a fallback face stay in it, so the
        // run is shaped whole by the face that knows its script.
        const bool common = script == QChar::Script_Common || script == QChar::Script_Inherited;
        if (i > 0 && (attachesToPrevious(c) || (common && current != primary && FontCatalog::covers(current, c)))) {
            face = current;
        } else {
            face = primary;
            if (!FontCatalog::covers(primary, c)) {
                for (const QString &fallback : fallbacks) {
                    if (FontCatalog::covers(fallback, c)) {
                        face = fallback;
                        break;
                    }
                }
            }
        }
        if (face != current) {
            close(i);
            current = face;
            start = i;
        }
        i += length;
    }
    close(int(text.size()));
    return ranges;
}

// A text laid out in its faces on the reference device.
struct Shaper
{
    QFont font;
    QString primary;
    QStringList fallbacks;
    Qt::LayoutDirection direction = Qt::LeftToRight;

    void prepare(QTextLayout &layout, QTextOption::WrapMode wrap) const
    {
        layout.setTextOption(textOption(wrap, direction));
        layout.setFormats(fallbackRanges(layout.text(), primary, fallbacks));
    }
};

// One line shaped on its own (bidi order, the faces of its scripts), its glyphs positioned from
// its left end on the baseline. Trailing white space is left out, so it takes no room.
TextLines::Shaped shapeLine(QString text, const Shaper &shaper, bool withGlyphs = true)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    if (text.isEmpty())
        return {};
    return TextLines::shapeLine(text, shaper.font, textOption(QTextOption::NoWrap, shaper.direction),
        fallbackRanges(text, shaper.primary, shaper.fallbacks), withGlyphs);
}

// The longest start of `text` (whole characters) that fits `available` with an ellipsis after it.
QString elided(const QString &text, const Shaper &shaper, double available)
{
    if (shapeLine(text, shaper, false).width <= available)
        return text;
    const QString ellipsis(QChar(0x2026));
    std::vector<int> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        ends.push_back(int(at));
    // Widths grow with the length: find the last end that fits.
    int low = 0, high = int(ends.size()) - 1, best = -1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        if (shapeLine(text.left(ends[size_t(middle)]) + ellipsis, shaper, false).width <= available) {
            best = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return best < 0 ? ellipsis : text.left(ends[size_t(best)]) + ellipsis;
}

} // namespace

std::optional<HeadlineText> HeadlineText::headline(
    const TemplateOverrides &style, const QString &text, double scale, const LocaleCode &locale)
{
    if (text.isEmpty())
        return std::nullopt;
    HeadlineText t = common(style, text, scale, locale);
    t.pixelSize = boundedSize(style.headlinePreviewSize() * scale, scale);
    t.bold = style.headlineWeight() != HeadlineWeight::regular;
    return t;
}

std::optional<HeadlineText> HeadlineText::subtitle(
    const TemplateOverrides &style, const QString &text, double scale, const LocaleCode &locale)
{
    if (text.isEmpty())
        return std::nullopt;
    HeadlineText t = common(style, text, scale, locale);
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
    Shaper shaper;
    shaper.font = font();
    shaper.primary = FontCatalog::family(rawValue(family));
    shaper.fallbacks = FontCatalog::scriptFallbacks(rawValue(family), locale.rawValue);
    shaper.direction = rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const QFontMetricsF metrics(shaper.font, FontCatalog::referenceDevice());
    const double available = std::max(0.0, width - 2 * padding);
    const double lineHeight = metrics.lineSpacing();

    QTextLayout layout(text, shaper.font, FontCatalog::referenceDevice());
    shaper.prepare(layout, QTextOption::WrapAtWordBoundaryOrAnywhere);
    const std::vector<TextLines::Span> spans = TextLines::wrap(layout, available, lineLimit);

    // Leading is the side the text starts from.
    HeadlineAlignment side = alignment;
    if (shaper.direction == Qt::RightToLeft && side != HeadlineAlignment::center)
        side = side == HeadlineAlignment::leading ? HeadlineAlignment::trailing : HeadlineAlignment::leading;
    const int shown = std::min<int>(int(spans.size()), std::max(lineLimit, 0));
    auto place = [&](const QString &lineText, int index) {
        TextLines::Shaped shaped = shapeLine(lineText, shaper);
        double x = padding;
        if (side == HeadlineAlignment::center)
            x += (available - shaped.width) / 2.0;
        else if (side == HeadlineAlignment::trailing)
            x += available - shaped.width;
        result.push_back(
            {lineText, QPointF(x, index * lineHeight + metrics.ascent()), shaped.width, std::move(shaped.glyphs)});
    };
    for (int i = 0; i < shown; ++i) {
        const TextLines::Span &span = spans[size_t(i)];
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
        place(elided(rest, shaper, available), i);
    }
    if (height)
        *height = shown * lineHeight;
    return result;
}

double HeadlineText::height(double width) const
{
    double h = 0;
    FontCatalog::onTextThread([&] { lines(width, &h); });
    return h;
}

QPainterPath HeadlineText::outline(double width) const
{
    // Shaping and outlining the glyphs (the font's hinting program runs for each) is most of
    // drawing a text, and the screen editor draws the same texts frame after frame while a slider
    // moves: the last few outlines are kept per thread. The colour plays no part in the shape.
    struct Kept
    {
        HeadlineText text;
        double width = 0;
        QPainterPath path;
    };
    thread_local std::array<std::optional<Kept>, 4> kept;
    HeadlineText key = *this;
    key.colour = QColor();
    for (size_t i = 0; i < kept.size(); ++i) {
        if (kept[i] && kept[i]->width == width && kept[i]->text == key) {
            // Most recent first, so the one dropped is the one longest unused.
            std::rotate(kept.begin(), kept.begin() + qsizetype(i), kept.begin() + qsizetype(i) + 1);
            return kept.front()->path;
        }
    }
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    // The glyphs are made and dropped on the text thread: their faces belong to it.
    FontCatalog::onTextThread([&] {
        for (const Line &line : lines(width))
            TextLines::addOutlines(path, line.glyphs, line.baseline);
    });
    std::rotate(kept.begin(), kept.end() - 1, kept.end());
    kept.front() = Kept {std::move(key), width, path};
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
