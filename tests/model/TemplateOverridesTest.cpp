/*
 * Checks a record of optional style overrides from three sides: what its accessors answer, what
 * resolved() removes for a platform, and how it travels to and from JSON. The members ending in
 * Raw hold what was stored or nothing at all, while the accessors add defaults and limits, so the
 * tests read both to see which of them a rule touches. One table of number fields and one object
 * with all keys feed the tests that must cover the whole record. Each test builds its own records
 * and leaves nothing behind for the next.
 */
#include "app/model/TemplateOverrides.h"

#include <QJsonDocument>
#include <QSet>
#include <gtest/gtest.h>

namespace {

using NumberField = std::optional<double> TemplateOverrides::*;

QJsonObject parse(const char *json)
{
    // Malformed text raises no error here: it ends up as an empty object. The whole-record test
    // guards against that by counting the keys first.
    return QJsonDocument::fromJson(json).object();
}

// Every number field by its JSON key, as written independently of the code's own field list.
struct NumberKey
{
    const char *key;
    // A pointer to member lets one loop reach the same field in different records, as in
    // full.*n.field and visionFull.*n.field.
    NumberField field;
};
// A number field absent from this table is neither put into fullObject() nor checked by the loops,
// so a new one must be added here and raises the total of 59 that the tests state.
const NumberKey numberKeys[] = {
    {"frameGlowRaw", &TemplateOverrides::frameGlowRaw},
    {"frameThicknessRaw", &TemplateOverrides::frameThicknessRaw},
    {"frameRotationRaw", &TemplateOverrides::frameRotationRaw},
    {"frameDepthRaw", &TemplateOverrides::frameDepthRaw},
    {"frameTilt3DRaw", &TemplateOverrides::frameTilt3DRaw},
    {"frameBrightnessRaw", &TemplateOverrides::frameBrightnessRaw},
    {"frameSaturationRaw", &TemplateOverrides::frameSaturationRaw},
    {"deviceZoomRaw", &TemplateOverrides::deviceZoomRaw},
    {"frameInsetRaw", &TemplateOverrides::frameInsetRaw},
    {"frameTilt3DXRaw", &TemplateOverrides::frameTilt3DXRaw},
    {"frameReflectionRaw", &TemplateOverrides::frameReflectionRaw},
    {"vignetteRaw", &TemplateOverrides::vignetteRaw},
    {"headlineOffsetXRaw", &TemplateOverrides::headlineOffsetXRaw},
    {"headlineOffsetYRaw", &TemplateOverrides::headlineOffsetYRaw},
    {"deviceOffsetXRaw", &TemplateOverrides::deviceOffsetXRaw},
    {"deviceOffsetYRaw", &TemplateOverrides::deviceOffsetYRaw},
    {"headlinePreviewSizeRaw", &TemplateOverrides::headlinePreviewSizeRaw},
    {"starRatingRaw", &TemplateOverrides::starRatingRaw},
    {"headlineSizeMultiplierRaw", &TemplateOverrides::headlineSizeMultiplierRaw},
    {"subtitleSizeMultiplierRaw", &TemplateOverrides::subtitleSizeMultiplierRaw},
    {"logoSizeMultiplierRaw", &TemplateOverrides::logoSizeMultiplierRaw},
    {"awardSizeMultiplierRaw", &TemplateOverrides::awardSizeMultiplierRaw},
    {"statSizeMultiplierRaw", &TemplateOverrides::statSizeMultiplierRaw},
    {"padTopRaw", &TemplateOverrides::padTopRaw},
    {"padBottomRaw", &TemplateOverrides::padBottomRaw},
    {"padLeadingRaw", &TemplateOverrides::padLeadingRaw},
    {"padTrailingRaw", &TemplateOverrides::padTrailingRaw},
};

// All 59 keys, each with a value of its own.
QJsonObject fullObject()
{
    // These are the 32 keys that hold no number; the loop below adds the other 27. realDeviceRaw
    // has to stay true, because the macOS half of the full-record test for resolved() depends on
    // it.
    QJsonObject object = parse(R"({
        "backgroundModeRaw": "image", "backgroundPrimaryHex": "#101010", "backgroundSecondaryHex": "#202020",
        "gradientDirectionRaw": "topToBottom", "backgroundImagePath": "background/bg.png",
        "aiArtAngleRaw": "useCase", "aiArtPrompt": "a calm sea", "aiArtModeRaw": "scene",
        "deviceHiddenRaw": true, "frameStyleRaw": "silver", "realDeviceRaw": true, "clearWhiteRaw": true,
        "frameGlowColorHex": "#303030", "headlineColorHex": "#404040", "headlineFontRaw": "Marker Felt",
        "headlineWeightRaw": "regular", "headlineItalicRaw": true, "headlineAlignmentRaw": "trailing",
        "headlinePositionRaw": "leading", "headlineInFrontRaw": true, "isMarketingRaw": true,
        "logoLockupStyleRaw": "nameOnly", "showsLogoLockupRaw": false, "showsAwardRaw": true, "showsStatsRaw": true,
        "logoColorHex": "#505050", "subtitleColorHex": "#606060", "awardColorHex": "#707070",
        "statColorHex": "#808080", "posterScreenColorHex": "#909090", "accentHex": "#A0A0A0", "accentWord": "calm"
    })");
    // Values rise in table order from 0.01 to about 0.27, so two swapped keys are noticed. They
    // ignore the setters' limits: padTopRaw gets about 0.24 although setPadTop() stops at 0.2.
    // That works because reading JSON does not clamp.
    double value = 0.01;
    for (const NumberKey &n : numberKeys) {
        object.insert(QLatin1StringView(n.key), value);
        value += 0.01;
    }
    return object;
}

} // namespace

