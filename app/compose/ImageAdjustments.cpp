/*
 * Changes the vividness and lightness of an image pixel by pixel, working directly on
 * premultiplied values so nothing has to be divided by alpha. Neutral or non-finite settings hand
 * back the input untouched; otherwise one pass over a converted copy moves each colour away from
 * or towards its own luminance, adds light, and keeps every channel within the pixel's alpha.
 */
#include "app/compose/ImageAdjustments.h"

#include <algorithm>
#include <cmath>

QImage ImageAdjustments::adjusted(const QImage &image, double saturation, double brightness)
{
    // A NaN setting would pass isIdentity as "not neutral" and then survive the clamp below, so
    // non-finite values are turned away here. The image comes back in its own format on this path,
    // not in the premultiplied one.
    if (image.isNull() || isIdentity(saturation, brightness) || !std::isfinite(saturation)
        || !std::isfinite(brightness))
        return image;
    // The source is never written to: even if its format already matches and the pixels are
    // shared, the non-const scanLine call detaches this copy first. A conversion that fails gives
    // a null image, and the caller then gets the unadjusted input.
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return image;
    // Luminance weights of sRGB primaries.
    constexpr double wr = 0.2126, wg = 0.7152, wb = 0.0722;
    // The three weights add up to 1, so a grey pixel has a luminance equal to its channels and
    // saturation leaves it alone. With saturation 0, opaque red (255, 0, 0) has luminance 54.2 and
    // becomes (54, 54, 54).
    const double s = saturation;
    const double add = brightness * 255.0;
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb px = line[x];
            const int a = qAlpha(px);
            // Fully transparent pixels hold no colour in premultiplied form, and clamping to an
            // alpha of 0 would give zeros anyway.
            if (a == 0)
                continue;
            const double r = qRed(px), g = qGreen(px), b = qBlue(px);
            const double lum = wr * r + wg * g + wb * b;
            // Premultiplied: the added light is scaled by coverage.
            const double lift = add * a / 255.0;
            // The upper bound is the alpha, not 255, because a premultiplied channel may not
            // exceed its alpha. For opaque (100, 50, 50) at saturation 2 the luminance is 60.63,
            // so red becomes 60.63 + 2 × 39.37 = 139 and the others 39. With brightness 0.1 and
            // alpha 128 the lift is 25.5 × 128 / 255 = 12.8.
            auto channel
                = [&](double c) { return int(std::lround(std::clamp(lum + s * (c - lum) + lift, 0.0, double(a)))); };
            line[x] = qRgba(channel(r), channel(g), channel(b), a);
        }
    }
    return out;
}
