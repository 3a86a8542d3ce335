#pragma once

#include "app/model/TargetPlatform.h"

#include <QList>
#include <QString>
#include <optional>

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

    // The most previews the App Store takes per device and language.
    static constexpr int maxPreviews = 3;

    // The preview form of a platform; none for the watch and the Google platforms.
    static std::optional<AppPreviewSpec> spec(TargetPlatform platform);

    // "886×1920": width, the multiplication sign and height, no grouping.
    static QString sizeText(PixelSize size);

    // The one-line rule text of the device: "886×1920 or 1920×886 · 15 to 30 s · up to 500 MB · 3 max".
    QString summary() const;

    friend bool operator==(const AppPreviewSpec &, const AppPreviewSpec &) = default;
};

inline size_t qHash(const AppPreviewSpec::PixelSize &size, size_t seed = 0) noexcept
{
    return qHashMulti(seed, size.width, size.height);
}
