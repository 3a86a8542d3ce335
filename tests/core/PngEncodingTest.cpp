#include "app/core/PngEncoding.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QRandomGenerator>
#include <QtEndian>
#include <gtest/gtest.h>
#include <thread>

namespace {

QImage decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "png");
    return reader.read();
}

// Every pixel different from its neighbours, so each filter and the compressor have work.
QImage noise(QSize size, QImage::Format format, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, random.generate());
    return image.convertToFormat(format);
}

// Size and every pixel alike (colour-space tags aside), as straight ARGB.
::testing::AssertionResult samePixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes differ";
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column)
            if (x.pixel(column, row) != y.pixel(column, row))
                return ::testing::AssertionFailure() << "pixel " << column << "," << row << ": " << std::hex
                                                     << x.pixel(column, row) << " against " << y.pixel(column, row);
    return ::testing::AssertionSuccess();
}

int colourType(const QByteArray &png)
{
    return png.size() > 25 ? int(uchar(png.at(25))) : -1;
}

} // namespace

TEST(PngEncoding, RoundTripsPixelExactThroughQImage)
{
    struct Case
    {
        QSize size;
        QImage::Format format;
    };
    const Case cases[] = {
        {{1, 1}, QImage::Format_RGB32},
        {{3, 2}, QImage::Format_RGB32},
        {{257, 13}, QImage::Format_RGB32},
        {{1, 1}, QImage::Format_ARGB32},
        {{31, 17}, QImage::Format_ARGB32},
        {{64, 9}, QImage::Format_RGB888},
        {{17, 5}, QImage::Format_Grayscale8},
        {{19, 4}, QImage::Format_ARGB32_Premultiplied},
    };
    quint32 seed = 1;
    for (const Case &c : cases) {
        const QImage image = noise(c.size, c.format, seed++);
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " format " << c.format);

        // Kept alpha: RGBA in the file, every channel of every pixel as it was.
        const auto plain = pngData(image, false);
        ASSERT_TRUE(plain);
        EXPECT_EQ(colourType(*plain), 6);
        const QImage plainBack = decode(*plain);
        ASSERT_FALSE(plainBack.isNull());
        EXPECT_TRUE(samePixels(plainBack, image));

        // Flattened: RGB in the file, the picture over black.
        const auto flat = pngData(image, true);
        ASSERT_TRUE(flat);
        EXPECT_EQ(colourType(*flat), 2) << "RGB without alpha";
        const QImage flatBack = decode(*flat);
        EXPECT_FALSE(flatBack.hasAlphaChannel());
        EXPECT_TRUE(samePixels(flatBack, *flattenedImage(image)));
    }
}

TEST(PngEncoding, SameBytesEveryTimeAndOnEveryThread)
{
    const QImage image = noise(QSize(300, 200), QImage::Format_RGB32, 7);
    const auto first = pngData(image, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(pngData(image, true), first);

    std::vector<std::optional<QByteArray>> results(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = pngData(image, true); });
    for (auto &t : threads)
        t.join();
    for (const auto &r : results)
        EXPECT_EQ(r, first);
}

TEST(PngEncoding, WritesSRgbPixelsWhateverTheSourceSpace)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    image.setColorSpace(QColorSpace::DisplayP3);
    const QImage expected = image.convertedToColorSpace(QColorSpace::SRgb);

    const auto png = pngData(image, true);
    ASSERT_TRUE(png);
    const QImage back = decode(*png);
    EXPECT_EQ(back.colorSpace(), QColorSpace(QColorSpace::SRgb));
    EXPECT_EQ(back.pixel(1, 1), expected.pixel(1, 1));
}
