/*
 * Reduces pictures to a coarse grid of hue, saturation and brightness samples and picks colours
 * from it. samples draws the picture into the grid and converts each cell with hsb; brandColour,
 * palette and dominantColour then choose among those cells by thresholds, and palette turns its
 * choice back into colours with colour. Failures travel as empty optionals, which the palette
 * functions turn into the default palette. The only lasting state is that constant default.
 */
#include "app/design/IconPalette.h"

#include "app/model/Project.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace IconPalette {

namespace {

constexpr int gridSize = 24;

} // namespace

Sample hsb(double r, double g, double b)
{
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double d = mx - mn;
    double h = 0;
    // Grey has no spread between its channels, so hue stays 0 and the division by d is skipped.
    if (d > 0) {
        if (mx == r)
            h = (g - b) / d;
        else if (mx == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
        // Reds leaning to blue come out negative and wrap round: 1, 0, 0.5 gives -0.5 / 6 =
        // -0.083, which becomes 0.917.
        if (h < 0)
            h += 1;
    }
    return {h, mx > 0 ? d / mx : 0, mx};
}

Color colour(double hue, double saturation, double brightness)
{
    const double a = 6 * hue;
    const double i = std::floor(a);
    const double f = a - i;
    // Whole turns drop out here, and a negative remainder is lifted back into 0 to 5, so a hue
    // outside 0 to 1 still finds its sector.
    int sector = int(std::fmod(i, 6.0));
    if (sector < 0)
        sector += 6;
    const double v = brightness, s = saturation;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
    case 0:
        return {v, t, p, 1};
    case 1:
        return {q, v, p, 1};
    case 2:
        return {p, v, t, 1};
    case 3:
        return {p, q, v, 1};
    case 4:
        return {t, p, v, 1};
    default:
        return {v, p, q, 1};
    }
}

std::optional<QList<Sample>> samples(const QImage &image, int size)
{
    if (image.isNull() || size <= 0)
        return std::nullopt;
    QImage grid(size, size, QImage::Format_RGBA8888_Premultiplied);
    if (grid.isNull())
        return std::nullopt;
    // A new QImage has undefined pixels, so without this fill the transparent parts of the picture
    // would blend with garbage.
    grid.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read below.
        QPainter painter(&grid);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, size, size), image);
    }
    QList<Sample> result;
    for (int y = 0; y < size; ++y) {
        const uchar *row = grid.constScanLine(y);
        for (int x = 0; x < size; ++x) {
            const uchar *px = row + 4 * x;
            // A cell needs an alpha of at least 128, as 127 / 255 is just under one half. A fully
            // transparent picture therefore gives an empty list, not none.
            if (!(px[3] / 255.0 > 0.5))
                continue;
            // Still premultiplied, as read.
            result.append(hsb(px[0] / 255.0, px[1] / 255.0, px[2] / 255.0));
        }
    }
    return result;
}

std::optional<HueSaturation> brandColour(const std::optional<QImage> &icon)
{
    if (!icon)
        return std::nullopt;
    const auto all = samples(*icon, gridSize);
    if (!all)
        return std::nullopt;
    const Sample *best = nullptr;
    for (const Sample &s : *all) {
        // The most saturated cell that is not nearly black wins; on a tie the first in row order
        // stays.
        if (s.brightness > 0.18 && (!best || s.saturation > best->saturation))
            best = &s;
    }
    if (!best || best->saturation <= 0.12)
        return std::nullopt;
    return HueSaturation {best->hue, best->saturation};
}

const Palette &defaultPalette()
{
    static const Palette palette {{0.05, 0.03, 0.11, 1}, {0.42, 0.24, 0.72, 1}, {0.66, 0.36, 0.97, 1}};
    return palette;
}

Palette palette(const std::optional<QImage> &icon)
{
    if (!icon)
        return defaultPalette();
    const auto all = samples(*icon, gridSize);
    if (!all || all->isEmpty())
        return defaultPalette();
    const Sample *chosen = nullptr;
    for (const Sample &s : *all) {
        // Near-white cells are left out here as well as near-black ones, unlike in brandColour.
        if (s.brightness > 0.18 && s.brightness < 0.96 && (!chosen || s.saturation > chosen->saturation))
            chosen = &s;
    }
    // Second choice is the brightest cell of all. A plain pure red icon has brightness 1, fails
    // the range above and is picked here. The list is not empty, so chosen is set afterwards.
    if (!chosen) {
        for (const Sample &s : *all) {
            if (!chosen || s.brightness > chosen->brightness)
                chosen = &s;
        }
    }
    if (chosen->saturation <= 0.12)
        return defaultPalette();
    const double h = chosen->hue, s = chosen->saturation;
    // Both backgrounds keep the hue but cap the saturation: 0.8 gives min(0.55, 0.56) = 0.55 for
    // the dark one and 0.68 for the middle one.
    return {colour(h, std::min(0.55, 0.7 * s), 0.09), colour(h, std::min(0.75, 0.85 * s), 0.42),
        colour(h, s, chosen->brightness)};
}

Palette palette(const Project &project, const QString &projectFolder)
{
    if (!project.iconRelativePath())
        return defaultPalette();
    const auto path = project.iconFilePath(projectFolder);
    if (!path)
        return defaultPalette();
    const QImage icon(*path);
    if (icon.isNull())
        return defaultPalette();
    return palette(std::optional<QImage>(icon));
}

std::optional<Sample> dominantColour(const QList<QImage> &images)
{
    QList<Sample> kept;
    for (const QImage &image : images) {
        const auto all = samples(image, gridSize);
        if (!all)
            continue;
        for (const Sample &s : *all) {
            if (s.saturation > 0.18 && s.brightness > 0.15 && s.brightness < 0.97)
                kept.append(s);
        }
    }
    // The limit counts cells pooled from all the pictures, so several pale screenshots can reach
    // it together.
    if (kept.size() < 12)
        return std::nullopt;
    std::array<QList<Sample>, 12> buckets;
    // Each bucket spans a twelfth of the hue circle; the min keeps a hue of 1 inside the array.
    for (const Sample &s : kept)
        buckets[size_t(std::min(11, int(s.hue * 12)))].append(s);
    size_t fullest = 0;
    for (size_t i = 1; i < buckets.size(); ++i) {
        if (buckets[i].size() > buckets[fullest].size())
            fullest = i;
    }
    double sinSum = 0, cosSum = 0, satSum = 0, briSum = 0;
    for (const Sample &s : buckets[fullest]) {
        sinSum += std::sin(2 * std::numbers::pi * s.hue);
        cosSum += std::cos(2 * std::numbers::pi * s.hue);
        satSum += s.saturation;
        briSum += s.brightness;
    }
    // Averaging sines and cosines respects the circle. atan2 answers from minus to plus half a
    // turn, so a hue of 0.75 comes back as -0.25 and is lifted by 1.
    double hue = std::atan2(sinSum, cosSum) / (2 * std::numbers::pi);
    if (hue < 0)
        hue += 1;
    const double n = double(buckets[fullest].size());
    return Sample {hue, satSum / n, briSum / n};
}

} // namespace IconPalette
