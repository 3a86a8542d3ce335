/*
 * Checks how images get a see-through ground in place of a white or dark one, and how the results
 * are cached and shown. SeeThroughScreen turns pixels in process, and load adds reading the file,
 * shrinking it and storing the result under a key made of path, file time, size limit and kind.
 * That cache belongs to the process, so tests that depend on its contents clear it first.
 * ImageCache and SeeThroughImage deliver pictures later through signals, so their tests run the
 * event loop with waitForSignal between the request and the check.
 */
#include "app/compose/SeeThroughScreen.h"

#include "app/compose/ImageCache.h"
#include "app/compose/SeeThroughImage.h"
#include "tests/compose/SignalWait.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One opaque-or-not premultiplied pixel in, the converted bytes (R, G, B, A) out.
std::array<int, 4> convert(std::array<int, 4> rgba, SeeThroughScreen::Kind kind)
{
    // This format stores the bytes as R, G, B, A in memory on any machine, so the array indexes
    // match the channels directly.
    QImage image(1, 1, QImage::Format_RGBA8888_Premultiplied);
    uchar *p = image.scanLine(0);
    for (int i = 0; i < 4; ++i)
        p[i] = uchar(rgba[size_t(i)]);
    const auto out = SeeThroughScreen::process(image, kind);
    EXPECT_TRUE(out.has_value());
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded above
    // and four zeros are returned.
    if (!out)
        return {};
    EXPECT_EQ(out->format(), QImage::Format_RGBA8888_Premultiplied);
    const uchar *q = out->constScanLine(0);
    return {q[0], q[1], q[2], q[3]};
}

QString writePng(const QString &path, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

} // namespace

TEST(SeeThroughScreen, PixelPass)
{
    using K = SeeThroughScreen::Kind;
    struct Case
    {
        std::array<int, 4> in;
        K kind;
        std::array<int, 4> out;
    };
    // For white, the smallest channel is taken off each colour and 255 minus it becomes the alpha:
    // (255, 200, 200) has minimum 200 and gives (55, 0, 0) with alpha 55. White only touches fully
    // opaque pixels, so alpha 254 passes unchanged. For dark, the colours stay and the largest
    // channel becomes the alpha: (50, 50, 50) gets alpha 50, and (100, 50, 0) goes from alpha 128
    // to 100.
    const Case cases[] = {
        {{255, 255, 255, 255}, K::white, {0, 0, 0, 0}},
        {{200, 200, 200, 255}, K::white, {0, 0, 0, 55}},
        {{255, 200, 200, 255}, K::white, {55, 0, 0, 55}},
        {{255, 0, 0, 255}, K::white, {255, 0, 0, 255}},
        {{0, 0, 0, 255}, K::white, {0, 0, 0, 255}},
        {{200, 200, 200, 254}, K::white, {200, 200, 200, 254}},
        {{0, 0, 0, 255}, K::dark, {0, 0, 0, 0}},
        {{50, 50, 50, 255}, K::dark, {50, 50, 50, 50}},
        {{0, 0, 255, 255}, K::dark, {0, 0, 255, 255}},
        {{0, 0, 0, 0}, K::dark, {0, 0, 0, 0}},
        {{100, 50, 0, 128}, K::dark, {100, 50, 0, 100}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(convert(c.in, c.kind), c.out) << c.in[0] << "," << c.in[1] << "," << c.in[2] << "," << c.in[3];
    EXPECT_EQ(rawValue(K::dark), "dark");
    EXPECT_EQ(seeThroughKindFromRaw(u"white"), K::white);
    // Raw names are matched with their exact case.
    EXPECT_FALSE(seeThroughKindFromRaw(u"White").has_value());
    // A null image gives no result instead of an empty picture.
    EXPECT_FALSE(SeeThroughScreen::process(QImage(), K::dark).has_value());
}

// Drawing the result over the ground that was removed must bring the shot back. For white, (55, 0,
// 0) with alpha 55 lets 200 of the ground through, which adds up to (255, 200, 200) again.
TEST(SeeThroughScreen, ResultOverItsGroundLooksLikeTheOriginal)
{
    QImage shot(64, 32, QImage::Format_RGB32);
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            shot.setPixel(x, y, qRgb(x * 4, y * 8, (x * y) % 256));
    for (auto [kind, ground] : {std::pair {SeeThroughScreen::Kind::white, QColor(Qt::white)},
             std::pair {SeeThroughScreen::Kind::dark, QColor(Qt::black)}}) {
        const auto clear = SeeThroughScreen::process(shot, kind);
        ASSERT_TRUE(clear);
        EXPECT_EQ(clear->size(), shot.size());
        QImage over(shot.size(), QImage::Format_RGB32);
        over.fill(ground);
        // The temporary painter ends with this statement, so the pixels are complete before they
        // are read below.
        QPainter(&over).drawImage(0, 0, *clear);
        QImage original(shot.size(), QImage::Format_RGB32);
        original.fill(ground);
        QPainter(&original).drawImage(0, 0, shot);
        int worst = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                // The largest difference in any channel of any pixel is kept, so one bad pixel is
                // enough to fail.
                const QRgb a = over.pixel(x, y), b = original.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                    std::abs(qBlue(a) - qBlue(b))});
            }
        // One step of difference is allowed for rounding when the alpha is blended.
        EXPECT_LE(worst, 1);
    }
    QImage tiny(1, 1, QImage::Format_RGB32);
    tiny.fill(Qt::gray);
    EXPECT_EQ(SeeThroughScreen::process(tiny, SeeThroughScreen::Kind::white)->size(), QSize(1, 1));
}

