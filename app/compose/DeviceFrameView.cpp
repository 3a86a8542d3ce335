/*
 * Draws a screenshot inside a drawn device: a framed body, a display or TV on a stand, or only a
 * rounded screen. paint() fits a box of outerAspect() into the space; paintInBox() settles the
 * screen's picture once through prepared(), moves the origin to the box's corner and picks a
 * painter by content(). chassis() and stand() turn the box size into rectangles and radii, which
 * the painters fill back to front. Screens end in paintScreenContent(), which draws an override,
 * an image or a placeholder. Framed bodies and bare screens can glow; stands do not.
 */
#include "app/compose/DeviceFrameView.h"

#include "app/compose/BlurEffect.h"
#include "app/compose/ContinuousCorners.h"
#include "app/compose/FontCatalog.h"
#include "app/compose/ImageAdjustments.h"
#include "app/compose/ImageCache.h"
#include "app/compose/OffscreenLayer.h"
#include "app/compose/ProjectedImage.h"
#include "app/compose/ScaledImages.h"
#include "app/compose/SeeThroughScreen.h"
#include "app/compose/StackLayout.h"
#include "app/compose/SymbolCatalog.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The platform's standard grey.
const QColor systemGray(142, 142, 147);

QColor whiteLevel(double level, double opacity = 1.0)
{
    const int v = int(std::lround(std::clamp(level, 0.0, 1.0) * 255));
    QColor c(v, v, v);
    c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

QColor withOpacity(QColor colour, double opacity)
{
    // Multiplies the colour's own alpha rather than replacing it: alpha 0.6 at opacity 0.5 gives
    // 0.3.
    colour.setAlphaF(float(std::clamp(double(colour.alphaF()) * opacity, 0.0, 1.0)));
    return colour;
}

QLinearGradient leadingToTrailing(const QRectF &rect, std::initializer_list<double> levels)
{
    QLinearGradient g(rect.left(), rect.center().y(), rect.right(), rect.center().y());
    const int n = int(levels.size());
    int i = 0;
    // Spaces the levels evenly: three land at 0, 0.5 and 1. A single level goes at 0, which avoids
    // dividing by zero.
    for (double level : levels)
        g.setColorAt(n > 1 ? double(i++) / double(n - 1) : 0.0, whiteLevel(level));
    return g;
}

QLinearGradient topToBottom(const QRectF &rect, std::initializer_list<double> levels)
{
    QLinearGradient g(rect.center().x(), rect.top(), rect.center().x(), rect.bottom());
    const int n = int(levels.size());
    int i = 0;
    for (double level : levels)
        g.setColorAt(n > 1 ? double(i++) / double(n - 1) : 0.0, whiteLevel(level));
    return g;
}

// A border that lies wholly inside the rounded rectangle's edge.
void strokeInside(QPainter &p, const QRectF &rect, double radius, double width, const QBrush &brush)
{
    if (!(width > 0) || rect.isEmpty())
        return;
    // A pen is centred on its path, so the path moves in by half the width and its radius shrinks
    // as much: a border 6 wide on a radius of 18 is stroked 3 inside at radius 15.
    const double half = width / 2.0;
    const QRectF inner = rect.adjusted(half, half, -half, -half);
    if (inner.width() < 0 || inner.height() < 0)
        return;
    QPen pen(brush, width);
    pen.setJoinStyle(Qt::MiterJoin);
    p.save();
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(ContinuousCorners::roundedRect(inner, std::max(0.0, radius - half)));
    p.restore();
}

void fillPath(QPainter &p, const QPainterPath &path, const QBrush &brush)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    p.drawPath(path);
    p.restore();
}

// Device pixels per local unit at the painter's current transform.
double localScale(const QPainter &p, const QRectF &rect)
{
    return OffscreenLayer::pixelScale(p.deviceTransform(), rect);
}

