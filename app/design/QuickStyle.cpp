/*
 * Turns a look (layout, type and device effects) and a hue with its saturation into a complete
 * screenshot style. A colour first comes from the images, or from a hex text, as hue and
 * saturation; from these a fixed set of palettes is derived, and one look and one palette are then
 * merged into template overrides. The choice is kept per project as ids plus the two colour
 * numbers, so the palettes are computed again rather than stored. Apart from the store and load
 * pair, the functions keep no changing state.
 */
#include "app/design/QuickStyle.h"

#include "app/core/UserDefaults.h"

#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace QuickStyle {

const QList<Look> &looks()
{
    using F = HeadlineFont;
    using P = HeadlinePosition;
    using D = DeviceFrameStyle;
    using G = GradientDirection;
    const auto bold = HeadlineWeight::bold;
    // Rows are filled by position, and many neighbouring values are plain numbers, so a reordered
    // field in Look could still compile and swap effects silently. Saved specs refer to a row by
    // its id; renaming one leaves those specs pointing at nothing. Being static, the table is
    // built once and the returned reference stays valid.
    static const QList<Look> table {
        {"clean", "clean and modern, flat device, nothing in the way", F::system, bold, 17, P::top, D::black, 0.25, 0,
            0, 0, 0.35, 0.2, 0, 0.15, G::topToBottom},
        {"friendly", "friendly and soft, rounded type, gentle turn", F::rounded, bold, 17, P::top, D::white, 0.25, -14,
            3, 0, 0.4, 0.3, 0, 0.1, G::topToBottom},
        {"editorial", "elegant and editorial, serif headline, calm", F::newYork, bold, 18, P::top, D::silver, 0.25, 0,
            0, 0, 0.3, 0.15, 0, 0.2, G::topLeadingToBottomTrailing},
        {"stage", "premium, device on a glowing stage with a floor reflection", F::system, bold, 16, P::top, D::black,
            0.25, 16, -3, -3, 0.5, 0.45, 0.35, 0.3, G::topToBottom},
        {"dynamic", "energetic and bold, strong angle, punchy type", F::futura, bold, 17, P::top, D::black, 0.25, -22,
            0, 5, 0.55, 0.25, 0.2, 0.3, G::bottomLeadingToTopTrailing},
        {"minimal", "minimal and quiet, slim silver frame, text below the device", F::helveticaNeue, bold, 16,
            P::bottom, D::silver, 0.25, 0, 0, 0, 0.3, 0.1, 0, 0.05, G::topToBottom},
        {"spotlight", "dramatic spotlight, device leaning back, deep vignette", F::avenirNext, bold, 17, P::top,
            D::black, 0.25, 0, 8, 0, 0.45, 0.4, 0, 0.4, G::topToBottom},
        {"playful", "playful and fun, rounded type, tilted device", F::rounded, bold, 18, P::top, D::white, 0.4, 18, 0,
            -6, 0.45, 0.3, 0, 0.15, G::topLeadingToBottomTrailing},
    };
    return table;
}

QString hsbHex(double hue, double saturation, double brightness)
{
    return IconPalette::colour(hue, saturation, brightness).hexString();
}

