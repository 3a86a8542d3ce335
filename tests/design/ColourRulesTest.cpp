#include "app/design/IconPalette.h"
#include "app/design/MarketingStyle.h"
#include "app/design/QuickStyle.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QImage flat(const QColor &colour, int side = 48)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

void expectHSB(const QString &hex, double h, double s, double b)
{
    EXPECT_EQ(hex, QuickStyle::hsbHex(h, s, b));
}

TEST(IconPaletteTest, TransparentAndGreyIconsGiveTheDefaultPalette)
{
    EXPECT_TRUE(IconPalette::samples(flat(Qt::transparent), 24)->isEmpty());
    EXPECT_FALSE(IconPalette::brandColour(flat(Qt::transparent)));
    EXPECT_EQ(IconPalette::palette(flat(Qt::transparent)), IconPalette::defaultPalette());
    EXPECT_FALSE(IconPalette::brandColour(flat(QColor(128, 128, 128))));
    EXPECT_EQ(IconPalette::palette(flat(QColor(128, 128, 128))), IconPalette::defaultPalette());
    EXPECT_EQ(IconPalette::palette(std::nullopt), IconPalette::defaultPalette());
}

TEST(IconPaletteTest, PureRedTakesTheBrightestSampleAndDerivesThePalette)
{
    const auto brand = IconPalette::brandColour(flat(Qt::red));
    ASSERT_TRUE(brand);
    EXPECT_DOUBLE_EQ(brand->hue, 0);
    EXPECT_DOUBLE_EQ(brand->saturation, 1);
    const IconPalette::Palette p = IconPalette::palette(flat(Qt::red));
    EXPECT_EQ(p.backgroundPrimary.hexString(), QuickStyle::hsbHex(0, 0.55, 0.09));
    EXPECT_EQ(p.backgroundSecondary.hexString(), QuickStyle::hsbHex(0, 0.75, 0.42));
    EXPECT_EQ(p.accent.hexString(), "#FF0000");
}

TEST(IconPaletteTest, CellsCountFromJustOverHalfOpacity)
{
    // Alpha 128 of 255 is 0.502 and counts; 127 does not.
    QImage image(24, 24, QImage::Format_RGBA8888_Premultiplied);
    image.fill(QColor(0, 0, 0, 0));
    for (int x = 0; x < 24; ++x) {
        image.setPixelColor(x, 0, QColor::fromRgba(qRgba(128, 0, 0, 128)));
        image.setPixelColor(x, 1, QColor::fromRgba(qRgba(127, 0, 0, 127)));
    }
    EXPECT_EQ(IconPalette::samples(image, 24)->size(), 24);
}

TEST(IconPaletteTest, DominantColourNeedsTwelveSamplesAndAveragesTheBucket)
{
    // One image per colour; each gives 576 identical samples, so use tiny grids via size 24 pools.
    QImage a = flat(QColor::fromHsvF(0.01f, 0.8f, 0.8f));
    QImage b = flat(QColor::fromHsvF(0.07f, 0.8f, 0.8f));
    const auto mean = IconPalette::dominantColour({a, b});
    ASSERT_TRUE(mean);
    EXPECT_NEAR(mean->hue, 0.04, 0.002);
    EXPECT_FALSE(IconPalette::dominantColour({flat(Qt::gray)}));
}

TEST(QuickStyleTest, PalettesRaiseLowSaturationAndPickTextColours)
{
    const auto deep = QuickStyle::palettes(0.2, 0.1).at(0);
    expectHSB(deep.backgroundTopHex, 0.2, 0.245, 0.09);
    expectHSB(deep.backgroundBottomHex, 0.2, 0.2975, 0.4);
    const auto yellow = QuickStyle::vividPalette(0.15, 1);
    EXPECT_EQ(yellow.mood, "bold and bright: the app's colour at full strength, dark text");
    expectHSB(yellow.textHex, 0.15, 0.7, 0.14);
    const auto violet = QuickStyle::vividPalette(0.75, 0.65);
    EXPECT_EQ(violet.textHex, "#FFFFFF");
    EXPECT_EQ(violet.mood, "bold and saturated: the app's colour at full strength, white text");
    const QStringList ids {"deep", "vivid", "light", "graphite"};
    QStringList got;
    for (const auto &p : QuickStyle::palettes(0.3, 0.5))
        got << p.id;
    EXPECT_EQ(got, ids);
}