// The half-point line along a chassis's edge. When the device is turned or tilted, the edge is
// carried into device pixels and stroked there at the width it has on average: a line this thin
// looks the same, and one of a pixel or less is then drawn as a hairline, where stroking it in the
// tilted space outlines and fills a thin ring at the cost of filling the whole body.
void edgeLine(QPainter &p, const QPainterPath &edge, const QRectF &bounds, const QColor &colour)
{
    constexpr double width = 0.5;
    p.save();
    p.setBrush(Qt::NoBrush);
    const QTransform toDevice = p.deviceTransform();
    if (toDevice.type() <= QTransform::TxScale) {
        p.setPen(QPen(colour, width));
        p.drawPath(edge);
        p.restore();
        return;
    }
    const double scale = localScale(p, bounds);
    const QPainterPath mapped = toDevice.map(edge);
    p.resetTransform();
    bool invertible = false;
    // After the reset the painter may still apply a device mapping, such as the pixel ratio. Its
    // inverse cancels that, so the path already in device pixels is not scaled twice.
    const QTransform toPixels = p.deviceTransform().inverted(&invertible);
    if (invertible)
        p.setWorldTransform(toPixels);
    p.setPen(QPen(colour, width * scale));
    p.drawPath(mapped);
    p.restore();
}

// A soft blurred shape (the contact shadows of the stands).
void blurredEllipse(QPainter &p, const QRectF &rect, const QColor &colour, double radius)
{
    // The bounds and the blur radius go over in device pixels, while the ellipse is drawn in local
    // coordinates.
    const QRectF device = p.deviceTransform().mapRect(rect);
    BlurEffect::paintShadow(
        p, device,
        [rect](QPainter &q) {
            q.setPen(Qt::NoPen);
            q.setBrush(Qt::black);
            q.drawEllipse(rect);
        },
        colour, radius * localScale(p, rect));
}

// Width over height, some portrait and some landscape; outerAspect() takes the larger of the ratio
// and its inverse, so the direction does not matter. The last return covers a value outside the
// enum.
double baseAspect(TargetPlatform platform)
{
    switch (platform) {
    case TargetPlatform::ios:
        return 1290.0 / 2796.0;
    case TargetPlatform::iphoneDuo:
        return 2007.0 / 2853.0;
    case TargetPlatform::ipados:
        return 0.75;
    case TargetPlatform::macos:
        return 1.6;
    case TargetPlatform::watchos:
        return 422.0 / 514.0;
    case TargetPlatform::tvos:
    case TargetPlatform::visionos:
    case TargetPlatform::chromeOS:
        return 16.0 / 9.0;
    case TargetPlatform::android:
        return 0.45;
    case TargetPlatform::androidTablet:
        return 0.625;
    }
    return 1.0;
}

} // namespace

double DeviceFrameView::outerAspect() const
{
    const bool portrait = orientation != Orientation::landscape;
    // The box includes the stand, 30% of the display's height here: a 1600 wide landscape display
    // is 1000 high and its box 1300. stand() divides by the same 1.3 and, for the TV, 1.13, so the
    // factors must change together.
    if (realDevice && platform == TargetPlatform::macos)
        return (portrait ? 1.0 / 1.6 : 1.6) / 1.3;
    if (realDevice && platform == TargetPlatform::tvos)
        return (portrait ? 9.0 / 16.0 : 16.0 / 9.0) / 1.13;
    const double c = baseAspect(platform);
    const double r = std::max(c, 1.0 / c);
    return portrait ? 1.0 / r : r;
}

QRectF DeviceFrameView::box(const QRectF &space) const
{
    return StackLayout::aspectFit(outerAspect(), space);
}

DeviceFrameView::Content DeviceFrameView::content() const
{
    // Stands are tested first, so realDevice on tvos or macos wins over a hidden frame style.
    if (realDevice && platform == TargetPlatform::tvos)
        return Content::tvOnStand;
    if (realDevice && platform == TargetPlatform::macos)
        return Content::displayOnStand;
    if (platform == TargetPlatform::visionos || frameStyle == DeviceFrameStyle::hidden)
        return Content::bareScreen;
    return Content::chassis;
}

