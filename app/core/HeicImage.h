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

// The stored pixel size, read from the file's headers without decoding. The file is read the
// bounded way (regular files only, at most a picture's size).
std::optional<QSize> pixelSize(const QString &path);
std::optional<QSize> pixelSize(const QByteArray &file);

// The decoded primary image (RGBA), or a null image when the file is not a readable HEIF file,
// would exceed the reader's memory limit (by its stated size or by the size its coded pictures
// decode to), or decodes to another size than it states.
QImage read(const QString &path);
QImage read(const QByteArray &file);

} // namespace HeicImage
