/*
 * Pins down the palette's hex reader and constants, then samples the rendered background against
 * those same colours. The reader is checked with malformed texts too, since it answers every one
 * of them with a colour instead of an error. The background is checked at three points only: two
 * corners and the centre.
 */
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandPalette.h"

#include <QImage>
#include <gtest/gtest.h>

TEST(BrandPalette, ReadsHexTextsLikeAScanner)
{
    struct Row
    {
        const char *name;
        QString text;
        int red, green, blue, alpha;
    };
    // The length picks the format and the digits then form one number, read up to the first
    // character that is not hex. "12ZZ34" has six characters but yields just 0x12, which lands in
    // the lowest byte, blue. With eight digits the last pair is the opacity: 80 gives 128.
    const Row rows[] = {
        {"with number sign", QStringLiteral("#8B5CF6"), 139, 92, 246, 255},
        {"without number sign", QStringLiteral("8B5CF6"), 139, 92, 246, 255},
        {"blank and line break around", QStringLiteral(" #8B5CF6\n"), 139, 92, 246, 255},
        {"lower case", QStringLiteral("#8b5cf6"), 139, 92, 246, 255},
        {"eight digits carry opacity", QStringLiteral("#8B5CF680"), 139, 92, 246, 128},
        {"three digits are not expanded", QStringLiteral("#FFF"), 0, 0, 0, 255},
        {"empty", QString(), 0, 0, 0, 255},
        {"reading stops early, right-aligned", QStringLiteral("12ZZ34"), 0, 0, 0x12, 255},
        {"0x prefix counts in the length", QStringLiteral("0x1234"), 0, 0x12, 0x34, 255},
        {"second number sign stays", QStringLiteral("##8B5CF6"), 0, 0, 0, 255},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QColor color = BrandPalette::colorFromHex(row.text);
        EXPECT_EQ(color.red(), row.red);
        EXPECT_EQ(color.green(), row.green);
        EXPECT_EQ(color.blue(), row.blue);
        EXPECT_EQ(color.alpha(), row.alpha);
    }
}

TEST(BrandPalette, ConstantsHaveTheirFixedValues)
{
    EXPECT_EQ(BrandPalette::textPrimary, QColor(255, 255, 255));
    // rgb() leaves the opacity out, so the channels are compared exactly here and the opacity on
    // its own below.
    EXPECT_EQ(BrandPalette::lavenderEdge.rgb(), QColor(207, 200, 255).rgb());
    // The tolerance is a little over one step of an 8-bit channel (1/255, about 0.004), so
    // rounding passes.
    EXPECT_NEAR(BrandPalette::lavenderEdge.alphaF(), 0.2, 0.005);
    EXPECT_NEAR(BrandPalette::textSecondary.alphaF(), 0.62, 0.005);
    EXPECT_NEAR(BrandPalette::textTertiary.alphaF(), 0.4, 0.005);
    EXPECT_NEAR(BrandPalette::glassStroke.alphaF(), 0.1, 0.005);
    EXPECT_NEAR(BrandPalette::glassFill.alphaF(), 0.07, 0.005);
    EXPECT_NEAR(BrandPalette::hairline.alphaF(), 0.08, 0.005);
    EXPECT_EQ(BrandPalette::brandInk, QColor(0x17, 0x13, 0x27));
    EXPECT_EQ(BrandPalette::brandPink, QColor(0xEC, 0x48, 0x99));
}

TEST(AppBackground, GlowsSitInTheirCornersOverTheDarkGradient)
{
    const QImage picture = AppBackground::render(QSize(1600, 1000)).toImage();
    const QColor topRight = picture.pixelColor(1595, 4);
    const QColor bottomLeft = picture.pixelColor(4, 995);
    // The violet glow lifts red and blue at the top right; the blue glow lifts blue at the bottom left.
    EXPECT_GT(topRight.red(), BrandPalette::brandInk.red() + 10);
    // Each corner is measured against the gradient's colour at its own end; a rise of 10 is well
    // beyond the 2 levels allowed for rounding at the centre.
    EXPECT_GT(bottomLeft.blue(), BrandPalette::brandBlack.blue() + 10);
    // Far from both corners only the vertical gradient shows: the middle stop at half height.
    const QColor middle = picture.pixelColor(800, 500);
    EXPECT_NEAR(middle.red(), BrandPalette::brandNight.red(), 2);
    EXPECT_NEAR(middle.green(), BrandPalette::brandNight.green(), 2);
    EXPECT_NEAR(middle.blue(), BrandPalette::brandNight.blue(), 2);
}