double DeviceFrameView::bareScreenRadius(const QSizeF &size)
{
    return 0.1 * std::min(size.width(), size.height());
}

// Works out the framed body in local units, with the origin at the box's corner. For ios at
// 300×600 with thickness 1 the outer radius is 54 and the bezel 21, so the screen is 258×558 with
// a radius of 54 − 0.6 × 21 = 41.4. Thickness changes the bezel and, through it, the screen, but
// not the outer radius.
DeviceFrameView::Chassis DeviceFrameView::chassis(const QSizeF &size) const
{
    const double W = size.width(), H = size.height();
    const double m = std::min(W, H), M = std::max(W, H), t = thickness;
    Chassis c;
    double innerFactor = 0.5;
    bool laptop = false;
    bool fixedScreenRadius = false;
    switch (platform) {
    case TargetPlatform::ios:
        c.outerRadius = 0.18 * m;
        c.bezel = 0.035 * M * t;
        innerFactor = 0.6;
        c.extra = Extra::island;
        break;
    case TargetPlatform::iphoneDuo:
        c.outerRadius = 0.11 * m;
        c.bezel = 0.03 * M * t;
        innerFactor = 0.6;
        c.extra = Extra::cornerCamera;
        break;
    case TargetPlatform::ipados:
    case TargetPlatform::visionos:
        c.outerRadius = 0.07 * m;
        c.bezel = 0.025 * M * t;
        break;
    case TargetPlatform::macos:
    case TargetPlatform::chromeOS:
        c.outerRadius = 0.04 * m;
        c.bezel = 0.018 * M * t;
        laptop = true;
        break;
    case TargetPlatform::watchos:
        c.outerRadius = 0.28 * m;
        c.bezel = 0.05 * M * t;
        break;
    case TargetPlatform::tvos:
        c.outerRadius = 0.02 * M;
        c.bezel = 0.012 * M * t;
        fixedScreenRadius = true;
        break;
    case TargetPlatform::android:
    case TargetPlatform::androidTablet:
        c.outerRadius = 0.14 * m;
        c.bezel = 0.028 * M * t;
        innerFactor = 0.6;
        c.extra = Extra::centreCamera;
        break;
    }
    const double B = c.bezel;
    // The inner radius shrinks as the bezel grows; a thick bezel would push it below zero, hence
    // the clamp. The tvos radius is a fixed 4 units, whatever the size.
    c.screenRadius = fixedScreenRadius ? 4.0 : std::max(0.0, c.outerRadius - innerFactor * B);
    c.body = QRectF(0, 0, W, laptop ? 0.975 * H : H);
    // Clamped so that a bezel thicker than half the body gives an empty screen, which
    // paintScreenContent() skips.
    c.screen = QRectF(B, B, std::max(c.body.width() - 2 * B, 0.0), std::max(c.body.height() - 2 * B, 0.0));

    switch (c.extra) {
    case Extra::island:
        // Half the island's height is 0.0175 H, so its top edge lies exactly 2 units below the
        // bezel. In landscape it stands at the left side instead, again 2 units in.
        if (W <= H) {
            const QSizeF s(0.32 * W, 0.035 * H);
            c.extraRect = QRectF(QPointF(W / 2 - s.width() / 2, B + 2 + 0.0175 * H - s.height() / 2), s);
        } else {
            const QSizeF s(0.056 * H, 0.1024 * W);
            c.extraRect = QRectF(QPointF(B + 2 + 0.028 * H - s.width() / 2, H / 2 - s.height() / 2), s);
        }
        break;
    case Extra::cornerCamera: {
        const double d = W <= H ? 0.035 * W : 0.035 * H;
        // The centre lies 1.6 diameters in from both screen edges: for a shorter side of 200 the
        // dot is 7 wide and its centre 11.2 in. Landscape moves it from top right to top left, as
        // a quarter turn of the device would.
        const QPointF centre = W <= H ? QPointF(W - B - 1.6 * d, B + 1.6 * d) : QPointF(B + 1.6 * d, B + 1.6 * d);
        c.extraRect = QRectF(centre.x() - d / 2, centre.y() - d / 2, d, d);
        break;
    }
    case Extra::centreCamera: {
        const double d = 0.045 * m;
        c.extraRect = QRectF(W / 2 - d / 2, B + 3, d, d);
        break;
    }
    case Extra::none:
        break;
    }
    if (laptop) {
        // The body of a laptop leaves the bottom 2.5% free. At H = 1000 it ends at 975 and the
        // deck runs from 970 to 995, overlapping by 5 so that no gap shows.
        c.deck = QRectF(0.2 * W, 0.975 * H - 0.005 * H, 0.6 * W, 0.025 * H);
        c.deckColor = whiteLevel(frameStyle == DeviceFrameStyle::black ? 0.2 : 0.55);
    }
    return c;
}