TEST(SeeThroughScreen, CacheKeyShape)
{
    // Whole seconds keep one decimal, so 0 is written as "0.0". Large times are written out in
    // full, without an exponent and without losing the fraction.
    EXPECT_EQ(SeeThroughScreen::cacheKey("/a/b.png", 0, 1600, SeeThroughScreen::Kind::dark), "/a/b.png|0.0|1600|dark");
    EXPECT_EQ(SeeThroughScreen::cacheKey("/a/b.png", 1700000000.25, 1600, SeeThroughScreen::Kind::white),
        "/a/b.png|1700000000.25|1600|white");
    EXPECT_EQ(
        SeeThroughScreen::cacheKey("/a", 1700000000, 10, SeeThroughScreen::Kind::white), "/a|1700000000.0|10|white");
}

TEST(SeeThroughScreen, LoadShrinksCachesAndReloadsAChangedFile)
{
    SeeThroughScreen::clearCache();
    QTemporaryDir dir;
    const QString path = writePng(dir.filePath("shot.png"), QSize(1290, 2796), QColor(250, 250, 250));
    const auto loaded = SeeThroughScreen::load(path, 1600, SeeThroughScreen::Kind::white);
    ASSERT_TRUE(loaded);
    // The longer side is brought to the limit and the other follows: 1290 * 1600 / 2796 is 738.2,
    // so the width is 738.
    EXPECT_EQ(loaded->size(), QSize(738, 1600));
    // Built from the same parts that load uses, so the test can look up the entry without loading
    // again.
    const QString key = SeeThroughScreen::cacheKey(
        path, SeeThroughScreen::modificationSeconds(path), 1600, SeeThroughScreen::Kind::white);
    EXPECT_TRUE(SeeThroughScreen::isCached(key));
    const QString darkKey = SeeThroughScreen::cacheKey(
        path, SeeThroughScreen::modificationSeconds(path), 1600, SeeThroughScreen::Kind::dark);
    // The kind is part of the key, so a white result must never be handed out for a dark request.
    EXPECT_FALSE(SeeThroughScreen::isCached(darkKey));
    ASSERT_TRUE(SeeThroughScreen::load(path, 1600, SeeThroughScreen::Kind::dark));
    EXPECT_TRUE(SeeThroughScreen::isCached(darkKey));

    // Touching the file gives it a new key.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // A full minute ahead differs from the time of writing even where file times are coarse.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    const QString touched = SeeThroughScreen::cacheKey(
        path, SeeThroughScreen::modificationSeconds(path), 1600, SeeThroughScreen::Kind::white);
    EXPECT_NE(touched, key);
    // The new key misses, which is what makes load read the file again. Nothing has to remove the
    // old entry for that.
    EXPECT_FALSE(SeeThroughScreen::isCached(touched));
    ASSERT_TRUE(SeeThroughScreen::load(path, 1600, SeeThroughScreen::Kind::white));
    EXPECT_TRUE(SeeThroughScreen::isCached(touched));

    // Small images are never enlarged; missing files and non-images give nothing.
    const QString small = writePng(dir.filePath("small.png"), QSize(300, 200), Qt::white);
    EXPECT_EQ(SeeThroughScreen::load(small, 1600, SeeThroughScreen::Kind::white)->size(), QSize(300, 200));
    EXPECT_FALSE(SeeThroughScreen::load(dir.filePath("missing.png"), 1600, SeeThroughScreen::Kind::white));
    QFile text(dir.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image");
    text.close();
    EXPECT_FALSE(SeeThroughScreen::load(text.fileName(), 1600, SeeThroughScreen::Kind::white));
}

