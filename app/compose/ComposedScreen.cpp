/*
 * Draws one canvas: the background, then a poster, a poster inside a device frame, or texts with a
 * device, and last the vignette. style() supplies the look, layout() turns it into rectangles in
 * canvas units, and paintSteps() paints them. The painting can be split into a part under the
 * device and the rest, so that a caller can keep the lower part and redraw only what lies above.
 * underDeviceKey() and textsOverDeviceKey() describe what such kept parts depend on. The two
 * passes match paint() only when the under pass comes first.
 */
#include "app/compose/ComposedScreen.h"

#include "app/compose/BandedDrawing.h"
#include "app/compose/BlurEffect.h"
#include "app/compose/ImageCache.h"
#include "app/compose/PerspectiveTilt.h"
#include "app/compose/PlainPoster.h"
#include "app/compose/Reflection.h"
#include "app/compose/ScaledImages.h"
#include "app/compose/StackLayout.h"
#include "app/model/Color.h"
#include "app/model/PathSafety.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace {

// Stored placement values beyond these show nothing more on the canvas; bounding them keeps a
// crafted project from pushing coordinates past what the rasteriser handles.
constexpr double maxFraction = 8.0;
constexpr double maxZoom = 256.0;

// NaN is tested first because std::clamp() would hand it back: its comparisons with NaN are false.
// An infinite value becomes the limit with its own sign.
double bounded(double value, double limit)
{
    if (std::isnan(value))
        return 0;
    return std::clamp(value, -limit, limit);
}

// QColor::fromRgbF() treats red, green or blue outside 0 to 1 as extended RGB, so the channels are
// cut to that range first.
QColor colourFrom(const Color &c)
{
    return QColor::fromRgbF(float(std::clamp(c.red, 0.0, 1.0)), float(std::clamp(c.green, 0.0, 1.0)),
        float(std::clamp(c.blue, 0.0, 1.0)), float(std::clamp(c.alpha, 0.0, 1.0)));
}

// The fallback stands in only for an unset colour; for a stored text, whatever Color::fromHex()
// makes of it is used.
QColor hexOr(const std::optional<QString> &hex, const QColor &fallback)
{
    return hex ? colourFrom(Color::fromHex(*hex)) : fallback;
}

StackLayout::Alignment alignmentOf(HeadlineAlignment a)
{
    switch (a) {
    case HeadlineAlignment::leading:
        return StackLayout::Alignment::leading;
    case HeadlineAlignment::trailing:
        return StackLayout::Alignment::trailing;
    case HeadlineAlignment::center:
        break;
    }
    return StackLayout::Alignment::center;
}

// Uniform scale of the painter's device transform (device pixels per canvas unit).
double baseScale(const QPainter &painter)
{
    const QTransform t = painter.deviceTransform();
    // The determinant is the factor by which areas grow, so its root is the length scale, whatever
    // the rotation: doubling both axes gives 4, hence 2. A collapsed transform counts as 1.
    const double det = std::abs(t.m11() * t.m22() - t.m12() * t.m21());
    return det > 0 ? std::sqrt(det) : 1.0;
}

// How every part of a screen is drawn: smooth edges, images and text, nothing outside the canvas.
void setUpForParts(QPainter &painter, const QRectF &canvas)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Intersecting keeps a clip the caller has already set, so painting only a part of the canvas
    // still works.
    painter.setClipRect(canvas, Qt::IntersectClip);
}

} // namespace

QColor ComposedScreen::defaultBackground()
{
    return QColor::fromRgbF(0.18f, 0.20f, 0.26f, 1.0f);
}

// A candidate's overrides replace the stored style as a whole; the two are never merged. Code here
// reads the look through this method, so that a previewed candidate shows up in layout, painting
// and keys alike.
TemplateOverrides ComposedScreen::style() const
{
    return (candidate ? candidate->overrides : storedStyle).resolved(platform);
}

// The longer side decides, so portrait and landscape of one size share a scale: a canvas of 1260
// by 2100 gives 5, and a length written as 14 * s is then 70 units.
double ComposedScreen::scale() const
{
    return std::max(canvasSize.width(), canvasSize.height()) / 420.0;
}

