/*
 * Builds the style of a marketing poster from fixed tables and from the colours of the screenshots
 * and the logo. A template names a look and a palette variant; look() finds the first, palette()
 * picks the second out of the list that palettes() derives, accentHex() adds an accent colour, and
 * apply() writes the result into a TemplateOverrides. The pieces are joined by text ids: a palette
 * id is its source, a dash and its variant, and both palette() and accentHex() depend on that
 * form.
 */
#include "app/design/MarketingStyle.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace MarketingStyle {

const QList<Template> &templates()
{
    // Built during the first call, so a translator installed later no longer changes the names.
    // The fourth column must be an id in looks() and the last one a palette variant; both are
    // matched as plain text.
    static const QList<Template> table = [] {
        auto row = [](const char *id, const char *name, const MarketingTemplate &shape, const char *look,
                       const char *variant) {
            return Template {QString::fromLatin1(id), QCoreApplication::translate("MarketingStyle", name), shape,
                QString::fromLatin1(look), QString::fromLatin1(variant)};
        };
        const auto &statement = MarketingTemplate::statement();
        const auto &proof = MarketingTemplate::proof();
        const auto &acclaim = MarketingTemplate::acclaim();
        const auto &launch = MarketingTemplate::launch();
        return QList<Template> {
            row("classic", "Classic", statement, "bold", "native"),
            row("big-numbers", "Big Numbers", proof, "bold", "deep"),
            row("editors-choice", "Editors' Choice", acclaim, "editorial", "light"),
            row("loud", "Loud", statement, "punchy", "vivid"),
            row("calm", "Calm", launch, "luxe", "graphite"),
            row("friendly", "Friendly", launch, "friendly", "light"),
            row("in-a-phone", "In a Phone", statement, "editorial", "deep"),
            row("award-night", "Award Night", acclaim, "bold", "deep"),
            row("clean-close", "Clean Close", launch, "clean", "native"),
            row("bright-stats", "Bright Stats", proof, "punchy", "vivid"),
            row("minimal", "Minimal", statement, "clean", "light"),
            row("luxe-award", "Luxe Award", acclaim, "luxe", "graphite"),
        };
    }();
    return table;
}

const QList<Look> &looks()
{
    using F = HeadlineFont;
    using W = HeadlineWeight;
    using D = DeviceFrameStyle;
    using L = LogoLockupStyle;
    using G = GradientDirection;
    // The values are positional: after font and weight come the headline, subtitle and logo
    // factors, then top, bottom and side padding. For "bold" that is 1.3, 1.05, 1.0, then 0.06,
    // 0.07, 0.05. A field inserted in the middle of Look would shift the values behind it.
    static const QList<Look> table {
        {"bold", "Bold", "loud and confident: heavy geometric type set big, tight margins, no device", F::futura,
            W::bold, 1.3, 1.05, 1.0, 0.06, 0.07, 0.05, D::hidden, L::both, G::bottomLeadingToTopTrailing},
        {"editorial", "Editorial", "elegant and editorial: serif headline, generous margins, in a slim silver phone",
            F::newYork, W::bold, 1.05, 1.0, 0.9, 0.1, 0.11, 0.09, D::silver, L::both, G::topLeadingToBottomTrailing},
        {"clean", "Clean", "clean and modern: system type, balanced spacing, no device", F::system, W::bold, 1.1, 1.0,
            1.0, 0.081, 0.09, 0.062, D::hidden, L::both, G::topToBottom},
        {"friendly", "Friendly", "warm and approachable: rounded type, soft spacing, in a white phone", F::rounded,
            W::bold, 1.1, 1.05, 1.0, 0.09, 0.1, 0.075, D::white, L::both, G::topToBottom},
        {"luxe", "Luxe", "premium and calm: light weight type, lots of air, logo only", F::avenirNext, W::regular,
            1.15, 0.95, 1.1, 0.12, 0.13, 0.1, D::hidden, L::logoOnly, G::topLeadingToBottomTrailing},
        {"punchy", "Punchy", "energetic: strong sans serif, big headline, in a black phone", F::helveticaNeue, W::bold,
            1.25, 1.0, 1.0, 0.07, 0.08, 0.06, D::black, L::both, G::leadingToTrailing},
    };
    return table;
}

