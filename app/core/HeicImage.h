#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

// HEIC (HEIF) pictures through libheif, since Qt's image plugins do not read them. Only the
// primary image is used, as stored: no rotation or mirroring from the file is applied.
namespace HeicImage {

// Whether the bytes start like a HEIF file libheif can read.
bool isHeif(const QByteArray &head);

// The stored pixel size, read from the file's headers without decoding.
std::optional<QSize> pixelSize(const QString &path);

// The decoded primary image (RGBA), or a null image when the file is not a readable HEIF file or
// would exceed the reader's memory limit.
QImage read(const QString &path);

} // namespace HeicImage
