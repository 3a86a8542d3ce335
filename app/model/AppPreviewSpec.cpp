#include "app/model/AppPreviewSpec.h"

AppPreviewSpec::PixelSize AppPreviewSpec::expectedSize(
    bool forLandscape, const QList<PixelSize> &sizes, bool landscapeOnly)
{
    const bool wantLandscape = forLandscape || landscapeOnly;
    for (const PixelSize &size : sizes) {
        if (wantLandscape ? size.isLandscape() : size.height >= size.width)
            return size;
    }
    return sizes.isEmpty() ? PixelSize {} : sizes.first();
}
