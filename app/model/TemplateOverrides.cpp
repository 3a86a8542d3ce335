/*
 * Implements the parts of the style record that need more than a default: clamped accessors, the
 * dropping of device effects per platform, hashing and JSON. Hashing and both JSON directions walk
 * the same field list, and overloads pick the coding for each field's type. Resolving clears one
 * of two groups of numeric fields on a copy, and keepingFrameEffects puts the stored values of the
 * wider group back after an edit. JSON reading does not clamp numbers, which is why the accessors
 * clamp on reading as well as on writing.
 */
#include "app/model/TemplateOverrides.h"

#include <QJsonObject>
#include <QLatin1StringView>
#include <array>

namespace {

using Overrides = TemplateOverrides;

// Every field with its JSON key, in declaration order; the one list that coding, hashing and
// the tests walk, so a new field cannot be forgotten in one of them.
template <typename F> void forEachField(F &&f)
{
    // The callback receives member pointers of differing types, so it has to be generic. The key
    // is the text found in stored JSON: after renaming one, data under the old key would be
    // ignored as unknown. The order of the calls also feeds into the hash.
    f("backgroundModeRaw", &Overrides::backgroundModeRaw);
    f("backgroundPrimaryHex", &Overrides::backgroundPrimaryHex);
    f("backgroundSecondaryHex", &Overrides::backgroundSecondaryHex);
    f("gradientDirectionRaw", &Overrides::gradientDirectionRaw);
    f("backgroundImagePath", &Overrides::backgroundImagePath);
    f("aiArtAngleRaw", &Overrides::aiArtAngleRaw);
    f("aiArtPrompt", &Overrides::aiArtPrompt);
    f("aiArtModeRaw", &Overrides::aiArtModeRaw);
    f("deviceHiddenRaw", &Overrides::deviceHiddenRaw);
    f("frameStyleRaw", &Overrides::frameStyleRaw);
    f("realDeviceRaw", &Overrides::realDeviceRaw);
    f("clearWhiteRaw", &Overrides::clearWhiteRaw);
    f("frameGlowRaw", &Overrides::frameGlowRaw);
    f("frameGlowColorHex", &Overrides::frameGlowColorHex);
    f("frameThicknessRaw", &Overrides::frameThicknessRaw);
    f("frameRotationRaw", &Overrides::frameRotationRaw);
    f("frameDepthRaw", &Overrides::frameDepthRaw);
    f("frameTilt3DRaw", &Overrides::frameTilt3DRaw);
    f("frameBrightnessRaw", &Overrides::frameBrightnessRaw);
    f("frameSaturationRaw", &Overrides::frameSaturationRaw);
    f("deviceZoomRaw", &Overrides::deviceZoomRaw);
    f("frameInsetRaw", &Overrides::frameInsetRaw);
    f("frameTilt3DXRaw", &Overrides::frameTilt3DXRaw);
    f("frameReflectionRaw", &Overrides::frameReflectionRaw);
    f("vignetteRaw", &Overrides::vignetteRaw);
    f("headlineOffsetXRaw", &Overrides::headlineOffsetXRaw);
    f("headlineOffsetYRaw", &Overrides::headlineOffsetYRaw);
    f("deviceOffsetXRaw", &Overrides::deviceOffsetXRaw);
    f("deviceOffsetYRaw", &Overrides::deviceOffsetYRaw);
    f("headlineColorHex", &Overrides::headlineColorHex);
    f("headlineFontRaw", &Overrides::headlineFontRaw);
    f("headlineWeightRaw", &Overrides::headlineWeightRaw);
    f("headlineItalicRaw", &Overrides::headlineItalicRaw);
    f("headlineAlignmentRaw", &Overrides::headlineAlignmentRaw);
    f("headlinePositionRaw", &Overrides::headlinePositionRaw);
    f("headlineInFrontRaw", &Overrides::headlineInFrontRaw);
    f("headlinePreviewSizeRaw", &Overrides::headlinePreviewSizeRaw);
    f("isMarketingRaw", &Overrides::isMarketingRaw);
    f("logoLockupStyleRaw", &Overrides::logoLockupStyleRaw);
    f("showsLogoLockupRaw", &Overrides::showsLogoLockupRaw);
    f("showsAwardRaw", &Overrides::showsAwardRaw);
    f("showsStatsRaw", &Overrides::showsStatsRaw);
    f("starRatingRaw", &Overrides::starRatingRaw);
    f("headlineSizeMultiplierRaw", &Overrides::headlineSizeMultiplierRaw);
    f("subtitleSizeMultiplierRaw", &Overrides::subtitleSizeMultiplierRaw);
    f("logoSizeMultiplierRaw", &Overrides::logoSizeMultiplierRaw);
    f("awardSizeMultiplierRaw", &Overrides::awardSizeMultiplierRaw);
    f("statSizeMultiplierRaw", &Overrides::statSizeMultiplierRaw);
    f("padTopRaw", &Overrides::padTopRaw);
    f("padBottomRaw", &Overrides::padBottomRaw);
    f("padLeadingRaw", &Overrides::padLeadingRaw);
    f("padTrailingRaw", &Overrides::padTrailingRaw);
    f("logoColorHex", &Overrides::logoColorHex);
    f("subtitleColorHex", &Overrides::subtitleColorHex);
    f("awardColorHex", &Overrides::awardColorHex);
    f("statColorHex", &Overrides::statColorHex);
    f("posterScreenColorHex", &Overrides::posterScreenColorHex);
    f("accentHex", &Overrides::accentHex);
    f("accentWord", &Overrides::accentWord);
}

using NumberField = std::optional<double> Overrides::*;

// Glow, shadow, rotation, tilt, pitch and reflection: what a display on its stand cannot show.
constexpr std::array<NumberField, 6> standGroup {&Overrides::frameGlowRaw, &Overrides::frameDepthRaw,
    &Overrides::frameRotationRaw, &Overrides::frameTilt3DRaw, &Overrides::frameTilt3DXRaw,
    &Overrides::frameReflectionRaw};

// The stand group plus the picture adjustments; Vision Pro screens draw none of them.
constexpr std::array<NumberField, 11> visionGroup {&Overrides::frameGlowRaw, &Overrides::frameDepthRaw,
    &Overrides::frameRotationRaw, &Overrides::frameTilt3DRaw, &Overrides::frameTilt3DXRaw,
    &Overrides::frameReflectionRaw, &Overrides::frameBrightnessRaw, &Overrides::frameSaturationRaw,
    &Overrides::frameInsetRaw, &Overrides::vignetteRaw, &Overrides::deviceZoomRaw};

// A value at or below the lower bound (NaN included) gives the lower bound.
double clampTo(double value, double low, double high)
{
    // Written as a negation because each comparison with NaN is false; a plain value < low would
    // let NaN through. With bounds 0.5 and 1.8, NaN gives 0.5 and 2.5 gives 1.8.
    if (!(value > low))
        return low;
    return value > high ? high : value;
}

// Numbers have no overload in the shared coding (an int or bool overload would swallow them).
QJsonValue encodeField(double value)
{
    return QJsonValue(value);
}
// Takes the types other than double. A bool lands here because an exact template match beats the
// conversion to double, so it is written as a JSON boolean and not as a number.
template <typename T> QJsonValue encodeField(const T &value)
{
    return toJson(value);
}

void decodeField(const QJsonValue &json, double &out)
{
    if (!json.isDouble())
        throw JsonDecodeError(QStringLiteral("expected a number"));
    out = json.toDouble();
}
template <typename T> void decodeField(const QJsonValue &json, T &out)
{
    fromJson(json, out);
}

// Which group of fields a platform drops: none, standGroup or visionGroup.
enum class Resolution { unchanged, standDrops, visionDrops };

// The one decision shared by resolved and dropsFrameEffects, which keeps their answers in step.
Resolution resolutionFor(const Overrides &value, TargetPlatform platform)
{
    if (platform == TargetPlatform::visionos)
        return Resolution::visionDrops;
    // An unset realDeviceRaw counts as false, the same default realDevice() uses, so an untouched
    // record on a Mac or TV is left unchanged.
    if ((platform == TargetPlatform::macos || platform == TargetPlatform::tvos) && value.realDeviceRaw.value_or(false))
        return Resolution::standDrops;
    return Resolution::unchanged;
}

} // namespace

