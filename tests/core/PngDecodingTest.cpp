/*
 * Holds decodeCommonPng against Qt's own PNG reader: for the common kinds it must give the same
 * image, and for other kinds or damaged files no image at all. Input comes from two sources. The
 * Png struct assembles files from chunks, which gives control over filters, header fields and
 * damage, while qtWrite supplies files as Qt writes them. The pixel data is pseudo-random with
 * fixed seeds, so a failure can be repeated.
 */
#include "app/core/PngDecoding.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QRandomGenerator>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= uchar(byte);
        // 0u - (crc & 1) is all ones when the lowest bit is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

QByteArray bigEndian(quint32 value)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian(value, out.data());
    return out;
}

// The length counts the data alone, while the checksum covers type and data. One byte of data
// therefore makes a chunk of 4 + 4 + 1 + 4 = 13 bytes. `type` must have at least four characters.
QByteArray chunk(const char *type, const QByteArray &data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    return bigEndian(quint32(data.size())) + body + bigEndian(crc32(body));
}

// A hand-made PNG file, so every filter type and chunk layout can be chosen.
struct Png
{
    int width = 5;
    int height = 7;
    int colourType = 2; // 2 RGB, 6 RGBA
    // Depth and interlace reach only the header: the lines in the stream are laid out as 8 bits a
    // channel, top to bottom, whatever these say.
    int depth = 8;
    int interlace = 0;
    QList<QByteArray> before; // chunks between IHDR and IDAT
    int idatParts = 3; // the stream cut into this many IDAT chunks
    int filterOverride = -1; // every line's filter type when set, else 0..4 in turn
    int extraLines = 0; // lines beyond the height in the stream
    bool damageCrc = false;
    bool truncateStream = false;

    QByteArray bytes() const
    {
        // Seeded from size and colour type only, so files that differ in another field share their
        // pixel bytes. The default 5 by 7 RGB file has the seed 655 + 49 + 2 = 706.
        QRandomGenerator random(quint32(width * 131 + height * 7 + colourType));
        const int bpp = colourType == 6 ? 4 : 3;
        QByteArray raw;
        for (int y = 0; y < height + extraLines; ++y) {
            // The bytes after the filter type are random differences, not filtered pixels. Undoing
            // any of the types 0 to 4 gives valid pixels from them, so no filter has to be
            // computed here. Seven lines get the types 0, 1, 2, 3, 4, 0, 1.
            raw.append(char(filterOverride >= 0 ? filterOverride : y % 5));
            for (int i = 0; i < width * bpp; ++i)
                raw.append(char(random.bounded(256)));
        }
        QByteArray stream = qCompress(raw).mid(4); // the zlib stream after Qt's length prefix
        // Cut before the chunks are made, so their lengths and checksums still agree and only the
        // compressed stream is incomplete.
        if (truncateStream)
            stream.chop(stream.size() / 3);
        QByteArray header = bigEndian(quint32(width)) + bigEndian(quint32(height));
        header.append(char(depth)).append(char(colourType)).append(char(0)).append(char(0)).append(char(interlace));
        QByteArray file("\x89PNG\r\n\x1a\n", 8);
        file += chunk("IHDR", header);
        for (const QByteArray &c : before)
            file += c;
        // Rounded up so that no extra chunk is left over: 100 bytes in 3 parts give 34, 34 and 32,
        // where rounding down would give a fourth chunk of one byte.
        const qsizetype part = (stream.size() + idatParts - 1) / idatParts;
        for (qsizetype at = 0; at < stream.size(); at += part)
            file += chunk("IDAT", stream.mid(at, part));
        // IEND is not appended yet, so the last byte belongs to the checksum of the last IDAT
        // chunk.
        if (damageCrc)
            file[file.size() - 1] = char(file.at(file.size() - 1) ^ 0x55);
        file += chunk("IEND", {});
        return file;
    }
};

QImage qtRead(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    // The reader opens the buffer itself, and naming the format keeps it from trying others.
    QImageReader reader(&buffer, "png");
    reader.setAutoTransform(false);
    return reader.read();
}

