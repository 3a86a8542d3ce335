#include "app/design/CreativeArt.h"

#include "app/compose/BlurEffect.h"
#include "app/compose/ContinuousCorners.h"
#include "app/compose/DeviceFrameView.h"
#include "app/design/PosterText.h"
#include "app/model/Color.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace CreativeArt {

namespace {

QColor colourOf(const Color &c)
{
    return QColor::fromRgbF(float(std::clamp(c.red, 0.0, 1.0)), float(std::clamp(c.green, 0.0, 1.0)),
        float(std::clamp(c.blue, 0.0, 1.0)), float(std::clamp(c.alpha, 0.0, 1.0)));
}

DeviceFrameView frameOf(const CreativeDevice &device, int shot, const TemplateOverrides &style, double maxHeight)
{
    DeviceFrameView v;
    v.platform = device.platform;
    v.orientation = device.orientation;
    if (shot < device.shots.size())
        v.preloadedScreenshot = device.shots.at(shot);
    const DeviceFrameStyle fs = style.frameStyle();
    // A creative image never shows a device without its chassis.
    v.frameStyle = fs == DeviceFrameStyle::silver || fs == DeviceFrameStyle::white ? fs : DeviceFrameStyle::black;
    v.realDevice = false;
    v.glowIntensity = 0;
    v.glowColor = Qt::white;
    v.thickness = style.frameThicknessRaw.value_or(0.25);
    v.imageSaturation = 1;
    v.clearWhite = false;
    v.imageBrightness = 0;
    v.sizeScale = maxHeight / 900.0;
    return v;
}

// The device's box inside a maximum size, placed in `frame` by the alignment fractions (0 left or
// top, 0.5 centre, 1 right or bottom).
QRectF boxIn(const CreativeDevice &device, double maxW, double maxH, const QRectF &frame, double ax, double ay)
{
    const QRectF fitted = frameOf(device, 0, {}, maxH).box(QRectF(0, 0, maxW, maxH));
    return QRectF(frame.left() + (frame.width() - fitted.width()) * ax,
        frame.top() + (frame.height() - fitted.height()) * ay, fitted.width(), fitted.height());
}

PlacedDevice placed(const CreativeDevice &device, int shot, const QRectF &area, const QRectF &box)
{
    PlacedDevice p;
    p.device = &device;
    p.shot = shot;
    p.area = area;
    p.box = box;
    return p;
}

QList<PlacedDevice> deviceGroup(const QRectF &a, CreativePlacement placement, const CreativeArtInput &art)
{
    const double w = a.width(), h = a.height();
    QList<PlacedDevice> out;
    const CreativeDevice &main = art.main;
    if (art.tablet && !art.tablet->shots.isEmpty()) {
        const QRectF padArea(a.right() - 0.84 * w, a.top(), 0.84 * w, 0.84 * h);
        out.append(placed(*art.tablet, 0, padArea, boxIn(*art.tablet, 0.84 * w, 0.84 * h, a, 1, 0)));
        const QRectF phoneArea(a.left(), a.bottom() - 0.96 * h, 0.36 * w, 0.96 * h);
        out.append(placed(main, 0, phoneArea, boxIn(main, 0.36 * w, 0.96 * h, a, 0, 1)));
        return out;
    }
    if (main.platform == TargetPlatform::ipados) {
        out.append(placed(main, 0, a, boxIn(main, w, h, a, 0.5, 0.5)));
        return out;
    }
    const int n = int(std::clamp<qsizetype>(main.shots.size(), 1, 3));
    if (placement == CreativePlacement::header) {
        const double sideX = 0.5 * w - 0.26 * 0.84 * h;
        for (int i : {1, 2}) {
            if (n <= i)
                continue;
            const QRectF area(a.left() + (w - w) / 2, a.top() + (h - 0.84 * h) / 2, w, 0.84 * h);
            PlacedDevice p = placed(main, i, area, boxIn(main, w, 0.84 * h, a, 0.5, 0.5));
            p.rotationDegrees = i == 1 ? -6 : 6;
            p.offset = QPointF(i == 1 ? -sideX : sideX, 0.04 * h);
            out.append(p);
        }
        const QRectF area(a.left(), a.top() + (h - 0.98 * h) / 2, w, 0.98 * h);
        out.append(placed(main, 0, area, boxIn(main, w, 0.98 * h, a, 0.5, 0.5)));
        return out;
    }
    // Search results: a row aligned at the bottom, the first screenshot the tallest (in the middle
    // of three).
    const QList<int> order = n == 3 ? QList<int> {1, 0, 2} : (n == 2 ? QList<int> {0, 1} : QList<int> {0});
    const int hero = n == 3 ? 1 : 0;
    const double slot = n < 2 ? w : w / n;
    QList<QRectF> boxes;
    double rowH = 0;
    for (int i = 0; i < n; ++i) {
        const double f = i == hero ? 1.0 : 0.9;
        const QRectF box = boxIn(main, 0.86 * slot, f * h, QRectF(0, 0, 0.86 * slot, f * h), 0.5, 0.5);
        boxes.append(box);
        rowH = std::max(rowH, box.height());
    }
    const double rowTop = a.top() + (h - rowH) / 2;
    for (int i = 0; i < n; ++i) {
        const double f = i == hero ? 1.0 : 0.9;
        const double x = a.left() + i * slot;
        const QRectF area(x + (slot - 0.86 * slot) / 2, rowTop + rowH - f * h, 0.86 * slot, f * h);
        const QRectF &b = boxes.at(i);
        const QRectF box(x + (slot - b.width()) / 2, rowTop + rowH - b.height(), b.width(), b.height());
        out.append(placed(main, order.at(i), area, box));
    }
    return out;
}

struct Texts
{
    PosterText name;
    PosterText line;
    PosterText::Fitted nameFit, lineFit;
    double iconSide = 0;
    double height = 0;
    double lockupHeight = 0;
};

Texts textsFor(const CreativeArtInput &art, const QString &line, double u, double width, bool centred)
{
    const TemplateOverrides &st = art.style;
    const QColor colour = st.headlineColorHex ? colourOf(Color::fromHex(*st.headlineColorHex)) : QColor(Qt::white);
    Texts t;
    t.iconSide = art.icon ? 1.05 * u : 0;
    t.name.text = art.appName;
    t.name.family = st.headlineFont();
    t.name.size = 0.48 * u;
    t.name.weight = QFont::DemiBold;
    QColor nameColour = colour;
    nameColour.setAlphaF(nameColour.alphaF() * 0.85f);
    t.name.colour = nameColour;
    t.name.minimumScale = 0.5;
    t.nameFit = t.name.fit(std::max(0.0, width - (art.icon ? t.iconSide + 0.3 * u : 0)));
    t.line.text = line;
    t.line.family = st.headlineFont();
    t.line.size = u;
    t.line.weight = st.headlineWeight() == HeadlineWeight::regular ? QFont::Normal : QFont::Bold;
    t.line.italic = st.headlineItalic();
    t.line.colour = colour;
    t.line.lineLimit = 3;
    t.line.minimumScale = 0.5;
    t.line.centred = centred;
    t.lineFit = t.line.fit(width);
    t.lockupHeight = std::max(t.iconSide, t.nameFit.height());
    t.height = t.lockupHeight + 0.45 * u + t.lineFit.height();
    return t;
}

void paintTexts(QPainter &painter, const CreativeArtInput &art, const Texts &t, const QRectF &column, double u)
{
    const bool centred = t.line.centred;
    const double lockupW = (art.icon ? t.iconSide + 0.3 * u : 0) + t.nameFit.width();
    double x = centred ? column.left() + (column.width() - lockupW) / 2 : column.left();
    const double top = column.top();
    if (art.icon) {
        const QRectF iconBox(x, top + (t.lockupHeight - t.iconSide) / 2, t.iconSide, t.iconSide);
        const QPainterPath clip = ContinuousCorners::roundedRect(iconBox, 0.24 * u);
        BlurEffect::paintShadow(painter, painter.deviceTransform().mapRect(iconBox),
            [&](QPainter &p) { p.fillPath(clip, Qt::black); }, QColor::fromRgbF(0, 0, 0, 0.3f),
            0.15 * u * std::sqrt(std::abs(painter.deviceTransform().determinant())), QPointF(0, 0.05 * u));
        painter.save();
        painter.setClipPath(clip, Qt::IntersectClip);
        painter.drawImage(iconBox, *art.icon);
        painter.restore();
        x += t.iconSide + 0.3 * u;
    }
    t.name.paint(painter, QRectF(x, top + (t.lockupHeight - t.nameFit.height()) / 2, t.nameFit.width(), t.nameFit.height()),
        t.nameFit);
    t.line.paint(painter, QRectF(column.left(), top + t.lockupHeight + 0.45 * u, column.width(), t.lineFit.height()),
        t.lineFit);
}

void paintBackground(QPainter &painter, const QRectF &rect, const TemplateOverrides &st)
{
    const QColor primary = st.backgroundPrimaryHex ? colourOf(Color::fromHex(*st.backgroundPrimaryHex))
                                                   : QColor::fromRgbF(0.18f, 0.20f, 0.26f, 1.0f);
    const BackgroundMode mode = st.backgroundModeRaw.value_or(BackgroundMode::gradient);
    if (mode != BackgroundMode::gradient) {
        painter.fillRect(rect, primary);
        return;
    }
    QColor secondary = primary;
    if (st.backgroundSecondaryHex)
        secondary = colourOf(Color::fromHex(*st.backgroundSecondaryHex));
    else
        secondary.setAlphaF(primary.alphaF() * 0.6f);
    QPointF from = rect.topLeft(), to = rect.bottomRight();
    switch (st.gradientDirectionRaw.value_or(GradientDirection::topLeadingToBottomTrailing)) {
    case GradientDirection::topToBottom:
        from = QPointF(rect.center().x(), rect.top());
        to = QPointF(rect.center().x(), rect.bottom());
        break;
    case GradientDirection::leadingToTrailing:
        from = QPointF(rect.left(), rect.center().y());
        to = QPointF(rect.right(), rect.center().y());
        break;
    case GradientDirection::bottomLeadingToTopTrailing:
        from = rect.bottomLeft();
        to = rect.topRight();
        break;
    case GradientDirection::topLeadingToBottomTrailing:
        break;
    }
    QLinearGradient gradient(from, to);
    gradient.setColorAt(0, primary);
    gradient.setColorAt(1, secondary);
    painter.fillRect(rect, gradient);
}

} // namespace