// Relative luminance as used for WCAG contrast: each sRGB channel is made linear, then weighted by
// how bright the eye sees it. Black gives 0 and white 1.
double luminance(double hue, double saturation, double brightness)
{
    const Color c = IconPalette::colour(hue, saturation, brightness);
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

Palette vividPalette(double hue, double saturation)
{
    // The floor keeps a tint visible for nearly grey colours: saturation 0.2 is raised to 0.35,
    // giving s1 = 0.3675 and s2 = 0.4475. At full saturation they are 0.9 and 0.98.
    const double x = std::max(0.35, saturation);
    const double s1 = std::min(0.9, 1.05 * x);
    const double s2 = std::min(1.0, s1 + 0.08);
    Palette p;
    p.id = QStringLiteral("vivid");
    p.backgroundTopHex = hsbHex(hue, s1, 0.92);
    p.backgroundBottomHex = hsbHex(hue, s2, 0.72);
    // The mean luminance of both gradient ends stands for the whole background. The 0.05 of the
    // contrast formula is already included here, so it must not be added to m again below.
    const double m = (luminance(hue, s1, 0.92) + luminance(hue, s2, 0.72)) / 2 + 0.05;
    const double k = luminance(hue, 0.7, 0.14);
    // White text's contrast against the dark candidate's.
    if (1.05 / m < m / (k + 0.05)) {
        p.textHex = hsbHex(hue, 0.7, 0.14);
        p.mood = QStringLiteral("bold and bright: the app's colour at full strength, dark text");
    } else {
        p.textHex = QStringLiteral("#FFFFFF");
        p.mood = QStringLiteral("bold and saturated: the app's colour at full strength, white text");
    }
    p.glowHex = QStringLiteral("#FFFFFF");
    return p;
}

QList<Palette> palettes(double hue, double saturation)
{
    const double x = std::max(0.35, saturation);
    const double h = std::fmod(hue, 1.0);
    const QString white = QStringLiteral("#FFFFFF");
    return {
        {"deep", "dark and rich: near black fading into a deep shade of the app's colour, white text",
            hsbHex(h, std::min(0.55, 0.7 * x), 0.09), hsbHex(h, std::min(0.75, 0.85 * x), 0.4), white,
            hsbHex(h, std::min(0.8, x), 0.95)},
        vividPalette(hue, x),
        {"light", "light and airy: a pale tint of the app's colour, dark text", hsbHex(h, 0.07, 0.98),
            hsbHex(h, 0.22, 0.89), hsbHex(h, 0.55, 0.16), hsbHex(h, 0.5, 0.9)},
        {"graphite", "sleek and neutral: charcoal with a faint tint of the app's colour, white text",
            hsbHex(h, 0.12, 0.13), hsbHex(h, 0.18, 0.22), white, hsbHex(h, std::min(0.7, x), 0.9)},
    };
}

// The look supplies shape and type, the palette every colour. Gradient mode and centred alignment
// are the same for all looks, and the subtitle shares the headline's colour. Properties not set
// here keep the defaults of a new TemplateOverrides.
TemplateOverrides overrides(const Look &look, const Palette &palette)
{
    TemplateOverrides o;
    o.backgroundModeRaw = BackgroundMode::gradient;
    o.backgroundPrimaryHex = palette.backgroundTopHex;
    o.backgroundSecondaryHex = palette.backgroundBottomHex;
    o.gradientDirectionRaw = look.gradient;
    o.frameStyleRaw = look.frameStyle;
    o.frameGlowRaw = look.glow;
    o.frameGlowColorHex = palette.glowHex;
    o.frameThicknessRaw = look.frameThickness;
    o.frameRotationRaw = look.rotation;
    o.frameDepthRaw = look.depth;
    o.frameTilt3DRaw = look.tilt;
    o.frameTilt3DXRaw = look.tiltX;
    o.frameReflectionRaw = look.reflection;
    o.vignetteRaw = look.vignette;
    o.headlineColorHex = palette.textHex;
    o.subtitleColorHex = palette.textHex;
    o.headlineFontRaw = look.font;
    o.headlineWeightRaw = look.weight;
    o.headlineAlignmentRaw = HeadlineAlignment::center;
    o.headlinePositionRaw = look.position;
    o.headlinePreviewSizeRaw = look.size;
    return o;
}

// The key's exact spelling, upper-case UUID without braces included, is what finds saved styles
// again; changing it orphans them.
QString specKey(const QUuid &projectID)
{
    return QStringLiteral("quickDesign.style.") + projectID.toString(QUuid::WithoutBraces).toUpper();
}

QJsonObject toJson(const Spec &spec)
{
    return {{"lookID", spec.lookID}, {"paletteID", spec.paletteID}, {"hue", spec.hue}, {"saturation", spec.saturation}};
}

// All or nothing: a missing key or a wrong type rejects the whole spec. Number ranges and whether
// the ids still exist are not checked.
std::optional<Spec> specFromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    const QJsonValue look = o.value("lookID"), palette = o.value("paletteID"), hue = o.value("hue"),
                     saturation = o.value("saturation");
    if (!look.isString() || !palette.isString() || !hue.isDouble() || !saturation.isDouble())
        return std::nullopt;
    return Spec {look.toString(), palette.toString(), hue.toDouble(), saturation.toDouble()};
}

// A spec with a non-finite number is dropped silently, and whatever was saved before stays.
void store(const Spec &spec, const QUuid &projectID)
{
    if (!std::isfinite(spec.hue) || !std::isfinite(spec.saturation))
        return; // not encodable as JSON numbers
    UserDefaults::standard().setValue(specKey(projectID), toJson(spec));
}

// An absent entry and an unreadable one both give nothing, so callers cannot tell them apart.
std::optional<Spec> load(const QUuid &projectID)
{
    const auto value = UserDefaults::standard().value(specKey(projectID));
    if (!value)
        return std::nullopt;
    return specFromJson(*value);
}

std::optional<IconPalette::HueSaturation> hueAndSaturation(const QString &hex)
{
    qsizetype start = 0, end = hex.size();
    auto trimmed = [](QChar c) { return c == u'#' || c == u' '; };
    while (start < end && trimmed(hex.at(start)))
        ++start;
    while (end > start && trimmed(hex.at(end - 1)))
        --end;
    if (end - start < 6)
        return std::nullopt;
    // Only the first six characters count: "#3366CC80" is read as 3366CC and the rest is ignored.
    const QStringView digits = QStringView(hex).mid(start, 6);
    for (QChar c : digits) {
        // Non-ASCII characters become 0, which is no hex digit, because isxdigit is undefined for
        // values beyond unsigned char. The check also stops texts such as "0x12AB", whose prefix
        // toUInt would accept in base 16.
        if (!std::isxdigit(c.unicode() < 128 ? int(c.unicode()) : 0))
            return std::nullopt;
    }
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    // For 3366CC the channels are 51, 102 and 204, so 0.2, 0.4 and 0.8. The brightness is dropped,
    // since each palette sets its own.
    const IconPalette::Sample s
        = IconPalette::hsb(((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0);
    return IconPalette::HueSaturation {s.hue, s.saturation};
}

// The first image that yields a colour wins, so list order matters and the icon is asked only
// after every other image has failed. With no result at all the default colour is returned, so
// callers always get one.
IconPalette::HueSaturation brandColour(const QList<QImage> &images, const std::optional<QImage> &icon)
{
    QList<QImage> candidates = images;
    if (icon)
        candidates.append(*icon);
    for (const QImage &image : candidates) {
        if (auto colour = IconPalette::brandColour(std::optional<QImage>(image)))
            return *colour;
    }
    return {defaultHue, defaultSaturation};
}

} // namespace QuickStyle
