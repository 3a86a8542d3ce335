#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

// The one PNG encoder of everything the application writes (screenshots, creative images,
// feature graphics, icons): 8 bits a channel, every row Paeth-filtered, compressed with
// libdeflate at level 6. The same image gives the same bytes on every run and thread (for one
// libdeflate version), so publishing can compare checksums. Safe on any thread.

// PNG file bytes of an image in sRGB. With `flatten` the image is first drawn over opaque black,
// so the file has no alpha channel (the stores refuse screenshots with transparency); without it
// the file has an alpha channel. None for a null image or when memory runs out.
std::optional<QByteArray> pngData(const QImage &image, bool flatten);
// The file pngData(image, true) gives, built inside the image's own memory instead of a second
// buffer of its size (for an opaque sRGB Format_RGB32 image; others are encoded as pngData
// does). The image's pixels are garbage afterwards; its memory can be drawn into again.
std::optional<QByteArray> pngDataReusing(QImage &image);
// The image drawn over opaque black in an sRGB bitmap without alpha; none for a null image.
std::optional<QImage> flattenedImage(const QImage &image);
