#pragma once

#include <QString>
#include <QStringView>

// A user-chosen colour, always in sRGB with components nominally in 0…1. Colours are stored as
// text ("#RRGGBB"), so this type only carries them between that text and whoever draws them.
struct Color
{
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // Never fails: "#RRGGBB" / "RRGGBB" (opaque) and "#RRGGBBAA" read as written; any other
    // length reads as opaque black, and unreadable digits read as whatever number precedes them.
    static Color fromHex(QStringView text);

    // "#RRGGBB" in upper case; opacity is not written. Components are clamped to 0…1 (NaN as 0) so
    // an out-of-range colour never writes a text that reads back as something else entirely.
    QString hexString() const;

    friend bool operator==(const Color &, const Color &) = default;
};
