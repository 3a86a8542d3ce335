#pragma once

#include <QImage>
#include <QString>

// Reading the pictures a composition draws from (screenshots, backgrounds): upright as the file's
// orientation tag says, through Qt's readers, with HEIC/HEIF files (which Qt does not decode)
// read through libheif under the same allocation limit, and common PNG files through our own
// decoder (decodeCommonPng), which gives the pixels Qt's reader gives. One-bit pictures come as
// 32-bit pixels, so scaling keeps their colours.
namespace SourceImage {

// The file's image; null when the file is missing or no readable picture.
QImage read(const QString &path);

} // namespace SourceImage
