#pragma once

#include <QImage>

// The colour effects applied to a screenshot inside a device: saturation (1 keeps the colours,
// 0 is grey, above 1 is more vivid) and brightness (added to every channel; 0 keeps it).
class ImageAdjustments
{
public:
    static bool isIdentity(double saturation, double brightness) { return saturation == 1.0 && brightness == 0.0; }

    // A premultiplied copy with both effects applied, saturation first; the image itself when
    // both are neutral. Channels are clamped to the valid range.
    static QImage adjusted(const QImage &image, double saturation, double brightness);
};
