#include "app/compose/ImageCache.h"
#include "app/compose/ScreenshotRenderer.h"
#include "tests/publish/MediaFixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// A HEIC screenshot is a picture to the renderer, not a missing source.
TEST(HeicSource, RendersAsAPicture)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("screenshots/source/iphone/en-US");
    const QString path = mediafixtures::saveHeic(folder, "01-screen.heic", 128, 256, QColor(200, 40, 40));
    if (path.isEmpty())
        GTEST_SKIP() << "this libheif has no HEVC encoder to make the HEIC picture with";

    const QImage decoded = ImageCache::decode(path);
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.size(), QSize(128, 256));
    EXPECT_TRUE(mediafixtures::near(decoded.pixel(64, 128), QColor(200, 40, 40)));

    ScreenshotRenderer::Slot slot;
    slot.projectFolder = dir.path();
    slot.platform = TargetPlatform::ios;
    slot.orientation = Orientation::portrait;
    slot.screen = 1;
    slot.locale = LocaleCode(QStringLiteral("en-US"));
    slot.defaultLocale = slot.locale;
    const auto screen = ScreenshotRenderer::composedScreen(slot);
    ASSERT_TRUE(screen.preloadedScreenshot);
    EXPECT_EQ(screen.preloadedScreenshot->size(), QSize(128, 256));

    const QString out = dir.filePath("out.png");
    ScreenshotRenderer::renderSlot(slot, out);
    EXPECT_EQ(QImage(out).size(), QSize(1290, 2796));

    // The see-through screen path reads it too.
    EXPECT_TRUE(SeeThroughScreen::load(path, 64, SeeThroughScreen::Kind::dark));
}

// A two-colour screenshot is stored with a one-bit colour table; thumbnails and the canvas draw it
// smaller, which must keep its colours.
TEST(TwoColourSource, KeepsItsColoursWhenDrawnSmaller)
{
    QTemporaryDir dir;
    QImage twoColours(1290, 2796, QImage::Format_Mono);
    twoColours.setColorTable({qRgb(0x33, 0x66, 0xcc), qRgb(0xff, 0xff, 0xff)});
    twoColours.fill(0);
    const QString path = dir.filePath("01-screen.png");
    ASSERT_TRUE(twoColours.save(path));

    const QImage decoded = ImageCache::decode(path);
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(QColor(decoded.pixel(645, 1398)), QColor(0x33, 0x66, 0xcc));
    const QImage small = decoded.scaled(129, 280, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_EQ(QColor(small.pixel(64, 140)), QColor(0x33, 0x66, 0xcc));
}
