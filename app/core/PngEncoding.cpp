#include "app/core/PngEncoding.h"

#include "app/core/PaethPrediction.h"

#include <QColorSpace>
#include <QPainter>
#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <libdeflate.h>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int compressionLevel = 6;

struct CompressorDeleter
{
    void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
};

void appendUint32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void appendChunk(QByteArray &out, const char (&type)[5], const char *data, qsizetype length)
{
    appendUint32(out, quint32(length));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data, length);
    const quint32 crc = libdeflate_crc32(0, out.constData() + start, size_t(4 + length));
    appendUint32(out, crc);
}

// The compressor's tables are large; each thread keeps its own instead of allocating them
// for every file.
libdeflate_compressor *threadCompressor()
{
    thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(compressionLevel));
    return compressor.get();
}

inline int paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// One pixel's four channels Paeth-filtered, in the pixel's own byte order. Every channel is
// filtered on its own, so doing it on whole pixels gives the bytes a filter over the file's
// R G B (A) bytes gives.
inline quint32 paethPixel(quint32 x, quint32 a, quint32 b, quint32 c)
{
    quint32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int predicted = paeth(int((a >> shift) & 0xff), int((b >> shift) & 0xff), int((c >> shift) & 0xff));
        out |= quint32(uchar(int((x >> shift) & 0xff) - predicted)) << shift;
    }
    return out;
}

// A filtered pixel (0xAARRGGBB) as the file's bytes: R G B, and A when kept.
inline void storePixel(uchar *out, quint32 p, bool alpha)
{
    out[0] = uchar(p >> 16);
    out[1] = uchar(p >> 8);
    out[2] = uchar(p);
    if (alpha)
        out[3] = uchar(p >> 24);
}

// One scan line of a 32-bit image Paeth-filtered into R G B (A) bytes at `out`; `prior` is the
// line above, or null for the first line. `out` must not overlap either line.
void filterRow(uchar *out, const QRgb *row, const QRgb *prior, int width, bool alpha)
{
    const int bpp = alpha ? 4 : 3;
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time in 16-bit lanes. Each pixel is written as four bytes, the next
    // pixel's write covering the spare one, so the loop stops while a pixel is left for the tail.
    const __m128i zero = _mm_setzero_si128();
    const __m128i redBlue = _mm_set1_epi32(0x00ff00ff), greenAlpha = _mm_set1_epi32(int(0xff00ff00));
    __m128i previous = zero, previousAbove = zero; // the four pixels before, on this line and above
    for (; x + 4 < width; x += 4) {
        const __m128i current = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + x));
        const __m128i above = prior ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(prior + x)) : zero;
        const __m128i left = _mm_or_si128(_mm_slli_si128(current, 4), _mm_srli_si128(previous, 12));
        const __m128i aboveLeft = _mm_or_si128(_mm_slli_si128(above, 4), _mm_srli_si128(previousAbove, 12));
        const __m128i low = paethPredict(_mm_unpacklo_epi8(left, zero), _mm_unpacklo_epi8(above, zero),
            _mm_unpacklo_epi8(aboveLeft, zero));
        const __m128i high = paethPredict(_mm_unpackhi_epi8(left, zero), _mm_unpackhi_epi8(above, zero),
            _mm_unpackhi_epi8(aboveLeft, zero));
        const __m128i filtered = _mm_sub_epi8(current, _mm_packus_epi16(low, high));
        // B G R A in memory to R G B A: swap the red and blue bytes of each pixel.
        const __m128i rb = _mm_and_si128(filtered, redBlue);
        const __m128i swapped = _mm_or_si128(_mm_and_si128(filtered, greenAlpha),
            _mm_or_si128(_mm_srli_epi32(rb, 16), _mm_slli_epi32(rb, 16)));
        alignas(16) quint32 pixels[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(pixels), swapped);
        for (int i = 0; i < 4; ++i)
            std::memcpy(out + (x + i) * bpp, &pixels[i], 4);
        previous = current;
        previousAbove = above;
    }
#endif
    for (; x < width; ++x) {
        const quint32 a = x > 0 ? row[x - 1] : 0;
        const quint32 b = prior ? prior[x] : 0;
        const quint32 c = x > 0 && prior ? prior[x - 1] : 0;
        storePixel(out + qsizetype(x) * bpp, paethPixel(row[x], a, b, c), alpha);
    }
}

QByteArray pngHeader(const QImage &image, bool alpha)
{
    QByteArray png;
    png.append("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendUint32(header, quint32(image.width()));
    appendUint32(header, quint32(image.height()));
    header.append(char(8)); // bits per channel
    header.append(char(alpha ? 6 : 2)); // RGBA or RGB
    header.append(3, char(0)); // deflate, adaptive filtering, no interlace
    appendChunk(png, "IHDR", header.constData(), header.size());
    const char renderingIntent = 0; // perceptual
    appendChunk(png, "sRGB", &renderingIntent, 1);
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        QByteArray density;
        appendUint32(density, quint32(image.dotsPerMeterX()));
        appendUint32(density, quint32(image.dotsPerMeterY()));
        density.append(char(1)); // per metre
        appendChunk(png, "pHYs", density.constData(), density.size());
    }
    return png;
}

