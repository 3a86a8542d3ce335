/*
 * Checks how a ComposedScreen turns its style into a layout and the layout into pixels. The helper
 * screen() builds a screen with two texts and an otherwise empty style; a test then sets single
 * style fields and either reads the computed layout and device values or paints with draw() and
 * looks at pixels. Layout measures are multiples of a scale, the canvas's long side divided by
 * 420, so many expected numbers are written as a factor times s6. Pixel tests mostly use small
 * canvases and hand over ready pictures through the preloaded fields, so that nothing has to be
 * loaded first.
 */
#include "app/compose/ComposedScreen.h"

#include "app/compose/ImageCache.h"
#include "app/compose/ScreenTheme.h"
#include "tests/compose/SignalWait.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The orientation follows from the size, and a square counts as portrait. No screenshot is set, so
// a device drawn from this has an empty screen.
ComposedScreen screen(QSizeF size = QSizeF(1290, 2796), TargetPlatform platform = TargetPlatform::ios)
{
    ComposedScreen s;
    s.platform = platform;
    s.orientation = size.width() > size.height() ? Orientation::landscape : Orientation::portrait;
    s.canvasSize = size;
    s.headline = QStringLiteral("Plan your week");
    s.subtitle = QStringLiteral("In seconds");
    return s;
}

