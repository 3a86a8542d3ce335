#include "app/model/Project.h"
#include "app/ui/projects/SampleAppScreen.h"
#include "app/ui/projects/ThemePicker.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

struct Picked
{
    std::optional<QString> selection;
    std::unique_ptr<ThemePicker> picker;

    explicit Picked(QSet<TargetPlatform> platforms, std::optional<QString> initial = std::nullopt)
        : selection(std::move(initial))
        , picker(std::make_unique<ThemePicker>([this] { return selection; },
              [this](std::optional<QString> id) { selection = std::move(id); }, std::move(platforms)))
    {
    }
};

} // namespace

TEST(ThemePicker, TileSizesFollowThePreviewPlatform)
{
    struct Row
    {
        TargetPlatform platform;
        double width;
        double height;
    };
    const QList<Row> rows {
        {TargetPlatform::ios, 140, 140.0 * 2796 / 1290},
        {TargetPlatform::macos, 230, 143.75},
        {TargetPlatform::ipados, 230, 230.0 * 2064 / 2752},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(rawValue(row.platform).toStdString());
        const QSizeF size = ThemePicker::tileSize(row.platform);
        EXPECT_DOUBLE_EQ(size.width(), row.width);
        EXPECT_NEAR(size.height(), row.height, 1e-9);
    }
    EXPECT_NEAR(ThemePicker::tileSize(TargetPlatform::ios).height(), 303.44, 0.01);
    EXPECT_DOUBLE_EQ(ThemePicker::tileSize(TargetPlatform::ipados).height(), 172.5);
}

TEST(ThemePicker, ThePreviewPlatformIsOneOfTheChosenOnes)
{
    Picked none({});
    EXPECT_EQ(none.picker->effectivePreviewPlatform(), TargetPlatform::ios);
    EXPECT_EQ(none.picker->previewOrientation(), Orientation::portrait);
    EXPECT_FALSE(none.picker->showsPreviewMenu());

    Picked two({TargetPlatform::android, TargetPlatform::ipados});
    EXPECT_EQ(two.picker->sortedPlatforms(), (QList<TargetPlatform> {TargetPlatform::ipados, TargetPlatform::android}));
    EXPECT_EQ(two.picker->effectivePreviewPlatform(), TargetPlatform::ipados);
    EXPECT_EQ(two.picker->previewOrientation(), Orientation::landscape);
    EXPECT_TRUE(two.picker->showsPreviewMenu());
    two.picker->setPreviewPlatform(TargetPlatform::android);
    EXPECT_EQ(two.picker->previewOrientation(), Orientation::portrait);
    // A preview platform no longer chosen is ignored.
    two.picker->setPlatforms({TargetPlatform::ipados, TargetPlatform::macos});
    EXPECT_EQ(two.picker->effectivePreviewPlatform(), TargetPlatform::ipados);
}

TEST(ThemePicker, GroupsFilterTheTilesAndTheSelectionStays)
{
    Picked picked({TargetPlatform::ios});
    EXPECT_TRUE(picked.picker->showsBlank());
    EXPECT_EQ(picked.picker->visibleThemes().size(), ScreenTheme::all().size());
    picked.picker->setGroup(ScreenTheme::Group::light);
    EXPECT_FALSE(picked.picker->showsBlank());
    for (const ScreenTheme &theme : picked.picker->visibleThemes())
        EXPECT_EQ(theme.group, ScreenTheme::Group::light);
    const QString dark = ScreenTheme::all().first().id;
    picked.picker->select(dark);
    EXPECT_EQ(picked.selection, std::optional(dark));
    EXPECT_TRUE(picked.picker->isSelected(dark));
    picked.picker->select(std::nullopt);
    EXPECT_FALSE(picked.selection);

    const ComposedScreen tile = picked.picker->tile(ScreenTheme::all().first());
    ASSERT_TRUE(tile.candidate);
    EXPECT_EQ(tile.candidate->overrides, ScreenTheme::all().first().overrides);
    EXPECT_EQ(tile.headline, QStringLiteral("Plan your day in seconds"));
    EXPECT_EQ(tile.subtitle, QStringLiteral("Everything you need, in one place"));
    EXPECT_EQ(tile.canvasSize, ThemePicker::tileSize(TargetPlatform::ios));
    EXPECT_NE(ThemePicker::makeSampleProject()->id(), ThemePicker::makeSampleProject()->id());
}

TEST(SampleAppScreen, RendersAtTwiceItsSizeWithFiveRowPatterns)
{
    EXPECT_EQ(SampleAppScreen::render(Orientation::portrait, SampleAppScreen::defaultAccent()).size(), QSize(780, 1688));
    EXPECT_EQ(SampleAppScreen::render(Orientation::landscape, SampleAppScreen::defaultAccent()).size(), QSize(2000, 1250));
    const QColor accent = SampleAppScreen::defaultAccent();
    EXPECT_EQ(SampleAppScreen::rowColor(0, accent), accent);
    EXPECT_EQ(SampleAppScreen::rowColor(5, accent), accent);
    EXPECT_NE(SampleAppScreen::rowColor(1, accent), accent);
    EXPECT_EQ(SampleAppScreen::rowTitleWidth(2), 170);
    EXPECT_EQ(SampleAppScreen::rowDetailWidth(7), 70);
}
