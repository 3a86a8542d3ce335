#include "app/core/PngEncoding.h"

#include <QColorSpace>
#include <QPainter>
#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <libdeflate.h>
#include <memory>
#include <new>
#include <vector>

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

// Paeth on raw bytes: every input is known before filtering, so the loop has no carried
// dependency and the compiler can vectorise it.
inline uchar paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    return uchar(pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
}

void paethRow(uchar *out, const uchar *row, const uchar *prior, qsizetype length, int bpp)
{
    for (qsizetype i = 0; i < bpp && i < length; ++i)
        out[i] = uchar(row[i] - paeth(0, prior[i], 0));
    for (qsizetype i = bpp; i < length; ++i)
        out[i] = uchar(row[i] - paeth(row[i - bpp], prior[i], prior[i - bpp]));
}

// One scan line of a 32-bit image as R G B (A) bytes.
void unpackRow(uchar *out, const QRgb *pixels, int width, bool alpha)
{
    if (alpha) {
        for (int x = 0; x < width; ++x) {
            const QRgb p = pixels[x];
            out[0] = uchar(qRed(p));
            out[1] = uchar(qGreen(p));
            out[2] = uchar(qBlue(p));
            out[3] = uchar(qAlpha(p));
            out += 4;
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        const QRgb p = pixels[x];
        out[0] = uchar(qRed(p));
        out[1] = uchar(qGreen(p));
        out[2] = uchar(qBlue(p));
        out += 3;
    }
}

// `image` is Format_RGB32 (opaque) or Format_ARGB32 (straight alpha), in sRGB.
std::optional<QByteArray> encode(const QImage &image, bool alpha)
{
    const int width = image.width(), height = image.height();
    const int bpp = alpha ? 4 : 3;
    const qsizetype rowBytes = qsizetype(width) * bpp;
    const size_t rawSize = size_t(rowBytes + 1) * size_t(height);
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(compressionLevel));
    if (!compressor)
        return std::nullopt;
    try {
        // Filled row by row before it is read: left uninitialised, so no page is touched twice.
        std::unique_ptr<uchar[]> raw(new uchar[rawSize]);
        std::vector<uchar> current(static_cast<size_t>(rowBytes)), prior(static_cast<size_t>(rowBytes), 0);
        for (int y = 0; y < height; ++y) {
            uchar *out = raw.get() + qsizetype(y) * (rowBytes + 1);
            unpackRow(current.data(), reinterpret_cast<const QRgb *>(image.constScanLine(y)), width, alpha);
            out[0] = 4; // Paeth
            paethRow(out + 1, current.data(), prior.data(), rowBytes, bpp);
            current.swap(prior);
        }

        QByteArray png;
        png.append("\x89PNG\r\n\x1a\n", 8);
        QByteArray header;
        appendUint32(header, quint32(width));
        appendUint32(header, quint32(height));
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

        // One IDAT chunk, compressed in place: only the pages the compressed bytes need are
        // touched, however large the bound.
        const qsizetype idatStart = png.size();
        const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), rawSize);
        if (bound > size_t(std::numeric_limits<qint32>::max()) - size_t(idatStart) - 64)
            return std::nullopt;
        png.resize(idatStart + 8 + qsizetype(bound));
        char *idat = png.data() + idatStart;
        const size_t compressedSize
            = libdeflate_zlib_compress(compressor.get(), raw.get(), rawSize, idat + 8, bound);
        if (compressedSize == 0)
            return std::nullopt;
        raw.reset();
        qToBigEndian(quint32(compressedSize), idat);
        std::memcpy(idat + 4, "IDAT", 4);
        png.resize(idatStart + 8 + qsizetype(compressedSize));
        appendUint32(png, libdeflate_crc32(0, png.constData() + idatStart + 4, compressedSize + 4));
        appendChunk(png, "IEND", nullptr, 0);
        png.squeeze();
        return png;
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
}

bool isSRgb(const QImage &image)
{
    // No colour space means the pixels are taken as sRGB, as everywhere else in the application.
    return !image.colorSpace().isValid() || image.colorSpace() == QColorSpace::SRgb;
}

} // namespace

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
    // The unflattened form always keeps an alpha channel in the file.
    if (source.format() != QImage::Format_ARGB32)
        source = source.convertToFormat(QImage::Format_ARGB32);
    if (source.isNull())
        return std::nullopt;
    return encode(source, true);
}