// Paints one pixel per point. The picture has no alpha and starts black, so a see-through
// background is blended with black, and the expected colours in the tests count on that.
QImage draw(const ComposedScreen &s)
{
    QImage image(s.canvasSize.toSize(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    s.paint(p);
    return image;
}

// The scale of the default canvas, about 6.657. A padding of 14 s is then 93.2, one of 18 s is
// 119.83 and one of 24 s is 159.77.
constexpr double s6 = 2796.0 / 420.0;

} // namespace

TEST(ComposedScreen, EffectiveStyleComesFromTheCandidateOrTheStoredStyleResolvedForThePlatform)
{
    ComposedScreen s = screen();
    s.storedStyle.backgroundPrimaryHex = "#FF0000";
    s.storedStyle.vignetteRaw = 0.4;
    EXPECT_EQ(s.style().backgroundPrimaryHex, "#FF0000");
    // A candidate replaces the stored style whole, even for the fields it leaves unset.
    s.candidate = ComposedScreen::Candidate {};
    EXPECT_FALSE(s.style().backgroundPrimaryHex.has_value());
    // With the candidate gone, the stored style counts again, and its vignette is still 0.4. The
    // missing vignette below therefore comes from the platform and not from an unset field.
    s.candidate.reset();
    // Vision Pro never shows a vignette.
    s.platform = TargetPlatform::visionos;
    EXPECT_FALSE(s.vignette().has_value());
}

TEST(ComposedScreen, ForegroundChoice)
{
    using F = ComposedScreen::Foreground;
    struct Case
    {
        TargetPlatform platform;
        std::optional<bool> marketing, hidden, real;
        std::optional<DeviceFrameStyle> frame;
        F expected;
    };
    // Marketing wins over a hidden device, as the first two rows show, and false gives the same as
    // unset. On macOS a hidden frame takes the poster out of its device unless a real device is
    // asked for; the same values on Android keep the plain poster. On visionOS the poster is
    // unframed even with a black frame set.
    const Case cases[] = {
        {TargetPlatform::ios, true, true, {}, {}, F::framedPoster},
        {TargetPlatform::ios, {}, true, {}, {}, F::none},
        {TargetPlatform::ios, {}, {}, {}, {}, F::content},
        {TargetPlatform::visionos, true, {}, {}, DeviceFrameStyle::black, F::poster},
        {TargetPlatform::macos, true, {}, {}, DeviceFrameStyle::hidden, F::poster},
        {TargetPlatform::macos, true, {}, true, DeviceFrameStyle::hidden, F::framedPoster},
        {TargetPlatform::android, true, {}, true, DeviceFrameStyle::hidden, F::poster},
        {TargetPlatform::ios, false, false, {}, {}, F::content},
    };
    for (const auto &c : cases) {
        ComposedScreen s = screen(QSizeF(1290, 2796), c.platform);
        s.storedStyle.isMarketingRaw = c.marketing;
        s.storedStyle.deviceHiddenRaw = c.hidden;
        s.storedStyle.realDeviceRaw = c.real;
        s.storedStyle.frameStyleRaw = c.frame;
        EXPECT_EQ(s.foreground(), c.expected) << rawValue(c.platform).toStdString();
    }
}

TEST(ComposedScreen, StackedColumnPaddingsAndEdges)
{
    ComposedScreen s = screen();
    const auto l = s.layout();
    EXPECT_NEAR(l.scale, s6, 1e-12);
    ASSERT_TRUE(l.headline && l.subtitle);
    // Headline block 14 s from the top edge, full width; the device 24 s from each side and
    // 18 s from the bottom edge, as wide as the side paddings allow.
    EXPECT_NEAR(l.headlineBlock.top(), 14 * s6, 1e-9);
    EXPECT_DOUBLE_EQ(l.headlineBlock.width(), 1290);
    EXPECT_NEAR(l.textGap, 4 * s6, 1e-9);
    EXPECT_NEAR(l.headlineBlock.height(), l.headlineHeight + l.textGap + l.subtitleHeight, 1e-9);
    EXPECT_NEAR(l.deviceFrame.left(), 24 * s6, 1e-6);
    EXPECT_NEAR(l.deviceFrame.right(), 1290 - 24 * s6, 1e-6);
    EXPECT_NEAR(l.deviceFrame.bottom(), 2796 - 18 * s6, 1e-6);
    // The device has the shape of the canvas. Here the width sets its size: 1290 less 48 s leaves
    // about 970.5, which makes it about 2103 high.
    EXPECT_NEAR(l.deviceFrame.width() / l.deviceFrame.height(), 1290.0 / 2796.0, 1e-9);
    EXPECT_FALSE(l.headlineOverDevice);

    // Middle lays out exactly like top.
    s.storedStyle.headlinePositionRaw = HeadlinePosition::middle;
    // Compared exactly and not within a tolerance, since the two positions have to give the very
    // same numbers.
    EXPECT_EQ(s.layout().deviceFrame, l.deviceFrame);
    EXPECT_EQ(s.layout().headlineBlock, l.headlineBlock);

    // Bottom: the device 18 s from the top edge, the block 14 s from the bottom edge; the
    // block is last, so it draws over the device.
    s.storedStyle.headlinePositionRaw = HeadlinePosition::bottom;
    const auto b = s.layout();
    EXPECT_NEAR(b.deviceFrame.top(), 18 * s6, 1e-6);
    EXPECT_NEAR(b.headlineBlock.bottom(), 2796 - 14 * s6, 1e-6);
    EXPECT_TRUE(b.headlineOverDevice);
}

// A project without device slots: the background and the headline block, nothing where the
// device would stand; drawn in one pass or in the canvas's two steps alike.
TEST(ComposedScreen, WithoutADeviceTheHeadlineBlockStandsAlone)
{
    // A long side of 420 makes the scale 1, so the paddings below can be read as plain numbers.
    ComposedScreen s = screen(QSizeF(280, 420));
    s.showsDevice = false;
    s.screenshotPath = QStringLiteral("ignored.png");
    const auto top = s.layout();
    EXPECT_EQ(top.foreground, ComposedScreen::Foreground::content);
    ASSERT_TRUE(top.headline && top.subtitle);
    EXPECT_TRUE(top.deviceFrame.isEmpty());
    EXPECT_DOUBLE_EQ(top.headlineBlock.top(), 14);
    EXPECT_DOUBLE_EQ(top.headlineBlock.width(), 280);

    s.storedStyle.headlinePositionRaw = HeadlinePosition::bottom;
    EXPECT_NEAR(s.layout().headlineBlock.bottom(), 420 - 14, 1e-9);
    s.storedStyle.headlinePositionRaw = HeadlinePosition::leading;
    const auto row = s.layout();
    // The block keeps the share of the width it has beside a device, 0.44 of 280 or 123.2, but
    // stands in the middle of the canvas because there is nothing next to it.
    EXPECT_NEAR(row.headlineBlock.width(), 0.44 * 280, 1e-9);
    EXPECT_NEAR(row.headlineBlock.center().x(), 140, 1e-9);
    EXPECT_NEAR(row.headlineBlock.center().y(), 210, 1e-9);
    s.storedStyle.headlinePositionRaw.reset();

    // The text is drawn in the upper band; below it the plain background, as with the device
    // hidden.
    s.storedStyle.headlineColorHex = QStringLiteral("#FFFFFF");
    const QImage image = draw(s);
    // Hiding the device takes the texts away too, so this copy shows the bare background to
    // compare with.
    ComposedScreen backgroundOnly = s;
    backgroundOnly.storedStyle.deviceHiddenRaw = true;
    const QImage plain = draw(backgroundOnly);
    // Rounded up, and the row at blockBottom itself is in neither comparison, so a soft lower edge
    // of the text cannot upset the check of the background.
    const int blockBottom = int(std::ceil(top.headlineBlock.bottom()));
    EXPECT_NE(image.copy(0, 0, 280, blockBottom), plain.copy(0, 0, 280, blockBottom));
    EXPECT_EQ(image.copy(0, blockBottom + 1, 280, 420 - blockBottom - 1),
        plain.copy(0, blockBottom + 1, 280, 420 - blockBottom - 1));

    QImage twoSteps(image.size(), QImage::Format_RGB32);
    twoSteps.fill(Qt::black);
    {
        // The two steps share one painter and must run in this order, as the second draws on top
        // of the first. The block ends the painter before the picture is compared.
        QPainter p(&twoSteps);
        s.paintUnderDevice(p);
        s.paintOverUnderDevice(p);
    }
    EXPECT_EQ(twoSteps, image);
}

TEST(ComposedScreen, ColumnAlignmentInsetAndLevel)
{
    ComposedScreen s = screen();
    // A tall block makes the device height-limited, so it is narrower than the column.
    s.storedStyle.headlinePreviewSizeRaw = 40;
    s.storedStyle.headlineAlignmentRaw = HeadlineAlignment::trailing;
    auto l = s.layout();
    // The device has to be narrower than the room it gets. At full width all three alignments
    // would put it in the same place and the checks below would show nothing.
    EXPECT_LT(l.deviceFrame.width(), 1290 - 48 * s6);
    EXPECT_NEAR(l.deviceFrame.right(), 1290 - 24 * s6, 1e-6);
    s.storedStyle.headlineAlignmentRaw = HeadlineAlignment::leading;
    EXPECT_NEAR(s.layout().deviceFrame.left(), 24 * s6, 1e-6);
    s.storedStyle.headlineAlignmentRaw.reset();
    EXPECT_NEAR(s.layout().deviceFrame.center().x(), 645, 1e-6);

    // An inset of 0.1 pads the device 129 on each side of what it is offered.
    s.storedStyle = {};
    s.storedStyle.frameInsetRaw = 0.1;
    l = s.layout();
    // The paddings take 319.54 and the inset 258 of the 1290, which leaves about 712.46.
    EXPECT_NEAR(l.deviceSpace.width(), 1290 - 48 * s6 - 258, 1e-6);
    EXPECT_NEAR(l.deviceFrame.left(), 24 * s6 + 129, 1e-6);

    // The position is still the default one, where the headline lies under the device, so the
    // switch alone brings it to the front.
    s.storedStyle.headlineInFrontRaw = true;
    EXPECT_TRUE(s.layout().headlineOverDevice);
}

TEST(ComposedScreen, BesideRowWorkedValues)
{
    struct Case
    {
        QSizeF canvas;
        double padding, box, deviceBox;
    };
    // The padding is 10 s, the text box 0.44 of the canvas width, and the device gets the rest.
    // For the first canvas that is 1290 - 567.60 - 2 * 66.57 = 589.26. The box follows the width
    // but the padding the long side, which is why a landscape canvas is among the cases.
    const Case cases[] = {
        {{1290, 2796}, 66.57, 567.60, 589.26},
        {{2880, 1800}, 68.57, 1267.20, 1475.66},
        {{1080, 2400}, 57.14, 475.20, 490.51},
    };
    for (const auto &c : cases) {
        ComposedScreen s
            = screen(c.canvas, c.canvas.width() > c.canvas.height() ? TargetPlatform::macos : TargetPlatform::ios);
        s.storedStyle.headlinePositionRaw = HeadlinePosition::leading;
        const auto l = s.layout();
        EXPECT_TRUE(l.beside);
        EXPECT_NEAR(l.headlineBlock.left(), c.padding, 0.01);
        EXPECT_NEAR(l.headlineBlock.width(), c.box, 0.01);
        EXPECT_NEAR(l.deviceSpace.width(), c.deviceBox, 0.01);
        const double sc = std::max(c.canvas.width(), c.canvas.height()) / 420.0;
        EXPECT_NEAR(l.deviceSpace.height(), c.canvas.height() - 48 * sc, 1e-6);
        EXPECT_FALSE(l.headlineOverDevice);

        // Trailing swaps the sides and also the drawing order: the block now comes last and lies
        // over the device, while with leading it lies under it.
        s.storedStyle.headlinePositionRaw = HeadlinePosition::trailing;
        const auto t = s.layout();
        EXPECT_NEAR(t.headlineBlock.right(), c.canvas.width() - c.padding, 0.01);
        EXPECT_NEAR(t.deviceSpace.left(), c.padding, 0.01);
        EXPECT_TRUE(t.headlineOverDevice);
    }
    // The box keeps its width with no texts at all.
    ComposedScreen empty = screen();
    empty.headline.clear();
    empty.subtitle.clear();
    empty.storedStyle.headlinePositionRaw = HeadlinePosition::leading;
    EXPECT_NEAR(empty.layout().deviceSpace.width(), 589.26, 0.01);
}

// Offsets are fractions of the canvas, x of its width and y of its height: 0.1 of 1290 is 129, and
// -0.05 of 2796 is -139.8, which is upwards. The frames in the layout leave them out, so code that
// needs the place where something is drawn must add the offset itself.
TEST(ComposedScreen, OffsetsMoveWithoutChangingLayout)
{
    ComposedScreen s = screen();
    const auto before = s.layout();
    s.storedStyle.headlineOffsetXRaw = 0.1;
    s.storedStyle.headlineOffsetYRaw = -0.05;
    s.storedStyle.deviceOffsetYRaw = 0.05;
    const auto after = s.layout();
    EXPECT_EQ(after.headlineBlock, before.headlineBlock);
    EXPECT_EQ(after.deviceFrame, before.deviceFrame);
    EXPECT_NEAR(after.headlineOffset.x(), 129, 1e-9);
    EXPECT_NEAR(after.headlineOffset.y(), -139.8, 1e-9);
    EXPECT_NEAR(after.deviceOffset.y(), 139.8, 1e-9);
}

TEST(ComposedScreen, TextSizesFollowTheScale)
{
    ComposedScreen s = screen();
    auto l = s.layout();
    EXPECT_NEAR(l.headline->pixelSize, 16 * s6, 1e-9);
    EXPECT_NEAR(l.subtitle->pixelSize, 10.4 * s6, 1e-9);
    EXPECT_TRUE(l.headline->bold);
    EXPECT_FALSE(l.subtitle->bold);
    EXPECT_EQ(l.headline->lineLimit, 3);
    EXPECT_NEAR(l.headline->padding, 14 * s6, 1e-9);
    // The subtitle does not shrink in step with the headline. It goes from 10.4 s at a headline of
    // 16 s to 10 s at 12 s, where the same ratio would give 7.8 s.
    s.storedStyle.headlinePreviewSizeRaw = 12;
    s.storedStyle.headlineWeightRaw = HeadlineWeight::regular;
    s.storedStyle.headlinePositionRaw = HeadlinePosition::trailing;
    l = s.layout();
    EXPECT_NEAR(l.subtitle->pixelSize, 10 * s6, 1e-9);
    EXPECT_FALSE(l.headline->bold);
    EXPECT_EQ(l.subtitle->lineLimit, 6);
    EXPECT_NEAR(l.subtitle->padding, 4 * s6, 1e-9);
    // Landscape twin: same scale, same sizes.
    EXPECT_NEAR(screen(QSizeF(2796, 1290)).layout().headline->pixelSize, 16 * s6, 1e-9);
    // No text: no view; a text of spaces is shown.
    s.headline.clear();
    s.subtitle = "  ";
    l = s.layout();
    EXPECT_FALSE(l.headline);
    EXPECT_TRUE(l.subtitle);
    // The gap only separates two texts, so it is zero once one of them is missing.
    EXPECT_DOUBLE_EQ(l.textGap, 0);
}

TEST(ComposedScreen, DeviceFrameConfiguration)
{
    ComposedScreen s = screen();
    DeviceFrameView v = s.deviceFrame();
    EXPECT_EQ(v.frameStyle, DeviceFrameStyle::black);
    EXPECT_FALSE(v.realDevice);
    EXPECT_DOUBLE_EQ(v.glowIntensity, 0.25);
    EXPECT_EQ(v.glowColor, QColor(Qt::white));
    EXPECT_DOUBLE_EQ(v.thickness, 0.25);
    EXPECT_DOUBLE_EQ(v.imageSaturation, 1.0);
    EXPECT_FALSE(v.clearWhite);
    EXPECT_DOUBLE_EQ(v.imageBrightness, 0);
    EXPECT_NEAR(v.sizeScale, s6, 1e-12);
    EXPECT_FALSE(v.screenOverride);
    EXPECT_NEAR(screen(QSizeF(2880, 1800), TargetPlatform::macos).deviceFrame().sizeScale, 2880.0 / 420, 1e-12);

    // Zero is a value of its own and must not fall back to the default of 0.25 checked above.
    s.storedStyle.frameGlowRaw = 0;
    s.storedStyle.frameThicknessRaw = 0;
    // A colour that cannot be read gives black, which differs from the white used when no colour
    // is set.
    s.storedStyle.frameGlowColorHex = "#12";
    s.storedStyle.frameStyleRaw = DeviceFrameStyle::hidden;
    v = s.deviceFrame();
    EXPECT_DOUBLE_EQ(v.glowIntensity, 0);
    EXPECT_DOUBLE_EQ(v.thickness, 0);
    EXPECT_EQ(v.glowColor, QColor(Qt::black));
    EXPECT_EQ(v.frameStyle, DeviceFrameStyle::hidden);

    // The poster's device ignores the screenshot effects and shows the poster.
    s.storedStyle.isMarketingRaw = true;
    // Both effects are set to values that would show in the device frame, so the defaults found
    // below prove that the poster's device leaves them out.
    s.storedStyle.frameSaturationRaw = 0;
    s.storedStyle.clearWhiteRaw = true;
    const DeviceFrameView poster = s.posterDevice();
    EXPECT_DOUBLE_EQ(poster.imageSaturation, 1.0);
    EXPECT_FALSE(poster.clearWhite);
    EXPECT_TRUE(poster.screenOverride);
}

TEST(ComposedScreen, FramedPosterPaddingsAndTemplates)
{
    ComposedScreen s = screen();
    s.storedStyle.isMarketingRaw = true;
    const auto l = s.layout();
    ASSERT_EQ(l.foreground, ComposedScreen::Foreground::framedPoster);
    // Fitted into the canvas less 18 s at the sides and 24 s at top and bottom.
    const bool widthBound = l.posterFrame.left() > 119.82 && l.posterFrame.left() < 119.84;
    const bool heightBound = l.posterFrame.top() > 159.76 && l.posterFrame.top() < 159.78;
    EXPECT_TRUE(widthBound || heightBound);
    EXPECT_LE(l.posterFrame.width(), 1290 - 2 * 119.83 + 0.01);

    // The screen index picks the template and wraps round: index 4 gives the same one as index 0.
    for (auto [index, name] :
        {std::pair {0, "Launch"}, {1, "Statement"}, {2, "Acclaim"}, {3, "Proof"}, {4, "Launch"}}) {
        s.screenIndex = index;
        EXPECT_EQ(s.posterTemplate().name, name);
    }
    // The index is still 4, which alone would give Launch, so a stored template goes before the
    // index.
    s.templateID = MarketingTemplate::proof().id;
    EXPECT_EQ(s.posterTemplate().name, "Proof");
    // A candidate's unknown template falls back to the screen index, not to the stored choice.
    s.candidate = ComposedScreen::Candidate {};
    s.candidate->templateID = QUuid::createUuid();
    s.screenIndex = 2;
    EXPECT_EQ(s.posterTemplate().name, "Acclaim");

    // The candidate sets only a template, yet the input carries an award override. Its presence
    // tells that a candidate is being shown; without a candidate, the headline override below is
    // empty.
    const auto input = s.posterInput(QSizeF(1290, 2796));
    EXPECT_NEAR(input.scale, s6, 1e-12);
    EXPECT_TRUE(input.awardOverride.has_value());
    s.candidate.reset();
    EXPECT_FALSE(s.posterInput(QSizeF(10, 10)).headlineOverride.has_value());
}

TEST(ComposedScreen, VignetteAndDepthShadow)
{
    ComposedScreen s = screen();
    EXPECT_FALSE(s.vignette());
    s.storedStyle.vignetteRaw = 0;
    // A stored zero gives no vignette at all, the same as an unset one, so callers need not handle
    // an opacity of zero.
    EXPECT_FALSE(s.vignette());
    s.storedStyle.vignetteRaw = 0.4;
    const auto v = s.vignette();
    ASSERT_TRUE(v);
    // The radii are 0.28 and 0.72 of the canvas's 2796, and the opacity is three quarters of the
    // stored 0.4.
    EXPECT_NEAR(v->innerRadius, 782.88, 1e-9);
    EXPECT_NEAR(v->outerRadius, 2013.12, 1e-9);
    EXPECT_NEAR(v->opacity, 0.3, 1e-12);

    // With no depth stored, the shadow is already there: its radius is 16.5 s and its offset 9.6
    // s. Only a stored zero turns it off.
    auto shadow = s.depthShadow();
    EXPECT_NEAR(shadow.opacity, 0.255, 1e-12);
    EXPECT_NEAR(shadow.radius, 109.84, 0.01);
    EXPECT_NEAR(shadow.offsetY, 63.91, 0.01);
    s.storedStyle.frameDepthRaw = 0;
    shadow = s.depthShadow();
    EXPECT_DOUBLE_EQ(shadow.opacity, 0);
    EXPECT_DOUBLE_EQ(shadow.radius, 0);
}

TEST(ComposedScreen, BackgroundPixels)
{
    ComposedScreen s = screen(QSizeF(300, 600));
    // Hiding the device leaves the background alone in the picture, so each pixel can be worked
    // out from the colours.
    s.storedStyle.deviceHiddenRaw = true;
    // Default: diagonal from the slate to the slate at 0.6 (over black).
    QImage image = draw(s);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(46, 51, 66));
    // Over black, 0.6 of the slate's 46 and 66 gives about 28 and 40. The tolerance is for the
    // gradient, which does not quite reach its end colour at the last pixel.
    const QColor corner = image.pixelColor(299, 599);
    EXPECT_NEAR(corner.red(), 28, 2);
    EXPECT_NEAR(corner.blue(), 40, 2);

    s.storedStyle.backgroundModeRaw = BackgroundMode::gradient;
    // The last two digits are the alpha, here about half, so red reads 128 at the start. With no
    // second colour the end is the first at 0.6 of its strength, about 77.
    s.storedStyle.backgroundPrimaryHex = "#FF000080";
    image = draw(s);
    EXPECT_NEAR(image.pixelColor(0, 0).red(), 128, 2);
    EXPECT_NEAR(image.pixelColor(299, 599).red(), 77, 3);

    // The background mode stays gradient. Without a first colour it starts from the default slate,
    // and each row has one colour from side to side.
    s.storedStyle.backgroundPrimaryHex.reset();
    s.storedStyle.backgroundSecondaryHex = "#00FF00";
    s.storedStyle.gradientDirectionRaw = GradientDirection::topToBottom;
    image = draw(s);
    EXPECT_EQ(image.pixelColor(150, 0), QColor(46, 51, 66));
    EXPECT_NEAR(image.pixelColor(150, 599).green(), 255, 2);
    EXPECT_EQ(image.pixelColor(0, 300), image.pixelColor(299, 300));

    // Solid ignores the second colour; image mode with nothing to show is the primary colour.
    s.storedStyle.backgroundModeRaw = BackgroundMode::solid;
    s.storedStyle.backgroundPrimaryHex = "#0000FF";
    image = draw(s);
    EXPECT_EQ(image.pixelColor(299, 599), QColor(0, 0, 255));
    s.storedStyle.backgroundModeRaw = BackgroundMode::image;
    EXPECT_EQ(draw(s).pixelColor(150, 300), QColor(0, 0, 255));

    // A wide image on a tall canvas fills the height and is cut left and right alike.
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    for (int x = 150; x < 250; ++x)
        for (int y = 0; y < 100; ++y)
            wide.setPixel(x, y, qRgb(0, 255, 0));
    s.preloadedBackground = wide;
    // The picture drawn is the preloaded one and not one read from this path.
    s.storedStyle.backgroundImagePath = "ignored.png";
    image = draw(s);
    EXPECT_EQ(image.pixelColor(150, 300), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(2, 300).green(), 255);
    EXPECT_EQ(image.pixelColor(297, 300).green(), 255);
}