TEST(SeeThroughScreen, CacheIsBoundedByBytes)
{
    SeeThroughScreen::clearCache();
    // Each result takes 400 * 400 * 4 = 640,000 bytes, so the limit of 1,920,000 has room for
    // three of the ten.
    SeeThroughScreen::setCacheLimit(3 * 400 * 400 * 4);
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Passing a key makes process store its result, so the cache can be filled without any files.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(SeeThroughScreen::process(image, SeeThroughScreen::Kind::white, QString("key%1").arg(i)));
    EXPECT_LE(SeeThroughScreen::cacheBytes(), 3 * 400 * 400 * 4);
    EXPECT_TRUE(SeeThroughScreen::isCached("key9"));
    // The earliest entries make room for the later ones.
    EXPECT_FALSE(SeeThroughScreen::isCached("key0"));
    // The limit is shared by the whole process, so it is put back for the tests that follow.
    SeeThroughScreen::setCacheLimit(SeeThroughScreen::defaultCacheLimit);
    SeeThroughScreen::clearCache();
}

TEST(ImageCache, DecodesOnceWithinItsByteLimit)
{
    QTemporaryDir dir;
    // Room for two decoded pictures of 40,000 bytes each, while five are loaded.
    ImageCache cache(2 * 100 * 100 * 4);
    QStringList paths;
    for (int i = 0; i < 5; ++i)
        paths << writePng(dir.filePath(QString("%1.png").arg(i)), QSize(100, 100), Qt::red);
    for (const auto &path : paths)
        EXPECT_FALSE(cache.loadNow(path).isNull());
    EXPECT_LE(cache.bytes(), cache.limit());
    EXPECT_EQ(cache.lookup(paths.last()).phase, ImageCache::Phase::loaded);
    EXPECT_TRUE(cache.loadNow(dir.filePath("missing.png")).isNull());
    // A failure is remembered as its own phase, so the lookup does not report the file as loading.
    EXPECT_EQ(cache.lookup(dir.filePath("missing.png")).phase, ImageCache::Phase::failed);
}

TEST(ImageCache, LookupLoadsInTheBackground)
{
    QTemporaryDir dir;
    ImageCache cache;
    const QString path = writePng(dir.filePath("bg.png"), QSize(40, 30), Qt::blue);
    // The first lookup returns at once without a picture and starts the load; the picture is there
    // only after the signal.
    EXPECT_EQ(cache.lookup(path).phase, ImageCache::Phase::loading);
    ASSERT_TRUE(waitForSignal(&cache, &ImageCache::loaded));
    const auto found = cache.lookup(path);
    EXPECT_EQ(found.phase, ImageCache::Phase::loaded);
    EXPECT_EQ(found.image.size(), QSize(40, 30));
}

TEST(SeeThroughImage, KeepsThePreviousPictureUntilTheNextArrives)
{
    SeeThroughScreen::clearCache();
    QTemporaryDir dir;
    const QString first = writePng(dir.filePath("a.png"), QSize(20, 10), Qt::red);
    const QString second = writePng(dir.filePath("b.png"), QSize(30, 10), Qt::green);
    SeeThroughImage view;
    EXPECT_TRUE(view.image().isNull());
    view.setSource(first, SeeThroughScreen::Kind::white);
    ASSERT_TRUE(waitForSignal(&view, &SeeThroughImage::changed));
    EXPECT_EQ(view.image().size(), QSize(20, 10));
    view.setSource(second, SeeThroughScreen::Kind::white);
    // Checked before the event loop runs again, so the view still has to show the first picture.
    // The widths 20 and 30 tell the two apart.
    EXPECT_EQ(view.image().size(), QSize(20, 10));
    ASSERT_TRUE(waitForSignal(&view, &SeeThroughImage::changed));
    EXPECT_EQ(view.image().size(), QSize(30, 10));

    view.setSource(dir.filePath("missing.png"), SeeThroughScreen::Kind::dark);
    ASSERT_TRUE(waitForSignal(&view, &SeeThroughImage::changed));
    // A source that fails to load also signals a change and clears the view; the previous picture
    // is kept only while waiting.
    EXPECT_TRUE(view.image().isNull());
}
