/*
 * Keeps one table row per platform and answers lookups by platform from it, so names, symbols and
 * screenshot sizes cannot drift apart. A platform finds its row by its numeric value, while a raw
 * text is found by scanning the rows. The JSON functions sit on top of rawValue and fromRaw and
 * report bad input by throwing JsonDecodeError. The two platform families get the same treatment,
 * with their texts written out in code instead of a table.
 */
#include "app/model/TargetPlatform.h"

#include <array>
#include <string>

namespace {

// The texts must be null-terminated literals, because staticText scans for their end and then
// refers to them in place. The raw name and the slot id are separate keys: ios has raw name "ios"
// but slot id "iphone".
struct PlatformRow
{
    TargetPlatform platform;
    const char16_t *raw;
    PlatformFamily family;
    const char16_t *displayName;
    const char16_t *symbol;
    const char16_t *slotId;
    const char16_t *slotLabel;
    int width;
    int height;
};

// Indexed by the enumeration's value; the single source of platform names and sizes.
constexpr std::array<PlatformRow, 10> platformTable {{
    {TargetPlatform::ios, u"ios", PlatformFamily::apple, u"iPhone", u"iphone", u"iphone", u"iPhone 6.9\"", 1290, 2796},
    {TargetPlatform::iphoneDuo, u"iphoneDuo", PlatformFamily::apple, u"iPhone Duo", u"rectangle.split.2x1",
        u"iphone-duo", u"iPhone Duo inner display", 2007, 2853},
    {TargetPlatform::ipados, u"ipados", PlatformFamily::apple, u"iPad", u"ipad", u"ipad", u"iPad 13\"", 2064, 2752},
    {TargetPlatform::macos, u"macos", PlatformFamily::apple, u"Mac", u"macbook", u"mac", u"Mac (Retina)", 2880, 1800},
    {TargetPlatform::watchos, u"watchos", PlatformFamily::apple, u"Apple Watch", u"applewatch", u"watch",
        u"Apple Watch Ultra 3", 422, 514},
    {TargetPlatform::tvos, u"tvos", PlatformFamily::apple, u"Apple TV", u"appletv", u"tv", u"Apple TV (4K)", 3840,
        2160},
    {TargetPlatform::visionos, u"visionos", PlatformFamily::apple, u"Vision Pro", u"visionpro", u"vision",
        u"Vision Pro", 3840, 2160},
    {TargetPlatform::android, u"android", PlatformFamily::google, u"Android", u"smartphone", u"android-phone",
        u"Android Phone", 1080, 2400},
    {TargetPlatform::androidTablet, u"androidTablet", PlatformFamily::google, u"Android Tablet", u"ipad.landscape",
        u"android-tablet", u"10\" Tablet", 1600, 2560},
    {TargetPlatform::chromeOS, u"chromeOS", PlatformFamily::google, u"Chromebook", u"laptopcomputer", u"chromebook",
        u"Chromebook", 1920, 1080},
}};

// The table lives for the whole process, so its texts are shared rather than copied.
QString staticText(const char16_t *text)
{
    // Builds the string around the literal's own memory, so the text must outlive every QString
    // made from it. The length excludes the terminator.
    return QString::fromRawData(
        reinterpret_cast<const QChar *>(text), static_cast<qsizetype>(std::char_traits<char16_t>::length(text)));
}

// The index is not checked, so the row order must match the enumeration: tvos has value 5 and
// needs the sixth row. A new platform needs its row at the same position.
const PlatformRow &row(TargetPlatform platform)
{
    return platformTable[static_cast<std::size_t>(platform)];
}

} // namespace

QString rawValue(TargetPlatform platform)
{
    return staticText(row(platform).raw);
}

template <> std::optional<TargetPlatform> fromRaw<TargetPlatform>(QStringView text)
{
    for (const PlatformRow &r : platformTable) {
        // The match is exact and case-sensitive: "ios" is found, "iOS" is not.
        if (text == QStringView(r.raw))
            return r.platform;
    }
    return std::nullopt;
}

template <> const QList<TargetPlatform> &allCases<TargetPlatform>()
{
    // Built on the first call and kept until the process ends, so callers may hold on to the
    // reference.
    static const QList<TargetPlatform> cases = [] {
        QList<TargetPlatform> list;
        for (const PlatformRow &r : platformTable)
            list.append(r.platform);
        return list;
    }();
    return cases;
}

QString displayName(TargetPlatform platform)
{
    return staticText(row(platform).displayName);
}

QString sfSymbol(TargetPlatform platform)
{
    return staticText(row(platform).symbol);
}

ScreenshotSize screenshotSize(TargetPlatform platform)
{
    const PlatformRow &r = row(platform);
    return {staticText(r.slotId), staticText(r.slotLabel), r.width, r.height};
}

PlatformFamily family(TargetPlatform platform)
{
    return row(platform).family;
}

QJsonValue toJson(TargetPlatform platform)
{
    return rawValue(platform);
}

void fromJson(const QJsonValue &json, TargetPlatform &out)
{
    if (!json.isString())
        throw JsonDecodeError(QStringLiteral("expected a platform name"));
    // An unknown name throws before the assignment below, so out keeps its old value on failure.
    const auto platform = fromRaw<TargetPlatform>(json.toString());
    if (!platform)
        throw JsonDecodeError(QStringLiteral("unknown platform \"%1\"").arg(json.toString()));
    out = *platform;
}

QString rawValue(PlatformFamily family)
{
    switch (family) {
    case PlatformFamily::apple:
        return QStringLiteral("apple");
    case PlatformFamily::google:
        return QStringLiteral("google");
    }
    // Reached only for a value outside the enumeration, which gives a null string. Having no
    // default label lets the compiler warn when a new family is not handled above.
    return {};
}

template <> std::optional<PlatformFamily> fromRaw<PlatformFamily>(QStringView text)
{
    if (text == u"apple")
        return PlatformFamily::apple;
    if (text == u"google")
        return PlatformFamily::google;
    return std::nullopt;
}

QJsonValue toJson(PlatformFamily family)
{
    return rawValue(family);
}

void fromJson(const QJsonValue &json, PlatformFamily &out)
{
    if (!json.isString())
        throw JsonDecodeError(QStringLiteral("expected a platform family"));
    // Works as for platforms: out is written only after the text has been recognised.
    const auto family = fromRaw<PlatformFamily>(json.toString());
    if (!family)
        throw JsonDecodeError(QStringLiteral("unknown platform family \"%1\"").arg(json.toString()));
    out = *family;
}