TEST(ComposedScreen, VignetteDarkensCornersAndDeviceIsCutAtTheEdge)
{
    ComposedScreen s = screen(QSizeF(400, 800));
    s.storedStyle.deviceHiddenRaw = true;
    s.storedStyle.backgroundModeRaw = BackgroundMode::solid;
    s.storedStyle.backgroundPrimaryHex = "#FFFFFF";
    s.storedStyle.vignetteRaw = 0.4;
    QImage image = draw(s);
    // Exactly white in the middle, because the vignette only starts at its inner radius.
    EXPECT_EQ(image.pixelColor(200, 400), QColor(Qt::white));
    const int corner = image.pixelColor(0, 0).red();
    EXPECT_LT(corner, 255);
    // A stored 0.4 gives an opacity of 0.3, so white keeps at least 0.7 of its brightness, 178 of
    // 255, even where the vignette is strongest.
    EXPECT_GT(corner, int(255 * 0.7));

    // A device pushed past the right edge draws nothing outside the canvas and stops at it.
    ComposedScreen pushed = screen(QSizeF(400, 800));
    pushed.storedStyle.backgroundModeRaw = BackgroundMode::solid;
    pushed.storedStyle.backgroundPrimaryHex = "#FFFFFF";
    // Moves the device 240 to the right on a canvas 400 wide. Depth and glow are zero so that no
    // shadow or light changes the pixels near the edge.
    pushed.storedStyle.deviceOffsetXRaw = 0.6;
    pushed.storedStyle.frameDepthRaw = 0;
    pushed.storedStyle.frameGlowRaw = 0;
    // The picture is 200 wider than the canvas and blue, a colour the screen does not use, so
    // anything painted past column 399 would show.
    QImage big(600, 800, QImage::Format_RGB32);
    big.fill(Qt::blue);
    QPainter p(&big);
    pushed.paint(p);
    p.end();
    EXPECT_EQ(big.pixelColor(500, 400), QColor(Qt::blue));
    // The device (dark chassis and empty screen) reaches the edge and stops there.
    EXPECT_LT(big.pixelColor(399, 700).red(), 20);
    EXPECT_EQ(big.pixelColor(399, 700).blue(), big.pixelColor(399, 700).red());
}