Layout layout(const QSizeF &size, CreativePlacement placement, const CreativeArtInput &art)
{
    const double W = size.width(), H = size.height();
    Layout l;
    if (placement == CreativePlacement::header) {
        l.unit = 0.09 * H;
        const double k = art.tablet ? 0.46 : 0.40;
        const double textW = 0.8 * W - k * W - 0.035 * W;
        const double x0 = 0.1 * W;
        const Texts t = textsFor(art, QString(), l.unit, textW, false);
        l.text = QRectF(x0, (H - t.height) / 2, textW, t.height);
        l.deviceArea = QRectF(x0 + textW + 0.035 * W, (H - 0.84 * H) / 2, k * W, 0.84 * H);
    } else {
        l.unit = 0.068 * H;
        const Texts t = textsFor(art, QString(), l.unit, 0.8 * W, true);
        const double total = t.height + 0.045 * H + 0.64 * H;
        const double top = (H - total) / 2;
        l.text = QRectF(0.1 * W, top, 0.8 * W, t.height);
        l.deviceArea = QRectF(0.08 * W, top + t.height + 0.045 * H, 0.84 * W, 0.64 * H);
    }
    l.devices = deviceGroup(l.deviceArea, placement, art);
    return l;
}

void paint(QPainter &painter, const QSizeF &size, CreativePlacement placement, const CreativeArtInput &art,
    const QString &line)
{
    const QRectF canvas(QPointF(0, 0), size);
    painter.save();
    painter.setClipRect(canvas, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paintBackground(painter, canvas, art.style);

    QRadialGradient glow(canvas.center(), 0.45 * std::max(size.width(), size.height()));
    glow.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.16f));
    glow.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
    painter.fillRect(canvas, glow);

    // The text column's height depends on the line, so it is laid out again with it.
    Layout l = layout(size, placement, art);
    const bool header = placement == CreativePlacement::header;
    const Texts t = textsFor(art, line, l.unit, l.text.width(), !header);
    if (header) {
        l.text = QRectF(l.text.left(), (size.height() - t.height) / 2, l.text.width(), t.height);
    } else {
        const double total = t.height + 0.045 * size.height() + 0.64 * size.height();
        const double top = (size.height() - total) / 2;
        l.text = QRectF(l.text.left(), top, l.text.width(), t.height);
        const QPointF shift(0, top + t.height + 0.045 * size.height() - l.deviceArea.top());
        l.deviceArea.translate(shift);
        for (PlacedDevice &d : l.devices) {
            d.area.translate(shift);
            d.box.translate(shift);
        }
    }
    paintTexts(painter, art, t, l.text, l.unit);

    const double deviceScale = std::sqrt(std::abs(painter.deviceTransform().determinant()));
    for (const PlacedDevice &d : l.devices) {
        const double m = d.area.height();
        const DeviceFrameView view = frameOf(*d.device, d.shot, art.style, m).prepared();
        painter.save();
        const QPointF centre = d.box.center();
        painter.translate(centre + d.offset);
        painter.rotate(d.rotationDegrees);
        painter.translate(-centre);
        BlurEffect::paintShadow(painter, painter.deviceTransform().mapRect(d.box),
            [&](QPainter &p) { view.paintInBox(p, d.box); }, QColor::fromRgbF(0, 0, 0, 0.35f), 0.04 * m * deviceScale,
            QPointF(0, 0.02 * m * deviceScale));
        view.paintInBox(painter, d.box);
        painter.restore();
    }
    painter.restore();
}

} // namespace CreativeArt
