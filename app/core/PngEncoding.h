#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

// PNG file bytes of an image. With `flatten` the image is first drawn over opaque black, so the
// file has no alpha channel (the stores refuse screenshots with transparency).
std::optional<QByteArray> pngData(const QImage &image, bool flatten);
// The image drawn over opaque black in an sRGB bitmap without alpha; none for a null image.
std::optional<QImage> flattenedImage(const QImage &image);
