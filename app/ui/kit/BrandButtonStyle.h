#pragma once

#include "app/ui/kit/TextStyle.h"

#include <QColor>
#include <QDateTime>
#include <QMargins>

// The looks of the two brand buttons as plain values, so the drawing code only paints them and
// tests read them without a widget.

// The primary button: a violet-to-blue capsule with white text and a violet shadow; with `shine`
// a highlight sweeps across it every 3.6 s and a violet glow pulses behind it.
struct BrandButtonStyle
{
    bool compact = false;
    bool shine = false;

    struct Look
    {
        TextStyle font;
        QFont::Weight weight;
        int verticalPadding;
        int horizontalPadding;
        double textOpacity;
        double gradientOpacity;
        double strokeOpacity;
        double shadowOpacity;
        double shadowRadius;
        double shadowOffset;
        double glowBlurRadius;
        bool showsShine; // highlight and glow: shine on, enabled, animations allowed
        double opacity; // of the whole button (pressed)
        double scale;
    };
    Look look(bool enabled, bool pressed, bool reduceMotion) const;
    // Room around the capsule for the shadow and the glow.
    QMargins margins() const;

    // The shared phase: seconds since 1 January 2001 (UTC), so every shining button on screen
    // sweeps and pulses in step.
    static double phaseSeconds(const QDateTime &now);
    static constexpr double cycleSeconds = 3.6;
    static double cycleFraction(double seconds);
    // 0 at the leading edge … 1 past the trailing edge; the sweep takes the first 40 % of a cycle.
    static double sweepProgress(double seconds);
    static bool sweepVisible(double seconds);
    // The band's sideways offset for a button `width` wide.
    static double sweepOffset(double seconds, double width);
    // Between 0.2 and 0.5 with a period of 3.6 s.
    static double glowOpacity(double seconds);
};

// The secondary button: a translucent capsule with a thin outline; `prominent` tints it violet.
struct BrandSecondaryButtonStyle
{
    bool prominent = false;

    struct Look
    {
        QColor fill;
        QColor stroke;
        QColor text;
        double opacity;
        double scale;
    };
    Look look(bool enabled, bool pressed) const;
    static constexpr int verticalPadding = 8;
    static constexpr int horizontalPadding = 16;
    // The same room as a compact primary button, so the two line up in a row.
    static QMargins margins();
};
