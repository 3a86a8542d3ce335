/*
 * Checks the PNG encoder in three ways: pixels after a round trip through Qt's reader, equal bytes
 * across repeated and parallel calls, and bytes against recorded checksums. Source pictures come
 * mostly from noise(), where a seed fixes every pixel. The second argument of pngData chooses the
 * path: false keeps alpha and writes RGBA, true flattens the picture and writes RGB.
 * pngDataReusing must give the same file as the flattening path.
 */
#include "app/core/PngEncoding.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCryptographicHash>
#include <QImageReader>
#include <QRandomGenerator>
#include <QtEndian>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Reads with Qt and not with the application's code, so the encoder is judged by an independent
// reader. Bytes that Qt cannot read give a null image.
QImage decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "png");
    return reader.read();
}

// Every pixel different from its neighbours, so each filter and the compressor have work.
// `mask` keeps few values per channel, so the filter's ties between neighbours come up often.
QImage noise(QSize size, QImage::Format format, quint32 seed, quint32 mask = 0xffffffff)
{
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, random.generate() & mask);
    // Drawn as straight ARGB first and converted last, so one seed and mask start from the same
    // pixels whatever the format. RGB32 then drops the alpha, and the premultiplied format rounds
    // the colours.
    return image.convertToFormat(format);
}

// Size and every pixel alike (colour-space tags aside), as straight ARGB.
::testing::AssertionResult samePixels(const QImage &a, const QImage &b)
{
    // Sizes come first because the loops below read both images at coordinates taken from the
    // first one.
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes differ";
    // One common format lets an RGB32 source be compared with an RGBA file: its pixels become ARGB
    // with alpha 255, which is what the file must hold.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column)
            if (x.pixel(column, row) != y.pixel(column, row))
                return ::testing::AssertionFailure() << "pixel " << column << "," << row << ": " << std::hex
                                                     << x.pixel(column, row) << " against " << y.pixel(column, row);
    return ::testing::AssertionSuccess();
}

// The colour type follows the 8 byte signature, length and type of the first chunk (4 + 4), width
// and height (4 + 4) and the depth (1), which puts it at offset 25. Shorter data gives -1, which
// matches no colour type.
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
    // Counted up for each case, so no two cases share a pixel sequence.
    quint32 seed = 1;
    for (const Case &c : cases) {
        const QImage image = noise(c.size, c.format, seed++);
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " format " << c.format);

        // Kept alpha: RGBA in the file, every channel of every pixel as it was.
        const auto plain = pngData(image, false);
        ASSERT_TRUE(plain);
        // Type 6 is expected for the opaque sources too, such as RGB32 and Grayscale8: the flag
        // decides the layout, not the picture.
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
        // The expected picture comes from flattenedImage, which ties the file to that function: a
        // change in how either one flattens shows here.
        EXPECT_TRUE(samePixels(flatBack, *flattenedImage(image)));
    }
}

TEST(PngEncoding, SameBytesEveryTimeAndOnEveryThread)
{
    const QImage image = noise(QSize(300, 200), QImage::Format_RGB32, 7);
    const auto first = pngData(image, true);
    ASSERT_TRUE(first);
    // Both sides are optionals. `first` is known to hold a value, so an empty result fails as
    // surely as different bytes.
    EXPECT_EQ(pngData(image, true), first);

    std::vector<std::optional<QByteArray>> results(4);
    std::vector<std::thread> threads;
    // The vector has its full size before the threads start and each thread writes only its own
    // element, so no lock is needed. The image is shared by reference and only read.
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = pngData(image, true); });
    // Joined before the results are read; a thread still joinable when destroyed would end the
    // program.
    for (auto &t : threads)
        t.join();
    for (const auto &r : results)
        EXPECT_EQ(r, first);
}

TEST(PngEncoding, WritesSRgbPixelsWhateverTheSourceSpace)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    // Setting the space changes the meaning of the pixels, not their values. convertedToColorSpace
    // then recalculates them, which gives what the file must contain.
    image.setColorSpace(QColorSpace::DisplayP3);
    const QImage expected = image.convertedToColorSpace(QColorSpace::SRgb);

    const auto png = pngData(image, true);
    ASSERT_TRUE(png);
    const QImage back = decode(*png);
    // Qt takes this from what the file declares, so the encoder has to write the colour space as
    // well as convert the pixels.
    EXPECT_EQ(back.colorSpace(), QColorSpace(QColorSpace::SRgb));
    // The picture is filled with one colour, so one pixel stands for all.
    EXPECT_EQ(back.pixel(1, 1), expected.pixel(1, 1));
}