// The marketing flag is looked at first, so a hidden device matters only for the other looks. A
// marketing look with a hidden frame is a bare poster, except with a real device on macOS or tvOS,
// which stays framed. On visionOS a marketing look is a bare poster in both branches.
ComposedScreen::Foreground ComposedScreen::foreground() const
{
    const TemplateOverrides s = style();
    if (s.isMarketingRaw.value_or(false)) {
        if (s.frameStyle() == DeviceFrameStyle::hidden) {
            const bool stand
                = s.realDevice() && (platform == TargetPlatform::macos || platform == TargetPlatform::tvos);
            return stand ? Foreground::framedPoster : Foreground::poster;
        }
        return platform == TargetPlatform::visionos ? Foreground::poster : Foreground::framedPoster;
    }
    if (s.deviceHiddenRaw.value_or(false))
        return Foreground::none;
    return Foreground::content;
}

std::optional<ComposedScreen::Vignette> ComposedScreen::vignette() const
{
    const auto v = style().vignetteRaw;
    // Written as a negated comparison so that NaN also counts as no vignette.
    if (!v || !(*v > 0))
        return std::nullopt;
    const double d = std::max(canvasSize.width(), canvasSize.height());
    // With a longer side of 1000 and a strength of 0.4 this gives radii of 280 and 720 and an
    // opacity of 0.3.
    return Vignette {0.28 * d, 0.72 * d, 0.75 * *v};
}

// An unset depth gives the same numbers as a depth of 0.3: 0.85 * 0.3 = 0.255, 55 * 0.3 = 16.5 and
// 32 * 0.3 = 9.6. Change the two returns together. A stored depth of 0 gives opacity 0, and
// paintSteps() then skips the shadow.
ComposedScreen::DepthShadow ComposedScreen::depthShadow() const
{
    const double s = scale();
    const auto depth = style().frameDepthRaw;
    if (!depth)
        return {0.255, 16.5 * s, 9.6 * s};
    return {0.85 * *depth, 55.0 * *depth * s, 32.0 * *depth * s};
}

DeviceFrameView ComposedScreen::deviceFrame() const
{
    const TemplateOverrides s = style();
    DeviceFrameView v;
    v.platform = platform;
    v.orientation = orientation;
    v.screenshotPath = screenshotPath;
    v.preloadedScreenshot = preloadedScreenshot;
    v.frameStyle = s.frameStyle();
    v.realDevice = s.realDevice();
    v.glowIntensity = s.frameGlow();
    v.glowColor = hexOr(s.frameGlowColorHex, Qt::white);
    v.thickness = s.frameThickness();
    v.imageSaturation = s.frameSaturation();
    v.clearWhite = s.clearWhite();
    v.imageBrightness = s.frameBrightness();
    v.sizeScale = scale();
    return v;
}

// The same frame as deviceFrame(), but its screen is the painted poster instead of a screenshot.
// Saturation, clear white and brightness are set to fixed values here, so the style's image
// adjustments don't reach the poster.
DeviceFrameView ComposedScreen::posterDevice() const
{
    const TemplateOverrides s = style();
    DeviceFrameView v;
    v.platform = platform;
    v.orientation = orientation;
    v.frameStyle = s.frameStyle();
    v.realDevice = s.realDevice();
    v.glowIntensity = s.frameGlow();
    v.glowColor = hexOr(s.frameGlowColorHex, Qt::white);
    v.thickness = s.frameThickness();
    v.imageSaturation = 1.0;
    v.clearWhite = false;
    v.imageBrightness = 0;
    v.sizeScale = scale();
    // The frame may call this at any point of the drawing; it holds its own copy of the screen.
    v.screenOverride
        = [screen = *this](QPainter &painter, const QSizeF &size) { screen.paintPosterScreen(painter, size); };
    return v;
}

// A built-in template named by the ID wins; otherwise the screen's index picks one, and index 0 or
// anything above 3 gets the launch template. While a candidate is shown, its ID is used even when
// it is unset, and the stored one is not consulted.
MarketingTemplate ComposedScreen::posterTemplate() const
{
    const std::optional<QUuid> id = candidate ? candidate->templateID : templateID;
    if (auto builtIn = MarketingTemplate::builtIn(id))
        return *builtIn;
    switch (screenIndex) {
    case 1:
        return MarketingTemplate::statement();
    case 2:
        return MarketingTemplate::acclaim();
    case 3:
        return MarketingTemplate::proof();
    default:
        return MarketingTemplate::launch();
    }
}

