/*
 * Picks the stored size and the fit for a source image by testing from the special case to the
 * general one: an unusable size, the universal shape, then the placement's own shapes.
 */
#include "app/model/CreativeAssetSpec.h"

#include <cmath>

namespace {

bool withinTwoPercent(double ratio, double target)
{
    // The tolerance is relative to the target, so a target of 1.5 accepts ratios from about 1.47
    // to 1.53.
    return std::abs(ratio - target) / target <= 0.02;
}

} // namespace

CreativeAssetSpec::Target CreativeAssetSpec::target(int w, int h, CreativePlacement placement)
{
    const bool header = placement == CreativePlacement::header;
    if (w <= 0 || h <= 0) {
        return header ? Target {headerWidth, headerHeight, Kind::cropped}
                      : Target {searchResultsWidth, searchResultsHeight, Kind::cropped};
    }

    const double ratio = double(w) / double(h);
    // Checked before the placement's own shapes: a 16:9 source is universal even for the header.
    if (withinTwoPercent(ratio, double(universalWidth) / double(universalHeight)))
        return {universalWidth, universalHeight, Kind::universal};

    if (!header) {
        // Cross-multiplying in 64 bits keeps the 3:2 test exact and free of overflow: 1920 × 1280
        // gives 3840 on both sides and is kept, while 1920 × 1281 is scaled.
        const bool exactThreeByTwo = 2 * qint64(w) == 3 * qint64(h);
        if (exactThreeByTwo && w >= 1920 && w <= searchResultsWidth)
            return {w, h, Kind::asIs};
        return {searchResultsWidth, searchResultsHeight, withinTwoPercent(ratio, 1.5) ? Kind::scaled : Kind::cropped};
    }

    if (w == headerWidth && h == headerHeight)
        return {headerWidth, headerHeight, Kind::asIs};
    return {headerWidth, headerHeight,
        withinTwoPercent(ratio, double(headerWidth) / double(headerHeight)) ? Kind::scaled : Kind::cropped};
}