// The texts over the device and the vignette, each drawn alone on a see-through layer at the
// picture's pixels and laid over the rest pixel for pixel, give the picture drawn in one go, at
// any scale; a look that keeps its texts under the device has none to lay over.
TEST(ComposedScreen, PartsOverTheDeviceLaidFromLayersGiveThePicture)
{
    ComposedScreen s = screen(QSizeF(280, 420));
    for (const auto &theme : ScreenTheme::all())
        if (theme.id == QLatin1String("tilted"))
            s.storedStyle = theme.overrides;
    s.storedStyle.vignetteRaw = 0.35;
    s.storedStyle.subtitleColorHex = QStringLiteral("#7C2D12B0"); // see-through text
    QImage shot(120, 260, QImage::Format_RGB32);
    shot.fill(QColor(90, 160, 220));
    s.preloadedScreenshot = shot;
    // Without texts over the device there would be no text layers to compare, so the test stops
    // here.
    ASSERT_TRUE(s.textsOverDeviceKey());
    for (const double scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        const QSize pixels(int(std::lround(280 * scale)), int(std::lround(420 * scale)));
        QImage whole(pixels, QImage::Format_RGB32);
        whole.fill(Qt::black);
        {
            QPainter p(&whole);
            p.scale(scale, scale);
            s.paint(p);
        }
        // The layer uses the same pixel size and scale as the whole picture. Letters then fall on
        // the same pixels with the same soft edges, which an exact comparison needs.
        auto layer = [&](const std::function<void(QPainter &)> &paint) {
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.scale(scale, scale);
            paint(p);
            return image;
        };
        const QImage headline = layer([&](QPainter &p) { s.paintTextOverDevice(p, ComposedScreen::Text::headline); });
        const QImage subtitle = layer([&](QPainter &p) { s.paintTextOverDevice(p, ComposedScreen::Text::subtitle); });
        const QImage vignette = layer([&](QPainter &p) { s.paintVignette(p); });
        // Compared with an empty layer, to be sure that the headline really was drawn on its own
        // layer.
        EXPECT_NE(headline, layer([](QPainter &) {}));
        // The layer is already in pixels, so the painter's scale must be off while it is drawn, or
        // it would be enlarged a second time. Saving and restoring matters because the same
        // painter goes on drawing. The returned function only refers to the image, which must
        // outlive the call.
        auto layOver = [](const QImage &image) {
            return [&image](QPainter &p) {
                p.save();
                p.resetTransform();
                p.drawImage(QPoint(0, 0), image);
                p.restore();
            };
        };
        QImage layered(pixels, QImage::Format_RGB32);
        layered.fill(Qt::black);
        {
            QPainter p(&layered);
            p.scale(scale, scale);
            s.paintUnderDevice(p);
            // These functions stand in for the drawing of the texts and the vignette. They are
            // called during paintOverUnderDevice, so everything from the device upwards still
            // comes in its usual order.
            ComposedScreen::KeptParts kept;
            kept.textsOverDevice = [&](QPainter &q) {
                layOver(headline)(q);
                layOver(subtitle)(q);
            };
            kept.vignette = layOver(vignette);
            s.paintOverUnderDevice(p, kept);
        }
        EXPECT_TRUE(layered == whole);
    }
    // At the top the texts lie under the device and the key is empty; bringing the headline to the
    // front gives a key again.
    s.storedStyle.headlinePositionRaw = HeadlinePosition::top;
    EXPECT_FALSE(s.textsOverDeviceKey());
    s.storedStyle.headlineInFrontRaw = true;
    EXPECT_TRUE(s.textsOverDeviceKey());
}