TEST(TemplateOverrides, EmptyRecordReadsTheDefaults)
{
    const TemplateOverrides empty;
    EXPECT_EQ(empty.backgroundMode(), BackgroundMode::gradient);
    EXPECT_EQ(empty.gradientDirection(), GradientDirection::topLeadingToBottomTrailing);
    EXPECT_EQ(empty.frameStyle(), DeviceFrameStyle::black);
    EXPECT_EQ(empty.headlineFont(), HeadlineFont::system);
    EXPECT_EQ(empty.headlineWeight(), HeadlineWeight::bold);
    EXPECT_EQ(empty.headlineAlignment(), HeadlineAlignment::center);
    EXPECT_EQ(empty.headlinePosition(), HeadlinePosition::top);
    EXPECT_EQ(empty.logoLockupStyle(), LogoLockupStyle::both);
    EXPECT_FALSE(empty.realDevice() || empty.clearWhite() || empty.headlineItalic() || empty.headlineInFront()
        || empty.showsAward() || empty.showsStats());
    // The one flag tested here that is on by default, so its accessor cannot simply treat unset as
    // false.
    EXPECT_TRUE(empty.showsLogoLockup());

    // Each row pairs an accessor's answer with its expected default. A failure names only the row,
    // counted from 0: row 3 is frameDepth with 0.3.
    const std::pair<double, double> numbers[] = {
        {empty.frameGlow(), 0.25},
        {empty.frameThickness(), 0.25},
        {empty.frameRotation(), 0},
        {empty.frameDepth(), 0.3},
        {empty.frameTilt3D(), 0},
        {empty.frameBrightness(), 0},
        {empty.frameSaturation(), 1},
        {empty.deviceZoom(), 1},
        {empty.frameInset(), 0},
        {empty.frameTilt3DX(), 0},
        {empty.frameReflection(), 0},
        {empty.vignette(), 0},
        {empty.headlineOffsetX(), 0},
        {empty.headlineOffsetY(), 0},
        {empty.deviceOffsetX(), 0},
        {empty.deviceOffsetY(), 0},
        {empty.headlinePreviewSize(), 16},
        {empty.starRating(), 5},
        {empty.headlineSizeMultiplier(), 1},
        {empty.subtitleSizeMultiplier(), 1},
        {empty.logoSizeMultiplier(), 1},
        {empty.awardSizeMultiplier(), 1},
        {empty.statSizeMultiplier(), 1},
        {empty.padTop(), 0.081},
        {empty.padBottom(), 0.09},
        {empty.padLeading(), 0.062},
        {empty.padTrailing(), 0.062},
    };
    for (std::size_t i = 0; i < std::size(numbers); ++i)
        EXPECT_DOUBLE_EQ(numbers[i].first, numbers[i].second) << "row " << i;
    EXPECT_EQ(empty, TemplateOverrides());
}