double TemplateOverrides::starRating() const
{
    // Unset reads as 5. A stored 7, which JSON can bring in, reads as 5 while the field itself
    // keeps 7.
    return clampTo(starRatingRaw.value_or(5), 0, 5);
}
void TemplateOverrides::setStarRating(double value)
{
    // Stores the clamped number, so -1 and NaN both end up as 0.
    starRatingRaw = clampTo(value, 0, 5);
}

double TemplateOverrides::headlineSizeMultiplier() const
{
    // Unset reads as 1, the neutral factor; the other size factors below follow the same pattern
    // and range.
    return clampTo(headlineSizeMultiplierRaw.value_or(1), 0.5, 1.8);
}
void TemplateOverrides::setHeadlineSizeMultiplier(double value)
{
    headlineSizeMultiplierRaw = clampTo(value, 0.5, 1.8);
}
double TemplateOverrides::subtitleSizeMultiplier() const
{
    return clampTo(subtitleSizeMultiplierRaw.value_or(1), 0.5, 1.8);
}
void TemplateOverrides::setSubtitleSizeMultiplier(double value)
{
    subtitleSizeMultiplierRaw = clampTo(value, 0.5, 1.8);
}
double TemplateOverrides::logoSizeMultiplier() const
{
    return clampTo(logoSizeMultiplierRaw.value_or(1), 0.5, 1.8);
}
void TemplateOverrides::setLogoSizeMultiplier(double value)
{
    logoSizeMultiplierRaw = clampTo(value, 0.5, 1.8);
}
double TemplateOverrides::awardSizeMultiplier() const
{
    return clampTo(awardSizeMultiplierRaw.value_or(1), 0.5, 1.8);
}
void TemplateOverrides::setAwardSizeMultiplier(double value)
{
    awardSizeMultiplierRaw = clampTo(value, 0.5, 1.8);
}
double TemplateOverrides::statSizeMultiplier() const
{
    return clampTo(statSizeMultiplierRaw.value_or(1), 0.5, 1.8);
}
void TemplateOverrides::setStatSizeMultiplier(double value)
{
    statSizeMultiplierRaw = clampTo(value, 0.5, 1.8);
}

