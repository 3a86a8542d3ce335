#pragma once

#include "app/design/IconPalette.h"
#include "app/model/StyleVocabulary.h"
#include "app/model/TemplateOverrides.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// The material Quick Design styles a whole set with: eight looks, the four palettes derived from
// the app's colour, the style a look and a palette give, the choice remembered per project, and
// small colour helpers. Colours are "#RRGGBB" texts; hues are fractions of the colour circle.
namespace QuickStyle {

// The choice made for a project; JSON keys "lookID", "paletteID", "hue", "saturation".
struct Spec
{
    QString lookID;
    QString paletteID;
    double hue = 0;
    double saturation = 0;
    friend bool operator==(const Spec &, const Spec &) = default;
};

struct Palette
{
    QString id;
    QString mood;
    QString backgroundTopHex;
    QString backgroundBottomHex;
    QString textHex;
    QString glowHex;
    friend bool operator==(const Palette &, const Palette &) = default;
};

struct Look
{
    QString id;
    QString mood;
    HeadlineFont font = HeadlineFont::system;
    HeadlineWeight weight = HeadlineWeight::bold;
    double size = 17;
    HeadlinePosition position = HeadlinePosition::top;
    DeviceFrameStyle frameStyle = DeviceFrameStyle::black;
    double frameThickness = 0.25;
    double tilt = 0;
    double tiltX = 0;
    double rotation = 0;
    double depth = 0;
    double glow = 0;
    double reflection = 0;
    double vignette = 0;
    GradientDirection gradient = GradientDirection::topToBottom;
    friend bool operator==(const Look &, const Look &) = default;
};

// The app colour used when no picture gives one: a violet.
inline constexpr double defaultHue = 0.75;
inline constexpr double defaultSaturation = 0.65;

const QList<Look> &looks();
// "#RRGGBB" of a hue, saturation and brightness.
QString hsbHex(double hue, double saturation, double brightness);
// Relative luminance (the contrast-ratio rule, threshold 0.03928).
double luminance(double hue, double saturation, double brightness);
// "deep", "vivid", "light", "graphite".
QList<Palette> palettes(double hue, double saturation);
Palette vividPalette(double hue, double saturation);
TemplateOverrides overrides(const Look &look, const Palette &palette);

// The user-defaults key of a project's remembered spec.
QString specKey(const QUuid &projectID);
void store(const Spec &spec, const QUuid &projectID);
std::optional<Spec> load(const QUuid &projectID);
QJsonObject toJson(const Spec &spec);
std::optional<Spec> specFromJson(const QJsonValue &json);

// Hue and saturation of the first six hex digits after trimming "#" and spaces; none otherwise.
std::optional<IconPalette::HueSaturation> hueAndSaturation(const QString &hex);
// The first picture (the images, then the icon) with a saturated bright sample gives its brand
// colour; else the default violet.
IconPalette::HueSaturation brandColour(const QList<QImage> &images, const std::optional<QImage> &icon);

} // namespace QuickStyle