// Checksums of files this encoder wrote before its filter loop was rewritten: the stores and the
// publish records compare checksums, so the bytes must not move. Narrow, odd and wide lines, with
// and without alpha, with many ties between neighbours. The reusing form gives the same files.
TEST(PngEncoding, BytesStayAsTheyWere)
{
    struct Case
    {
        QSize size;
        // 0xff838383 keeps alpha whole and three bits of each colour, which leaves eight values: 0
        // to 3 and 128 to 131.
        quint32 mask;
        // True draws an ARGB32 source and keeps its alpha in the file; false draws RGB32 and takes
        // the flattening path.
        bool alpha;
        // The first 16 hex digits of the digest, which are its first 8 bytes.
        const char *sha256;
    };
    const Case cases[] = {
        {{1, 1}, 0xffffffff, false, "2e48eb88753d199e"},
        {{1, 1}, 0xffffffff, true, "ef9ffabeb7abe24b"},
        {{1, 1}, 0xff838383, false, "030c21a4ddcc6153"},
        {{1, 1}, 0xff838383, true, "bb679432b520df53"},
        {{2, 3}, 0xffffffff, false, "6f256ac339900939"},
        {{2, 3}, 0xffffffff, true, "975cf55f59d6fda1"},
        {{2, 3}, 0xff838383, false, "74d4d525ae632202"},
        {{2, 3}, 0xff838383, true, "000f517446ad3d8d"},
        {{5, 4}, 0xffffffff, false, "850077cb546d13bd"},
        {{5, 4}, 0xffffffff, true, "cb2a4435ca4106c8"},
        {{5, 4}, 0xff838383, false, "05009c1cd46cdbbf"},
        {{5, 4}, 0xff838383, true, "04f423a4f971286f"},
        {{7, 7}, 0xffffffff, false, "24adbc20cc956c82"},
        {{7, 7}, 0xffffffff, true, "0e1a72af0e07e109"},
        {{7, 7}, 0xff838383, false, "eee61294e89f7a99"},
        {{7, 7}, 0xff838383, true, "9d437951d299f449"},
        {{9, 2}, 0xffffffff, false, "c35ec0c840629b1a"},
        {{9, 2}, 0xffffffff, true, "229c2a828e474884"},
        {{9, 2}, 0xff838383, false, "54f6b610b519166b"},
        {{9, 2}, 0xff838383, true, "7e3ed79e11eaa81c"},
        {{16, 3}, 0xffffffff, false, "08ff23dd7025f607"},
        {{16, 3}, 0xffffffff, true, "9ac50cfe304907ab"},
        {{16, 3}, 0xff838383, false, "0359672f26e0e71e"},
        {{16, 3}, 0xff838383, true, "a02f810dad1d408e"},
        {{333, 41}, 0xffffffff, false, "aeac118adc1f35ee"},
        {{333, 41}, 0xffffffff, true, "12401757927ad41a"},
        {{333, 41}, 0xff838383, false, "cfcb1f7d0cd9cdd3"},
        {{333, 41}, 0xff838383, true, "ed6c6e0391f758a4"},
    };
    // The seed goes up by one a row, so a row's picture depends on its position: the first has
    // seed 11, the last of the 28 has 38. A row put in between would change the pictures, and so
    // the checksums, of those after it; new rows belong at the end.
    quint32 seed = 11;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " alpha " << c.alpha);
        const QImage image = noise(c.size, c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32, seed++, c.mask);
        const auto png = pngData(image, !c.alpha);
        ASSERT_TRUE(png);
        EXPECT_EQ(QCryptographicHash::hash(*png, QCryptographicHash::Sha256).toHex().left(16), QByteArray(c.sha256));
        if (!c.alpha) {
            // pngDataReusing gets a deep copy that it may overwrite, because `image` is still
            // needed for the check further down.
            QImage work = image.copy();
            EXPECT_EQ(pngDataReusing(work), png);
        }
        // An opaque picture drawn premultiplied gives the file its straight form gives.
        QImage opaque = image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
        // Set before the conversion, which carries them along, so both forms have the same
        // resolution, with different values for the two axes.
        opaque.setDotsPerMeterX(5669);
        opaque.setDotsPerMeterY(2835);
        EXPECT_EQ(pngData(opaque.convertToFormat(QImage::Format_ARGB32_Premultiplied), false), pngData(opaque, false));
    }
}
