#pragma once

#include "app/model/Color.h"

#include <QImage>
#include <QList>
#include <optional>

class Project;

// Colours read out of pictures: a grid of hue/saturation/brightness samples, the brand colour of
// an app icon, a three-colour palette after the icon and the dominant colour of screenshots.
// Pictures that give nothing usable fall back to a fixed violet palette. Pure functions.
namespace IconPalette {

struct Sample
{
    double hue = 0; // 0 to below 1
    double saturation = 0;
    double brightness = 0;
};

struct HueSaturation
{
    double hue = 0;
    double saturation = 0;
};

// Dark background, middle background, accent.
struct Palette
{
    Color backgroundPrimary;
    Color backgroundSecondary;
    Color accent;
    friend bool operator==(const Palette &, const Palette &) = default;
};

// Hue, saturation and brightness of premultiplied-as-stored r, g, b in 0…1.
Sample hsb(double r, double g, double b);
// The sRGB colour of a hue, saturation and brightness (the standard HSV rule), opaque.
Color colour(double hue, double saturation, double brightness);

// The image stretched to size × size; the cells more than half opaque, in row order. None for a
// null image or a grid that cannot be made.
std::optional<QList<Sample>> samples(const QImage &image, int size);

std::optional<HueSaturation> brandColour(const std::optional<QImage> &icon);
const Palette &defaultPalette();
Palette palette(const std::optional<QImage> &icon);
// The palette of the project's icon; the default palette without an icon path or readable file.
Palette palette(const Project &project, const QString &projectFolder);
// The circular mean of the fullest hue bucket of the pooled samples; none below 12 samples.
std::optional<Sample> dominantColour(const QList<QImage> &images);

} // namespace IconPalette
