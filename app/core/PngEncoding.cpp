#include "app/core/PngEncoding.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QPainter>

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
    if (source.colorSpace().isValid() && source.colorSpace() != QColorSpace::SRgb)
        source.convertToColorSpace(QColorSpace::SRgb);
    painter.drawImage(QPoint(0, 0), source);
    painter.end();
    return out;
}

std::optional<QByteArray> pngData(const QImage &image, bool flatten)
{
    QImage source = image;
    if (flatten) {
        const auto flat = flattenedImage(image);
        if (!flat)
            return std::nullopt;
        source = *flat;
    } else if (source.isNull()) {
        return std::nullopt;
    } else if (!source.hasAlphaChannel()) {
        // Keep an alpha channel in the file, as the unflattened form promises.
        source = source.convertToFormat(QImage::Format_ARGB32);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "png");
    if (!writer.write(source))
        return std::nullopt;
    return bytes;
}
