/*
 * Reduces images to small, tightly packed pixel buffers, compares two such buffers tile by tile
 * and turns a buffer back into an image. The data and file readers only decode and then hand over
 * to fromImage(), so thumbnails from either source share one scale and byte layout and can be
 * compared with each other.
 */
#include "app/model/ScreenThumbnail.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <cmath>
#include <cstdlib>

std::optional<ScreenThumbnail> ScreenThumbnail::fromImage(const QImage &image)
{
    const int w = image.width();
    const int h = image.height();
    if (w <= 0 || h <= 0)
        return std::nullopt;
    // A 1290 × 2796 image gives a scale of about 0.137 and becomes 177 × 384.
    const double scale = double(longerSide) / double(std::max(w, h));
    // The lower bound of 1 keeps very long, thin images valid: 4000 × 2 would otherwise round to a
    // height of 0.
    const int width = std::max(1, int(std::lround(w * scale)));
    const int height = std::max(1, int(std::lround(h * scale)));
    // RGBX8888 is exactly red, green, blue and a skipped byte per pixel, rows top to bottom.
    QImage surface(width, height, QImage::Format_RGBX8888);
    if (surface.isNull())
        return std::nullopt;
    // A new QImage holds uninitialised memory, and transparent parts of the source are blended
    // over this black.
    surface.fill(Qt::black);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&surface);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, width, height), image);
    }
    ScreenThumbnail thumbnail;
    thumbnail.width = width;
    thumbnail.height = height;
    thumbnail.pixels.resize(qsizetype(width) * height * 4);
    // Copying row by row keeps the buffer packed at width × 4 bytes whatever the image's own line
    // stride is.
    for (int y = 0; y < height; ++y)
        memcpy(thumbnail.pixels.data() + qsizetype(y) * width * 4, surface.constScanLine(y), size_t(width) * 4);
    return thumbnail;
}

std::optional<ScreenThumbnail> ScreenThumbnail::fromData(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return fromImage(image);
}

std::optional<ScreenThumbnail> ScreenThumbnail::fromFile(const QString &path)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return fromImage(image);
}

bool ScreenThumbnail::differs(const ScreenThumbnail &other, double threshold) const
{
    if (width != other.width || height != other.height)
        return true;
    // Both buffers must have exactly this length, or the loops below could read past their ends.
    const qsizetype expected = qsizetype(width) * height * 4;
    if (width <= 0 || height <= 0 || pixels.size() != expected || other.pixels.size() != expected)
        return true;
    const auto *a = reinterpret_cast<const uchar *>(pixels.constData());
    const auto *b = reinterpret_cast<const uchar *>(other.pixels.constData());
    constexpr int tile = 8;
    // Averaging per tile keeps a small local change visible. In a 177 × 384 picture, one tile that
    // is off by 30 would move the average of the whole picture by only about 0.03.
    for (int top = 0; top < height; top += tile) {
        const int bottom = std::min(height, top + tile);
        for (int left = 0; left < width; left += tile) {
            // Tiles at the right and bottom edges may be smaller: at width 177 the last column of
            // tiles is 1 pixel wide. The mean below therefore divides by the real pixel count.
            const int right = std::min(width, left + tile);
            long sum = 0;
            for (int y = top; y < bottom; ++y) {
                const qsizetype row = qsizetype(y) * width * 4;
                for (int x = left; x < right; ++x) {
                    const qsizetype at = row + qsizetype(x) * 4;
                    sum += std::abs(int(a[at]) - int(b[at])) + std::abs(int(a[at + 1]) - int(b[at + 1]))
                        + std::abs(int(a[at + 2]) - int(b[at + 2]));
                }
            }
            const double pixelsInTile = double(bottom - top) * double(right - left);
            // The 3 stands for the colour channels. A full tile with a sum of 1920 has a mean of
            // 1920 / 192 = 10, which differs at threshold 9 but not at 10.
            if (double(sum) / (3.0 * pixelsInTile) > threshold)
                return true;
        }
    }
    return false;
}

std::optional<QImage> ScreenThumbnail::makeImage() const
{
    // The size check protects the row copies below, since the fields are public and can be set to
    // anything.
    if (width <= 0 || height <= 0 || pixels.size() != qsizetype(width) * height * 4)
        return std::nullopt;
    QImage image(width, height, QImage::Format_RGBX8888);
    if (image.isNull())
        return std::nullopt;
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        memcpy(line, pixels.constData() + qsizetype(y) * width * 4, size_t(width) * 4);
        // The fourth byte is ignored: the image format wants it opaque.
        for (int x = 0; x < width; ++x)
            line[x * 4 + 3] = 0xFF;
    }
    return image;
}
