/*
 * Checks how a device mock-up is sized, shaped, filled and painted for each kind of platform. The
 * tests build a view with a helper, change its public fields, and then either ask it for numbers
 * and states or paint it into an image and read pixels back. The sizes build on one another: an
 * aspect ratio gives a box, the box size gives the chassis or stand geometry, and that geometry
 * holds the rectangle the screen content goes into. Screenshots handed over as images are ready at
 * once, while those named by a path are loaded in the background and have to be waited for.
 */
#include "app/compose/DeviceFrameView.h"

#include "app/compose/ImageCache.h"
#include "tests/compose/SignalWait.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Sets only platform and orientation, so the other fields keep their defaults; the geometry tests
// below rely on that for the thickness.
DeviceFrameView device(TargetPlatform platform, Orientation orientation = Orientation::portrait)
{
    DeviceFrameView v;
    v.platform = platform;
    v.orientation = orientation;
    return v;
}

// The fill is needed because a new QImage holds uninitialised memory, and the pixel checks would
// otherwise read leftovers.
QImage canvas(int w, int h, QColor fill = Qt::transparent)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

} // namespace

TEST(DeviceFrameView, OuterAspectByPlatformOrientationAndStand)
{
    using P = TargetPlatform;
    using O = Orientation;
    // The aspect is width over height. A stand adds height below the display in both orientations,
    // so the expected value is divided by 1.3 for the Mac and 1.13 for the TV: 1.6 / 1.3 is about
    // 1.23 in landscape, 0.625 / 1.3 about 0.48 in portrait. The visionOS row has the real-device
    // flag set too but keeps its plain 16:9.
    struct Case
    {
        P platform;
        O orientation;
        bool real;
        double aspect;
    };
    const Case cases[] = {
        {P::ios, O::portrait, false, 1290.0 / 2796.0},
        {P::ios, O::landscape, false, 2796.0 / 1290.0},
        {P::ipados, O::portrait, false, 0.75},
        {P::macos, O::landscape, false, 1.6},
        {P::macos, O::portrait, false, 1 / 1.6},
        {P::macos, O::landscape, true, 1.6 / 1.3},
        {P::macos, O::portrait, true, (1 / 1.6) / 1.3},
        {P::tvos, O::landscape, true, (16.0 / 9.0) / 1.13},
        {P::visionos, O::landscape, true, 16.0 / 9.0},
        {P::visionos, O::portrait, false, 9.0 / 16.0},
        {P::android, O::portrait, true, 0.45},
        {P::watchos, O::portrait, false, 422.0 / 514.0},
    };
    for (const auto &c : cases) {
        DeviceFrameView v = device(c.platform, c.orientation);
        v.realDevice = c.real;
        EXPECT_NEAR(v.outerAspect(), c.aspect, 1e-9) << rawValue(c.platform).toStdString();
    }
    // Portrait iPhone offered a square: 138.4 wide, centred.
    const QRectF box = device(P::ios).box(QRectF(0, 0, 300, 300));
    // The height is the limit here: 300 × 1290 / 2796 = 138.41, which leaves about 80.8 free on
    // each side.
    EXPECT_NEAR(box.width(), 138.41, 0.01);
    EXPECT_NEAR(box.left(), (300 - 138.41) / 2, 0.01);
}

// The order of the choices matters: on a Mac the real-device flag wins over a hidden frame, while
// on a phone, which has no stand, the hidden frame wins and leaves the bare screen.
TEST(DeviceFrameView, ContentDispatch)
{
    using C = DeviceFrameView::Content;
    DeviceFrameView mac = device(TargetPlatform::macos, Orientation::landscape);
    mac.realDevice = true;
    mac.frameStyle = DeviceFrameStyle::hidden;
    EXPECT_EQ(mac.content(), C::displayOnStand);
    DeviceFrameView tv = device(TargetPlatform::tvos, Orientation::landscape);
    tv.realDevice = true;
    EXPECT_EQ(tv.content(), C::tvOnStand);
    DeviceFrameView vision = device(TargetPlatform::visionos, Orientation::landscape);
    vision.realDevice = true;
    EXPECT_EQ(vision.content(), C::bareScreen);
    DeviceFrameView phone = device(TargetPlatform::ios);
    EXPECT_EQ(phone.content(), C::chassis);
    phone.frameStyle = DeviceFrameStyle::hidden;
    phone.realDevice = true;
    EXPECT_EQ(phone.content(), C::bareScreen);
    EXPECT_DOUBLE_EQ(DeviceFrameView::bareScreenRadius(QSizeF(200, 400)), 20);
}

