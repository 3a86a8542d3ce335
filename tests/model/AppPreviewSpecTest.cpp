/*
 * Checks which pixel size a preview video is expected to have, given its orientation and the sizes
 * a device accepts. A table of cases goes through expectedSize, each naming the size that must be
 * chosen.
 */
#include "app/model/AppPreviewSpec.h"

#include <gtest/gtest.h>

TEST(AppPreviewSpec, ExpectedSizeFollowsTheVideoUnlessTheDeviceTakesOnlyLandscape)
{
    using Size = AppPreviewSpec::PixelSize;
    const QList<Size> phone {{886, 1920}, {1920, 886}};
    const QList<Size> square {{1000, 1000}, {1920, 1080}};
    const QList<Size> wideOnly {{1920, 1080}};
    struct Case
    {
        QList<Size> sizes;
        bool landscapeVideo;
        bool landscapeOnly;
        Size expected;
    };
    // In the third case the video is upright, but the device takes only landscape, so 1920x886
    // wins over 886x1920.
    const Case cases[] = {
        {phone, false, false, {886, 1920}}, {phone, true, false, {1920, 886}}, {phone, false, true, {1920, 886}},
        {square, false, false, {1000, 1000}}, // a square size counts as upright
        {square, true, false, {1920, 1080}}, {wideOnly, false, false, {1920, 1080}}, // nothing upright: the first size
    };
    for (const Case &c : cases) {
        const Size size = AppPreviewSpec::expectedSize(c.landscapeVideo, c.sizes, c.landscapeOnly);
        EXPECT_EQ(size, c.expected) << c.expected.width << "x" << c.expected.height;
    }
}
