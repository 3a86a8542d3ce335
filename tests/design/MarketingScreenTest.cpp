#include "app/design/MarketingScreen.h"
#include "app/design/MarketingStyle.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"
#include "tests/support/TempProfile.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

ComposedScreen::PosterInput posterInput(const TemplateOverrides &style, QSizeF canvas = {1290, 2796})
{
    ComposedScreen::PosterInput in;
    in.overrides = style;
    in.posterTemplate = MarketingTemplate::statement();
    in.canvasSize = canvas;
    in.scale = std::max(canvas.width(), canvas.height()) / 420.0;
    in.headline = "Plan your week";
    in.subtitle = "In seconds";
    in.appName = "Planner";
    in.award = "App of the Day";
    in.stats = {{"4.9", "rating"}, {"", "dropped"}, {"1M", "users"}};
    QImage icon(64, 64, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    in.icon = icon;
    return in;
}

TEST(MarketingScreenTest, UnsetStyleHasDefaultMarginsLogoRowAndNoProofGroup)
{
    const auto in = posterInput({});
    const MarketingScreen::Layout l = MarketingScreen::layout(in);
    EXPECT_NEAR(l.content.top(), 0.081 * 2796, 1e-6);
    EXPECT_NEAR(l.content.left(), 0.062 * 1290, 1e-6);
    EXPECT_NEAR(2796 - l.content.bottom(), 0.09 * 2796, 1e-6);
    ASSERT_TRUE(l.icon);
    ASSERT_TRUE(l.name);
    EXPECT_NEAR(l.icon->width(), 34 * in.scale, 1e-6);
    EXPECT_FALSE(l.awardRow);
    EXPECT_TRUE(l.statColumns.isEmpty());
    // The free height is shared equally: the headline group sits midway.
    EXPECT_NEAR(l.topSpacer, l.bottomSpacer, 1e-6);
    EXPECT_NEAR(l.headlineSize, 40 * 1.35 * 1 * in.scale, 1e-6);
}

TEST(MarketingScreenTest, ProofGroupStandsAtTheBottom)
{
    TemplateOverrides style;
    style.showsAwardRaw = true;
    style.showsStatsRaw = true;
    style.starRatingRaw = 4.3;
    const auto in = posterInput(style);
    const auto l = MarketingScreen::layout(in);
    ASSERT_TRUE(l.awardRow);
    EXPECT_EQ(l.starSymbols, (QStringList {"star.fill", "star.fill", "star.fill", "star.fill", "star.leadinghalf.filled"}));
    ASSERT_EQ(l.stars.size(), 5);
    EXPECT_NEAR(l.stars[1].left() - l.stars[0].right(), 3 * in.scale, 1e-6);
    EXPECT_EQ(l.statColumns.size(), 2); // the pair without a value is left out
    EXPECT_NEAR(l.statColumns.last().bottom(), l.content.bottom(), 1e-6);
    EXPECT_NEAR(l.statColumns.first().top() - l.awardRow->bottom(), 22 * in.scale, 1e-6);
    EXPECT_LT(l.leadingLaurel.right(), l.awardText.left());
    EXPECT_GT(l.trailingLaurel.left(), l.awardText.right());
}

TEST(MarketingScreenTest, EmptyAwardShowsNoRowAndLogoOnlyWithoutIconIsEmpty)
{
    TemplateOverrides style;
    style.showsAwardRaw = true;
    style.logoLockupStyleRaw = LogoLockupStyle::logoOnly;
    auto in = posterInput(style);
    in.award.clear();
    in.icon.reset();
    const auto l = MarketingScreen::layout(in);
    EXPECT_FALSE(l.awardRow);
    EXPECT_TRUE(l.stars.isEmpty());
    EXPECT_TRUE(l.showsLogoRow);
    EXPECT_FALSE(l.icon);
    EXPECT_FALSE(l.name);
}

TEST(MarketingScreenTest, MarginsAreLimited)
{
    TemplateOverrides style;
    style.padTopRaw = 0.5;
    style.padLeadingRaw = -0.1;
    const QMarginsF m = MarketingScreen::marginFractions(style);
    EXPECT_DOUBLE_EQ(m.top(), 0.2);
    EXPECT_DOUBLE_EQ(m.left(), 0);
}

TEST(MarketingScreenTest, StarsHeadlineSizesAndAccentRuns)
{
    EXPECT_EQ(MarketingScreen::starSymbols(4.2).last(), "star");
    EXPECT_EQ(MarketingScreen::starSymbols(7).count("star.fill"), 5);
    EXPECT_EQ(MarketingScreen::starSymbols(-1).count("star"), 5);
    const auto &statement = MarketingTemplate::statement();
    EXPECT_DOUBLE_EQ(MarketingScreen::headlineSize({}, statement, QString(16, 'x'), 1), 40 * 1.35);
    EXPECT_DOUBLE_EQ(MarketingScreen::headlineSize({}, statement, QString(17, 'x'), 1), 40 * 1.35 * 0.86);
    TemplateOverrides small;
    small.headlineSizeMultiplierRaw = 0.4;
    EXPECT_DOUBLE_EQ(MarketingScreen::headlineSize(small, statement, "x", 2), 20 * 1.35 * 2);
    const auto runs = MarketingScreen::accentRuns("Your notes, organised notes", QString(" Notes "));
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0], qMakePair(22, 5));
}

