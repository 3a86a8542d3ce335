#include "app/publish/ImageFiles.h"

#include "app/core/BoundedFile.h"
#include "app/core/HeicImage.h"
#include "app/core/PngDecoding.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QPainter>

namespace ImageFiles {

namespace {

// The file opened the bounded way (a regular file of at most a picture's size), so a named pipe
// or a device neither blocks the reader nor feeds it without end; none when it cannot be.
std::unique_ptr<QFile> openPicture(const QString &path)
{
    return BoundedFile::tryOpen(path, BoundedFile::maxPictureBytes);
}

bool looksLikeHeif(QFile &file)
{
    return HeicImage::isHeif(file.peek(32));
}

// The open file's first image, as stored.
QImage readOpen(QFile &file)
{
    if (looksLikeHeif(file))
        return HeicImage::read(file.readAll());
    QImageReader reader(&file);
    reader.setAutoTransform(false);
    return reader.read();
}

// readOpen, with common PNG files through the fast decoder.
QImage readOpenForDrawing(QFile &file)
{
    if (!hasPngSignature(file.peek(8)))
        return readOpen(file);
    QByteArray bytes = file.readAll();
    if (auto image = decodeCommonPng(bytes))
        return *image;
    // Any other PNG: Qt's reader, on the bytes already read.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    return reader.read();
}

} // namespace

std::optional<QSize> imagePixelSize(const QString &path)
{
    const auto file = openPicture(path);
    if (!file)
        return std::nullopt;
    if (looksLikeHeif(*file))
        return HeicImage::pixelSize(file->readAll());
    QImageReader reader(file.get());
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

QImage read(const QString &path)
{
    const auto file = openPicture(path);
    return file ? readOpen(*file) : QImage();
}

QImage readToFill(const QString &path, QSize fill, QSize *storedSize)
{
    const auto file = openPicture(path);
    if (!file || fill.isEmpty())
        return {};
    if (!looksLikeHeif(*file) && !hasPngSignature(file->peek(8))) {
        QImageReader reader(file.get());
        reader.setAutoTransform(false);
        const QSize size = reader.size();
        if (reader.format() == "jpeg" && !size.isEmpty()) {
            *storedSize = size;
            // What is drawn: the stored size times the larger ratio.
            const double scale = std::max(double(fill.width()) / size.width(), double(fill.height()) / size.height());
            int denominator = 1;
            for (int d = 8; d >= 2; d /= 2) {
                // The decoder's reduced size rounds up.
                const QSize reduced((size.width() + d - 1) / d, (size.height() + d - 1) / d);
                if (reduced.width() >= size.width() * scale && reduced.height() >= size.height() * scale) {
                    denominator = d;
                    break;
                }
            }
            if (denominator > 1)
                reader.setScaledSize(
                    QSize((size.width() + denominator - 1) / denominator, (size.height() + denominator - 1) / denominator));
            return reader.read();
        }
        // Read from the start again by the reader below.
        file->seek(0);
    }
    QImage image = readOpenForDrawing(*file);
    if (!image.isNull())
        *storedSize = image.size();
    return image;
}

std::optional<QImage> squareImage(const QImage &image, int side)
{
    if (image.isNull() || side <= 0)
        return std::nullopt;
    const int s = std::min(image.width(), image.height());
    const QImage crop = image.copy((image.width() - s) / 2, (image.height() - s) / 2, s, s);
    if (crop.isNull())
        return std::nullopt;
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    if (square.isNull())
        return std::nullopt;
    square.setColorSpace(QColorSpace::SRgb);
    square.fill(Qt::transparent);
    QImage source = crop;
    if (source.colorSpace().isValid() && source.colorSpace() != QColorSpace(QColorSpace::SRgb))
        source.convertToColorSpace(QColorSpace::SRgb);
    QPainter painter(&square);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(QRectF(0, 0, side, side), source);
    painter.end();
    return square;
}

} // namespace ImageFiles
