#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

// Pictures as the media files use them: read as stored (the orientation tag is not applied),
// HEIC included, and squared. PNG bytes come from pngData (PngEncoding).
namespace ImageFiles {

// The stored pixel size of the file's first image, read from its headers without decoding.
std::optional<QSize> imagePixelSize(const QString &path);

// The file's first image, as stored; a null image when it cannot be read.
QImage read(const QString &path);
// The image for a caller that only draws its pixels, to fill `fill` (scaled by the larger of the
// two ratios, centred, the overhang cut): the pixels, format and colour space read() gives, with
// common PNG files through the fast decoder (decodeCommonPng), which reads neither text chunks nor
// the physical size; and a JPEG file at least twice that large is decoded at the
// largest of 1/2, 1/4 or 1/8 of its size that still covers what is drawn, by the decoder's own
// reduction. `storedSize` is set to the file's own pixel size whenever the image is read.
QImage readToFill(const QString &path, QSize fill, QSize *storedSize);

// The centred square of the image (its shorter side) scaled to side × side, sRGB with alpha;
// nothing when the image is empty or the bitmap cannot be made.
std::optional<QImage> squareImage(const QImage &image, int side);

} // namespace ImageFiles
