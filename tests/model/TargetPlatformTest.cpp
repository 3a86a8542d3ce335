/*
 * Holds one table of what each target platform must report and checks the lookup functions against
 * it, then tests how platforms, families and screenshot sizes are read from raw texts and JSON.
 * Raw texts match exactly; an unknown one gives no value from `fromRaw` and an exception from
 * `fromJson`. The size tests rely on the id and label as well as the pixels, because two platforms
 * share the same dimensions.
 */
#include "app/model/TargetPlatform.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

TEST(TargetPlatform, TableMatchesEveryCaseInDeclarationOrder)
{
    struct Row
    {
        TargetPlatform platform;
        QString raw;
        PlatformFamily family;
        QString display;
        QString symbol;
        ScreenshotSize size;
    };
    // The order of the rows matters: each is compared with the case at the same index in
    // `allCases`, so a new platform needs its row at the matching place.
    const QList<Row> rows {
        {TargetPlatform::ios, "ios", PlatformFamily::apple, "iPhone", "iphone", {"iphone", "iPhone 6.9\"", 1290, 2796}},
        {TargetPlatform::iphoneDuo, "iphoneDuo", PlatformFamily::apple, "iPhone Duo", "rectangle.split.2x1",
            {"iphone-duo", "iPhone Duo inner display", 2007, 2853}},
        {TargetPlatform::ipados, "ipados", PlatformFamily::apple, "iPad", "ipad", {"ipad", "iPad 13\"", 2064, 2752}},
        {TargetPlatform::macos, "macos", PlatformFamily::apple, "Mac", "macbook", {"mac", "Mac (Retina)", 2880, 1800}},
        {TargetPlatform::watchos, "watchos", PlatformFamily::apple, "Apple Watch", "applewatch",
            {"watch", "Apple Watch Ultra 3", 422, 514}},
        {TargetPlatform::tvos, "tvos", PlatformFamily::apple, "Apple TV", "appletv",
            {"tv", "Apple TV (4K)", 3840, 2160}},
        {TargetPlatform::visionos, "visionos", PlatformFamily::apple, "Vision Pro", "visionpro",
            {"vision", "Vision Pro", 3840, 2160}},
        {TargetPlatform::android, "android", PlatformFamily::google, "Android", "smartphone",
            {"android-phone", "Android Phone", 1080, 2400}},
        {TargetPlatform::androidTablet, "androidTablet", PlatformFamily::google, "Android Tablet", "ipad.landscape",
            {"android-tablet", "10\" Tablet", 1600, 2560}},
        {TargetPlatform::chromeOS, "chromeOS", PlatformFamily::google, "Chromebook", "laptopcomputer",
            {"chromebook", "Chromebook", 1920, 1080}},
    };
    const QList<TargetPlatform> &cases = allCases<TargetPlatform>();
    // Must stop the test on a mismatch, because the loop below uses the row index on `cases` too.
    ASSERT_EQ(cases.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &r = rows[i];
        SCOPED_TRACE(r.raw.toStdString());
        EXPECT_EQ(cases[i], r.platform);
        EXPECT_EQ(rawValue(r.platform), r.raw);
        EXPECT_EQ(fromRaw<TargetPlatform>(r.raw), r.platform);
        EXPECT_EQ(family(r.platform), r.family);
        EXPECT_EQ(displayName(r.platform), r.display);
        EXPECT_EQ(sfSymbol(r.platform), r.symbol);
        EXPECT_EQ(screenshotSize(r.platform), r.size);
    }
}

TEST(TargetPlatform, RawValuesMatchExactly)
{
    // Neither case nor blanks are forgiven: "chromeos" and "ios " with a trailing space both fail,
    // as does the empty text.
    for (const char16_t *text : {u"iOS", u"Android", u"chromeos", u"", u"ios ", u"IOS"})
        EXPECT_FALSE(fromRaw<TargetPlatform>(QStringView(text))) << QString::fromUtf16(text).toStdString();
    EXPECT_EQ(fromRaw<TargetPlatform>(u"chromeOS"), TargetPlatform::chromeOS);
    EXPECT_EQ(fromRaw<TargetPlatform>(u"androidTablet"), TargetPlatform::androidTablet);
    EXPECT_EQ(fromRaw<PlatformFamily>(u"apple"), PlatformFamily::apple);
    EXPECT_EQ(fromRaw<PlatformFamily>(u"google"), PlatformFamily::google);
    EXPECT_FALSE(fromRaw<PlatformFamily>(u"Apple"));
}