TEST(ComposedScreen, ReflectionTiltAndCraftedValuesDraw)
{
    for (const auto &theme : ScreenTheme::all()) {
        ComposedScreen s = screen(QSizeF(210, 420));
        s.storedStyle = theme.overrides;
        QImage shot(60, 130, QImage::Format_RGB32);
        shot.fill(Qt::gray);
        s.preloadedScreenshot = shot;
        // Each theme brings its own mix of tilt, reflection and other effects. Getting past this
        // call shows that they can be drawn on a small canvas.
        const QImage image = draw(s);
        EXPECT_EQ(image.size(), QSize(210, 420)) << theme.id.toStdString();
    }
    // Values far outside any sensible range go straight into the stored style, as a damaged
    // project could hold them. Painting has to come to an end with them all set at once.
    ComposedScreen crafted = screen(QSizeF(210, 420));
    crafted.storedStyle.deviceZoomRaw = 1e9;
    crafted.storedStyle.frameDepthRaw = 1e9;
    crafted.storedStyle.frameGlowRaw = 1e9;
    crafted.storedStyle.frameTilt3DRaw = 89.9;
    crafted.storedStyle.frameReflectionRaw = 1e9;
    crafted.storedStyle.deviceOffsetYRaw = -1e12;
    crafted.storedStyle.headlinePreviewSizeRaw = 1e9;
    crafted.storedStyle.frameInsetRaw = -1e9;
    const QImage image = draw(crafted);
    EXPECT_EQ(image.size(), QSize(210, 420));
}