TEST(MarketingScreenTest, PaintsWithoutLeavingTheCanvas)
{
    TemplateOverrides style;
    style.showsAwardRaw = true;
    style.showsStatsRaw = true;
    style.accentWord = "week";
    QImage image(430, 932, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    MarketingScreen::paint(painter, posterInput(style, QSizeF(430, 932)));
    painter.end();
    // Something was drawn in the headline area.
    EXPECT_NE(image.copy(0, 300, 430, 300), [] {
        QImage blank(430, 300, QImage::Format_RGB32);
        blank.fill(Qt::black);
        return blank;
    }());
}

namespace {

// The gallery's style of `templateID` for screenshots of one colour, with an accent word.
TemplateOverrides templateStyle(const QString &templateID, const IconPalette::Sample &screens)
{
    const auto set = MarketingStyle::palettes(screens, std::nullopt);
    for (const MarketingStyle::Template &row : MarketingStyle::templates()) {
        if (row.id != templateID)
            continue;
        const auto palette = MarketingStyle::palette(row, set.palettes);
        TemplateOverrides style;
        style.accentWord = "seconds";
        MarketingStyle::apply(*MarketingStyle::look(row.lookID), *palette, MarketingStyle::accentHex(*palette), style);
        return style;
    }
    ADD_FAILURE() << templateID.toStdString();
    return {};
}

const IconPalette::Sample orangeScreens {0.07, 0.9, 0.95};

} // namespace

TEST(MarketingScreenTest, AnAccentThatHardlyStandsOutIsEdgedInTheHeadlineColour)
{
    TemplateOverrides imageBehind = templateStyle("classic", orangeScreens);
    imageBehind.backgroundModeRaw = BackgroundMode::image;
    TemplateOverrides noWord = templateStyle("classic", orangeScreens);
    noWord.accentWord.reset();
    TemplateOverrides violetOnDark;
    violetOnDark.accentWord = "seconds";
    // The default accent colour, on a background of that colour.
    const QColor violet = QColor::fromRgbF(0.66f, 0.36f, 0.97f);
    TemplateOverrides violetOnViolet = violetOnDark;
    violetOnViolet.backgroundModeRaw = BackgroundMode::solid;
    violetOnViolet.backgroundPrimaryHex = violet.name();
    TemplateOverrides imageBehindViolet = violetOnDark;
    imageBehindViolet.backgroundModeRaw = BackgroundMode::image;
    struct Case
    {
        const char *name;
        TemplateOverrides style;
        std::optional<QColor> screen; // the device screen the poster fills, if any
        bool edged;
    };
    const Case cases[] = {
        {"orange glow on the orange of the screenshots", templateStyle("classic", orangeScreens), {}, true},
        {"the same palette in another shape", templateStyle("clean-close", orangeScreens), {}, true},
        {"the default violet on the default background", violetOnDark, {}, false},
        {"white on a vivid palette", templateStyle("loud", orangeScreens), {}, false},
        {"a background image", imageBehind, {}, false},
        {"no accent word", noWord, {}, false},
        // A poster in a device is judged on the device's screen, not on the canvas around it.
        {"violet over a violet background", violetOnViolet, {}, true},
        {"the same poster on a device's black screen", violetOnViolet, QColor(Qt::black), false},
        {"violet on a violet device screen over the dark background", violetOnDark, violet, true},
        {"a violet device screen over a background image", imageBehindViolet, violet, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto edge = MarketingScreen::accentEdge(c.style, c.screen);
        EXPECT_EQ(edge.has_value(), c.edged);
        if (edge)
            EXPECT_EQ(edge->name(), QColor(c.style.headlineColorHex.value_or(QStringLiteral("#ffffff"))).name());
    }
}

TEST(MarketingScreenTest, EveryTemplatesAccentWordStandsOutOnOrangeScreenshots)
{
    // Drawn: the accent word's area holds pixels of the headline colour (its edge) besides the
    // accent colour, wherever the accent colour alone would melt into the background.
    for (const MarketingStyle::Template &row : MarketingStyle::templates()) {
        SCOPED_TRACE(row.id.toStdString());
        TemplateOverrides style = templateStyle(row.id, orangeScreens);
        auto in = posterInput(style, QSizeF(430, 932));
        in.headline = "seconds";
        QImage image(430, 932, QImage::Format_RGB32);
        image.fill(QColor(*style.backgroundPrimaryHex));
        QPainter painter(&image);
        MarketingScreen::paint(painter, in);
        painter.end();
        const QRect word = MarketingScreen::layout(in).headline.toAlignedRect();
        const QColor text(*style.headlineColorHex);
        int edgePixels = 0;
        for (int y = std::max(0, word.top()); y <= std::min(931, word.bottom()); ++y) {
            for (int x = std::max(0, word.left()); x <= std::min(429, word.right()); ++x) {
                const QColor at = image.pixelColor(x, y);
                if (std::abs(at.red() - text.red()) + std::abs(at.green() - text.green()) + std::abs(at.blue() - text.blue()) <= 6)
                    ++edgePixels;
            }
        }
        EXPECT_EQ(edgePixels > 0, MarketingScreen::accentEdge(style).has_value()) << edgePixels;
    }
}

class MarketingProjectTest : public testsupport::TempProfileTest
{ };

TEST_F(MarketingProjectTest, PreparedTextTakesTheListingAndTheLongestWord)
{
    const LocaleCode en("en-US");
    auto project = Project::make("A to do app", {TargetPlatform::ios, TargetPlatform::ipados}, {en}, en, "");
    const QString folder = folders.path("p");
    Listing listing;
    listing.subtitle.insert(en, "  Plan your day \n");
    project->setListing(listing);
    MarketingScreen::prepareMarketingText(*project, folder, TargetPlatform::ios, 1, en);
    EXPECT_EQ(ProjectScreens::headline(*project, 1, en), "Plan your day");
    EXPECT_EQ(ProjectScreens::screenOverrides(*project, TargetPlatform::ios, 1).accentWord, "Plan");

    auto fresh = Project::make("A to do app", {TargetPlatform::ios}, {en}, en, "");
    MarketingScreen::prepareMarketingText(*fresh, folder, TargetPlatform::ios, 1, en);
    EXPECT_EQ(ProjectScreens::headline(*fresh, 1, en), "A to do app");
    EXPECT_FALSE(ProjectScreens::screenOverrides(*fresh, TargetPlatform::ios, 1).accentWord);

    EXPECT_FALSE(MarketingScreen::isMarketingScreen(*project, 3));
    MarketingScreen::setMarketingScreen(*project, folder, 3, true);
    EXPECT_TRUE(MarketingScreen::isMarketingScreen(*project, 3));
    EXPECT_EQ(ProjectScreens::screenOverrides(*project, TargetPlatform::ipados, 3).isMarketingRaw, true);
    MarketingScreen::setMarketingScreen(*project, folder, 3, false);
    EXPECT_EQ(ProjectScreens::screenOverrides(*project, TargetPlatform::ios, 3).isMarketingRaw, false);
    EXPECT_FALSE(MarketingScreen::usesBuiltInTemplate(*project, 3));
    ProjectScreens::setTemplateIDForScreen(*project, folder, MarketingTemplate::proof().id, 3);
    EXPECT_TRUE(MarketingScreen::usesBuiltInTemplate(*project, 3));
}

} // namespace
