#pragma once

#include "app/model/JsonCoding.h"
#include "app/model/RawValue.h"

#include <QHashFunctions>
#include <QString>

// The style enumerations of a composed screenshot (the fields of TemplateOverrides). Each is
// stored as its raw text; allCases<T>() gives the cases in the order pickers show them.

enum class BackgroundMode {
    solid,
    gradient,
    image,
};

enum class GradientDirection {
    topLeadingToBottomTrailing,
    topToBottom,
    leadingToTrailing,
    bottomLeadingToTopTrailing,
};

// `hidden` draws the screenshot unframed, with no device chassis around it.
enum class DeviceFrameStyle {
    hidden,
    black,
    silver,
    white,
};

// The first three raw texts are keywords for the system font's designs; the others are the font
// family names, looked up by exactly that name.
enum class HeadlineFont {
    system,
    rounded,
    serif,
    newYork,
    avenirNext,
    helveticaNeue,
    georgia,
    palatino,
    courier,
    menlo,
    futura,
    markerFelt,
};

enum class HeadlineWeight {
    regular,
    bold,
};

enum class HeadlineAlignment {
    leading,
    center,
    trailing,
};

enum class HeadlinePosition {
    top,
    middle,
    bottom,
    leading,
    trailing,
};

enum class LogoLockupStyle {
    both,
    logoOnly,
    nameOnly,
};

// The angle of an AI-designed background (TemplateOverrides::aiArtAngleRaw holds its raw text).
enum class AIArtAngle {
    outcome,
    useCase,
    acclaim,
    problemSolution,
    custom,
};

QString rawValue(BackgroundMode value);
template <> std::optional<BackgroundMode> fromRaw<BackgroundMode>(QStringView text);
template <> const QList<BackgroundMode> &allCases<BackgroundMode>();
QJsonValue toJson(BackgroundMode value);
void fromJson(const QJsonValue &json, BackgroundMode &out);
inline size_t qHash(BackgroundMode value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}

QString rawValue(GradientDirection value);
// The picker row of a gradient direction: "↘ Diagonal", "↓ Vertical", "→ Horizontal",
// "↗ Diagonal up" (shown as written, not translated).
QString gradientDirectionLabel(GradientDirection direction);
template <> std::optional<GradientDirection> fromRaw<GradientDirection>(QStringView text);
template <> const QList<GradientDirection> &allCases<GradientDirection>();
QJsonValue toJson(GradientDirection value);
void fromJson(const QJsonValue &json, GradientDirection &out);
inline size_t qHash(GradientDirection value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}

QString rawValue(DeviceFrameStyle value);
template <> std::optional<DeviceFrameStyle> fromRaw<DeviceFrameStyle>(QStringView text);
template <> const QList<DeviceFrameStyle> &allCases<DeviceFrameStyle>();
QJsonValue toJson(DeviceFrameStyle value);
void fromJson(const QJsonValue &json, DeviceFrameStyle &out);
inline size_t qHash(DeviceFrameStyle value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}

QString rawValue(HeadlineFont value);
template <> std::optional<HeadlineFont> fromRaw<HeadlineFont>(QStringView text);
template <> const QList<HeadlineFont> &allCases<HeadlineFont>();
QJsonValue toJson(HeadlineFont value);
void fromJson(const QJsonValue &json, HeadlineFont &out);
inline size_t qHash(HeadlineFont value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}

QString rawValue(HeadlineWeight value);
template <> std::optional<HeadlineWeight> fromRaw<HeadlineWeight>(QStringView text);
template <> const QList<HeadlineWeight> &allCases<HeadlineWeight>();
QJsonValue toJson(HeadlineWeight value);
void fromJson(const QJsonValue &json, HeadlineWeight &out);
inline size_t qHash(HeadlineWeight value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}

QString rawValue(HeadlineAlignment value);
template <> std::optional<HeadlineAlignment> fromRaw<HeadlineAlignment>(QStringView text);
template <> const QList<HeadlineAlignment> &allCases<HeadlineAlignment>();
QJsonValue toJson(HeadlineAlignment value);
void fromJson(const QJsonValue &json, HeadlineAlignment &out);
inline size_t qHash(HeadlineAlignment value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}

QString rawValue(HeadlinePosition value);
template <> std::optional<HeadlinePosition> fromRaw<HeadlinePosition>(QStringView text);
template <> const QList<HeadlinePosition> &allCases<HeadlinePosition>();
QJsonValue toJson(HeadlinePosition value);
void fromJson(const QJsonValue &json, HeadlinePosition &out);
inline size_t qHash(HeadlinePosition value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}

QString rawValue(LogoLockupStyle value);
template <> std::optional<LogoLockupStyle> fromRaw<LogoLockupStyle>(QStringView text);
template <> const QList<LogoLockupStyle> &allCases<LogoLockupStyle>();
QJsonValue toJson(LogoLockupStyle value);
void fromJson(const QJsonValue &json, LogoLockupStyle &out);
inline size_t qHash(LogoLockupStyle value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}

QString rawValue(AIArtAngle value);
template <> std::optional<AIArtAngle> fromRaw<AIArtAngle>(QStringView text);
template <> const QList<AIArtAngle> &allCases<AIArtAngle>();
QJsonValue toJson(AIArtAngle value);
void fromJson(const QJsonValue &json, AIArtAngle &out);
inline size_t qHash(AIArtAngle value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}

// The label of the font picker ("System (SF Pro)", "Courier New", …).
QString displayName(HeadlineFont font);

// The text block sits beside the device (leading or trailing) rather than above, on or below it.
bool isBeside(HeadlinePosition position);

// The font weight a headline weight stands for, on the 100…900 scale (regular 400, bold 700).
int fontWeight(HeadlineWeight weight);

// What a headline is drawn with. The model names the typeface; the renderer's font catalogue
// maps the system designs and the family names onto the fonts installed here, falling back
// quietly when a family is missing.
struct HeadlineTypeface
{
    enum class Design {
        standard, // the system font, default design
        rounded,
        serif,
        family, // the family named in `family`
    };

    Design design = Design::standard;
    QString family; // only for Design::family
    double pointSize = 0;
    int weight = 400; // 100…900
    bool italic = false;

    friend bool operator==(const HeadlineTypeface &, const HeadlineTypeface &) = default;
};

// The headline typeface of `font` at `pointSize` (already scaled to the canvas), with `weight`
// (see fontWeight) and the italic variant when `italic` is set.
HeadlineTypeface font(HeadlineFont font, double pointSize, int weight, bool italic);
