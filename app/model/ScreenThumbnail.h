#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

// A small copy of a screenshot for comparisons: the longer side 384 pixels, 4 bytes per pixel
// (red, green, blue and an ignored byte), rows top to bottom. Pure values; any thread.
struct ScreenThumbnail
{
    int width = 0;
    int height = 0;
    QByteArray pixels;

    static constexpr int longerSide = 384;

    // Scaled (up or down) so the longer side is 384 pixels; nothing for an image without pixels.
    static std::optional<ScreenThumbnail> fromImage(const QImage &image);
    // The first image of encoded data; nothing when it does not decode.
    static std::optional<ScreenThumbnail> fromData(const QByteArray &data);
    // The first image of a file; nothing when it cannot be read or decoded.
    static std::optional<ScreenThumbnail> fromFile(const QString &path);

    // Whether the pictures count as different: other sizes, a damaged buffer, or an 8 × 8 block
    // whose mean absolute colour difference is above the threshold.
    bool differs(const ScreenThumbnail &other, double threshold) const;
    // The pixels as an opaque sRGB image; nothing when the buffer does not fit the size.
    std::optional<QImage> makeImage() const;

    friend bool operator==(const ScreenThumbnail &, const ScreenThumbnail &) = default;
};
