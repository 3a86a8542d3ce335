/*
 * Checks how the size and placement of a source image decide its target size and the way it is
 * fitted, and how placements and upload marks behave as plain values. The size tests pass width,
 * height and placement to CreativeAssetSpec::target and compare size and kind together. Their rows
 * also pin the precedence of the rules: the universal shape first, then the placement's own shape,
 * then cropping. The remaining tests cover raw texts, JSON and equality.
 */
#include "app/model/CreativeAssetSpec.h"

#include "app/model/UploadMark.h"

#include <gtest/gtest.h>

namespace {

using Kind = CreativeAssetSpec::Kind;

// Gives failure messages a readable kind. The switch has no default label, so a compiler can warn
// when a new enumerator is left out; the last return covers values outside the enumeration.
const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::asIs:
        return "asIs";
    case Kind::scaled:
        return "scaled";
    case Kind::universal:
        return "universal";
    case Kind::cropped:
        return "cropped";
    }
    return "?";
}

} // namespace

TEST(CreativeAssetSpec, TargetSizeAndFitForEverySourceShape)
{
    const auto header = CreativePlacement::header;
    const auto search = CreativePlacement::searchResults;
    struct Case
    {
        int w, h;
        CreativePlacement placement;
        CreativeAssetSpec::Target expected;
    };
    // The ratios can be followed by hand. 1740 / 1000 is 1.74, just under the universal band's
    // lower edge of about 1.742. 1919 x 1280 is not exactly 3:2 but lies within 2% of it, so it is
    // scaled, while 2000 / 1300 is about 1.538 and is cropped. In the last row twice the width and
    // three times the height both give 4294967292, more than a 32-bit int holds.
    const Case cases[] = {
        // The universal shape wins for either placement.
        {1920, 1080, header, {5244, 2950, Kind::universal}},
        {1920, 1080, search, {5244, 2950, Kind::universal}},
        {5244, 2950, header, {5244, 2950, Kind::universal}},
        // Just outside the 2% band around 5244 / 2950.
        {1740, 1000, header, {3840, 1646, Kind::cropped}},
        // Search results: exact 3:2 within 1920…3840 wide is kept as it is, bounds included.
        {3840, 2560, search, {3840, 2560, Kind::asIs}},
        {1920, 1280, search, {1920, 1280, Kind::asIs}},
        {3000, 2000, search, {3000, 2000, Kind::asIs}},
        {1800, 1200, search, {3840, 2560, Kind::scaled}},
        {4500, 3000, search, {3840, 2560, Kind::scaled}},
        {1919, 1280, search, {3840, 2560, Kind::scaled}},
        {2000, 1300, search, {3840, 2560, Kind::cropped}},
        {3840, 1646, search, {3840, 2560, Kind::cropped}},
        // Header.
        {3840, 1646, header, {3840, 1646, Kind::asIs}},
        {1920, 823, header, {3840, 1646, Kind::scaled}},
        {7680, 3292, header, {3840, 1646, Kind::scaled}},
        {3000, 1000, header, {3840, 1646, Kind::cropped}},
        {3000, 2000, header, {3840, 1646, Kind::cropped}},
        // No usable size: the standard size without dividing by zero.
        {0, 0, header, {3840, 1646, Kind::cropped}},
        {0, 1000, search, {3840, 2560, Kind::cropped}},
        {1000, -5, header, {3840, 1646, Kind::cropped}},
        {-1920, -1080, search, {3840, 2560, Kind::cropped}},
        // Large sources do not overflow the exact 3:2 test.
        {2147483646, 1431655764, search, {3840, 2560, Kind::scaled}},
    };
    for (const Case &c : cases) {
        const auto got = CreativeAssetSpec::target(c.w, c.h, c.placement);
        // A failing row does not end the loop, so one run lists all mismatches with their input.
        EXPECT_EQ(got, c.expected) << c.w << "x" << c.h << " " << rawValue(c.placement).toStdString() << " -> "
                                   << got.width << "x" << got.height << " " << kindName(got.kind);
    }
}

// The band reaches from 1.5 x 0.98 = 1.47 to 1.5 x 1.02 = 1.53; the heights of 1000 put each ratio
// 0.001 inside or outside an edge.
TEST(CreativeAssetSpec, TwoPercentBandAroundThreeByTwo)
{
    EXPECT_EQ(CreativeAssetSpec::target(1529, 1000, CreativePlacement::searchResults).kind, Kind::scaled);
    EXPECT_EQ(CreativeAssetSpec::target(1471, 1000, CreativePlacement::searchResults).kind, Kind::scaled);
    EXPECT_EQ(CreativeAssetSpec::target(1531, 1000, CreativePlacement::searchResults).kind, Kind::cropped);
    EXPECT_EQ(CreativeAssetSpec::target(1469, 1000, CreativePlacement::searchResults).kind, Kind::cropped);
}

TEST(CreativePlacement, RawTextsAndJson)
{
    EXPECT_EQ(allCases<CreativePlacement>(),
        (QList<CreativePlacement> {CreativePlacement::header, CreativePlacement::searchResults}));
    EXPECT_EQ(rawValue(CreativePlacement::searchResults), QString("searchResults"));
    EXPECT_EQ(fromRaw<CreativePlacement>(u"header"), CreativePlacement::header);
    // Matching is exact: a different case, a mere prefix and the empty text all give no placement.
    for (const char16_t *bad : {u"Header", u"search", u"searchresults", u""})
        EXPECT_FALSE(fromRaw<CreativePlacement>(QStringView(bad))) << QString::fromUtf16(bad).toStdString();

    for (CreativePlacement p : allCases<CreativePlacement>())
        EXPECT_EQ(fromJson<CreativePlacement>(toJson(p)), p);
    // An unknown text and a JSON null fail with the same exception type, so a caller needs one
    // handler for both.
    EXPECT_THROW(fromJson<CreativePlacement>(QJsonValue("search")), JsonDecodeError);
    EXPECT_THROW(fromJson<CreativePlacement>(QJsonValue()), JsonDecodeError);
}

TEST(UploadMark, EqualityComparesKindAndMessage)
{
    EXPECT_EQ(UploadMark::done(), UploadMark::done());
    // Both marks have an empty message here, so the kind alone has to keep them apart.
    EXPECT_NE(UploadMark::failed(QString()), UploadMark::done());
    EXPECT_EQ(UploadMark::failed("Timed out"), UploadMark::failed("Timed out"));
    EXPECT_NE(UploadMark::failed("Timed out"), UploadMark::failed("timed out"));
    EXPECT_TRUE(UploadMark::failed("x").isFailed());
    EXPECT_EQ(UploadMark::failed("x").message(), QString("x"));
    EXPECT_TRUE(UploadMark::done().message().isEmpty());
}