// Matches the id exactly, including case, and gives nullopt for an unknown one.
std::optional<Look> look(const QString &id)
{
    for (const Look &l : looks()) {
        if (l.id == id)
            return l;
    }
    return std::nullopt;
}

QList<QuickStyle::Palette> derivedPalettes(const QString &prefix, const QString &source, double hue, double saturation)
{
    QList<QuickStyle::Palette> result = QuickStyle::palettes(hue, saturation);
    for (QuickStyle::Palette &p : result) {
        p.mood = QStringLiteral("from ") + source + QStringLiteral(", ") + p.mood;
        // The prefix keeps two sources apart in one list: "deep" becomes "screens-deep" or
        // "logo-deep".
        p.id = prefix + u'-' + p.id;
    }
    return result;
}

PaletteSet sourcePalettes(const std::optional<IconPalette::HueSaturation> &screens,
    const std::optional<IconPalette::HueSaturation> &logo)
{
    const QString screensID = QStringLiteral("screens"), logoID = QStringLiteral("logo");
    // With no colour to go by, the default hue is filed under the logo source, so the ids keep a
    // prefix that palette() searches for.
    if (!screens && !logo)
        return {derivedPalettes(logoID, QStringLiteral("the app's violet"), QuickStyle::defaultHue,
                    QuickStyle::defaultSaturation),
            {logoID}};
    if (!screens)
        return {derivedPalettes(logoID, QStringLiteral("your logo"), logo->hue, logo->saturation), {logoID}};
    if (!logo)
        return {derivedPalettes(screensID, QStringLiteral("your screenshots"), screens->hue, screens->saturation),
            {screensID}};
    // Hue is a circle from 0 to 1, so the shorter way round counts: 0.97 and 0.01 differ by 0.96,
    // or 0.04 across the end, which is under 0.05. Such near twins give one set, in the hue and
    // saturation of the screenshots.
    const double d = std::abs(screens->hue - logo->hue);
    if (std::min(d, 1 - d) < 0.05)
        return {derivedPalettes(
                    screensID, QStringLiteral("your screenshots and logo"), screens->hue, screens->saturation),
            {screensID}};
    QList<QuickStyle::Palette> both
        = derivedPalettes(screensID, QStringLiteral("your screenshots"), screens->hue, screens->saturation);
    both += derivedPalettes(logoID, QStringLiteral("your logo"), logo->hue, logo->saturation);
    return {both, {screensID, logoID}};
}

// Makes a gradient from 62% of the brightness at the top to the full brightness at the bottom. The
// brightness is first held to 0.12…0.95, so neither end is pure black.
QuickStyle::Palette nativePalette(double hue, double saturation, double brightness)
{
    const double b = std::clamp(brightness, 0.12, 0.95);
    const double s = std::clamp(saturation, 0.0, 1.0);
    const double d = 0.62 * b;
    QuickStyle::Palette p;
    p.id = QStringLiteral("screens-native");
    p.mood = QStringLiteral("the exact colour your screenshots are painted in, so the poster sits naturally beside them");
    p.backgroundTopHex = QuickStyle::hsbHex(hue, s, d);
    p.backgroundBottomHex = QuickStyle::hsbHex(hue, s, b);
    // The mean luminance of both ends, plus the 0.05 of the contrast ratio formula. White text
    // scores 1.05 / m and the dark ink m / (k + 0.05). With m = 0.5 and k = 0.01 that is 2.1
    // against 8.3, so the dark ink wins; a tie goes to white.
    const double m = (QuickStyle::luminance(hue, saturation, b) + QuickStyle::luminance(hue, saturation, d)) / 2 + 0.05;
    const double k = QuickStyle::luminance(hue, 0.6, 0.12);
    p.textHex = 1.05 / m < m / (k + 0.05) ? QuickStyle::hsbHex(hue, 0.6, 0.12) : QStringLiteral("#FFFFFF");
    p.glowHex = QuickStyle::hsbHex(hue, std::max(0.0, std::min(0.9, saturation + 0.2)), std::max(0.0, std::min(1.0, b + 0.4)));
    return p;
}