TEST(TemplateOverrides, ClampedAccessorsStoreClampedAndReadStoredValuesClamped)
{
    struct Case
    {
        // The setter and the raw field it writes are paired by hand, so a case can look past the
        // clamping accessor at what was really stored.
        void (TemplateOverrides::*set)(double);
        NumberField field;
        // For the star rating, 7 is stored as 5 and -1 as 0, while 3.5 lies inside the range and
        // stays 3.5, so ratings are not rounded to whole stars.
        double written, stored;
    };
    const Case cases[] = {
        {&TemplateOverrides::setStarRating, &TemplateOverrides::starRatingRaw, 7, 5},
        {&TemplateOverrides::setStarRating, &TemplateOverrides::starRatingRaw, -1, 0},
        {&TemplateOverrides::setStarRating, &TemplateOverrides::starRatingRaw, 3.5, 3.5},
        {&TemplateOverrides::setHeadlineSizeMultiplier, &TemplateOverrides::headlineSizeMultiplierRaw, 0.2, 0.5},
        {&TemplateOverrides::setHeadlineSizeMultiplier, &TemplateOverrides::headlineSizeMultiplierRaw, 3, 1.8},
        {&TemplateOverrides::setStatSizeMultiplier, &TemplateOverrides::statSizeMultiplierRaw, 1.8, 1.8},
        {&TemplateOverrides::setPadTop, &TemplateOverrides::padTopRaw, 0.5, 0.2},
        {&TemplateOverrides::setPadTop, &TemplateOverrides::padTopRaw, -0.1, 0},
        {&TemplateOverrides::setPadTrailing, &TemplateOverrides::padTrailingRaw, 0.1, 0.1},
        // A value that is no number at all lands on the lower bound rather than being kept.
        {&TemplateOverrides::setLogoSizeMultiplier, &TemplateOverrides::logoSizeMultiplierRaw,
            std::numeric_limits<double>::quiet_NaN(), 0.5},
    };
    for (const Case &c : cases) {
        // A fresh record per case, so a value left by an earlier setter cannot satisfy the check.
        TemplateOverrides record;
        (record.*c.set)(c.written);
        // Has to stop the test on an empty optional, because dereferencing one in the next line is
        // undefined.
        ASSERT_TRUE(record.*c.field);
        // This also catches a NaN that was kept, since NaN compares unequal to everything.
        EXPECT_DOUBLE_EQ(*(record.*c.field), c.stored) << "written " << c.written;
    }

    // Unclamped setters store as given.
    TemplateOverrides record;
    // -400 is more than a full turn, yet it is neither clamped nor wrapped round to -40.
    record.setFrameRotation(-400);
    EXPECT_EQ(record.frameRotationRaw, -400);

    // Stored values from outside are clamped on reading and stay as stored.
    TemplateOverrides stored = fromJson<TemplateOverrides>(parse(R"({"starRatingRaw": 7, "padBottomRaw": -3})"));
    EXPECT_DOUBLE_EQ(stored.starRating(), 5);
    EXPECT_DOUBLE_EQ(stored.padBottom(), 0);
    // The limits belong to the accessors: the 7 that just read as 5 is still 7 in the record.
    EXPECT_EQ(stored.starRatingRaw, 7);
    EXPECT_EQ(stored.padBottomRaw, -3);
}