// Splits the box made by outerAspect() into display and stand. The macos screen starts 0.022 W in,
// which is the 0.006 W and 0.016 W borders of paintDisplayOnStand() added up; the TV's 0.008 W
// equals the border in paintTvOnStand(). Change an inset and its border together, or a gap or
// overlap appears.
DeviceFrameView::Stand DeviceFrameView::stand(const QSizeF &size) const
{
    const double W = size.width(), H = size.height();
    Stand s;
    if (platform == TargetPlatform::tvos) {
        s.displayHeight = H / 1.13;
        const double b = 0.008 * W;
        s.screen = QRectF(b, b, std::max(W - 2 * b, 0.0), std::max(s.displayHeight - 2 * b, 0.0));
        s.screenRadius = 0.002 * W;
    } else {
        s.displayHeight = H / 1.3;
        s.screen
            = QRectF(0.022 * W, 0.022 * W, std::max(W - 0.044 * W, 0.0), std::max(s.displayHeight - 0.044 * W, 0.0));
        s.screenRadius = 0.004 * W;
    }
    s.standHeight = H - s.displayHeight;
    return s;
}

DeviceFrameView::Screen DeviceFrameView::screen() const
{
    if (m_screen)
        return *m_screen;
    // Saturation and brightness are applied after the see-through step, which therefore works on
    // the unadjusted pixels.
    auto finished = [this](const QImage &image) {
        return Screen {Screen::Kind::image, ImageAdjustments::adjusted(image, imageSaturation, imageBrightness)};
    };
    // A preloaded image takes precedence over the path. If process() returns nothing, control
    // falls through and the image is shown with only its colours adjusted.
    if (clearWhite && preloadedScreenshot) {
        if (auto clear = SeeThroughScreen::process(*preloadedScreenshot, SeeThroughScreen::Kind::white))
            return finished(*clear);
    } else if (clearWhite && screenshotPath) {
        const auto found = ImageCache::shared().seeThrough(*screenshotPath, SeeThroughScreen::Kind::white);
        if (found.phase == ImageCache::Phase::loaded)
            return finished(found.image);
        // Until the cleared version is loaded, and also if it fails, the screen stays empty rather
        // than showing the uncleared picture first.
        return {Screen::Kind::clear, {}};
    }
    if (preloadedScreenshot)
        return finished(*preloadedScreenshot);
    if (screenshotPath) {
        const auto found = ImageCache::shared().lookup(*screenshotPath);
        switch (found.phase) {
        case ImageCache::Phase::loaded:
            return finished(found.image);
        case ImageCache::Phase::failed:
            return {Screen::Kind::failed, {}};
        case ImageCache::Phase::loading:
            return {Screen::Kind::loading, {}};
        }
    }
    return {Screen::Kind::placeholder, {}};
}

