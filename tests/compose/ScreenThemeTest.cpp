/*
 * Pins the theme catalogue that ScreenTheme::all() returns: its order and groups, which style
 * fields a theme fills in or leaves unset, and the values of a few themes that stand out. The
 * tests read the list without rendering anything. Adding, renaming or moving a theme means
 * updating the counts and id lists here as well.
 */
#include "app/compose/ScreenTheme.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

TEST(ScreenTheme, CatalogueOrderGroupsAndIds)
{
    const auto &all = ScreenTheme::all();
    // The six lists below add up to this number: five groups of six and one of five. It is
    // asserted because front() and back() need a list that is not empty.
    ASSERT_EQ(all.size(), 35);
    EXPECT_EQ(all.front().id, "midnight");
    EXPECT_EQ(all.back().id, "tilted");
    // A set drops duplicates, so it reaches 35 only if no two themes share an id.
    QSet<QString> ids;
    for (const auto &t : all)
        ids.insert(t.id);
    EXPECT_EQ(ids.size(), 35);

    const QList<QPair<ScreenTheme::Group, QStringList>> groups {
        {ScreenTheme::Group::dark, {"midnight", "neon", "obsidian", "forest", "ember", "terminal"}},
        {ScreenTheme::Group::light, {"paper", "cloud", "sorbet", "mint", "linen", "studio"}},
        {ScreenTheme::Group::colourful, {"electric", "sunset", "grape", "lime", "ocean", "coral"}},
        {ScreenTheme::Group::elegant, {"gold", "marble", "royal", "rose", "noir", "champagne"}},
        {ScreenTheme::Group::playful, {"bubblegum", "comic", "candy", "kite", "arcade"}},
        {ScreenTheme::Group::layouts, {"bottom", "side", "closeup", "frameless", "lean", "tilted"}},
    };
    for (const auto &[group, expected] : groups) {
        // Filled in catalogue order, so the comparison also fails when two themes of one group
        // change places.
        QStringList found;
        for (const auto &t : all)
            if (t.group == group)
                found << t.id;
        EXPECT_EQ(found, expected) << rawValue(group).toStdString();
    }
    // Raw values must match exactly: another case or an empty text gives no group instead of a
    // default one.
    EXPECT_EQ(fromRaw<ScreenTheme::Group>(u"colourful"), ScreenTheme::Group::colourful);
    EXPECT_FALSE(fromRaw<ScreenTheme::Group>(u"Colourful").has_value());
    EXPECT_FALSE(fromRaw<ScreenTheme::Group>(u"").has_value());
    EXPECT_EQ(allCases<ScreenTheme::Group>().size(), 6);
}