QByteArray qtWrite(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage noise(QSize size, QImage::Format format)
{
    QRandomGenerator random(7);
    QImage image(size, QImage::Format_ARGB32);
    // The mask keeps alpha whole and the upper four bits of each colour, so a colour channel has
    // at most 16 values.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, random.generate() & 0xfff0f0f0u);
    return image.convertToFormat(format);
}

} // namespace

TEST(PngDecoding, GivesTheImageQtsReaderGives)
{
    struct Case
    {
        const char *name;
        QByteArray file;
    };
    QImage p3 = noise({40, 30}, QImage::Format_ARGB32);
    // This only labels the pixels and converts nothing; the writer stores the label as a profile.
    p3.setColorSpace(QColorSpace::DisplayP3);
    const QByteArray srgbChunk = chunk("sRGB", QByteArray(1, 0));
    // The length is given because the text holds a zero byte: 8 + 1 + 4 = 13. Without it the array
    // would end after "Software".
    const QByteArray text = chunk("tEXt", QByteArray("Software\0test", 13));
    const Case cases[] = {
        {"RGB, every filter", Png {}.bytes()},
        {"RGBA, every filter", Png {.width = 33, .height = 11, .colourType = 6}.bytes()},
        {"one pixel", Png {.width = 1, .height = 1, .idatParts = 1}.bytes()},
        {"RGB, Paeth on every line", Png {.width = 64, .height = 9, .filterOverride = 4}.bytes()},
        {"RGBA, average on every line", Png {.width = 17, .height = 6, .colourType = 6, .filterOverride = 3}.bytes()},
        {"sRGB chunk and text", Png {.width = 9, .before = {srgbChunk, text}}.bytes()},
        {"Qt's writer, opaque", qtWrite(noise({301, 77}, QImage::Format_RGB32))},
        {"Qt's writer, alpha", qtWrite(noise({64, 64}, QImage::Format_ARGB32))},
        {"Qt's writer, Display P3 profile", qtWrite(p3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage expected = qtRead(c.file);
        // A null image here would mean that the test file itself is unreadable, leaving nothing to
        // compare with.
        ASSERT_FALSE(expected.isNull());
        const auto decoded = decodeCommonPng(c.file);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->format(), expected.format());
        EXPECT_EQ(decoded->size(), expected.size());
        EXPECT_EQ(decoded->colorSpace(), expected.colorSpace());
        EXPECT_TRUE(*decoded == expected) << "pixels differ";
    }
}

TEST(PngDecoding, LeavesOtherKindsAndDamagedFilesToQtsReader)
{
    QImage gray = noise({8, 8}, QImage::Format_Grayscale8);
    QImage palette = noise({8, 8}, QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8);
    // The hand-made entries change one field each of the default Png, which decodes in the test
    // above, so that field alone causes the refusal.
    const struct Case
    {
        const char *name;
        QByteArray file;
    } cases[] = {
        {"not a PNG", QByteArray("GIF89a and some more bytes")},
        {"grayscale", qtWrite(gray)},
        {"palette", qtWrite(palette)},
        {"16 bits a channel", qtWrite(noise({8, 8}, QImage::Format_RGBA64))},
        {"interlaced", Png {.interlace = 1}.bytes()},
        {"transparency chunk", Png {.before = {chunk("tRNS", QByteArray(6, 0))}}.bytes()},
        {"gamma without sRGB", Png {.before = {chunk("gAMA", bigEndian(45455))}}.bytes()},
        {"unknown critical chunk", Png {.before = {chunk("ABCD", QByteArray(2, 1))}}.bytes()},
        {"bad checksum", Png {.damageCrc = true}.bytes()},
        {"stream cut short", Png {.truncateStream = true}.bytes()},
        {"more lines than the height", Png {.extraLines = 2}.bytes()},
        {"filter type 5", Png {.filterOverride = 5}.bytes()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // No partial image comes back either, even where the first lines could be decoded, as in
        // the stream cut short.
        EXPECT_FALSE(decodeCommonPng(c.file));
    }
}