TEST(TargetPlatform, DecodesAListAndRefusesUnknownNames)
{
    const QJsonValue list = QJsonDocument::fromJson(R"(["ios","tvos"])").array();
    EXPECT_EQ(
        fromJson<QList<TargetPlatform>>(list), (QList<TargetPlatform> {TargetPlatform::ios, TargetPlatform::tvos}));
    // Writing the list gives back the same array, so order and raw texts survive in both
    // directions.
    EXPECT_EQ(toJson(QList<TargetPlatform> {TargetPlatform::ios, TargetPlatform::tvos}), list);

    EXPECT_THROW(fromJson<TargetPlatform>(QJsonValue("iOS")), JsonDecodeError);
    EXPECT_THROW(fromJson<TargetPlatform>(QJsonValue(3)), JsonDecodeError);
    // One unknown name refuses the whole list, although "ios" is valid. "watch" is the id of a
    // screenshot size; the platform's raw text is "watchos".
    EXPECT_THROW(
        fromJson<QList<TargetPlatform>>(QJsonDocument::fromJson(R"(["ios","watch"])").array()), JsonDecodeError);
    EXPECT_EQ(toJson(PlatformFamily::google), QJsonValue("google"));
    // "play" names a store in manifest keys, not a family; the family's text is "google".
    EXPECT_THROW(fromJson<PlatformFamily>(QJsonValue("play")), JsonDecodeError);
}

TEST(ScreenshotSize, SlotsWithTheSamePixelsStayDistinct)
{
    EXPECT_NE(screenshotSize(TargetPlatform::tvos), screenshotSize(TargetPlatform::visionos));
    // Unequal values may normally share a hash, so this asks for more than a hash table needs: the
    // id or the label has to enter the hash, since both sizes are 3840 × 2160.
    EXPECT_NE(qHash(screenshotSize(TargetPlatform::tvos)), qHash(screenshotSize(TargetPlatform::visionos)));
    for (TargetPlatform platform : allCases<TargetPlatform>()) {
        const ScreenshotSize size = screenshotSize(platform);
        // The condition names every landscape platform; a new platform is expected to be no wider
        // than it is high until it is added here.
        const bool landscape = platform == TargetPlatform::macos || platform == TargetPlatform::tvos
            || platform == TargetPlatform::visionos || platform == TargetPlatform::chromeOS;
        EXPECT_EQ(size.width > size.height, landscape) << rawValue(platform).toStdString();
    }
}

TEST(ScreenshotSize, JsonRoundTripKeepsTheInchSign)
{
    const ScreenshotSize iphone = screenshotSize(TargetPlatform::ios);
    // Going through real JSON text makes the quote sign in the label pass through escaping and
    // back, which comparing JSON values in memory would not test.
    const QByteArray bytes = QJsonDocument(toJson(iphone).toObject()).toJson(QJsonDocument::Compact);
    EXPECT_TRUE(bytes.contains(R"("label":"iPhone 6.9\"")")) << bytes.toStdString();
    EXPECT_EQ(fromJson<ScreenshotSize>(QJsonDocument::fromJson(bytes).object()), iphone);

    // Every failing object starts from a valid one with a single change, so the exception can come
    // only from that change.
    QJsonObject missingLabel = toJson(iphone).toObject();
    missingLabel.remove("label");
    EXPECT_THROW(fromJson<ScreenshotSize>(missingLabel), JsonDecodeError);
    QJsonObject textWidth = toJson(iphone).toObject();
    // The right digits as text are still refused; the width is not converted from a string.
    textWidth["width"] = "1290";
    EXPECT_THROW(fromJson<ScreenshotSize>(textWidth), JsonDecodeError);
}