// `size` is the area the poster fills: the whole canvas for a bare poster, the device's screen for
// a framed one.
ComposedScreen::PosterInput ComposedScreen::posterInput(const QSizeF &size) const
{
    PosterInput in;
    in.screenIndex = screenIndex;
    in.locale = locale;
    in.overrides = style();
    in.posterTemplate = posterTemplate();
    // Follows the given size and not scale(), so the poster shrinks with the screen it is drawn
    // on: a longer side of 840 gives 2, whatever the canvas measures.
    in.scale = std::max(size.width(), size.height()) / 420.0;
    in.canvasSize = size;
    in.icon = preloadedIcon;
    // The candidate's texts travel beside the stored ones and don't overwrite them; the poster's
    // painter receives both sets.
    if (candidate) {
        in.headlineOverride = candidate->headline;
        in.subtitleOverride = candidate->subtitle;
        in.awardOverride = candidate->award;
        in.statsOverride = candidate->stats;
    }
    in.headline = headline;
    in.subtitle = subtitle;
    in.appName = appName;
    in.award = award;
    in.stats = stats;
    return in;
}

// Measures and places everything without painting. How much of the result is filled depends on the
// foreground: a framed poster gets only its box, a bare poster or none gets no rectangles, and
// content goes through one of three arrangements: texts alone, side by side, or stacked. The
// user's offsets are returned separately and applied while painting, so moving a text or the
// device never reflows the rest.
ComposedScreen::Layout ComposedScreen::layout() const
{
    const TemplateOverrides st = style();
    const double W = canvasSize.width(), H = canvasSize.height();
    const double s = scale();
    Layout l;
    l.scale = s;
    l.foreground = foreground();

    if (l.foreground == Foreground::framedPoster) {
        const QRectF space = StackLayout::inset(QRectF(0, 0, W, H), 18 * s, 24 * s, 18 * s, 24 * s);
        l.posterFrame = posterDevice().box(space);
        return l;
    }
    if (l.foreground != Foreground::content)
        return l;

    const HeadlinePosition stored = st.headlinePosition();
    // Middle is laid out as top. headlineOverDevice() makes the same replacement, and the two must
    // agree or the texts would be painted at the wrong level for their place.
    l.position = (stored == HeadlinePosition::middle) ? HeadlinePosition::top : stored;
    l.beside = isBeside(l.position);
    l.headline = HeadlineText::headline(st, headline, s, locale);
    l.subtitle = HeadlineText::subtitle(st, subtitle, s, locale);
    l.textGap = (l.headline && l.subtitle) ? 4 * s : 0;
    // Offsets are stored as fractions of the canvas: 0.1 on a width of 400 moves the texts by 40
    // units.
    l.headlineOffset
        = QPointF(bounded(st.headlineOffsetX(), maxFraction) * W, bounded(st.headlineOffsetY(), maxFraction) * H);
    l.deviceOffset
        = QPointF(bounded(st.deviceOffsetX(), maxFraction) * W, bounded(st.deviceOffsetY(), maxFraction) * H);
    // A negative inset is allowed and widens the space offered to the device.
    const double inset = std::clamp(std::isnan(st.frameInset()) ? 0.0 : st.frameInset(), -maxFraction, maxFraction) * W;
    const bool hasText = l.headline || l.subtitle;
    const double aspect = deviceFrame().outerAspect();
    const StackLayout::Alignment align = alignmentOf(st.headlineAlignment());

    // Besides returning the block's height, this stores both text heights in the layout, where
    // paintTexts() reads them. Wrapping depends on the width, so each arrangement must call it
    // with its own width before it returns.
    auto blockHeight = [&](double width) {
        l.headlineHeight = l.headline ? l.headline->height(width) : 0;
        l.subtitleHeight = l.subtitle ? l.subtitle->height(width) : 0;
        return l.headlineHeight + l.textGap + l.subtitleHeight;
    };

    if (!showsDevice) {
        // The block alone: in the row it stands centred; in the column it keeps its edge and
        // the spacer takes the rest of the height.
        const double blockWidth = l.beside ? 0.44 * W : (hasText ? W : 0.0);
        const double blockH = blockHeight(blockWidth);
        double x = (W - blockWidth) / 2;
        double y = (H - blockH) / 2;
        if (!l.beside) {
            x = 0;
            y = l.position == HeadlinePosition::bottom ? H - 14 * s - blockH : 14 * s;
        }
        l.headlineBlock = QRectF(x, y, blockWidth, blockH);
        l.headlineOverDevice = headlineOverDevice(st);
        return l;
    }

    if (l.beside) {
        const double boxWidth = 0.44 * W;
        // The texts take 44% of the width, 10 s stays free at either side, and the device gets the
        // rest: with W = 1000 and s = 1 that is 440 and 540. On a tiny canvas the width stops at 0
        // instead of going negative.
        const double deviceBoxWidth = std::max(W - 20 * s - boxWidth, 0.0);
        const double blockH = blockHeight(boxWidth);
        l.deviceSpace = QRectF(0, 0, std::max(deviceBoxWidth - 2 * inset, 0.0), std::max(H - 48 * s, 0.0));
        const QSizeF frame = StackLayout::aspectFit(aspect, l.deviceSpace).size();
        const double deviceChildH = frame.height() + 48 * s;
        // The taller child sets the row's height. The row is centred on the canvas and both
        // children are centred in the row.
        const double rowH = std::max(blockH, deviceChildH);
        const double rowY = (H - rowH) / 2;
        const bool leading = l.position == HeadlinePosition::leading;
        // With W = 1000 and s = 1, leading texts start at 10 and the device box at 450; otherwise
        // the device box starts at 10 and the texts at 550.
        const double blockX = leading ? 10 * s : 10 * s + deviceBoxWidth;
        const double deviceX = leading ? 10 * s + boxWidth : 10 * s;
        l.headlineBlock = QRectF(blockX, rowY + (rowH - blockH) / 2, boxWidth, blockH);
        const double childY = rowY + (rowH - deviceChildH) / 2;
        // The halved difference is 0 unless a large inset has cut the space to width 0; then it
        // keeps the empty space centred in its box.
        l.deviceSpace.moveTo(
            deviceX + inset + (deviceBoxWidth - 2 * inset - l.deviceSpace.width()) / 2, childY + 24 * s);
        l.deviceFrame = QRectF(QPointF(deviceX + (deviceBoxWidth - frame.width()) / 2, childY + 24 * s), frame);
        l.headlineOverDevice = headlineOverDevice(st);
        return l;
    }

    // Stacked column: headline block, flexible spacer and device stack (or the reverse), 10 s apart.
    const bool top = l.position != HeadlinePosition::bottom;
    const double blockWidth = hasText ? W : 0.0;
    const double blockH = blockHeight(W);
    // The 14 s here and the 18 s added to the device are margins towards the canvas edge: above
    // the block and below the device when the texts are on top, the other way round at the bottom.
    const double blockChild = blockH + 14 * s;
    const double offeredWidth = std::max(W - 48 * s - 2 * inset, 0.0);
    // The height the device would have if only the width limited it; the aspect is width over
    // height, so 300 units at 0.5 give 600. An aspect of 0 must not reach the division.
    const double widthLimited = aspect > 0 ? offeredWidth / aspect : 0.0;
    using C = StackLayout::Child;
    const C block = C::fixed(blockChild);
    const C spacer = C::flexible(0);
    const C device = C::flexible(0, widthLimited + 18 * s, 1);
    const auto lengths = StackLayout::distribute(
        H, 10 * s, top ? std::vector<C> {block, spacer, device} : std::vector<C> {device, spacer, block});
    const double total = lengths[0] + lengths[1] + lengths[2] + 20 * s;
    // A column that is too tall sticks out evenly at both ends: 1100 units on a height of 1000
    // start at -50. One that fits starts at the top edge.
    const double y0 = total > H ? (H - total) / 2 : 0.0;
    const auto at = StackLayout::offsets(y0, 10 * s, lengths);
    // Lengths and offsets come back in the order the children were passed, so the block and the
    // device swap indexes with the position.
    const double deviceChildH = top ? lengths[2] : lengths[0];
    const double deviceChildY = top ? at[2] : at[0];
    const double blockChildY = top ? at[0] : at[2];

    l.deviceSpace = QRectF(0, 0, offeredWidth, std::max(deviceChildH - 18 * s, 0.0));
    // The frame keeps its aspect inside the space and sits at its top, so when the width is the
    // limit, the spare height stays below the frame.
    const QSizeF frame = StackLayout::aspectFit(aspect, l.deviceSpace).size();
    const double deviceChildW = frame.width() + 2 * inset + 48 * s;
    // The wider child sets the column's width. Without texts that is the device itself, so the
    // alignment has nothing to shift and the device stays centred; with texts the column is at
    // least as wide as the canvas, and leading or trailing moves the device within it.
    const double columnW = std::max(blockWidth, deviceChildW);
    const double columnX = (W - columnW) / 2;
    const double childX = StackLayout::align(columnX, columnW, deviceChildW, align);
    const double frameY = deviceChildY + (top ? 0.0 : 18 * s);
    l.deviceSpace.moveTo(childX + 24 * s + inset, frameY);
    l.deviceFrame = QRectF(QPointF(childX + 24 * s + inset, frameY), frame);
    l.headlineBlock = QRectF(StackLayout::align(columnX, columnW, blockWidth, align),
        blockChildY + (top ? 14 * s : 0.0), blockWidth, blockH);
    l.headlineOverDevice = headlineOverDevice(st);
    return l;
}