DeviceFrameView::Screen DeviceFrameView::standScreen() const
{
    if (m_standScreen)
        return *m_standScreen;
    if (clearWhite)
        return screen();
    if (preloadedScreenshot) {
        if (auto clear = SeeThroughScreen::process(*preloadedScreenshot, SeeThroughScreen::Kind::dark))
            return {Screen::Kind::image, ImageAdjustments::adjusted(*clear, imageSaturation, imageBrightness)};
    }
    // Without a path the plain screen() takes over: a preloaded image that could not be cleared,
    // or the placeholder.
    if (!screenshotPath)
        return screen();
    const auto found = ImageCache::shared().seeThrough(*screenshotPath, SeeThroughScreen::Kind::dark);
    if (found.phase == ImageCache::Phase::loaded)
        return {Screen::Kind::image, ImageAdjustments::adjusted(found.image, imageSaturation, imageBrightness)};
    return {Screen::Kind::clear, {}};
}

// Stores the screen that this content will ask for, so later paints skip the lookup and the colour
// adjustment. The result is a snapshot: a copy taken while the image was loading keeps showing the
// loading state, and a new one must be made from the unprepared view once the image arrives.
// Copies share the stored screen through a const pointer.
DeviceFrameView DeviceFrameView::prepared() const
{
    DeviceFrameView copy = *this;
    if (screenOverride)
        return copy;
    switch (content()) {
    case Content::tvOnStand:
    case Content::displayOnStand:
        copy.m_standScreen = std::make_shared<const Screen>(standScreen());
        break;
    case Content::bareScreen:
    case Content::chassis:
        copy.m_screen = std::make_shared<const Screen>(screen());
        break;
    }
    return copy;
}

DeviceFrameView DeviceFrameView::outline() const
{
    DeviceFrameView copy = *this;
    // Read only in the chassis case of paintInBox(); stands and bare screens are drawn in full
    // regardless.
    copy.m_outlineOnly = true;
    return copy;
}

void DeviceFrameView::paint(QPainter &painter, const QRectF &space) const
{
    paintInBox(painter, box(space));
}

void DeviceFrameView::paintInBox(QPainter &painter, const QRectF &box) const
{
    if (box.isEmpty())
        return;
    // Decide the screen once, however many passes (glow, screen) draw it.
    const DeviceFrameView view = (m_screen || m_standScreen || screenOverride) ? *this : prepared();
    painter.save();
    painter.translate(box.topLeft());
    const QSizeF size = box.size();
    switch (view.content()) {
    case Content::tvOnStand:
        view.paintTvOnStand(painter, size);
        break;
    case Content::displayOnStand:
        view.paintDisplayOnStand(painter, size);
        break;
    case Content::bareScreen:
        view.paintWithGlow(painter, size, [&](QPainter &p) { view.paintBareScreen(p, size); });
        break;
    case Content::chassis:
        view.paintWithGlow(painter, size, [&](QPainter &p) {
            if (view.m_outlineOnly)
                view.paintChassisOutline(p, size);
            else
                view.paintChassis(p, size);
        });
        break;
    }
    painter.restore();
}

void DeviceFrameView::paintWithGlow(
    QPainter &painter, const QSizeF &size, const std::function<void(QPainter &)> &draw) const
{
    const double opacity = glowOpacity();
    // Skips the blur when it would be invisible or its radius is not finite; the clamps below
    // handle an opacity above 1 and a negative radius.
    if (opacity > 0 && glowColor.alpha() > 0 && std::isfinite(glowRadius())) {
        const QRectF local(QPointF(0, 0), size);
        // A chassis glows from its outline: what is drawn inside it does not change the shape.
        const auto shape = [&](QPainter &p) {
            if (content() == Content::chassis)
                paintChassisOutline(p, size);
            else
                draw(p);
        };
        // Painted before the device itself, which then covers the inner part of the glow.
        BlurEffect::paintShadow(painter, painter.deviceTransform().mapRect(local), shape,
            withOpacity(glowColor, std::min(opacity, 1.0)), std::max(0.0, glowRadius()) * localScale(painter, local));
    }
    draw(painter);
}