PaletteSet palettes(const std::optional<IconPalette::Sample> &screens,
    const std::optional<IconPalette::HueSaturation> &logo)
{
    std::optional<IconPalette::HueSaturation> screensColour;
    if (screens)
        screensColour = IconPalette::HueSaturation {screens->hue, screens->saturation};
    PaletteSet set = sourcePalettes(screensColour, logo);
    if (screens) {
        // Put first, the native palette is also what palette() falls back to when neither the
        // variant nor a "-deep" id is found.
        set.palettes.prepend(nativePalette(screens->hue, screens->saturation, screens->brightness));
        if (!set.sources.contains(QStringLiteral("screens")))
            set.sources.prepend(QStringLiteral("screens"));
    }
    return set;
}

// Searches in falling order of preference: the variant from the screenshots, the same variant from
// the logo, a deep palette of either source, then the first in the list. The result is empty only
// for an empty list.
std::optional<QuickStyle::Palette> palette(const Template &templ, const QList<QuickStyle::Palette> &palettes)
{
    auto first = [&](auto matches) -> std::optional<QuickStyle::Palette> {
        for (const auto &p : palettes) {
            if (matches(p))
                return p;
        }
        return std::nullopt;
    };
    const QString screens = QStringLiteral("screens-") + templ.paletteVariant;
    const QString logo = QStringLiteral("logo-") + templ.paletteVariant;
    if (auto p = first([&](const auto &p) { return p.id == screens; }))
        return p;
    if (auto p = first([&](const auto &p) { return p.id == logo; }))
        return p;
    if (auto p = first([](const auto &p) { return p.id.endsWith(QStringLiteral("-deep")); }))
        return p;
    if (palettes.isEmpty())
        return std::nullopt;
    return palettes.first();
}

QString accentHex(const QuickStyle::Palette &palette)
{
    const auto bottom = QuickStyle::hueAndSaturation(palette.backgroundBottomHex);
    // A background that cannot be read as a colour gets the hue 0.75.
    const double h = bottom ? bottom->hue : 0.75;
    const QStringList parts = palette.id.split(u'-', Qt::SkipEmptyParts);
    // The variant is the part after the last dash: "screens-light" gives "light". An id made of
    // dashes alone is used whole.
    const QString variant = parts.isEmpty() ? palette.id : parts.last();
    if (variant == QStringLiteral("light"))
        return QuickStyle::hsbHex(h, 0.8, 0.55);
    if (variant == QStringLiteral("vivid")) {
        // On a vivid background the accent takes the opposite side from the text: dark beside
        // white text, white beside dark text.
        if (palette.textHex.toUpper() == QStringLiteral("#FFFFFF"))
            return QuickStyle::hsbHex(h, 0.9, 0.25);
        return QStringLiteral("#FFFFFF");
    }
    return palette.glowHex;
}

// Overwrites the fields named here and leaves the others of `style` as they were. The limits of
// 0.5…1.8 and 0…0.2 do not alter the looks in the table; they hold for a Look built elsewhere.
void apply(const Look &look, const QuickStyle::Palette &palette, const QString &accentHex, TemplateOverrides &style)
{
    auto size = [](double v) { return std::clamp(v, 0.5, 1.8); };
    auto pad = [](double v) { return std::clamp(v, 0.0, 0.2); };
    style.isMarketingRaw = true;
    style.backgroundModeRaw = BackgroundMode::gradient;
    style.backgroundPrimaryHex = palette.backgroundTopHex;
    style.backgroundSecondaryHex = palette.backgroundBottomHex;
    style.gradientDirectionRaw = look.gradient;
    style.headlineColorHex = palette.textHex;
    // Cleared so that colours set for an earlier palette do not remain on the new background.
    style.logoColorHex.reset();
    style.subtitleColorHex.reset();
    style.awardColorHex.reset();
    style.statColorHex.reset();
    style.accentHex = accentHex;
    style.headlineFontRaw = look.font;
    style.headlineWeightRaw = look.weight;
    style.headlineSizeMultiplierRaw = size(look.headlineSize);
    style.subtitleSizeMultiplierRaw = size(look.subtitleSize);
    style.logoSizeMultiplierRaw = size(look.logoSize);
    style.padTopRaw = pad(look.padTop);
    style.padBottomRaw = pad(look.padBottom);
    style.padLeadingRaw = pad(look.padSides);
    style.padTrailingRaw = pad(look.padSides);
    style.frameStyleRaw = look.frame;
    style.frameGlowColorHex = palette.glowHex;
    style.posterScreenColorHex = palette.backgroundTopHex;
    style.logoLockupStyleRaw = look.logo;
}

} // namespace MarketingStyle
