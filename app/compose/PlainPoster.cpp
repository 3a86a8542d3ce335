/*
 * Draws a centred column of icon, headline and subtitle onto a canvas, leaving out the parts that
 * are absent. Text settings are fixed first, then the parts are measured, and only then is the
 * column placed and painted from top to bottom. The sums used for measuring and for advancing down
 * the page must stay in step.
 */
#include "app/compose/PlainPoster.h"

#include "app/compose/ContinuousCorners.h"
#include "app/model/Color.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

QColor colourFrom(const std::optional<QString> &hex, const QColor &fallback)
{
    if (!hex)
        return fallback;
    // Components are clamped because QColor accepts only 0 to 1 here.
    const Color c = Color::fromHex(*hex);
    return QColor::fromRgbF(float(std::clamp(c.red, 0.0, 1.0)), float(std::clamp(c.green, 0.0, 1.0)),
        float(std::clamp(c.blue, 0.0, 1.0)), float(std::clamp(c.alpha, 0.0, 1.0)));
}

} // namespace

void PlainPoster::paint(QPainter &painter, const ComposedScreen::PosterInput &input)
{
    const QSizeF size = input.canvasSize;
    if (!(size.width() > 0) || !(size.height() > 0))
        return;
    const double s = input.scale;
    const TemplateOverrides &o = input.overrides;

    // An override that is set wins even when its text is empty. The result may hold no headline,
    // so later steps test it first.
    std::optional<HeadlineText> headline
        = HeadlineText::headline(o, input.headlineOverride.value_or(input.headline), s, input.locale);
    std::optional<HeadlineText> subtitle
        = HeadlineText::subtitle(o, input.subtitleOverride.value_or(input.subtitle), s, input.locale);
    if (headline) {
        // The cap of twice the longer canvas side keeps extreme multipliers from asking for an
        // enormous font.
        headline->pixelSize = std::min(30.0 * s * input.posterTemplate.headlineScale * o.headlineSizeMultiplier(),
            2.0 * std::max(size.width(), size.height()));
        headline->alignment = HeadlineAlignment::center;
        headline->padding = 24 * s;
        headline->lineLimit = 4;
    }
    if (subtitle) {
        subtitle->pixelSize
            = std::min(15.0 * s * o.subtitleSizeMultiplier(), 2.0 * std::max(size.width(), size.height()));
        subtitle->colour = colourFrom(o.subtitleColorHex, subtitle->colour);
        subtitle->alignment = HeadlineAlignment::center;
        subtitle->padding = 24 * s;
        subtitle->lineLimit = 3;
    }

    const bool showsIcon
        = input.icon && !input.icon->isNull() && input.posterTemplate.showsLogoLockup && o.showsLogoLockup();
    const double iconSide = 72 * s * o.logoSizeMultiplier();
    const double gap = 16 * s;
    // Heights depend on the size, padding and line limit set above, so measuring has to come after
    // them.
    const double headlineH = headline ? headline->height(size.width()) : 0;
    const double subtitleH = subtitle ? subtitle->height(size.width()) : 0;
    const double total
        = (showsIcon ? iconSide + gap : 0) + headlineH + (headline && subtitle ? gap / 2 : 0) + subtitleH;
    // A third of the spare height goes above the column, but at least 12% of the canvas: at height
    // 900, a total of 300 starts at 200, and a total of 700 starts at 108.
    double y = std::max(size.height() * 0.12, (size.height() - total) / 3);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (showsIcon) {
        const QRectF box(size.width() / 2 - iconSide / 2, y, iconSide, iconSide);
        painter.save();
        // Intersecting keeps the caller's clip in force, and the inner restore lifts the rounded
        // clip before the text is painted.
        painter.setClipPath(ContinuousCorners::roundedRect(box, 0.225 * iconSide), Qt::IntersectClip);
        painter.drawImage(box, *input.icon);
        painter.restore();
        y += iconSide + gap;
    }
    if (headline) {
        headline->paint(painter, QRectF(0, y, size.width(), headlineH));
        y += headlineH + (subtitle ? gap / 2 : 0);
    }
    if (subtitle)
        subtitle->paint(painter, QRectF(0, y, size.width(), subtitleH));
    painter.restore();
}
