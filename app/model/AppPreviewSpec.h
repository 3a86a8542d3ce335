#pragma once

#include <QList>
#include <QString>

// The app preview form a device accepts: the store's preview type, the accepted pixel sizes in
// order of preference (never empty) and whether only landscape previews are taken.
struct AppPreviewSpec
{
    struct PixelSize
    {
        int width = 0;
        int height = 0;

        bool isLandscape() const { return height < width; }
        friend bool operator==(const PixelSize &, const PixelSize &) = default;
    };

    QString previewType;
    QList<PixelSize> sizes;
    bool landscapeOnly = false;

    // The first landscape size for a landscape video or a landscape-only device, else the first
    // upright size (height at least width); the first size when none fits.
    static PixelSize expectedSize(bool forLandscape, const QList<PixelSize> &sizes, bool landscapeOnly);
    PixelSize expectedSize(bool forLandscape) const { return expectedSize(forLandscape, sizes, landscapeOnly); }
};
