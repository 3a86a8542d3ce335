/*
 * Paints a mock app screen from shapes at fixed logical coordinates, plus one line of text.
 * paint() moves a y cursor down the page: title() and listRow() return the height they used, and
 * the caller adds the gap before the next item. render() sets up an image at twice size() and a
 * scaled painter, then calls paint(), so both work in the same coordinates. Nothing is kept
 * between calls except constant tables, which repeat every five rows.
 */
#include "app/ui/projects/SampleAppScreen.h"

#include "app/compose/ContinuousCorners.h"

#include <QPainter>
#include <QPainterPath>

namespace SampleAppScreen {

namespace {

QColor hex(const char *text)
{
    return QColor(QString::fromLatin1(text));
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// Greys have no hue, which Qt reports as -1; they get hue 0 and stay grey because their saturation
// is 0. The sum wraps at 360, so hue 340 turned by 40 becomes 20. It must not go below zero, since
// % keeps the sign.
QColor rotatedHue(const QColor &color, int degrees)
{
    QColor hsv = color.toHsv();
    const int hue = hsv.hsvHue() < 0 ? 0 : (hsv.hsvHue() + degrees) % 360;
    return QColor::fromHsv(hue, hsv.hsvSaturation(), hsv.value(), hsv.alpha());
}

QFont titleFont()
{
    QFont font;
    font.setPixelSize(30);
    font.setBold(true);
    return font;
}

void capsule(QPainter &painter, const QRectF &rect, const QColor &color)
{
    painter.fillPath(ContinuousCorners::capsule(rect), color);
}

void heroCard(QPainter &painter, const QRectF &rect, const QColor &accent, int hueShift = 0)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, rotatedHue(accent, hueShift));
    gradient.setColorAt(1, rotatedHue(hex("#9B5CFF"), hueShift));
    painter.fillPath(ContinuousCorners::roundedRect(rect, 22), gradient);
    // Two bars at the bottom leading corner, 18 in.
    const double bottom = rect.bottom() - 18;
    capsule(painter, QRectF(rect.left() + 18, bottom - 9, 80, 9), withAlpha(Qt::white, 0.6));
    // Stacked upwards: 9 for the lower bar, a gap of 8, then this bar's own 12. In a card from 0
    // to 150, bottom is 132, the lower bar covers 123 to 132 and this one 103 to 115.
    capsule(painter, QRectF(rect.left() + 18, bottom - 9 - 8 - 12, 120, 12), Qt::white);
}

// A list row: a coloured square and two bars on a white card, 12 in on every side.
double listRow(QPainter &painter, double x, double y, double width, int index, const QColor &accent)
{
    const double height = 40 + 24;
    painter.fillPath(ContinuousCorners::roundedRect(QRectF(x, y, width, height), 16), Qt::white);
    painter.fillPath(ContinuousCorners::roundedRect(QRectF(x + 12, y + 12, 40, 40), 10), rowColor(index, accent));
    // The bars and the 7 between them are centred as one block 25 high. In a row at y = 0 that is
    // (64 - 25) / 2 = 19.5, and the second bar starts 17 lower, at 36.5.
    const double barsTop = y + (height - (10 + 7 + 8)) / 2;
    capsule(painter, QRectF(x + 12 + 40 + 12, barsTop, rowTitleWidth(index), 10), withAlpha(Qt::black, 0.7));
    capsule(painter, QRectF(x + 12 + 40 + 12, barsTop + 17, rowDetailWidth(index), 8), withAlpha(Qt::black, 0.25));
    return height;
}

double title(QPainter &painter, double x, double y)
{
    painter.setFont(titleFont());
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(painter.font());
    // drawText() takes the baseline, so the ascent is added to make y the top of the line.
    painter.drawText(QPointF(x, y + metrics.ascent()), QStringLiteral("Today"));
    return metrics.height();
}

} // namespace

QSizeF size(Orientation orientation)
{
    return orientation == Orientation::portrait ? QSizeF(390, 844) : QSizeF(1000, 625);
}

QColor defaultAccent()
{
    return hex("#5B6CFF");
}

QColor rowColor(int index, const QColor &accent)
{
    // Slot 0 is a placeholder that is not read, because row 0 of each five takes the accent. Row 7
    // gives i = 2. The index must not be negative, as -1 % 5 is -1.
    static const char *const colors[] = {nullptr, "#FF8A5B", "#2BB673", "#FFC233", "#FF5B8A"};
    const int i = index % 5;
    return i == 0 ? accent : hex(colors[i]);
}

double rowTitleWidth(int index)
{
    static const double widths[] = {150, 120, 170, 110, 140};
    return widths[index % 5];
}

double rowDetailWidth(int index)
{
    static const double widths[] = {90, 130, 70, 100, 80};
    return widths[index % 5];
}

void paint(QPainter &painter, Orientation orientation, const QColor &accent)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF canvas = size(orientation);
    painter.fillRect(QRectF(QPointF(), canvas), hex("#F4F5FA"));
    if (orientation == Orientation::portrait) {
        const double x = 18;
        const double width = canvas.width() - 36;
        double y = 40;
        y += title(painter, x, y) + 14;
        heroCard(painter, QRectF(x, y, width, 150), accent);
        y += 150 + 14;
        for (int i = 0; i < 5; ++i)
            y += listRow(painter, x, y, width, i, accent) + 14;
    } else {
        painter.fillRect(QRectF(0, 0, 200, canvas.height()), hex("#E9EBF3"));
        double y = 20;
        for (int j = 0; j < 6; ++j) {
            const double rowHeight = 14;
            painter.setPen(Qt::NoPen);
            painter.setBrush(j == 0 ? accent : withAlpha(Qt::black, 0.15));
            painter.drawEllipse(QRectF(20, y, 14, 14));
            // 2.5 centres the bar, 9 high, on the dot, 14 high.
            capsule(painter, QRectF(20 + 14 + 8, y + 2.5, 90, 9), withAlpha(Qt::black, j == 0 ? 0.55 : 0.2));
            y += rowHeight + 12;
        }
        const double x = 200 + 28;
        const double width = canvas.width() - x - 28;
        y = 28;
        y += title(painter, x, y) + 16;
        // Here x is 228 and width 744, so each card is 364 wide; the second runs from 608 to 972,
        // 28 short of the right edge.
        const double cardWidth = (width - 16) / 2;
        heroCard(painter, QRectF(x, y, cardWidth, 170), accent);
        // Fades the whole second card, bars included. It has to be set back to 1 before the rows
        // are drawn.
        painter.setOpacity(0.7);
        heroCard(painter, QRectF(x + cardWidth + 16, y, cardWidth, 170), accent, 40);
        painter.setOpacity(1);
        y += 170 + 16;
        for (int i = 0; i < 4; ++i)
            y += listRow(painter, x, y, width, i, accent) + 16;
    }
    painter.restore();
}

QImage render(Orientation orientation, const QColor &accent)
{
    const QSizeF canvas = size(orientation);
    QImage image((canvas * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(2, 2);
    paint(painter, orientation, accent);
    // Ended by hand so that no painter is active on the image when it is returned; the destructor
    // would run only after that.
    painter.end();
    return image;
}

} // namespace SampleAppScreen