TEST(DeviceFrameView, ChassisGeometry)
{
    // iPhone 300 × 650, thickness 0.25: R = 0.18 m, B = 0.035 M t, Ri = R − 0.6 B.
    const auto phone = device(TargetPlatform::ios).chassis(QSizeF(300, 650));
    // With m = 300 and M = 650 the radius is 54, the bezel 5.6875 and the screen radius 54 −
    // 3.4125 = 50.5875.
    EXPECT_DOUBLE_EQ(phone.outerRadius, 54);
    EXPECT_DOUBLE_EQ(phone.bezel, 0.035 * 650 * 0.25);
    EXPECT_DOUBLE_EQ(phone.screenRadius, 54 - 0.6 * phone.bezel);
    EXPECT_EQ(phone.screen, QRectF(phone.bezel, phone.bezel, 300 - 2 * phone.bezel, 650 - 2 * phone.bezel));
    EXPECT_EQ(phone.extra, DeviceFrameView::Extra::island);
    EXPECT_NEAR(phone.extraRect.width(), 0.32 * 300, 1e-9);
    EXPECT_NEAR(phone.extraRect.center().x(), 150, 1e-9);
    // The island's top edge sits 2 points below the bezel: 5.6875 + 2 + 11.375 puts its centre at
    // about 19.06.
    EXPECT_NEAR(phone.extraRect.center().y(), phone.bezel + 2 + 0.0175 * 650, 1e-9);

    // Landscape: a vertical pill at the left edge, centred vertically.
    const auto side = device(TargetPlatform::ios, Orientation::landscape).chassis(QSizeF(650, 300));
    // The factors swap roles with the orientation: the thickness follows the short side (16.8) and
    // the length the long side (66.56). The 0.028 in the last check is half the thickness, so the
    // gap to the bezel is again 2 points.
    EXPECT_NEAR(side.extraRect.width(), 0.056 * 300, 1e-9);
    EXPECT_NEAR(side.extraRect.height(), 0.1024 * 650, 1e-9);
    EXPECT_NEAR(side.extraRect.center().y(), 150, 1e-9);
    EXPECT_NEAR(side.extraRect.center().x(), side.bezel + 2 + 0.028 * 300, 1e-9);

    // Android tablet in landscape keeps its camera at the top centre.
    const auto tablet = device(TargetPlatform::androidTablet, Orientation::landscape).chassis(QSizeF(800, 500));
    EXPECT_EQ(tablet.extra, DeviceFrameView::Extra::centreCamera);
    EXPECT_NEAR(tablet.extraRect.center().x(), 400, 1e-9);
    EXPECT_NEAR(tablet.extraRect.top(), tablet.bezel + 3, 1e-9);

    // Duo camera top right in portrait.
    const auto duo = device(TargetPlatform::iphoneDuo).chassis(QSizeF(400, 570));
    // The offset scales with the 400-point width: d is 14, so the camera's centre lies 22.4 points
    // in from the screen's right edge.
    const double d = 0.035 * 400;
    EXPECT_NEAR(duo.extraRect.center().x(), 400 - duo.bezel - 1.6 * d, 1e-9);

    // TV keeps a fixed 4-point screen radius; no bezel at thickness 0.
    DeviceFrameView tv = device(TargetPlatform::tvos, Orientation::landscape);
    // Thickness 0 removes the bezel, so the screen must cover the whole panel without any inset.
    tv.thickness = 0;
    const auto panel = tv.chassis(QSizeF(1600, 900));
    EXPECT_DOUBLE_EQ(panel.screenRadius, 4);
    EXPECT_DOUBLE_EQ(panel.bezel, 0);
    EXPECT_EQ(panel.screen, QRectF(0, 0, 1600, 900));

    // Laptop deck: the lid takes 0.975 H, the deck colour follows the finish.
    DeviceFrameView laptop = device(TargetPlatform::macos, Orientation::landscape);
    const auto lid = laptop.chassis(QSizeF(1600, 1000));
    // The deck is optional and is dereferenced below, so the test has to stop here if it is
    // absent.
    ASSERT_TRUE(lid.deck);
    EXPECT_DOUBLE_EQ(lid.body.height(), 975);
    EXPECT_NEAR(lid.deck->width(), 960, 1e-9);
    EXPECT_EQ(lid.deckColor, QColor(51, 51, 51));
    laptop.frameStyle = DeviceFrameStyle::silver;
    EXPECT_EQ(laptop.chassis(QSizeF(1600, 1000)).deckColor, QColor(140, 140, 140));
}