TEST(ComposedScreen, StoredBackgroundImageShowsThePrimaryColourUntilLoaded)
{
    QTemporaryDir dir;
    QImage art(50, 100, QImage::Format_RGB32);
    art.fill(Qt::green);
    QDir().mkpath(dir.filePath("art"));
    ASSERT_TRUE(art.save(dir.filePath("art/bg.png"), "PNG"));

    ComposedScreen s = screen(QSizeF(100, 200));
    s.projectFolder = dir.path();
    s.storedStyle.deviceHiddenRaw = true;
    s.storedStyle.backgroundModeRaw = BackgroundMode::image;
    s.storedStyle.backgroundPrimaryHex = "#0000FF";
    s.storedStyle.backgroundImagePath = "art/bg.png";
    // The first drawing does not wait for the file; it starts from the primary colour, and the
    // condition below draws again and again until the picture has arrived.
    EXPECT_EQ(draw(s).pixelColor(50, 100), QColor(0, 0, 255));
    EXPECT_TRUE(waitUntil([&] { return draw(s).pixelColor(50, 100) == QColor(0, 255, 0); }));

    // A path that leaves the project folder is never read.
    s.storedStyle.backgroundImagePath = "../outside.png";
    EXPECT_EQ(draw(s).pixelColor(50, 100), QColor(0, 0, 255));
}

