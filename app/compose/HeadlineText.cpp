#include "app/compose/HeadlineText.h"

#include "app/compose/FontCatalog.h"
#include "app/model/Color.h"

#include <QFontMetricsF>
#include <QPainter>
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

std::vector<HeadlineText::Line> HeadlineText::lines(double width, double *height) const
{
    std::vector<Line> result;
    const QFont f = font();
    const QFontMetricsF metrics(f, FontCatalog::referenceDevice());
    const double available = std::max(0.0, width - 2 * padding);
    const double lineHeight = metrics.lineSpacing();

    QTextLayout layout(text, f, FontCatalog::referenceDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    struct Span
    {
        int start, length;
        double width;
    };
    std::vector<Span> spans;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(available);
        spans.push_back({line.textStart(), line.textLength(), line.naturalTextWidth()});
        // Only one line past the limit is needed to know the text is cut.
        if (int(spans.size()) > lineLimit)
            break;
    }
    layout.endLayout();

    const int shown = std::min<int>(int(spans.size()), std::max(lineLimit, 0));
    auto place = [&](const QString &lineText, double naturalWidth, int index) {
        double x = padding;
        if (alignment == HeadlineAlignment::center)
            x += (available - naturalWidth) / 2.0;
        else if (alignment == HeadlineAlignment::trailing)
            x += available - naturalWidth;
        result.push_back({lineText, QPointF(x, index * lineHeight + metrics.ascent())});
    };
    for (int i = 0; i < shown; ++i) {
        const Span &span = spans[size_t(i)];
        const bool last = i == shown - 1 && int(spans.size()) > shown;
        if (!last) {
            QString lineText = text.mid(span.start, span.length);
            while (!lineText.isEmpty() && (lineText.back() == u'\n' || lineText.back() == QChar::LineSeparator))
                lineText.chop(1);
            place(lineText, span.width, i);
            continue;
        }
        // The last line that fits takes the rest of the text, cut with an ellipsis.
        // No line shows more than a few thousand characters; a huge text is not shaped whole.
        QString rest = text.mid(span.start, 4096);
        rest.replace(u'\n', u' ');
        const QString cut = metrics.elidedText(rest, Qt::ElideRight, available);
        place(cut, metrics.horizontalAdvance(cut), i);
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

void HeadlineText::paint(QPainter &painter, const QRectF &frame) const
{
    painter.save();
    painter.setFont(font(painter.device()));
    painter.setPen(colour);
    for (const Line &line : lines(frame.width()))
        painter.drawText(frame.topLeft() + line.baseline, line.text);
    painter.restore();
}
