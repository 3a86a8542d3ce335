#pragma once

#include "app/model/CreativePlacement.h"

// The size rule of the App Store creative images: from a source image's pixel size, the size
// the stored image gets and how the source is fitted to it. The caller scales the source to fill
// that size, centred, and tells the user which fit was applied.
struct CreativeAssetSpec
{
    enum class Kind {
        asIs, // already an accepted size; kept at its own size
        scaled, // within 2% of the target's shape; scaled to the target size
        universal, // the universal creative's shape; becomes 5244 × 2950 for either placement
        cropped, // a different shape; filling the target cuts part of it off
    };

    struct Target
    {
        int width = 0;
        int height = 0;
        Kind kind = Kind::cropped;

        friend bool operator==(const Target &, const Target &) = default;
    };

    static constexpr int headerWidth = 3840;
    static constexpr int headerHeight = 1646;
    static constexpr int searchResultsWidth = 3840;
    static constexpr int searchResultsHeight = 2560;
    static constexpr int universalWidth = 5244;
    static constexpr int universalHeight = 2950;

    // Never fails; a zero or negative size gives the placement's standard size, cropped.
    static Target target(int sourceWidth, int sourceHeight, CreativePlacement placement);
};