void DeviceFrameView::paintCover(QPainter &painter, const QImage &image, const QRectF &area, const QPainterPath &clip)
{
    if (image.isNull() || area.isEmpty() || clip.isEmpty())
        return;
    const QRectF cover = StackLayout::aspectFill(QSizeF(image.size()), area);
    if (cover.isEmpty())
        return;
    QImage source = image;
    if (painter.testRenderHint(QPainter::SmoothPixmapTransform)) {
        // Scaling down by more than half in one bilinear step drops detail unevenly.
        const double scale = localScale(painter, cover);
        // A 1290 wide image covering 300 units at 2 pixels per unit needs 600 pixels, and 1200 is
        // below 1290, so a reduced copy is used. At 650 pixels it would be drawn directly.
        // Rounding up keeps the copy from being smaller than the space it fills.
        const QSize target(int(std::ceil(cover.width() * scale)), int(std::ceil(cover.height() * scale)));
        if (target.width() > 0 && target.height() > 0 && target.width() * 2 < image.width())
            source = ScaledImages::smooth(image, target);
    }
    painter.save();
    // Intersecting keeps any clip the caller has set; replacing it would let the picture paint
    // outside that clip.
    painter.setClipPath(clip, Qt::IntersectClip);
    ProjectedImage::draw(painter, cover, source, clip.boundingRect());
    painter.restore();
}

void DeviceFrameView::paintScreenContent(
    QPainter &painter, const QRectF &area, const QPainterPath &clip, const Screen &content) const
{
    if (area.isEmpty())
        return;
    // The override outranks every screen kind. It draws from (0, 0) within the given size, clipped
    // to the screen's shape, and the restore undoes the painter state it changes.
    if (screenOverride) {
        painter.save();
        painter.setClipPath(clip, Qt::IntersectClip);
        painter.translate(area.topLeft());
        screenOverride(painter, area.size());
        painter.restore();
        return;
    }
    switch (content.kind) {
    case Screen::Kind::image:
        paintCover(painter, content.image, area, clip);
        return;
    // Nothing is painted. On a stand only borders surround the screen, so whatever lies behind the
    // view shows through; on a chassis the body's fill shows.
    case Screen::Kind::clear:
        return;
    case Screen::Kind::loading:
        fillPath(painter, clip, withOpacity(systemGray, 0.2));
        return;
    case Screen::Kind::failed: {
        // The body-size symbol, in the secondary colour of the dark scheme.
        const QSizeF symbol(17 * 1.2, 17);
        painter.save();
        painter.setClipPath(clip, Qt::IntersectClip);
        SymbolCatalog::paint(painter, u"photo",
            QRectF(area.center() - QPointF(symbol.width() / 2, symbol.height() / 2), symbol),
            QColor(235, 235, 245, 153));
        painter.restore();
        return;
    }
    case Screen::Kind::placeholder: {
        painter.save();
        painter.setClipPath(clip, Qt::IntersectClip);
        QLinearGradient wash(area.center().x(), area.top(), area.center().x(), area.bottom());
        wash.setColorAt(0, whiteLevel(1, 0.06));
        wash.setColorAt(1, whiteLevel(1, 0.02));
        painter.fillRect(area, wash);
        const QString text = QCoreApplication::translate("DeviceFrameView", "Drop a screenshot");
        const QFont caption = FontCatalog::font(u"system", 11, false, false);
        // Measured on the reference device, so the layout does not vary with the target; the font
        // for drawing is made for the painter's own device further down.
        const QFontMetricsF metrics(caption, FontCatalog::referenceDevice());
        const QSizeF symbol(22 * 1.2, 22);
        const double textHeight = metrics.height();
        // Symbol, a gap of 4 and the text are centred as one block: with a text height of 13 the
        // total is 39, and the block starts 19.5 above the middle.
        const double total = symbol.height() + 4 + textHeight;
        const double top = area.center().y() - total / 2;
        SymbolCatalog::paint(painter, u"photo.fill",
            QRectF(area.center().x() - symbol.width() / 2, top, symbol.width(), symbol.height()), whiteLevel(1, 0.25));
        painter.setFont(FontCatalog::font(u"system", 11, false, false, painter.device()));
        painter.setPen(whiteLevel(1, 0.45));
        const double textWidth = metrics.horizontalAdvance(text);
        painter.drawText(
            QPointF(area.center().x() - textWidth / 2, top + symbol.height() + 4 + metrics.ascent()), text);
        painter.restore();
        return;
    }
    }
}