TEST(QuickStyleTest, HueAndSaturationOfColourTexts)
{
    const auto green = QuickStyle::hueAndSaturation(" #00FF00 ");
    ASSERT_TRUE(green);
    EXPECT_NEAR(green->hue, 1.0 / 3, 1e-12);
    EXPECT_DOUBLE_EQ(green->saturation, 1);
    const auto white = QuickStyle::hueAndSaturation("#FFFFFF");
    EXPECT_DOUBLE_EQ(white->hue, 0);
    EXPECT_DOUBLE_EQ(white->saturation, 0);
    EXPECT_FALSE(QuickStyle::hueAndSaturation("#12345"));
    EXPECT_TRUE(QuickStyle::hueAndSaturation("#FF000080"));
    EXPECT_FALSE(QuickStyle::hueAndSaturation("#FFF"));
}

TEST(QuickStyleTest, SpecsRoundTripAndBadValuesLoadAsNone)
{
    const QUuid id = QUuid::createUuid();
    EXPECT_FALSE(QuickStyle::load(id));
    const QuickStyle::Spec spec {"clean", "deep", 0.4, 0.6};
    QuickStyle::store(spec, id);
    EXPECT_EQ(QuickStyle::load(id), spec);
    EXPECT_TRUE(QuickStyle::specKey(id).endsWith(id.toString(QUuid::WithoutBraces).toUpper()));
    EXPECT_FALSE(QuickStyle::specFromJson(QJsonValue("not json")));
    QJsonObject noSaturation = QuickStyle::toJson(spec);
    noSaturation.remove("saturation");
    EXPECT_FALSE(QuickStyle::specFromJson(noSaturation));
}

TEST(QuickStyleTest, GreyImagesFallBackToViolet)
{
    const auto colour = QuickStyle::brandColour({flat(Qt::gray), flat(Qt::white)}, std::nullopt);
    EXPECT_DOUBLE_EQ(colour.hue, 0.75);
    EXPECT_DOUBLE_EQ(colour.saturation, 0.65);
    EXPECT_DOUBLE_EQ(QuickStyle::brandColour({flat(Qt::gray)}, flat(Qt::blue)).hue, 2.0 / 3);
}

TEST(QuickStyleTest, OverridesSetExactlyTheLookAndPaletteFields)
{
    const auto &look = QuickStyle::looks().at(3);
    const auto palette = QuickStyle::palettes(0.5, 0.5).at(0);
    const TemplateOverrides o = QuickStyle::overrides(look, palette);
    EXPECT_FALSE(o.isMarketingRaw);
    EXPECT_FALSE(o.padTopRaw);
    EXPECT_EQ(o.frameReflectionRaw, 0.35);
    EXPECT_EQ(o.subtitleColorHex, palette.textHex);
    EXPECT_EQ(o.headlineAlignmentRaw, HeadlineAlignment::center);
    EXPECT_EQ(QuickStyle::looks().size(), 8);
}

TEST(MarketingStyleTest, NoColoursGiveTheVioletLogoFamily)
{
    const auto set = MarketingStyle::palettes(std::nullopt, std::nullopt);
    QStringList ids;
    for (const auto &p : set.palettes)
        ids << p.id;
    EXPECT_EQ(ids, (QStringList {"logo-deep", "logo-vivid", "logo-light", "logo-graphite"}));
    EXPECT_TRUE(set.palettes.at(0).mood.startsWith("from the app's violet, "));
    EXPECT_EQ(set.sources, QStringList {"logo"});
}