TEST(DeviceFrameView, StandsAndTheirScreens)
{
    DeviceFrameView mac = device(TargetPlatform::macos, Orientation::landscape);
    mac.realDevice = true;
    // The size has the stand's own aspect: 1000 × 812.5 splits into a display of 625 and a stand
    // of 187.5. The screen then loses 44 in each direction, which gives 956 × 581; the vertical
    // loss is taken from the width too, not from the height.
    const auto display = mac.stand(QSizeF(1000, 1300 / 1.6));
    EXPECT_NEAR(display.displayHeight, 1300 / 1.6 / 1.3, 1e-9);
    EXPECT_NEAR(display.standHeight, 0.3 * display.displayHeight, 1e-9);
    // A screen override on the Mac display receives (0.956 W, D − 0.044 W).
    EXPECT_NEAR(display.screen.width(), 956, 1e-9);
    EXPECT_NEAR(display.screen.height(), display.displayHeight - 44, 1e-9);

    DeviceFrameView tv = device(TargetPlatform::tvos, Orientation::landscape);
    tv.realDevice = true;
    const auto set = tv.stand(QSizeF(1130, 720));
    EXPECT_NEAR(set.standHeight, 0.13 * set.displayHeight, 1e-9);
    EXPECT_NEAR(set.screen.left(), 0.008 * 1130, 1e-9);

    // A default QSizeF is invalid, with width −1, so the width check below also fails if the
    // override is never called.
    QSizeF received;
    mac.screenOverride = [&](QPainter &p, const QSizeF &size) {
        received = size;
        p.fillRect(QRectF(QPointF(0, 0), size), Qt::red);
    };
    // The box is 812.5 tall and runs off this canvas at the bottom. Only part of the stand is cut
    // away, and the size handed to the override comes from the geometry, not from what is visible.
    QImage image = canvas(1000, 700);
    QPainter p(&image);
    mac.paintInBox(p, QRectF(QPointF(0, 0), QSizeF(1000, 1000 / (1.6 / 1.3))));
    p.end();
    EXPECT_NEAR(received.width(), 956, 1e-6);
    EXPECT_EQ(image.pixelColor(500, 300), QColor(Qt::red));
}

// Covers the decision between placeholder, image and see-through image. The clear-white flag alone
// does not count as content: without a screenshot the placeholder stays.
TEST(DeviceFrameView, ScreenRules)
{
    using K = DeviceFrameView::Screen::Kind;
    DeviceFrameView v = device(TargetPlatform::ios);
    EXPECT_EQ(v.screen().kind, K::placeholder);
    v.clearWhite = true;
    EXPECT_EQ(v.screen().kind, K::placeholder);

    // RGB32 has no alpha channel, so an alpha of 0 in the result can only come from the
    // conversion.
    QImage white(4, 4, QImage::Format_RGB32);
    white.fill(Qt::white);
    v.preloadedScreenshot = white;
    auto converted = v.screen();
    ASSERT_EQ(converted.kind, K::image);
    EXPECT_EQ(qAlpha(converted.image.pixel(1, 1)), 0);
    // A screenshot whose bitmap cannot be had is shown plainly.
    v.preloadedScreenshot = QImage();
    EXPECT_EQ(v.screen().kind, K::image);
    EXPECT_TRUE(v.screen().image.isNull());

    // On a stand, black goes see-through unless clear-white asks for white.
    DeviceFrameView mac = device(TargetPlatform::macos, Orientation::landscape);
    mac.realDevice = true;
    QImage black(4, 4, QImage::Format_RGB32);
    black.fill(Qt::black);
    mac.preloadedScreenshot = black;
    EXPECT_EQ(qAlpha(mac.standScreen().image.pixel(1, 1)), 0);
    mac.clearWhite = true;
    EXPECT_EQ(qAlpha(mac.standScreen().image.pixel(1, 1)), 255);
    // Saturation and brightness apply to what is shown.
    mac.clearWhite = false;
    // Clear-white is off again so that the white shot is not made transparent, which could also
    // read as red 0. Brightness −1 takes white from 255 down to 0.
    mac.preloadedScreenshot = white;
    mac.imageBrightness = -1;
    EXPECT_EQ(qRed(mac.standScreen().image.pixel(1, 1)), 0);
}