TEST(ScreenTheme, EveryThemeSetsTheSameFields)
{
    const QStringList solid {"terminal", "paper", "studio", "lime", "noir", "comic"};
    for (const auto &t : ScreenTheme::all()) {
        const TemplateOverrides &o = t.overrides;
        const bool isSolid = solid.contains(t.id);
        // Checked in both directions: "paper" must have neither a second colour nor a gradient
        // direction, while "cloud" must have both.
        EXPECT_EQ(o.backgroundModeRaw == BackgroundMode::solid, isSolid) << t.id.toStdString();
        EXPECT_EQ(o.backgroundSecondaryHex.has_value(), !isSolid) << t.id.toStdString();
        EXPECT_EQ(o.gradientDirectionRaw.has_value(), !isSolid) << t.id.toStdString();
        for (bool set : {o.backgroundPrimaryHex.has_value(), o.frameStyleRaw.has_value(), o.frameGlowRaw.has_value(),
                 o.frameGlowColorHex.has_value(), o.frameThicknessRaw.has_value(), o.frameRotationRaw.has_value(),
                 o.frameDepthRaw.has_value(), o.frameTilt3DRaw.has_value(), o.frameTilt3DXRaw.has_value(),
                 o.deviceZoomRaw.has_value(), o.deviceOffsetYRaw.has_value(), o.frameReflectionRaw.has_value(),
                 o.vignetteRaw.has_value(), o.headlineColorHex.has_value(), o.headlineFontRaw.has_value(),
                 o.headlineWeightRaw.has_value(), o.headlineItalicRaw.has_value(), o.headlineAlignmentRaw.has_value(),
                 o.headlinePositionRaw.has_value(), o.headlinePreviewSizeRaw.has_value()})
            EXPECT_TRUE(set) << t.id.toStdString();
        // The right-hand fields were found set above, so equality also shows that the subtitle and
        // accent colours have values.
        EXPECT_EQ(o.subtitleColorHex, o.headlineColorHex);
        EXPECT_EQ(o.accentHex, o.frameGlowColorHex);
        // Unset is not the same as zero here: an offset stored as 0 would have a value and fail.
        for (bool unset :
            {o.backgroundImagePath.has_value(), o.deviceHiddenRaw.has_value(), o.realDeviceRaw.has_value(),
                o.clearWhiteRaw.has_value(), o.frameBrightnessRaw.has_value(), o.frameSaturationRaw.has_value(),
                o.frameInsetRaw.has_value(), o.headlineOffsetXRaw.has_value(), o.deviceOffsetXRaw.has_value(),
                o.isMarketingRaw.has_value(), o.posterScreenColorHex.has_value(), o.accentWord.has_value()})
            EXPECT_FALSE(unset) << t.id.toStdString();
        // Six digits with capital letters only: #A1B2C3 passes, #a1b2c3 and #FFF do not.
        EXPECT_TRUE(QRegularExpression("^#[0-9A-F]{6}$").match(*o.backgroundPrimaryHex).hasMatch());
    }
}

TEST(ScreenTheme, SingularRows)
{
    // Returns a copy, and a default-built theme for an unknown id, so a lookup that fails does not
    // end the test.
    const auto find = [](const QString &id) {
        for (const auto &t : ScreenTheme::all())
            if (t.id == id)
                return t;
        return ScreenTheme {};
    };
    EXPECT_EQ(find("midnight").overrides.frameRotationRaw, 0.0);
    EXPECT_FALSE(find("midnight").overrides.frameBrightnessRaw.has_value());
    int zoomed = 0, hidden = 0, leading = 0;
    for (const auto &t : ScreenTheme::all()) {
        // Adds at most one per theme: "closeup" differs in both zoom and offset and still counts
        // once. Both values are dereferenced, which relies on every theme setting them, as the
        // test above checks.
        zoomed += *t.overrides.deviceZoomRaw != 1 || *t.overrides.deviceOffsetYRaw != 0;
        hidden += t.overrides.frameStyleRaw == DeviceFrameStyle::hidden;
        leading += t.overrides.headlinePositionRaw == HeadlinePosition::leading;
    }
    // Together with the lookups below, a count of one means that "closeup", "frameless" and "side"
    // are the only themes of their kind.
    EXPECT_EQ(zoomed, 1);
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(leading, 1);
    EXPECT_EQ(find("closeup").overrides.deviceZoomRaw, 1.35);
    EXPECT_EQ(find("closeup").overrides.deviceOffsetYRaw, 0.12);
    EXPECT_EQ(find("frameless").overrides.frameStyleRaw, DeviceFrameStyle::hidden);
    EXPECT_EQ(find("side").overrides.headlinePositionRaw, HeadlinePosition::leading);
    // The escaped bytes are é in UTF-8; the accent is in the shown name only, not in the id.
    EXPECT_EQ(find("rose").name, QString::fromUtf8("Ros\xC3\xA9"));
    EXPECT_EQ(find("linen").overrides.headlineFontRaw, HeadlineFont::palatino);
    EXPECT_EQ(find("arcade").overrides.headlineFontRaw, HeadlineFont::courier);
    EXPECT_EQ(find("neon").overrides.frameTilt3DRaw, -18.0);
}