TEST(ComposedScreen, PosterPainterGetsTheCanvasOrTheDeviceScreen)
{
    ComposedScreen s = screen(QSizeF(1290, 2796), TargetPlatform::visionos);
    s.storedStyle.isMarketingRaw = true;
    s.storedStyle.posterScreenColorHex = "#FF0000";
    s.headline = QStringLiteral("Stored headline");
    QList<ComposedScreen::PosterInput> seen;
    // This painter draws nothing and only notes what it is given, so the number of calls, the size
    // and the texts can be checked, and the colour beneath stays visible.
    s.poster = [&](QPainter &, const ComposedScreen::PosterInput &input) { seen << input; };
    draw(s);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].canvasSize, QSizeF(1290, 2796));
    EXPECT_NEAR(seen[0].scale, s6, 1e-12);
    EXPECT_EQ(seen[0].headline, "Stored headline");
    EXPECT_FALSE(seen[0].headlineOverride);
    EXPECT_FALSE(seen[0].screenColour); // drawn straight over the background

    // On an iPhone the poster goes on the device's screen, smaller, over the poster screen colour.
    s.platform = TargetPlatform::ios;
    s.storedStyle.frameGlowRaw = 0;
    s.storedStyle.frameDepthRaw = 0;
    s.candidate = ComposedScreen::Candidate {};
    // A candidate replaces the stored style whole, so the style is copied into it. Otherwise the
    // marketing switch and the poster screen colour would be lost.
    s.candidate->overrides = s.storedStyle;
    s.candidate->headline = QStringLiteral("Proposed");
    // Drops the call made for the unframed poster, so that what follows is about the framed one.
    seen.clear();
    const QImage image = draw(s);
    ASSERT_FALSE(seen.isEmpty());
    const auto &framed = seen.back();
    // The poster gets the device's screen and not the whole canvas, so its width is below the
    // 1050.3 left between the paddings, and its scale shrinks with it.
    EXPECT_LT(framed.canvasSize.width(), 1290 - 2 * 18 * s6);
    EXPECT_LT(framed.scale, s6);
    EXPECT_EQ(framed.headlineOverride, QStringLiteral("Proposed"));
    EXPECT_EQ(framed.screenColour, QColor(255, 0, 0));
    // The middle of the canvas lies on the device's screen and shows its colour; the corner below
    // lies outside the device and keeps the default background.
    EXPECT_EQ(image.pixelColor(645, 1398), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(46, 51, 66));
}

// With no poster function set, the screen draws a simple poster by itself. The background is plain
// black, so any other colour comes from the poster's texts or its red icon.
TEST(ComposedScreen, PlainPosterDrawsWithoutAPosterPainter)
{
    ComposedScreen s = screen(QSizeF(420, 840), TargetPlatform::visionos);
    s.storedStyle.isMarketingRaw = true;
    s.storedStyle.backgroundModeRaw = BackgroundMode::solid;
    s.storedStyle.backgroundPrimaryHex = "#000000";
    QImage icon(64, 64, QImage::Format_RGB32);
    icon.fill(Qt::red);
    s.preloadedIcon = icon;
    s.screenIndex = 0; // Launch
    const QImage image = draw(s);
    // Looks at every fourth pixel both ways, 105 by 210 or 22050 in all, and asks for more than 50
    // that are not black. That proves something was drawn without fixing how it looks.
    int lit = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            lit += image.pixelColor(x, y) != QColor(Qt::black);
    EXPECT_GT(lit, 50);
}