double TemplateOverrides::padTop() const
{
    // The default applies only when the field is unset: a stored 0 stays 0 and gives no margin.
    // Top and bottom have different defaults, while leading and trailing share one.
    return clampTo(padTopRaw.value_or(0.081), 0, 0.2);
}
void TemplateOverrides::setPadTop(double value)
{
    padTopRaw = clampTo(value, 0, 0.2);
}
double TemplateOverrides::padBottom() const
{
    return clampTo(padBottomRaw.value_or(0.09), 0, 0.2);
}
void TemplateOverrides::setPadBottom(double value)
{
    padBottomRaw = clampTo(value, 0, 0.2);
}
double TemplateOverrides::padLeading() const
{
    return clampTo(padLeadingRaw.value_or(0.062), 0, 0.2);
}
void TemplateOverrides::setPadLeading(double value)
{
    padLeadingRaw = clampTo(value, 0, 0.2);
}
double TemplateOverrides::padTrailing() const
{
    return clampTo(padTrailingRaw.value_or(0.062), 0, 0.2);
}
void TemplateOverrides::setPadTrailing(double value)
{
    padTrailingRaw = clampTo(value, 0, 0.2);
}

// Works on a copy, so the stored record keeps its values. A dropped field becomes unset, not zero:
// frameGlow() on the result returns its default of 0.25. Since realDeviceRaw is not cleared,
// resolving the result again for the same platform changes nothing.
TemplateOverrides TemplateOverrides::resolved(TargetPlatform platform) const
{
    TemplateOverrides copy = *this;
    switch (resolutionFor(*this, platform)) {
    case Resolution::visionDrops:
        for (NumberField field : visionGroup)
            (copy.*field).reset();
        break;
    case Resolution::standDrops:
        for (NumberField field : standGroup)
            (copy.*field).reset();
        break;
    case Resolution::unchanged:
        break;
    }
    return copy;
}

bool TemplateOverrides::dropsFrameEffects(TargetPlatform platform) const
{
    return resolutionFor(*this, platform) != Resolution::unchanged;
}

TemplateOverrides TemplateOverrides::keepingFrameEffects(const TemplateOverrides &stored) const
{
    TemplateOverrides copy = *this;
    // visionGroup contains all of standGroup, so this one loop covers whatever resolved may have
    // cleared, and it must stay the wider group. With a stored glow of 0.6, resolving for visionos
    // unsets it and this brings 0.6 back. The platform plays no part: all eleven fields come from
    // stored, replacing values set in this record.
    for (NumberField field : visionGroup)
        copy.*field = stored.*field;
    return copy;
}

size_t qHash(const TemplateOverrides &value, size_t seed) noexcept
{
    forEachField([&](const char *, auto member) {
        const auto &field = value.*member;
        // The flag separates an unset field from one set to zero or to an empty text. Each result
        // seeds the next step, so the same value in two different fields leads to different input
        // for the hash.
        seed = field ? qHashMulti(seed, true, *field) : qHashMulti(seed, false);
    });
    return seed;
}

QJsonValue toJson(const TemplateOverrides &value)
{
    QJsonObject object;
    forEachField([&](const char *key, auto member) {
        // Only set fields are written, so an untouched record becomes an empty object and still
        // follows the defaults when read back.
        if (const auto &field = value.*member)
            object.insert(QLatin1StringView(key), encodeField(*field));
    });
    return object;
}

void fromJson(const QJsonValue &json, TemplateOverrides &out)
{
    if (!json.isObject())
        throw JsonDecodeError(QStringLiteral("expected a style object"));
    const QJsonObject object = json.toObject();
    // Decoding fills a fresh record that replaces out only at the end. A throw therefore leaves
    // out as it was, and a key missing from the JSON ends up unset instead of keeping the old
    // value.
    TemplateOverrides result;
    forEachField([&](const char *key, auto member) {
        const QJsonValue field = object.value(QLatin1StringView(key));
        // Leaves only this call of the lambda; the walk goes on with the next field.
        if (field.isUndefined() || field.isNull())
            return;
        // Dereferencing a member pointer yields a reference to the optional, so the reference is
        // stripped before asking for the type it holds.
        typename std::remove_reference_t<decltype(result.*member)>::value_type decoded {};
        try {
            decodeField(field, decoded);
        } catch (const JsonDecodeError &error) {
            // Puts the key in front of the message, as in "padTopRaw: expected a number", since
            // the inner decoders do not know which field they read.
            throw JsonDecodeError(QLatin1StringView(key) + QStringLiteral(": ") + QString::fromUtf8(error.what()));
        }
        result.*member = std::move(decoded);
    });
    out = std::move(result);
}