TEST(TemplateOverrides, ResolvedDropsOnlyTheEffectsThePlatformCannotShow)
{
    // One field for each outcome: glow is dropped on visionOS and for a real device on macOS or
    // tvOS, brightness on visionOS only, and the headline colour in neither case.
    TemplateOverrides record;
    record.frameGlowRaw = 0.8;
    record.frameBrightnessRaw = 0.2;
    record.headlineColorHex = "#FFFFFF";

    const TemplateOverrides vision = record.resolved(TargetPlatform::visionos);
    EXPECT_FALSE(vision.frameGlowRaw);
    EXPECT_FALSE(vision.frameBrightnessRaw);
    // A dropped effect becomes unset rather than zero, so the accessor falls back to its default:
    // glow reads 0.25, not 0 and not the stored 0.8.
    EXPECT_DOUBLE_EQ(vision.frameGlow(), 0.25);
    EXPECT_DOUBLE_EQ(vision.frameBrightness(), 0);
    EXPECT_EQ(vision.headlineColorHex, record.headlineColorHex);
    EXPECT_TRUE(record.dropsFrameEffects(TargetPlatform::visionos));
    // The platform decides, not whether a field of the group happens to be set.
    EXPECT_TRUE(TemplateOverrides().dropsFrameEffects(TargetPlatform::visionos));

    // realDeviceRaw is still unset at this point, which is why macOS keeps everything. The same
    // platform drops the glow once the flag is set below.
    EXPECT_EQ(record.resolved(TargetPlatform::macos), record);
    EXPECT_FALSE(record.dropsFrameEffects(TargetPlatform::macos));

    record.realDeviceRaw = true;
    for (TargetPlatform onStand : {TargetPlatform::macos, TargetPlatform::tvos}) {
        const TemplateOverrides standing = record.resolved(onStand);
        EXPECT_FALSE(standing.frameGlowRaw);
        EXPECT_EQ(standing.frameBrightnessRaw, 0.2);
        EXPECT_EQ(standing.realDeviceRaw, true);
        EXPECT_TRUE(record.dropsFrameEffects(onStand));
    }
    // The flag alone changes nothing: on these platforms the record comes back whole even with
    // realDeviceRaw set.
    for (TargetPlatform other : {TargetPlatform::ios, TargetPlatform::ipados, TargetPlatform::android}) {
        EXPECT_EQ(record.resolved(other), record);
        EXPECT_FALSE(record.dropsFrameEffects(other));
    }
    // A stored false behaves like an unset flag.
    record.realDeviceRaw = false;
    EXPECT_EQ(record.resolved(TargetPlatform::tvos), record);

    // Every field of the two groups, set on a full record.
    const TemplateOverrides full = fromJson<TemplateOverrides>(fullObject());
    const TemplateOverrides visionFull = full.resolved(TargetPlatform::visionos);
    // macOS drops its group here only because fullObject() sets realDeviceRaw to true.
    const TemplateOverrides standFull = full.resolved(TargetPlatform::macos);
    const QSet<QString> standKeys {
        "frameGlowRaw", "frameDepthRaw", "frameRotationRaw", "frameTilt3DRaw", "frameTilt3DXRaw", "frameReflectionRaw"};
    // The visionOS group contains the six keys above and adds five of its own.
    const QSet<QString> visionKeys = standKeys
        + QSet<QString> {"frameBrightnessRaw", "frameSaturationRaw", "frameInsetRaw", "vignetteRaw", "deviceZoomRaw"};
    // Both directions are checked: a listed field must be gone and an unlisted one must still be
    // there, so neither a forgotten nor a surplus field in a group goes unnoticed.
    for (const NumberKey &n : numberKeys) {
        EXPECT_EQ((visionFull.*n.field).has_value(), !visionKeys.contains(n.key)) << n.key;
        EXPECT_EQ((standFull.*n.field).has_value(), !standKeys.contains(n.key)) << n.key;
    }
    // This count takes in the colours, texts and flags that the loop does not visit: 59 keys less
    // 6 + 5 dropped ones leaves 48.
    EXPECT_EQ(toJson(visionFull).toObject().size(), 59 - 11);
}

TEST(TemplateOverrides, KeepingFrameEffectsRestoresTheStoredDeviceEffects)
{
    TemplateOverrides stored;
    stored.frameGlowRaw = 0.8;
    stored.deviceZoomRaw = 1.4;
    stored.headlineColorHex = "#000000";

    // An editor shows the resolved record and the user changes the headline colour and a
    // device effect the platform shows anyway.
    TemplateOverrides edited = stored.resolved(TargetPlatform::visionos);
    edited.headlineColorHex = "#FFFFFF";
    edited.frameThicknessRaw = 0.5;
    edited.frameSaturationRaw = 2; // in the Vision Pro group: the stored (unset) value wins

    // Fields of the visionOS group come from the stored record, the others from the edited one.
    // Saving the resolved record without this step would lose the 0.8 glow and the 1.4 zoom, which
    // the editor never showed.
    const TemplateOverrides kept = edited.keepingFrameEffects(stored);
    EXPECT_EQ(kept.frameGlowRaw, 0.8);
    EXPECT_EQ(kept.deviceZoomRaw, 1.4);
    EXPECT_FALSE(kept.frameSaturationRaw);
    EXPECT_EQ(kept.headlineColorHex, QString("#FFFFFF"));
    EXPECT_EQ(kept.frameThicknessRaw, 0.5);
}