// Paints back to front: the body fills the whole outline, the screen covers its middle, and the
// cut-out goes over the screenshot, which would otherwise hide it. paintChassisOutline() repeats
// the body and deck shapes, so a new part that reaches past them belongs there too.
void DeviceFrameView::paintChassis(QPainter &painter, const QSizeF &size) const
{
    const Chassis c = chassis(size);
    const QPainterPath body = ContinuousCorners::roundedRect(c.body, c.outerRadius);
    switch (frameStyle) {
    case DeviceFrameStyle::black:
        fillPath(painter, body, Qt::black);
        break;
    case DeviceFrameStyle::silver: {
        QLinearGradient metal(c.body.topLeft(), c.body.bottomRight());
        metal.setColorAt(0, whiteLevel(0.92));
        metal.setColorAt(1.0 / 3.0, whiteLevel(0.72));
        metal.setColorAt(2.0 / 3.0, whiteLevel(0.85));
        metal.setColorAt(1, whiteLevel(0.65));
        fillPath(painter, body, metal);
        edgeLine(painter, body, c.body, whiteLevel(1, 0.6));
        break;
    }
    case DeviceFrameStyle::white:
        fillPath(painter, body, Qt::white);
        edgeLine(painter, body, c.body, withOpacity(systemGray, 0.35));
        break;
    case DeviceFrameStyle::hidden:
        break;
    }

    paintScreenContent(painter, c.screen, ContinuousCorners::roundedRect(c.screen, c.screenRadius), screen());

    switch (c.extra) {
    case Extra::island:
        fillPath(painter, ContinuousCorners::capsule(c.extraRect), Qt::black);
        break;
    case Extra::cornerCamera:
    case Extra::centreCamera: {
        QPainterPath dot;
        dot.addEllipse(c.extraRect);
        fillPath(painter, dot, Qt::black);
        break;
    }
    case Extra::none:
        break;
    }
    if (c.deck)
        fillPath(painter, ContinuousCorners::capsule(*c.deck), c.deckColor);
}

// Fills the body and deck alone, because the screen and the cut-outs lie within them and add
// nothing to the silhouette. It serves both the glow and views made by outline().
void DeviceFrameView::paintChassisOutline(QPainter &painter, const QSizeF &size) const
{
    const Chassis c = chassis(size);
    fillPath(painter, ContinuousCorners::roundedRect(c.body, c.outerRadius), Qt::black);
    if (c.deck)
        fillPath(painter, ContinuousCorners::capsule(*c.deck), Qt::black);
}

void DeviceFrameView::paintBareScreen(QPainter &painter, const QSizeF &size) const
{
    const QRectF area(QPointF(0, 0), size);
    paintScreenContent(painter, area, ContinuousCorners::roundedRect(area, bareScreenRadius(size)), screen());
}