// The file around `raw` (filtered scan lines): one IDAT chunk, compressed straight into the
// file; only the pages the compressed bytes need are touched, however large the bound.
std::optional<QByteArray> finish(QByteArray png, const uchar *raw, size_t rawSize)
{
    libdeflate_compressor *compressor = threadCompressor();
    if (!compressor)
        return std::nullopt;
    const qsizetype idatStart = png.size();
    const size_t bound = libdeflate_zlib_compress_bound(compressor, rawSize);
    if (bound > size_t(std::numeric_limits<qint32>::max()) - size_t(idatStart) - 64)
        return std::nullopt;
    png.resize(idatStart + 8 + qsizetype(bound));
    char *idat = png.data() + idatStart;
    const size_t compressedSize = libdeflate_zlib_compress(compressor, raw, rawSize, idat + 8, bound);
    if (compressedSize == 0)
        return std::nullopt;
    qToBigEndian(quint32(compressedSize), idat);
    std::memcpy(idat + 4, "IDAT", 4);
    png.resize(idatStart + 8 + qsizetype(compressedSize));
    appendUint32(png, libdeflate_crc32(0, png.constData() + idatStart + 4, compressedSize + 4));
    appendChunk(png, "IEND", nullptr, 0);
    png.squeeze();
    return png;
}

// `image` is Format_RGB32 (opaque) or Format_ARGB32 (straight alpha), in sRGB.
std::optional<QByteArray> encode(const QImage &image, bool alpha)
{
    const int width = image.width(), height = image.height();
    const qsizetype rowBytes = qsizetype(width) * (alpha ? 4 : 3);
    const size_t rawSize = size_t(rowBytes + 1) * size_t(height);
    try {
        // Filled row by row before it is read: left uninitialised, so no page is touched twice.
        std::unique_ptr<uchar[]> raw(new uchar[rawSize]);
        for (int y = 0; y < height; ++y) {
            uchar *out = raw.get() + qsizetype(y) * (rowBytes + 1);
            out[0] = 4; // Paeth
            filterRow(out + 1, reinterpret_cast<const QRgb *>(image.constScanLine(y)),
                y > 0 ? reinterpret_cast<const QRgb *>(image.constScanLine(y - 1)) : nullptr, width, alpha);
        }
        return finish(pngHeader(image, alpha), raw.get(), rawSize);
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
}

// Whether every pixel of a 32-bit image has full alpha.
bool isOpaque(const QImage &image)
{
    const int width = image.width(), height = image.height();
    for (int y = 0; y < height; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        quint32 all = 0xff000000u;
        for (int x = 0; x < width; ++x)
            all &= line[x];
        if ((all & 0xff000000u) != 0xff000000u)
            return false;
    }
    return true;
}

bool isSRgb(const QImage &image)
{
    // No colour space means the pixels are taken as sRGB, as everywhere else in the application.
    return !image.colorSpace().isValid() || image.colorSpace() == QColorSpace::SRgb;
}

} // namespace

std::optional<QByteArray> pngDataReusing(QImage &image)
{
    const int width = image.width(), height = image.height();
    if (image.isNull() || image.format() != QImage::Format_RGB32 || !isSRgb(image)
        || image.bytesPerLine() != qsizetype(width) * 4)
        return pngData(image, true);
    const qsizetype rowBytes = qsizetype(width) * 3;
    const size_t rawSize = size_t(rowBytes + 1) * size_t(height);
    try {
        const QByteArray png = pngHeader(image, false);
        uchar *base = image.bits();
        // Filtered line y (3w + 1 bytes) ends at or before where line y + 1 (4w bytes) starts,
        // so the lines below are still intact when they are read; line y and the one above are
        // copied out first, as the filtered bytes cover them.
        thread_local std::vector<QRgb> current, prior;
        current.resize(size_t(width));
        prior.resize(size_t(width));
        for (int y = 0; y < height; ++y) {
            std::memcpy(current.data(), base + qsizetype(y) * width * 4, size_t(width) * 4);
            uchar *out = base + qsizetype(y) * (rowBytes + 1);
            out[0] = 4; // Paeth
            filterRow(out + 1, current.data(), y > 0 ? prior.data() : nullptr, width, false);
            current.swap(prior);
        }
        return finish(png, base, rawSize);
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
}

std::optional<QImage> flattenedImage(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    QImage out(image.size(), QImage::Format_RGB32);
    if (out.isNull())
        return std::nullopt;
    out.setColorSpace(QColorSpace::SRgb);
    out.setDotsPerMeterX(image.dotsPerMeterX());
    out.setDotsPerMeterY(image.dotsPerMeterY());
    out.fill(Qt::black);
    QPainter painter(&out);
    QImage source = image;
    // Convert to sRGB first so colours do not shift when drawn into the sRGB bitmap.
    if (!isSRgb(source))
        source.convertToColorSpace(QColorSpace::SRgb);
    painter.drawImage(QPoint(0, 0), source);
    painter.end();
    return out;
}

std::optional<QByteArray> pngData(const QImage &image, bool flatten)
{
    if (image.isNull())
        return std::nullopt;
    if (flatten) {
        // An opaque sRGB bitmap is its own flattened form; drawing it again would only copy it.
        if (image.format() == QImage::Format_RGB32 && isSRgb(image))
            return encode(image, false);
        const auto flat = flattenedImage(image);
        if (!flat)
            return std::nullopt;
        return encode(*flat, false);
    }
    QImage source = image;
    if (!isSRgb(source))
        source.convertToColorSpace(QColorSpace::SRgb);
    // An opaque premultiplied image (a picture drawn over its whole bitmap) holds the straight
    // values already: read in place, without a converted copy of its size.
    if (source.format() == QImage::Format_ARGB32_Premultiplied && isOpaque(source)) {
        QImage straight(source.constBits(), source.width(), source.height(), source.bytesPerLine(),
            QImage::Format_ARGB32);
        straight.setDotsPerMeterX(source.dotsPerMeterX());
        straight.setDotsPerMeterY(source.dotsPerMeterY());
        return encode(straight, true);
    }
    // The unflattened form always keeps an alpha channel in the file.
    if (source.format() != QImage::Format_ARGB32)
        source = source.convertToFormat(QImage::Format_ARGB32);
    if (source.isNull())
        return std::nullopt;
    return encode(source, true);
}