// Tells whether the texts are painted after the device. Positions that place the block after the
// device put it on top in any case. The answer needs only the style and showsDevice, so
// textsOverDeviceKey() can ask before paying for a layout.
bool ComposedScreen::headlineOverDevice(const TemplateOverrides &st) const
{
    if (!showsDevice)
        return false;
    const HeadlinePosition stored = st.headlinePosition();
    const HeadlinePosition position = stored == HeadlinePosition::middle ? HeadlinePosition::top : stored;
    // Where the block comes first (on top, on the left) only the raised level puts it over the device.
    if (isBeside(position))
        return position != HeadlinePosition::leading || st.headlineInFront();
    return position == HeadlinePosition::bottom || st.headlineInFront();
}

// True only if the fill alone is sure to cover what lies beneath. It has to follow
// paintBackground(): a new mode or fallback colour there needs its answer here as well.
bool ComposedScreen::backgroundIsOpaque() const
{
    const TemplateOverrides s = style();
    const QColor primary = hexOr(s.backgroundPrimaryHex, defaultBackground());
    switch (s.backgroundMode()) {
    case BackgroundMode::solid:
        return primary.alpha() == 255;
    case BackgroundMode::gradient:
        // Without a second colour the gradient fades the first one out.
        return primary.alpha() == 255 && s.backgroundSecondaryHex
            && hexOr(s.backgroundSecondaryHex, primary).alpha() == 255;
    case BackgroundMode::image:
        break;
    }
    // An image may have see-through parts or not load; its edges are filtered.
    return false;
}