TEST(MarketingStyleTest, CloseHuesAcrossZeroMakeOneFamilyAndNativeLeads)
{
    const auto set = MarketingStyle::palettes(IconPalette::Sample {0.98, 0.6, 0.7}, IconPalette::HueSaturation {0.01, 0.5});
    ASSERT_EQ(set.palettes.size(), 5);
    EXPECT_EQ(set.palettes.at(0).id, "screens-native");
    EXPECT_TRUE(set.palettes.at(1).mood.startsWith("from your screenshots and logo, "));
    EXPECT_EQ(set.sources, QStringList {"screens"});
    const auto both = MarketingStyle::palettes(IconPalette::Sample {0.5, 0.6, 0.7}, IconPalette::HueSaturation {0.1, 0.5});
    EXPECT_EQ(both.palettes.size(), 9);
    EXPECT_EQ(both.sources, (QStringList {"screens", "logo"}));
}

TEST(MarketingStyleTest, TemplatePaletteFallsBackToDeep)
{
    const auto set = MarketingStyle::palettes(std::nullopt, std::nullopt);
    const auto &classic = MarketingStyle::templates().at(0);
    ASSERT_EQ(classic.paletteVariant, "native");
    EXPECT_EQ(MarketingStyle::palette(classic, set.palettes)->id, "logo-deep");
    EXPECT_EQ(MarketingStyle::palette(MarketingStyle::templates().at(3), set.palettes)->id, "logo-vivid");
    EXPECT_FALSE(MarketingStyle::palette(classic, {}));
    EXPECT_EQ(MarketingStyle::templates().size(), 12);
}

TEST(MarketingStyleTest, AccentColours)
{
    QuickStyle::Palette vivid = QuickStyle::vividPalette(0.75, 0.65);
    vivid.id = "logo-vivid";
    vivid.textHex = "#ffffff";
    const double h = QuickStyle::hueAndSaturation(vivid.backgroundBottomHex)->hue;
    EXPECT_EQ(MarketingStyle::accentHex(vivid), QuickStyle::hsbHex(h, 0.9, 0.25));
    vivid.textHex = "#222222";
    EXPECT_EQ(MarketingStyle::accentHex(vivid), "#FFFFFF");
    QuickStyle::Palette deep = QuickStyle::palettes(0.3, 0.5).at(0);
    EXPECT_EQ(MarketingStyle::accentHex(deep), deep.glowHex);
    QuickStyle::Palette light = QuickStyle::palettes(0.3, 0.5).at(2);
    light.id = "screens-light";
    const double lh = QuickStyle::hueAndSaturation(light.backgroundBottomHex)->hue;
    EXPECT_EQ(MarketingStyle::accentHex(light), QuickStyle::hsbHex(lh, 0.8, 0.55));
}

TEST(MarketingStyleTest, ApplyLimitsSizesAndMarginsAndClearsPartColours)
{
    MarketingStyle::Look look = *MarketingStyle::look("bold");
    look.headlineSize = 3;
    look.padTop = -0.1;
    look.padSides = 0.5;
    TemplateOverrides style;
    style.statColorHex = "#123456";
    style.vignetteRaw = 0.3;
    const auto palette = QuickStyle::palettes(0.3, 0.5).at(0);
    MarketingStyle::apply(look, palette, "#ABCDEF", style);
    EXPECT_EQ(style.headlineSizeMultiplierRaw, 1.8);
    EXPECT_EQ(style.padTopRaw, 0);
    EXPECT_EQ(style.padLeadingRaw, 0.2);
    EXPECT_EQ(style.padTrailingRaw, 0.2);
    EXPECT_FALSE(style.statColorHex);
    EXPECT_EQ(style.vignetteRaw, 0.3);
    EXPECT_EQ(style.isMarketingRaw, true);
    EXPECT_EQ(style.posterScreenColorHex, palette.backgroundTopHex);
    EXPECT_FALSE(MarketingStyle::look("Bold"));
}

} // namespace
