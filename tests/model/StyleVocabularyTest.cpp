/*
 * Guards the raw texts of the style enumerations, so that a renamed, dropped or reordered case
 * fails here. `rawTexts` walks all cases of one type, sends each through its raw text and through
 * JSON and back, and returns the texts for comparison with a fixed list. The other tests cover
 * refused texts, font labels and typefaces, and the headline positions that sit beside.
 */
#include "app/model/StyleVocabulary.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The raw texts of every case in allCases order, each one read back to the same case.
template <typename E> QStringList rawTexts()
{
    QStringList texts;
    for (E value : allCases<E>()) {
        texts.append(rawValue(value));
        // A failed round trip is recorded without stopping the walk, so the caller still gets the
        // full list to compare.
        EXPECT_EQ(fromRaw<E>(rawValue(value)), value);
        EXPECT_EQ(fromJson<E>(toJson(value)), value);
    }
    return texts;
}

} // namespace

TEST(StyleVocabulary, EveryEnumerationListsItsRawTextsInPickerOrder)
{
    EXPECT_EQ(rawTexts<BackgroundMode>(), QStringList({"solid", "gradient", "image"}));
    EXPECT_EQ(rawTexts<GradientDirection>(),
        QStringList({"topLeadingToBottomTrailing", "topToBottom", "leadingToTrailing", "bottomLeadingToTopTrailing"}));
    EXPECT_EQ(rawTexts<DeviceFrameStyle>(), QStringList({"hidden", "black", "silver", "white"}));
    // The first three are generic designs with lower-case texts; the rest use the typeface name
    // itself, spaces and capitals included.
    EXPECT_EQ(rawTexts<HeadlineFont>(),
        QStringList({"system", "rounded", "serif", "New York", "Avenir Next", "Helvetica Neue", "Georgia", "Palatino",
            "Courier New", "Menlo", "Futura", "Marker Felt"}));
    EXPECT_EQ(rawTexts<HeadlineWeight>(), QStringList({"regular", "bold"}));
    EXPECT_EQ(rawTexts<HeadlineAlignment>(), QStringList({"leading", "center", "trailing"}));
    EXPECT_EQ(rawTexts<HeadlinePosition>(), QStringList({"top", "middle", "bottom", "leading", "trailing"}));
    EXPECT_EQ(rawTexts<LogoLockupStyle>(), QStringList({"both", "logoOnly", "nameOnly"}));
    EXPECT_EQ(rawTexts<AIArtAngle>(), QStringList({"outcome", "useCase", "acclaim", "problemSolution", "custom"}));
}

TEST(StyleVocabulary, UnlistedTextsReadAsNoValue)
{
    EXPECT_FALSE(fromRaw<DeviceFrameStyle>(u"gold"));
    EXPECT_FALSE(fromRaw<HeadlineFont>(u"courier")); // the case name is not its raw text
    EXPECT_FALSE(fromRaw<HeadlineFont>(u"courier new"));
    EXPECT_FALSE(fromRaw<HeadlineFont>(u"newYork"));
    EXPECT_FALSE(fromRaw<AIArtAngle>(u"UseCase"));
    EXPECT_FALSE(fromRaw<BackgroundMode>(u""));
    // `fromRaw` answers an unknown text with no value, while `fromJson` throws for it.
    EXPECT_THROW(fromJson<DeviceFrameStyle>(QJsonValue("gold")), JsonDecodeError);
    // A number is refused by its type, even though 700 is the font weight that bold maps to.
    EXPECT_THROW(fromJson<HeadlineWeight>(QJsonValue(700)), JsonDecodeError);
}

TEST(StyleVocabulary, HeadlineFontLabelsAndTypefaces)
{
    EXPECT_EQ(displayName(HeadlineFont::system), QString("System (SF Pro)"));
    EXPECT_EQ(displayName(HeadlineFont::rounded), QString("System Rounded"));
    EXPECT_EQ(displayName(HeadlineFont::serif), QString("System Serif"));
    EXPECT_EQ(displayName(HeadlineFont::courier), QString("Courier New"));
    EXPECT_EQ(displayName(HeadlineFont::markerFelt), QString("Marker Felt"));

    using Design = HeadlineTypeface::Design;
    // Generic designs leave the family name empty; only `Design::family` carries one. Bold maps to
    // 700 and regular to 400, and a size such as 12.5 is kept unrounded.
    EXPECT_EQ(font(HeadlineFont::rounded, 40, fontWeight(HeadlineWeight::bold), false),
        (HeadlineTypeface {Design::rounded, {}, 40, 700, false}));
    EXPECT_EQ(font(HeadlineFont::system, 12.5, fontWeight(HeadlineWeight::regular), true),
        (HeadlineTypeface {Design::standard, {}, 12.5, 400, true}));
    EXPECT_EQ(font(HeadlineFont::avenirNext, 64, 700, true),
        (HeadlineTypeface {Design::family, "Avenir Next", 64, 700, true}));
}

TEST(StyleVocabulary, OnlyLeadingAndTrailingSitBeside)
{
    // Walking all cases means a newly added position is expected not to sit beside unless this
    // condition names it.
    for (HeadlinePosition p : allCases<HeadlinePosition>())
        EXPECT_EQ(isBeside(p), p == HeadlinePosition::leading || p == HeadlinePosition::trailing)
            << rawValue(p).toStdString();
}