// Samples one row from the middle outwards: screenshot, bezel, glow. A different colour for each
// layer shows which one was painted there.
TEST(DeviceFrameView, DrawsTheScreenshotInsideTheBezelAndTheGlowAround)
{
    QImage red(100, 200, QImage::Format_RGB32);
    red.fill(Qt::red);
    DeviceFrameView v = device(TargetPlatform::ios);
    v.preloadedScreenshot = red;
    v.glowIntensity = 0.5;
    v.glowColor = Qt::green;
    v.sizeScale = 0.5;
    QImage image = canvas(400, 700);
    QPainter p(&image);
    // The height is the limit: 600 × 1290 / 2796 gives a width of about 276.8, so the left edge is
    // near 61.6. The bezel sample falls on column 63 and the glow sample on column 57, well within
    // the glow's radius of 9.
    const QRectF box = v.box(QRectF(50, 50, 300, 600));
    v.paintInBox(p, box);
    p.end();
    EXPECT_EQ(image.pixelColor(box.center().toPoint()), QColor(Qt::red));
    // The bezel is black; the island black too.
    EXPECT_EQ(image.pixelColor(int(box.left() + 2), int(box.center().y())), QColor(Qt::black));
    // Glow of radius 36 × 0.5 × 0.5 = 9 just outside the box, green.
    const QColor glow = image.pixelColor(int(box.left() - 4), int(box.center().y()));
    // Only a lower bound is set, since the glow fades with distance and its exact strength depends
    // on the blur.
    EXPECT_GT(glow.alpha(), 20);
    EXPECT_GT(glow.green(), glow.red());
    EXPECT_EQ(image.pixelColor(5, 5).alpha(), 0);
    EXPECT_DOUBLE_EQ(v.glowRadius(), 9);
    EXPECT_DOUBLE_EQ(v.glowOpacity(), 0.475);
}

TEST(DeviceFrameView, PlaceholderAndLoadingStates)
{
    DeviceFrameView v = device(TargetPlatform::ipados);
    v.glowIntensity = 0;
    // The black background makes a faint white wash measurable: its opacity shows up directly as a
    // grey level, and less than 30 of 255 means under 12 %.
    QImage image = canvas(300, 400, Qt::black);
    QPainter p(&image);
    v.paint(p, QRectF(0, 0, 300, 400));
    p.end();
    // The placeholder's faint white wash over the screen.
    const QColor wash = image.pixelColor(150, 60);
    EXPECT_GT(wash.red(), 0);
    EXPECT_LT(wash.red(), 30);

    // Even a path that does not exist reports loading first, because the answer is given before
    // the file has been tried.
    v.screenshotPath = QStringLiteral("/nonexistent/shot.png");
    EXPECT_EQ(v.screen().kind, DeviceFrameView::Screen::Kind::loading);
}

TEST(DeviceFrameView, FileScreenshotsLoadInTheBackground)
{
    using K = DeviceFrameView::Screen::Kind;
    QTemporaryDir dir;
    QImage black(40, 30, QImage::Format_RGB32);
    black.fill(Qt::black);
    // PNG is lossless, so the pixels stay exactly black and can be made see-through later. The
    // temporary folder has to outlive the loads, as it is deleted with its object.
    const QString path = dir.filePath("shot.png");
    ASSERT_TRUE(black.save(path, "PNG"));

    DeviceFrameView phone = device(TargetPlatform::ios);
    phone.screenshotPath = path;
    EXPECT_EQ(phone.screen().kind, K::loading);
    EXPECT_TRUE(waitUntil([&] { return phone.screen().kind == K::image; }));

    // On a stand a file is shown see-through dark; nothing shows until it is ready.
    DeviceFrameView mac = device(TargetPlatform::macos, Orientation::landscape);
    mac.realDevice = true;
    mac.screenshotPath = path;
    // The phone has already loaded the same path, yet the stand still starts out clear: the
    // see-through version has to be made ready separately.
    EXPECT_EQ(mac.standScreen().kind, K::clear);
    EXPECT_TRUE(waitUntil([&] { return mac.standScreen().kind == K::image; }));
    const auto shown = mac.standScreen();
    ASSERT_EQ(shown.kind, K::image);
    EXPECT_EQ(qAlpha(shown.image.pixel(5, 5)), 0);

    // Failure is reached only by way of loading, so a caller has to ask again to learn of it.
    phone.screenshotPath = dir.filePath("missing.png");
    EXPECT_EQ(phone.screen().kind, K::loading);
    EXPECT_TRUE(waitUntil([&] { return phone.screen().kind == K::failed; }));
}