void DeviceFrameView::paintDisplayOnStand(QPainter &painter, const QSizeF &size) const
{
    const double W = size.width();
    const Stand s = stand(size);
    const double D = s.displayHeight, S = s.standHeight;

    const QRectF display(0, 0, W, D);
    // The black border begins where the metal one ends. At W = 1000 they are 6 and 16 wide, and
    // the screen starts at 22. Both are strokes only, so the middle stays unpainted for
    // see-through screens.
    strokeInside(painter, display, 0.018 * W, 0.006 * W, leadingToTrailing(display, {0.88, 0.70, 0.80}));
    strokeInside(painter, display.adjusted(0.006 * W, 0.006 * W, -0.006 * W, -0.006 * W), 0.014 * W, 0.016 * W,
        QBrush(Qt::black));
    paintScreenContent(painter, s.screen, ContinuousCorners::roundedRect(s.screen, s.screenRadius), standScreen());

    // The stand, its parts standing on the bottom edge of the box.
    const double bottom = D + S;
    // The arm ends 0.06 S above the bottom while the foot reaches up 0.07 S, so they overlap by
    // 0.01 S; the foot is drawn later and hides the joint.
    const QRectF arm(W / 2 - 0.075 * W, bottom - 0.06 * S - 0.92 * S, 0.15 * W, 0.92 * S);
    QPainterPath trapezoid;
    trapezoid.moveTo(arm.topLeft());
    trapezoid.lineTo(arm.topRight());
    trapezoid.lineTo(arm.right() - 0.08 * arm.width(), arm.bottom());
    trapezoid.lineTo(arm.left() + 0.08 * arm.width(), arm.bottom());
    trapezoid.closeSubpath();
    fillPath(painter, trapezoid, leadingToTrailing(arm, {0.62, 0.82, 0.66}));
    // Drawn after the arm and before the foot, so the shadow lies over the one and under the
    // other.
    blurredEllipse(
        painter, QRectF(W / 2 - 0.2 * W, bottom - 0.1 * S, 0.4 * W, 0.1 * S), QColor(0, 0, 0, 77), 0.008 * W);
    const QRectF foot(W / 2 - 0.15 * W, bottom - 0.07 * S, 0.3 * W, 0.07 * S);
    // The radius of 0.04 S exceeds half the foot's height, 0.035 S, so roundedRect() falls back to
    // circular ends of 0.035 S.
    fillPath(painter, ContinuousCorners::roundedRect(foot, 0.04 * S), leadingToTrailing(foot, {0.88, 0.70, 0.80}));
}

void DeviceFrameView::paintTvOnStand(QPainter &painter, const QSizeF &size) const
{
    const double W = size.width();
    const Stand s = stand(size);
    const double D = s.displayHeight, S = s.standHeight;
    const double b = 0.008 * W;

    const QRectF panel(0, 0, W, D);
    strokeInside(painter, panel, 0.006 * W, b, QBrush(whiteLevel(0.04)));
    // A lighter line over the outermost part of the dark border, at least 1 unit wide so that it
    // does not fade away in small views.
    strokeInside(painter, panel, 0.006 * W, std::max(0.0015 * W, 1.0), topToBottom(panel, {0.45, 0.12}));
    paintScreenContent(painter, s.screen, ContinuousCorners::roundedRect(s.screen, s.screenRadius), standScreen());

    const QRectF neck(W / 2 - 0.035 * W, D, 0.07 * W, 0.62 * S);
    painter.fillRect(neck, topToBottom(neck, {0.30, 0.12}));
    // The neck takes 0.62 S and the base is centred in the remaining 0.38 S, at 0.81 S below the
    // display.
    const double baseCentre = D + 0.62 * S + 0.19 * S;
    // Shifted 0.1 S down so that it shows beneath the plate. It spans 0.76 S to 1.06 S, plus the
    // blur, and so reaches past the bottom of the box; clipping to the box would cut it off.
    blurredEllipse(painter, QRectF(W / 2 - 0.23 * W, baseCentre - 0.15 * S + 0.1 * S, 0.46 * W, 0.3 * S),
        QColor(0, 0, 0, 89), 0.008 * W);
    const QRectF plate(W / 2 - 0.18 * W, baseCentre - 0.11 * S, 0.36 * W, 0.22 * S);
    // As with the foot of the other stand, the radius is more than half the height, so the ends
    // become semicircles of 0.11 S.
    fillPath(painter, ContinuousCorners::roundedRect(plate, 0.12 * S), topToBottom(plate, {0.30, 0.12}));
}
