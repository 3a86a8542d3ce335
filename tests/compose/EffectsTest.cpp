/*
 * Checks the drawing effects around a device: soft shadows, the mirrored reflection, the offscreen
 * images they can be drawn through, and colour changes to a screenshot. Most tests paint simple
 * coloured rectangles onto a clear image and compare single pixels with values worked out by hand,
 * with a tolerance where blur or rounding comes in. The effects take a callback that draws the
 * shape, so the tests can also see whether and how often it is called. Extreme radii and scales
 * are included because they must not lead to huge amounts of work or memory.
 */
#include "app/compose/BlurEffect.h"
#include "app/compose/ImageAdjustments.h"
#include "app/compose/OffscreenLayer.h"
#include "app/compose/Reflection.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Starts from alpha 0 everywhere, so any alpha found later was put there by the effect under test.
QImage transparent(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

TEST(BlurEffect, BoxSizesMatchTheGaussianSpread)
{
    for (double sigma : {1.0, 2.5, 4.0, 10.0}) {
        const auto sizes = BlurEffect::boxSizes(sigma);
        double variance = 0;
        for (int n : sizes) {
            // An odd box has a middle pixel, so blurring with it does not shift the picture by
            // half a pixel.
            EXPECT_EQ(n % 2, 1);
            // A box of width n has variance (n² − 1) / 12, and the variances of successive blurs
            // add up. A width of 3 gives 0.67 and one of 7 gives 4. Whole odd widths can only come
            // near a given sigma, hence the wide tolerance.
            variance += (double(n) * n - 1) / 12.0;
        }
        EXPECT_NEAR(std::sqrt(variance), sigma, 0.35 * sigma) << sigma;
    }
}

TEST(BlurEffect, BlurKeepsCoverageAndSpreadsIt)
{
    // The filled square spans 45 to 55 in both directions, centred on pixel 50, with 45 empty
    // pixels on each side so that the blur loses almost nothing at the borders. Its total is 121 ×
    // 255 = 30855.
    QImage alpha(101, 101, QImage::Format_Alpha8);
    alpha.fill(0);
    for (int y = 45; y < 56; ++y)
        for (int x = 45; x < 56; ++x)
            alpha.scanLine(y)[x] = 255;
    auto total = [&] {
        double sum = 0;
        for (int y = 0; y < alpha.height(); ++y)
            for (int x = 0; x < alpha.width(); ++x)
                sum += alpha.constScanLine(y)[x];
        return sum;
    };
    const double before = total();
    BlurEffect::blurAlpha(alpha, 4);
    EXPECT_NEAR(total(), before, before * 0.02);
    EXPECT_LT(alpha.constScanLine(50)[50], 255);
    // Column 60 lies five pixels beyond the square's last column, so any value there has been
    // spread by the blur.
    EXPECT_GT(alpha.constScanLine(50)[60], 0);
    // Symmetric around the square.
    EXPECT_EQ(alpha.constScanLine(50)[40], alpha.constScanLine(50)[60]);
    EXPECT_EQ(alpha.constScanLine(40)[50], alpha.constScanLine(60)[50]);
}

// The callback paints in white and the shadow comes out black: only the shape's coverage is used,
// and the colour comes from the argument.
TEST(BlurEffect, ShadowLandsAtItsOffsetWithTheColoursOpacity)
{
    QImage canvas = transparent(400, 400);
    QPainter p(&canvas);
    const QRectF square(100, 100, 100, 100);
    BlurEffect::paintShadow(
        p, square, [&](QPainter &q) { q.fillRect(square, Qt::white); }, QColor(0, 0, 0, 128), 6, QPointF(0, 50));
    p.end();
    // Under the middle of the moved square the shadow is at full strength, black.
    const QColor middle = canvas.pixelColor(150, 200);
    // The offset moves the square to rows 150 to 250, so row 200 is its middle, far enough from
    // the edges for the full 128.
    EXPECT_NEAR(middle.alpha(), 128, 3);
    EXPECT_EQ(middle.red(), 0);
    // Well away from it nothing.
    EXPECT_EQ(canvas.pixelColor(150, 30).alpha(), 0);
    EXPECT_EQ(canvas.pixelColor(350, 350).alpha(), 0);
    // The edge is soft: about half strength on the moved square's lower edge.
    EXPECT_NEAR(canvas.pixelColor(150, 250).alpha(), 64, 12);
}

TEST(BlurEffect, CraftedRadiusStaysCheapAndInvisibleColourDrawsNothing)
{
    QImage canvas = transparent(300, 300);
    QPainter p(&canvas);
    const QRectF square(100, 100, 100, 100);
    QElapsedTimer timer;
    timer.start();
    // Infinity is tried as well as a huge finite radius, since arithmetic on it can end in NaN,
    // which slips through ordinary comparisons.
    BlurEffect::paintShadow(
        p, square, [&](QPainter &q) { q.fillRect(square, Qt::white); }, QColor(0, 0, 0, 255), 1e12, QPointF(0, 0));
    BlurEffect::paintShadow(
        p, square, [&](QPainter &q) { q.fillRect(square, Qt::white); }, QColor(0, 0, 0, 255), INFINITY, QPointF(0, 0));
    // Milliseconds when clamped, far longer otherwise: a minute tells them apart on any machine.
    EXPECT_LT(timer.elapsed(), 60'000);
    EXPECT_DOUBLE_EQ(BlurEffect::clampedRadius(1e12, QSizeF(300, 200)), 600);

    QImage clean = transparent(300, 300);
    QPainter q(&clean);
    BlurEffect::paintShadow(
        q, square, [&](QPainter &r) { r.fillRect(square, Qt::white); }, QColor(0, 0, 0, 0), 10, QPointF(0, 0));
    q.end();
    EXPECT_EQ(clean.pixelColor(150, 150).alpha(), 0);
}

TEST(Reflection, FlipsAndFadesFromOpaqueTopToClearBottom)
{
    // The two halves differ in colour so that the flip is visible: blue, painted at the bottom,
    // has to arrive at the top. The painter lives in its own block because it must be finished
    // before the image is changed in place.
    QImage layer = transparent(10, 100);
    {
        QPainter p(&layer);
        p.fillRect(QRect(0, 0, 10, 50), Qt::red);
        p.fillRect(QRect(0, 50, 10, 50), Qt::blue);
    }
    Reflection::flipAndFade(layer);
    const QColor top = layer.pixelColor(5, 0);
    EXPECT_EQ(top.blue(), 255);
    EXPECT_GT(top.alpha(), 250);
    const QColor bottom = layer.pixelColor(5, 99);
    EXPECT_LT(bottom.alpha(), 5);
    // The fade is linear: at the middle of row 60 there is 1 − 0.605 = 0.395 left, and 0.395 × 255
    // is about 101.
    EXPECT_NEAR(layer.pixelColor(5, 60).alpha(), 100, 8);
    EXPECT_DOUBLE_EQ(Reflection::opacity(0.5), 0.3);
    EXPECT_EQ(Reflection::rect(QRectF(10, 20, 30, 40)), QRectF(10, 60, 30, 40));
}

// The reflection takes up rows 100 to 200, directly below the device and equally tall. Strengths 0
// and −1 are painted first, on the same canvas, so the clear pixel afterwards speaks for both.
TEST(Reflection, HangsBelowTheDeviceAndNothingForZeroStrength)
{
    QImage canvas = transparent(100, 300);
    QPainter p(&canvas);
    const QRectF device(0, 0, 100, 100);
    auto draw = [&](QPainter &q) { q.fillRect(device, Qt::white); };
    Reflection::paint(p, device, 0, draw);
    Reflection::paint(p, device, -1, draw);
    EXPECT_EQ(canvas.pixelColor(50, 110).alpha(), 0);
    Reflection::paint(p, device, 0.5, draw);
    p.end();
    EXPECT_EQ(canvas.pixelColor(50, 50).alpha(), 0); // the device itself is the caller's
    EXPECT_NEAR(canvas.pixelColor(50, 101).alpha(), 76, 4); // 0.3 at the top edge
    EXPECT_LT(canvas.pixelColor(50, 199).alpha(), 3);
    EXPECT_EQ(canvas.pixelColor(50, 250).alpha(), 0);
}

TEST(Reflection, APartlyVisibleReflectionFadesAsTheWholeOneWould)
{
    // Only the upper half of the reflection lands on the canvas; its fade still runs over the whole.
    QImage canvas = transparent(100, 150);
    QPainter p(&canvas);
    const QRectF device(0, 0, 100, 100);
    int calls = 0;
    Reflection::paint(p, device, 0.5, [&](QPainter &q) {
        ++calls;
        q.fillRect(QRectF(0, 0, 100, 50), Qt::red);
        q.fillRect(QRectF(0, 50, 100, 50), Qt::blue);
    });
    // An image can have only one active painter, so this one has to end before the next begins.
    p.end();
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(canvas.pixelColor(50, 101).alpha(), 76, 4);
    // Row 149 is halfway down the full reflection, so about half of 76 remains. A fade squeezed
    // into the visible 50 rows would be almost 0 here.
    EXPECT_NEAR(canvas.pixelColor(50, 149).alpha(), 39, 4);
    EXPECT_GT(canvas.pixelColor(50, 120).blue(), 200); // the device's bottom half, mirrored

    QPainter offCanvas(&canvas);
    // This moves the reflection to rows 300 to 400, below the 150-row canvas, so the possibly
    // costly callback must not run at all.
    offCanvas.translate(0, 200);
    calls = 0;
    Reflection::paint(offCanvas, device, 0.5, [&](QPainter &) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(Reflection::visiblePart(offCanvas, device).isEmpty());
}

TEST(OffscreenLayer, ResolutionFollowsTheDeviceAndIsBounded)
{
    EXPECT_NEAR(OffscreenLayer::pixelScale(QTransform::fromScale(2, 2), QRectF(0, 0, 100, 100)), 2, 1e-9);
    // Unbounded, this would ask for 1e9 × 2e9 pixels. The scale has to shrink until the area fits
    // the limit; the factor 1.0001 only allows for rounding.
    const double crafted = OffscreenLayer::pixelScale(QTransform::fromScale(1e6, 1e6), QRectF(0, 0, 1000, 2000));
    EXPECT_LE(1000 * crafted * 2000 * crafted, OffscreenLayer::maxPixels * 1.0001);
    // The callback draws in the same coordinates as the rectangle, not from 0. At scale 2, layer
    // pixel 5 is x = 12.5, inside the red, and pixel 35 is x = 27.5, outside it.
    const QImage layer = OffscreenLayer::render(
        QRectF(10, 10, 20, 10), 2, [](QPainter &q) { q.fillRect(QRectF(10, 10, 10, 10), Qt::red); });
    ASSERT_EQ(layer.size(), QSize(40, 20));
    EXPECT_EQ(layer.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(layer.pixelColor(35, 5).alpha(), 0);
}

TEST(ImageAdjustments, SaturationAndBrightness)
{
    QImage image(2, 1, QImage::Format_ARGB32_Premultiplied);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    image.setPixel(1, 0, qRgba(0, 0, 0, 255));
    // Equal cache keys mean that neutral settings hand back the same shared pixels without a copy.
    EXPECT_EQ(ImageAdjustments::adjusted(image, 1.0, 0.0).cacheKey(), image.cacheKey());

    const QImage grey = ImageAdjustments::adjusted(image, 0.0, 0.0);
    const QRgb g = grey.pixel(0, 0);
    EXPECT_EQ(qRed(g), qGreen(g));
    EXPECT_EQ(qGreen(g), qBlue(g));
    EXPECT_NEAR(qRed(g), 54, 1); // 0.2126 × 255

    const QImage lighter = ImageAdjustments::adjusted(image, 1.0, 0.5);
    // Brightness is added, not multiplied, so even black rises: 0 + 0.5 × 255 is about 128.
    EXPECT_NEAR(qRed(lighter.pixel(1, 0)), 128, 1);
    EXPECT_EQ(qRed(lighter.pixel(0, 0)), 255); // clamped
    EXPECT_EQ(qAlpha(lighter.pixel(0, 0)), 255);
}

TEST(BlurEffect, HighResolutionDevicesAreCoveredWhole)
{
    // A 2× image reports half its pixels as its size; the shadow must still reach its far side.
    QImage canvas(400, 400, QImage::Format_ARGB32_Premultiplied);
    // The ratio has to be set before the painter is created, as the painter takes its scaling from
    // the image when it begins.
    canvas.setDevicePixelRatio(2);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    const QRectF square(120, 120, 60, 60);
    // The bounds are passed in device pixels, 240 to 360, while the callback still draws in
    // logical units. The earlier tests can pass the square itself because their painters have no
    // scaling.
    BlurEffect::paintShadow(
        p, p.deviceTransform().mapRect(square), [&](QPainter &q) { q.fillRect(square, Qt::white); },
        QColor(0, 0, 0, 200), 4, QPointF(0, 0));
    p.end();
    // pixelColor counts real pixels and ignores the ratio, so 300 is the square's centre. It lies
    // beyond the logical size of 200, where a shadow clipped to that size would be missing.
    EXPECT_NEAR(canvas.pixelColor(300, 300).alpha(), 200, 3);
}
