/*
 * Turns a button's state and the time into plain values for the drawing code. The look functions
 * choose from fixed numbers by their flags; the timing functions take the seconds from
 * phaseSeconds and fold them into one cycle, from which the sweep and the glow follow.
 */
#include "app/ui/kit/BrandButtonStyle.h"

#include "app/ui/kit/BrandPalette.h"

#include <cmath>
#include <numbers>

BrandButtonStyle::Look BrandButtonStyle::look(bool enabled, bool pressed, bool reduceMotion) const
{
    Look look {};
    look.font = compact ? TextStyle::callout : TextStyle::headline;
    look.weight = compact ? QFont::DemiBold : TextStyles::spec(TextStyle::headline).weight;
    look.verticalPadding = compact ? 8 : 12;
    look.horizontalPadding = compact ? 16 : 22;
    look.textOpacity = enabled ? 1.0 : 0.5;
    look.gradientOpacity = enabled ? 1.0 : 0.35;
    look.strokeOpacity = enabled ? 0.18 : 0.08;
    look.shadowOpacity = enabled ? 0.45 : 0.0;
    look.shadowRadius = compact ? 9 : 14;
    look.shadowOffset = compact ? 4 : 6;
    look.glowBlurRadius = compact ? 8 : 12;
    look.showsShine = shine && enabled && !reduceMotion;
    look.opacity = pressed ? 0.85 : 1.0;
    look.scale = pressed ? 0.98 : 1.0;
    return look;
}

QMargins BrandButtonStyle::margins() const
{
    // The bottom gets the most room because the shadow is shifted downwards.
    return compact ? QMargins(8, 6, 8, 12) : QMargins(12, 8, 12, 18);
}

double BrandButtonStyle::phaseSeconds(const QDateTime &now)
{
    static const qint64 reference = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    return double(now.toMSecsSinceEpoch() - reference) / 1000.0;
}

double BrandButtonStyle::cycleFraction(double seconds)
{
    // fmod keeps the sign of its first argument, so times before the reference come out negative:
    // -0.9 s gives -0.25, which becomes 0.75.
    double f = std::fmod(seconds, cycleSeconds) / cycleSeconds;
    return f < 0 ? f + 1 : f;
}

double BrandButtonStyle::sweepProgress(double seconds)
{
    // At 0.72 s the fraction is 0.2 and the progress 0.5; from 1.44 s to the cycle's end it stays
    // at 1.
    return std::min(1.0, cycleFraction(seconds) / 0.4);
}

bool BrandButtonStyle::sweepVisible(double seconds)
{
    return cycleFraction(seconds) < 0.4;
}

double BrandButtonStyle::sweepOffset(double seconds, double width)
{
    // For a width of 200 this runs from -90, where the band of 90 is just outside the left edge,
    // to 200.
    return 1.45 * width * sweepProgress(seconds) - 0.45 * width;
}

double BrandButtonStyle::glowOpacity(double seconds)
{
    // Gives 0.35 at 0 s, 0.5 at 0.9 s and 0.2 at 2.7 s.
    return 0.2 + 0.3 * (std::sin(2 * std::numbers::pi * seconds / cycleSeconds) + 1) / 2;
}

BrandSecondaryButtonStyle::Look BrandSecondaryButtonStyle::look(bool enabled, bool pressed) const
{
    Look look;
    look.fill = prominent ? BrandPalette::withOpacity(BrandPalette::brandViolet, 0.16) : BrandPalette::glassFill;
    look.stroke = prominent ? BrandPalette::withOpacity(BrandPalette::brandViolet, 0.5) : BrandPalette::glassStroke;
    look.text = BrandPalette::textPrimary;
    look.opacity = !enabled ? 0.4 : (pressed ? 0.8 : 1.0);
    look.scale = enabled && pressed ? 0.98 : 1.0;
    return look;
}

QMargins BrandSecondaryButtonStyle::margins()
{
    return {2, 6, 2, 12};
}