void ComposedScreen::paintBackground(QPainter &painter, const QRectF &rect) const
{
    const TemplateOverrides s = style();
    const QColor primary = hexOr(s.backgroundPrimaryHex, defaultBackground());
    switch (s.backgroundMode()) {
    case BackgroundMode::solid:
        painter.fillRect(rect, primary);
        return;
    case BackgroundMode::gradient: {
        QColor second = primary;
        // With no second colour the gradient runs to the first one at 60% of its own opacity, so
        // even an opaque first colour ends up partly see-through.
        if (s.backgroundSecondaryHex)
            second = hexOr(s.backgroundSecondaryHex, primary);
        else
            second.setAlphaF(primary.alphaF() * 0.6f);
        QPointF start = rect.topLeft(), end = rect.bottomRight();
        switch (s.gradientDirection()) {
        case GradientDirection::topLeadingToBottomTrailing:
            break;
        case GradientDirection::topToBottom:
            start = QPointF(rect.center().x(), rect.top());
            end = QPointF(rect.center().x(), rect.bottom());
            break;
        case GradientDirection::leadingToTrailing:
            start = QPointF(rect.left(), rect.center().y());
            end = QPointF(rect.right(), rect.center().y());
            break;
        case GradientDirection::bottomLeadingToTopTrailing:
            start = rect.bottomLeft();
            end = rect.topRight();
            break;
        }
        QLinearGradient gradient(start, end);
        gradient.setColorAt(0, primary);
        gradient.setColorAt(1, second);
        painter.fillRect(rect, gradient);
        return;
    }
    case BackgroundMode::image:
        break;
    }
    // A preloaded image goes first. The cache is asked only without one and only if preloadedOnly
    // is off; an image that isn't in the loaded phase leaves the primary colour as the background
    // for this paint.
    std::optional<QImage> image = preloadedBackground;
    if (!image && s.backgroundImagePath && !preloadedOnly) {
        // The stored path stays inside the project folder or is not used.
        if (auto path = PathSafety::join(QDir(projectFolder), *s.backgroundImagePath)) {
            const auto found = ImageCache::shared().lookup(*path);
            if (found.phase == ImageCache::Phase::loaded)
                image = found.image;
        }
    }
    if (!image || image->isNull()) {
        painter.fillRect(rect, primary);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The image keeps its aspect and may reach beyond the rectangle; the painter's clip cuts off
    // the excess.
    const QRectF cover = StackLayout::aspectFill(QSizeF(image->size()), rect);
    QImage source = *image;
    const double scaleToDevice = baseScale(painter);
    // Bilinear drawing reads only a few source pixels for each output pixel and skips detail in
    // strong reductions, so a source more than twice as wide as its size on the device is scaled
    // down first. Shown 500 pixels wide, a 1200-pixel source is reduced beforehand and a
    // 1000-pixel one is not.
    if (cover.width() * scaleToDevice * 2 < source.width())
        source = ScaledImages::smooth(source,
            QSize(int(std::ceil(cover.width() * scaleToDevice)), int(std::ceil(cover.height() * scaleToDevice))));
    painter.drawImage(cover, source);
    painter.restore();
}

// Runs as the screen override of posterDevice(), with the origin at the screen's top left corner.
// The fill colour is also handed to the poster's painter, as the bare poster has no such colour to
// pass.
void ComposedScreen::paintPosterScreen(QPainter &painter, const QSizeF &size) const
{
    const QColor back = hexOr(style().posterScreenColorHex, Qt::black);
    painter.fillRect(QRectF(QPointF(0, 0), size), back);
    PosterInput input = posterInput(size);
    input.screenColour = back;
    if (poster)
        poster(painter, input);
    else
        PlainPoster::paint(painter, input);
}

void ComposedScreen::paint(QPainter &painter) const
{
    paintSteps(painter, true, true);
}

void ComposedScreen::paintUnderDevice(QPainter &painter) const
{
    paintSteps(painter, true, false);
}

void ComposedScreen::paintOverUnderDevice(QPainter &painter) const
{
    paintSteps(painter, false, true);
}

// The callbacks that are set in `kept` draw in place of the texts over the device and the
// vignette; an unset one falls back to normal painting. The object is used only during this call.
void ComposedScreen::paintOverUnderDevice(QPainter &painter, const KeptParts &kept) const
{
    paintSteps(painter, false, true, &kept);
}

void ComposedScreen::paintVignette(QPainter &painter) const
{
    const double W = canvasSize.width(), H = canvasSize.height();
    const auto v = vignette();
    if (!(W > 0) || !(H > 0) || !v)
        return;
    // The painter as paintSteps() leaves it for the vignette.
    painter.save();
    const QRectF canvas(0, 0, W, H);
    setUpForParts(painter, canvas);
    paintVignette(painter, canvas, *v);
    painter.restore();
}

void ComposedScreen::paintVignette(QPainter &painter, const QRectF &canvas, const Vignette &v)
{
    // The inner radius becomes a colour stop: 280 of 720 lies at about 0.39, and up to there
    // nothing is darkened. Beyond the outer radius the gradient keeps its last colour, as Qt pads
    // by default.
    QRadialGradient gradient(canvas.center(), v.outerRadius);
    const QColor clear(0, 0, 0, 0);
    gradient.setColorAt(0, clear);
    gradient.setColorAt(v.innerRadius / v.outerRadius, clear);
    gradient.setColorAt(1, QColor::fromRgbF(0, 0, 0, float(std::clamp(v.opacity, 0.0, 1.0))));
    BandedDrawing::draw(painter, canvas, [&](QPainter &p) { p.fillRect(canvas, gradient); });
}

std::optional<ComposedScreen::TextsOverDeviceKey> ComposedScreen::textsOverDeviceKey() const
{
    // Told without laying the texts out, as most looks keep them under the device.
    if (foreground() != Foreground::content || !headlineOverDevice(style()) || (headline.isEmpty() && subtitle.isEmpty()))
        return std::nullopt;
    // Even with words stored, the layout may hold neither text, so it is asked again before a key
    // is built.
    const Layout l = layout();
    if (l.foreground != Foreground::content || !l.headlineOverDevice || (!l.headline && !l.subtitle))
        return std::nullopt;
    return TextsOverDeviceKey {
        canvasSize, l.headline, l.subtitle, l.headlineBlock, l.headlineOffset, l.headlineHeight, l.textGap};
}

// Paints one of the two texts alone, exactly where it stands when both are painted, so the
// headline and the subtitle can be kept as separate images. Nothing is drawn when the texts belong
// under the device.
void ComposedScreen::paintTextOverDevice(QPainter &painter, Text text) const
{
    const double W = canvasSize.width(), H = canvasSize.height();
    if (!(W > 0) || !(H > 0))
        return;
    const Layout l = layout();
    if (l.foreground != Foreground::content || !l.headlineOverDevice)
        return;
    // The painter as paintSteps() leaves it for the texts.
    painter.save();
    setUpForParts(painter, QRectF(0, 0, W, H));
    paintTexts(painter, l, text == Text::headline, text == Text::subtitle);
    painter.restore();
}

void ComposedScreen::paintTexts(QPainter &painter, const Layout &l, bool headline, bool subtitle)
{
    painter.save();
    painter.translate(l.headlineOffset);
    double y = l.headlineBlock.top();
    if (l.headline) {
        if (headline)
            l.headline->paint(painter, QRectF(l.headlineBlock.left(), y, l.headlineBlock.width(), l.headlineHeight));
        // Advances past the headline even when it isn't painted, so a subtitle drawn alone keeps
        // its place.
        y += l.headlineHeight + l.textGap;
    }
    if (l.subtitle && subtitle)
        l.subtitle->paint(painter, QRectF(l.headlineBlock.left(), y, l.headlineBlock.width(), l.subtitleHeight));
    painter.restore();
}

// Holds what the under pass is drawn from, so that equal keys mean the kept pixels still fit. A
// setting that starts to affect the background or the texts under the device must not be among
// those reset here, or a stale image would be reused. Leaving an unrelated setting in the key only
// costs extra redraws.
ComposedScreen::UnderDeviceKey ComposedScreen::underDeviceKey() const
{
    UnderDeviceKey key;
    key.style = style();
    // What only the device and the vignette are drawn from.
    key.style.frameGlowRaw.reset();
    key.style.frameGlowColorHex.reset();
    key.style.frameDepthRaw.reset();
    key.style.frameRotationRaw.reset();
    key.style.frameTilt3DRaw.reset();
    key.style.frameTilt3DXRaw.reset();
    key.style.frameReflectionRaw.reset();
    key.style.frameBrightnessRaw.reset();
    key.style.frameSaturationRaw.reset();
    key.style.vignetteRaw.reset();
    key.style.deviceZoomRaw.reset();
    key.platform = platform;
    key.orientation = orientation;
    key.canvasSize = canvasSize;
    // Qt's cacheKey() identifies the image's contents without comparing pixels; 0 stands for no
    // preloaded image.
    key.background = preloadedBackground ? preloadedBackground->cacheKey() : 0;
    key.projectFolder = projectFolder;
    key.locale = locale;
    const Layout l = layout();
    key.foreground = l.foreground;
    key.headlineUnder = l.foreground == Foreground::content && !l.headlineOverDevice;
    // Texts over the device are left out, so editing their words doesn't discard the kept lower
    // part.
    if (key.headlineUnder) {
        key.headline = l.headline;
        key.subtitle = l.subtitle;
        key.headlineBlock = l.headlineBlock;
        key.headlineOffset = l.headlineOffset;
        key.headlineHeight = l.headlineHeight;
        key.subtitleHeight = l.subtitleHeight;
        key.textGap = l.textGap;
    }
    return key;
}

// The one sequence behind the public paint calls. `under` covers the background and texts that lie
// beneath the device; `over` covers the poster or device, texts above it and the vignette. Each
// step hangs on just one of the flags, so an under pass followed by an over pass draws it once. A
// new step must keep to that, or split painting would differ from paint().
void ComposedScreen::paintSteps(QPainter &painter, bool under, bool over, const KeptParts *kept) const
{
    const double W = canvasSize.width(), H = canvasSize.height();
    // The negated comparisons also turn away a NaN size.
    if (!(W > 0) || !(H > 0))
        return;
    const QRectF canvas(0, 0, W, H);
    painter.save();
    setUpForParts(painter, canvas);

    if (under)
        paintBackground(painter, canvas);

    const Layout l = layout();
    switch (l.foreground) {
    case Foreground::none:
        break;
    case Foreground::poster: {
        if (!over)
            break;
        const PosterInput input = posterInput(canvasSize);
        // Saved around the poster's painter so that a transform or clip it leaves behind doesn't
        // reach the vignette.
        painter.save();
        if (poster)
            poster(painter, input);
        else
            PlainPoster::paint(painter, input);
        painter.restore();
        break;
    }
    case Foreground::framedPoster:
        if (over)
            posterDevice().paintInBox(painter, l.posterFrame);
        break;
    case Foreground::content: {
        const TemplateOverrides st = style();
        auto paintHeadline = [&] { paintTexts(painter, l, true, true); };
        auto paintDevice = [&] {
            if (l.deviceFrame.isEmpty())
                return;
            const QRectF f = l.deviceFrame;
            const QPointF c = f.center();
            // The limit applies to both signs, so a negative, mirroring zoom keeps its direction;
            // NaN counts as no zoom.
            const double zoom = std::isnan(st.deviceZoom()) ? 1.0 : std::clamp(st.deviceZoom(), -maxZoom, maxZoom);
            // Qt applies the leftmost factor first: move the centre to the origin, scale, move
            // back. A centre at (100, 200) therefore stays at (100, 200) for any zoom.
            const QTransform zoomAbout = QTransform::fromTranslate(-c.x(), -c.y()) * QTransform::fromScale(zoom, zoom)
                * QTransform::fromTranslate(c.x(), c.y());
            QTransform rotateAbout = QTransform::fromTranslate(-c.x(), -c.y());
            rotateAbout *= QTransform().rotate(std::isfinite(st.frameRotation()) ? st.frameRotation() : 0.0);
            rotateAbout *= QTransform::fromTranslate(c.x(), c.y());
            // The order matters: zoom, the two tilts, rotation, and the offset last. Placed
            // earlier, the offset would itself be scaled, tilted and turned, and would no longer
            // be a plain fraction of the canvas.
            const QTransform placement = zoomAbout
                * PerspectiveTilt::transform(f, st.frameTilt3D(), PerspectiveTilt::Axis::vertical, 0.6)
                * PerspectiveTilt::transform(f, st.frameTilt3DX(), PerspectiveTilt::Axis::horizontal, 0.6) * rotateAbout
                * QTransform::fromTranslate(l.deviceOffset.x(), l.deviceOffset.y());

            const DeviceFrameView device = deviceFrame().prepared();
            const auto reflection = st.frameReflectionRaw;
            const bool reflected = reflection && *reflection > 0;
            // Used twice, for the shadow's silhouette and for the visible device, so a reflection
            // casts a shadow along with the device.
            auto content = [&](const DeviceFrameView &drawn, QPainter &q) {
                drawn.paintInBox(q, f);
                if (reflected)
                    Reflection::paint(q, f, *reflection, [&](QPainter &r) { drawn.paintInBox(r, f); });
            };

            // Taken before the placement is applied, so the shadow's radius and offset grow with
            // the output size but not with the device's zoom or tilt: at 2 device pixels per unit,
            // a radius of 16.5 becomes 33.
            const double base = baseScale(painter);
            painter.save();
            painter.setTransform(placement, true);
            const DepthShadow shadow = depthShadow();
            if (shadow.opacity > 0 && std::isfinite(shadow.opacity)) {
                // The reflection widens the area given to the shadow; with the frame alone, its
                // part of the shadow could be cut off.
                const QRectF reach = reflected ? f.united(Reflection::rect(f)) : f;
                const double limit = maxFraction * std::max(W, H);
                // The shadow falls from the device's shape, whatever its screen shows.
                const DeviceFrameView outline = device.outline();
                // paintShadow() takes device pixels, so the bounds go through the transform that
                // already includes the placement, and radius and offset are multiplied by the base
                // scale. It must run before the device is drawn, which then covers the shadow's
                // inner part.
                BlurEffect::paintShadow(painter, painter.deviceTransform().mapRect(reach),
                    [&](QPainter &q) { content(outline, q); },
                    QColor::fromRgbF(0, 0, 0, float(std::min(shadow.opacity, 1.0))),
                    std::max(0.0, shadow.radius) * base, QPointF(0, bounded(shadow.offsetY, limit) * base));
            }
            content(device, painter);
            painter.restore();
        };
        // Texts above the device belong wholly to the over pass; texts beneath it are painted by
        // the under pass, before the device and its shadow.
        if (l.headlineOverDevice) {
            if (over) {
                paintDevice();
                if (kept && kept->textsOverDevice)
                    kept->textsOverDevice(painter);
                else
                    paintHeadline();
            }
        } else {
            if (under)
                paintHeadline();
            if (over)
                paintDevice();
        }
        break;
    }
    }

    // Comes last, so it darkens the device and the texts as well, and it applies to every
    // foreground, even when there is none.
    if (const auto v = over ? vignette() : std::nullopt) {
        if (kept && kept->vignette)
            kept->vignette(painter);
        else
            paintVignette(painter, canvas, *v);
    }
    painter.restore();
}
