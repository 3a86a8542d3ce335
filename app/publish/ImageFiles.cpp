#include "app/publish/ImageFiles.h"

#include "app/core/HeicImage.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QPainter>

namespace ImageFiles {

namespace {

bool looksLikeHeif(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && HeicImage::isHeif(file.peek(32));
}

} // namespace

std::optional<QSize> imagePixelSize(const QString &path)
{
    if (looksLikeHeif(path))
        return HeicImage::pixelSize(path);
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

QImage read(const QString &path)
{
    if (looksLikeHeif(path))
        return HeicImage::read(path);
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.read();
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