TEST(TemplateOverrides, JsonWritesOnlySetFieldsAndReadsBackEqual)
{
    const TemplateOverrides empty;
    // An unset field leaves no key at all, not even a null.
    EXPECT_EQ(toJson(empty), QJsonValue(QJsonObject()));
    EXPECT_EQ(fromJson<TemplateOverrides>(QJsonObject()), empty);

    TemplateOverrides courier;
    courier.headlineFontRaw = HeadlineFont::courier;
    // JSON carries the font's stored name, not the enumerator's: courier is written as "Courier
    // New", and the next test shows that "courier" is refused.
    EXPECT_EQ(toJson(courier), QJsonValue(parse(R"({"headlineFontRaw": "Courier New"})")));

    // Every key: read, checked field by field for numbers, written back identically.
    const QJsonObject object = fullObject();
    // A broken literal or a repeated key would shrink the object, and the checks below would then
    // cover less than the whole record without saying so.
    ASSERT_EQ(object.size(), 59);
    const TemplateOverrides full = fromJson<TemplateOverrides>(object);
    // Exact comparison of doubles is fine here, since the values are only passed through. An unset
    // optional never equals a number, so a key that was not read fails as well.
    for (const NumberKey &n : numberKeys)
        EXPECT_EQ(full.*n.field, object.value(QLatin1StringView(n.key)).toDouble()) << n.key;
    EXPECT_EQ(full.backgroundModeRaw, BackgroundMode::image);
    EXPECT_EQ(full.headlineFontRaw, HeadlineFont::markerFelt);
    EXPECT_EQ(full.showsLogoLockupRaw, false);
    EXPECT_EQ(full.aiArtAngleRaw, QString("useCase"));
    EXPECT_EQ(full.accentWord, QString("calm"));
    EXPECT_EQ(full.posterScreenColorHex, QString("#909090"));
    // Covers the remaining fields that have no check of their own above; the order of keys does
    // not matter to the comparison.
    EXPECT_EQ(toJson(full), QJsonValue(object));
    EXPECT_EQ(fromJson<TemplateOverrides>(toJson(full)), full);
}

TEST(TemplateOverrides, JsonReadingIgnoresUnknownKeysAndNullsButRefusesWrongTypes)
{
    // A null reads as unset, so frameStyleRaw leaves no trace and the result equals a record that
    // never had the key.
    const TemplateOverrides read = fromJson<TemplateOverrides>(
        parse(R"({"frameStyleRaw": null, "futureField": [1, 2], "headlineWeightRaw": "regular", "vignetteRaw": 1})"));
    TemplateOverrides expected;
    expected.headlineWeightRaw = HeadlineWeight::regular;
    expected.vignetteRaw = 1;
    EXPECT_EQ(read, expected);

    // Each object has a single fault, so each refusal is tested alone. Nothing is converted: "0.5"
    // is no number, 1 is no flag and true is no rating.
    for (const char *bad : {
             R"({"frameStyleRaw": "gold"})",
             R"({"headlineFontRaw": "courier"})",
             R"({"frameGlowRaw": "0.5"})",
             R"({"realDeviceRaw": 1})",
             R"({"starRatingRaw": true})",
             R"({"accentWord": 3})",
             R"({"aiArtPrompt": {}})",
         }) {
        EXPECT_THROW(fromJson<TemplateOverrides>(parse(bad)), JsonDecodeError) << bad;
    }
    // The top level must be an object; unlike {}, an array does not pass as an empty record even
    // when it has no elements.
    EXPECT_THROW(fromJson<TemplateOverrides>(QJsonValue("style")), JsonDecodeError);
    EXPECT_THROW(fromJson<TemplateOverrides>(QJsonArray()), JsonDecodeError);
}

TEST(TemplateOverrides, UnsetDiffersFromSetToTheDefault)
{
    TemplateOverrides a;
    TemplateOverrides b;
    // 0.25 is also the default glow, so both records read alike and still compare unequal:
    // equality looks at the optionals, not at the accessors.
    b.frameGlowRaw = 0.25;
    EXPECT_NE(a, b);
    EXPECT_DOUBLE_EQ(a.frameGlow(), b.frameGlow());
    b.frameGlowRaw.reset();
    EXPECT_EQ(a, b);
    // Equal records must hash alike, or lookups in a QSet or QHash would miss them. Different
    // records may share a hash, so the changed copy below is tested only for inequality.
    EXPECT_EQ(qHash(a), qHash(b));

    const TemplateOverrides full = fromJson<TemplateOverrides>(fullObject());
    TemplateOverrides copy = full;
    EXPECT_EQ(qHash(copy), qHash(full));
    copy.accentWord = "sea";
    EXPECT_NE(copy, full);
}
