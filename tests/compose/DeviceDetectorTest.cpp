#include "app/compose/DeviceDetector.h"

#include <gtest/gtest.h>

using P = TargetPlatform;
using R = DeviceDetector::Result;

void PrintTo(const R &r, std::ostream *os)
{
    *os << "{" << (r.device ? rawValue(*r.device).toStdString() : "none") << ", [";
    for (P p : r.options)
        *os << rawValue(p).toStdString() << " ";
    *os << "], " << (r.sure ? "sure" : "unsure") << "}";
}

TEST(DeviceDetector, PixelSizeDecidesFirst)
{
    struct Case
    {
        int w, h;
        QList<P> candidates;
        R expected;
    };
    const Case cases[] = {
        // Exact iPhone size: sure, options ordered by aspect distance.
        {1290, 2796, {P::android, P::ios}, {P::ios, {P::ios, P::android}, true}},
        // A size two candidates share: undecided between them.
        {1080, 2340, {P::ios, P::android}, {std::nullopt, {P::ios, P::android}, false}},
        // An iPad store size without iPad among the candidates: no guess; the phone is on the other side of 0.59.
        {2064, 2752, {P::android, P::androidTablet}, {std::nullopt, {P::androidTablet}, false}},
        // Near both phones' shapes: the non-strict one wins, not sure.
        {1000, 2200, {P::ios, P::android}, {P::android, {P::android, P::ios}, false}},
        // A square fits nothing.
        {1000, 1000, {P::ios, P::android}, {std::nullopt, {P::ios, P::android}, false}},
        // Landscape equals portrait.
        {2796, 1290, {P::ios}, {P::ios, {P::ios}, true}},
        // No size: the candidates in platform order.
        {0, 100, {P::chromeOS, P::ios}, {std::nullopt, {P::ios, P::chromeOS}, false}},
        {100, 100, {}, {std::nullopt, {}, false}},
        // Only strict platforms within tolerance, one of them: chosen.
        {1300, 2800, {P::ios, P::ipados}, {P::ios, {P::ios}, false}},
        // Nothing within 0.06: the nearest non-strict platform within 0.12.
        {1100, 2000, {P::android, P::ipados}, {P::android, {P::android}, false}},
        {1000, 1700, {P::android, P::chromeOS}, {P::chromeOS, {P::chromeOS, P::android}, false}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DeviceDetector::matchSize(c.w, c.h, c.candidates), c.expected) << c.w << "x" << c.h;
}

TEST(DeviceDetector, WordsOfThePathConfirmOrChoose)
{
    const QList<P> phones {P::ios, P::android};
    EXPECT_EQ(DeviceDetector::detect(1080, 2340, phones, "/Users/me/shots/pixel_home.png"),
        (R {P::android, {P::ios, P::android}, true}));
    // A size guess confirmed by a word becomes sure; a word naming something else leaves it unsure.
    EXPECT_EQ(
        DeviceDetector::detect(1000, 2200, phones, "/x/android/1.png"), (R {P::android, {P::android, P::ios}, true}));
    EXPECT_EQ(
        DeviceDetector::detect(1000, 2200, phones, "/x/iphone/1.png"), (R {P::android, {P::android, P::ios}, false}));
    // Width 0: words choose among all candidates.
    EXPECT_EQ(DeviceDetector::detect(0, 0, {P::ipados, P::ios}, "/a/iPad/Screens/shot3.png"),
        (R {P::ipados, {P::ios, P::ipados}, true}));
    // "phone" names both phones: both stay in question.
    EXPECT_EQ(DeviceDetector::detect(1080, 2340, phones, "/a/phone shots/1.png"), (R {std::nullopt, phones, false}));
}

TEST(DeviceDetector, NamedPlatformsLooksAtFourPartsFromTheFileUp)
{
    const QList<P> all = allCases<P>();
    EXPECT_EQ(DeviceDetector::namedPlatforms("/a/iPad/Screens/shot3.png", {P::ipados, P::ios}), QList<P> {P::ipados});
    EXPECT_EQ(DeviceDetector::namedPlatforms("/a/b/iphone15_tv.png", all), (QList<P> {P::ios, P::tvos}));
    EXPECT_TRUE(DeviceDetector::namedPlatforms("/a/b/macro.png", {P::macos}).isEmpty());
    EXPECT_EQ(DeviceDetector::namedPlatforms("/a/b/my mac.png", {P::macos}), QList<P> {P::macos});
    EXPECT_EQ(DeviceDetector::namedPlatforms("/x/galaxy tab/1.png", all), QList<P> {P::androidTablet});
    EXPECT_EQ(DeviceDetector::namedPlatforms("/x/Android/1.png", all), (QList<P> {P::android, P::androidTablet}));
    EXPECT_EQ(DeviceDetector::namedPlatforms("/x/tablet/1.png", all), (QList<P> {P::ipados, P::androidTablet}));
    EXPECT_EQ(DeviceDetector::namedPlatforms("/x/iphone duo/1.png", all), QList<P> {P::iphoneDuo});
    // Five levels up is too far.
    EXPECT_TRUE(DeviceDetector::namedPlatforms("/ipad/a/b/c/shot.png", all).isEmpty());
    EXPECT_EQ(DeviceDetector::namedPlatforms("/ipad/b/c/shot.png", all), QList<P> {P::ipados});
    // A name outside the candidates is passed over for the next folder up.
    EXPECT_EQ(DeviceDetector::namedPlatforms("/x/watch/tv/1.png", {P::watchos}), QList<P> {P::watchos});
}

TEST(DeviceDetector, ResolveByFolderUsesSizeFolderAndExclusion)
{
    using S = DeviceDetector::Shot;
    const QList<P> phones {P::ios, P::android};
    const R undecided {std::nullopt, phones, false};
    QList<S> shots {
        {undecided, "/A", {1080, 2340}},
        {undecided, "/A", {1080, 2340}},
        {undecided, "/A", {1080, 2340}},
        {{P::ios, phones, false}, "/C", {1080, 2340}},
        {{std::nullopt, {P::ios, P::ipados}, false}, "/B", {1500, 2000}},
    };
    const auto chosen = DeviceDetector::resolveByFolder(shots, {});
    ASSERT_EQ(chosen.size(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(chosen[i], P::ios) << i;
    EXPECT_EQ(chosen[4], P::ipados);

    // A known placement from the same folder decides; nothing decides without any evidence.
    const QList<S> lone {{undecided, "/D", {10, 20}}};
    EXPECT_EQ(DeviceDetector::resolveByFolder(lone, {{P::android, "/D"}}).front(), P::android);
    const QList<S> two {{undecided, "/D", {10, 20}}};
    EXPECT_EQ(DeviceDetector::resolveByFolder(two, {}).front(), std::nullopt);
}
