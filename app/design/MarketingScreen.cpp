/*
 * Lays out and paints a marketing poster: logo row, headline with subtitle, and a proof group of
 * award and figures. partsOf first resolves the style overrides into texts, sizes and colours,
 * then place fits those texts and computes the rectangles; layout returns only the rectangles,
 * while paint draws with the same results, so the two agree. Nothing is kept between calls. The
 * functions at the end work on the project instead: they read and set the marketing flag through
 * the screen overrides and fill in a starting headline and accent word.
 */
#include "app/design/MarketingScreen.h"

#include "app/compose/ContinuousCorners.h"
#include "app/compose/SymbolCatalog.h"
#include "app/design/PosterText.h"
#include "app/model/Color.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace MarketingScreen {

namespace {

QColor colourOf(const Color &c)
{
    // Clamping keeps the components within the 0 to 1 range of an ordinary QColor, whatever the
    // stored colour holds.
    return QColor::fromRgbF(float(std::clamp(c.red, 0.0, 1.0)), float(std::clamp(c.green, 0.0, 1.0)),
        float(std::clamp(c.blue, 0.0, 1.0)), float(std::clamp(c.alpha, 0.0, 1.0)));
}

QColor hexOr(const std::optional<QString> &hex, const QColor &fallback)
{
    return hex ? colourOf(Color::fromHex(*hex)) : fallback;
}

// Relative luminance and contrast ratio of the usual contrast rule, on opaque sRGB colours.
double relativeLuminance(const QColor &colour)
{
    const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    // The lighter colour always goes on top, so the argument order does not matter and the result
    // is at least 1; black against white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor faded(QColor c, double opacity)
{
    // Multiplies the alpha already there instead of replacing it: a colour at 0.5 faded by 0.85
    // ends at 0.425.
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

// Every text and measure of one poster, worked out once for layout and painting alike.
struct Parts
{
    double s = 1;
    QColor headlineColour;
    LogoLockupStyle lockup = LogoLockupStyle::both;
    bool showsLogoRow = true;
    double iconSide = 0;
    double iconRadius = 0;
    bool showsIcon = false;
    bool showsName = false;
    PosterText name;
    PosterText headline;
    std::optional<PosterText> subtitle;
    bool showsAward = false;
    PosterText award;
    double laurelSize = 0;
    QColor awardColour;
    double starSize = 0;
    // Value and label of each figure, in column order; place and paint walk this list by the same
    // index.
    QList<QPair<PosterText, PosterText>> stats;
};

Parts partsOf(const ComposedScreen::PosterInput &input)
{
    const TemplateOverrides &st = input.overrides;
    Parts p;
    p.s = input.scale;
    const double s = p.s;
    p.headlineColour = hexOr(st.headlineColorHex, Qt::white);
    const HeadlineFont family = st.headlineFont();

    const double logoMul = st.logoSizeMultiplier();
    p.showsLogoRow = st.showsLogoLockupRaw.value_or(true);
    p.lockup = st.logoLockupStyle();
    const bool logoOnly = p.lockup == LogoLockupStyle::logoOnly;
    // Painting dereferences the input's icon on the strength of this flag, so it must stay false
    // for a missing or null image.
    p.showsIcon = p.showsLogoRow && p.lockup != LogoLockupStyle::nameOnly && input.icon && !input.icon->isNull();
    p.iconSide = (logoOnly ? 62 : 34) * s * logoMul;
    p.iconRadius = (logoOnly ? 15 : 8) * s * logoMul;
    // With the logo-only style and no usable icon, neither icon nor name shows and the row takes
    // no height.
    p.showsName = p.showsLogoRow && !logoOnly;
    p.name.text = input.appName.toUpper();
    p.name.family = family;
    p.name.size = 19 * s * logoMul;
    p.name.weight = QFont::ExtraBold;
    p.name.colour = p.headlineColour;
    p.name.letterSpacing = 0.5 * s;
    p.name.minimumScale = 0.6;

    const QString headline = headlineOf(input);
    p.headline.text = headline;
    p.headline.family = family;
    p.headline.size = headlineSize(st, input.posterTemplate, headline, s);
    p.headline.weight = QFont::Black;
    p.headline.colour = p.headlineColour;
    p.headline.lineLimit = 5;
    p.headline.minimumScale = 0.4;
    // The runs are offsets into this exact string, so text and runs must come from the same
    // headline.
    p.headline.accent = accentRuns(headline, st.accentWord);
    p.headline.accentColour = hexOr(st.accentHex, QColor::fromRgbF(0.66f, 0.36f, 0.97f));
    // An invalid QColor stands for no edge.
    p.headline.accentEdge = accentEdge(st, input.screenColour).value_or(QColor());

    const QString subtitle = subtitleOf(input);
    if (!subtitle.isEmpty()) {
        PosterText t;
        t.text = subtitle;
        t.family = family;
        t.size = 15 * s * st.subtitleSizeMultiplier();
        t.weight = QFont::Medium;
        // Without its own colour the subtitle follows the headline colour, and either one is
        // faded.
        t.colour = faded(hexOr(st.subtitleColorHex, p.headlineColour), 0.85);
        t.lineLimit = 3;
        p.subtitle = t;
    }

    const double awardMul = st.awardSizeMultiplier();
    const QString award = awardOf(input);
    p.showsAward = st.showsAward() && !award.isEmpty();
    p.awardColour = hexOr(st.awardColorHex, p.headlineColour);
    p.award.text = award;
    p.award.family = family;
    p.award.size = 14 * s * awardMul;
    p.award.weight = QFont::Bold;
    p.award.colour = p.awardColour;
    p.award.lineLimit = 3;
    p.award.minimumScale = 0.7;
    p.laurelSize = 46 * s * awardMul;
    p.starSize = 15 * s * awardMul;

    if (st.showsStats()) {
        const double statMul = st.statSizeMultiplier();
        const QColor statColour = hexOr(st.statColorHex, p.headlineColour);
        for (const ComposedScreen::Stat &stat : statsOf(input)) {
            PosterText value;
            value.text = stat.value;
            value.family = family;
            value.size = 16 * s * statMul;
            value.weight = QFont::ExtraBold;
            value.colour = statColour;
            value.minimumScale = 0.4;
            // The label starts as a copy of the value, so it shares family, colour and the
            // remaining settings except those changed below.
            PosterText label = value;
            label.text = stat.label;
            label.size = 9 * s * statMul;
            label.weight = QFont::Medium;
            label.colour = faded(statColour, 0.7);
            label.minimumScale = 0.5;
            p.stats.append({value, label});
        }
    }
    return p;
}

// The layout and the fitted texts painting needs.
struct Placed
{
    // The fitted texts belong to the Parts they were measured from; paint must pass both from the
    // same run.
    Layout layout;
    PosterText::Fitted name, headline, subtitle, award;
    QList<QPair<PosterText::Fitted, PosterText::Fitted>> stats;
};

Placed place(const ComposedScreen::PosterInput &input, const Parts &p)
{
    Placed out;
    Layout &l = out.layout;
    const double s = p.s;
    const double W = input.canvasSize.width(), H = input.canvasSize.height();
    const QMarginsF m = marginFractions(input.overrides);
    // Margins are fractions of the canvas: on a width of 1000, margins of 0.1 on both sides leave
    // 800. Margins that add up to more than the whole give a size of 0, not a negative one.
    l.content = QRectF(W * m.left(), H * m.top(), std::max(0.0, W * (1 - m.left() - m.right())),
        std::max(0.0, H * (1 - m.top() - m.bottom())));
    const QRectF c = l.content;

    // Logo row.
    l.showsLogoRow = p.showsLogoRow;
    double logoHeight = 0;
    if (p.showsLogoRow) {
        const double gap = 10 * s;
        const double iconW = p.showsIcon ? p.iconSide : 0;
        double nameW = 0;
        if (p.showsName) {
            // The name gets what the icon and its gap leave. The gap counts only when both are
            // shown, here and in the row width, or the row would sit off centre.
            out.name = p.name.fit(std::max(0.0, c.width() - iconW - (p.showsIcon ? gap : 0)));
            nameW = out.name.width();
        }
        logoHeight = std::max(p.showsIcon ? p.iconSide : 0.0, p.showsName ? out.name.height() : 0.0);
        const double rowW = iconW + nameW + (p.showsIcon && p.showsName ? gap : 0);
        double x = c.left() + (c.width() - rowW) / 2;
        if (p.showsIcon) {
            // Icon and name are each centred on the height of the taller one.
            l.icon = QRectF(x, c.top() + (logoHeight - p.iconSide) / 2, p.iconSide, p.iconSide);
            x += p.iconSide + gap;
        }
        if (p.showsName)
            l.name = QRectF(x, c.top() + (logoHeight - out.name.height()) / 2, nameW, out.name.height());
    }
    l.logoRow = QRectF(c.left(), c.top(), c.width(), logoHeight);

    // Headline group.
    l.headlineSize = p.headline.size;
    // Takes 14 units off each side; the headline rectangle below starts at the same 14 unit inset.
    const double headlineWidth = std::max(0.0, c.width() - 28 * s);
    out.headline = p.headline.fit(headlineWidth);
    double groupHeight = out.headline.height();
    if (p.subtitle) {
        out.subtitle = p.subtitle->fit(c.width());
        groupHeight += 8 * s + out.subtitle.height();
    }

    // Proof group: award row, then figures.
    double awardRowHeight = 0, awardBlockWidth = 0, laurelW = 0;
    if (p.showsAward) {
        // The quotient undoes the base size and leaves the award multiplier, so the wrap width
        // grows with the type: at scale 1 and multiplier 1.5 it is 210 * 1.5 = 315.
        out.award = p.award.fit(210 * s * (p.award.size / (14 * s)));
        const double blockH = out.award.height() + 6 * s + p.starSize;
        // Five stars with four gaps of 3 units: at scale 1 and multiplier 1 that is 75 + 12 = 87,
        // the least width of the block.
        awardBlockWidth = std::max(out.award.width(), 5 * p.starSize + 4 * 3 * s);
        laurelW = 0.55 * p.laurelSize;
        awardRowHeight = std::max(blockH, p.laurelSize);
    }
    double statsHeight = 0;
    const int n = int(p.stats.size());
    // Columns are equal with gaps of 8 units: three columns in a width of 316 at scale 1 get (316
    // - 16) / 3 = 100 each. The check on n avoids dividing by zero.
    const double columnW = n > 0 ? std::max(0.0, (c.width() - 8 * s * (n - 1)) / n) : 0;
    for (const auto &stat : p.stats) {
        auto value = stat.first.fit(columnW), label = stat.second.fit(columnW);
        // The tallest column sets the height for all of them.
        statsHeight = std::max(statsHeight, value.height() + 2 * s + label.height());
        out.stats.append({value, label});
    }
    const double proofHeight = awardRowHeight + (awardRowHeight > 0 && statsHeight > 0 ? 22 * s : 0) + statsHeight;

    // The two spacers share what is left; the logo row sits at the top, the proof at the bottom.
    double free = c.height() - logoHeight - groupHeight - proofHeight;
    // 28 units are the two smallest spacers together, 16 below and 12 above the headline group.
    if (free < 28 * s) {
        // The headline gives way first: it shrinks into the height the other parts leave it.
        const double room = out.headline.height() + free - 28 * s;
        out.headline = p.headline.fit(headlineWidth, std::max(0.0, room));
        // Group height and free space depend on the headline, so both are worked out again before
        // the spacers use them.
        groupHeight = out.headline.height() + (p.subtitle ? 8 * s + out.subtitle.height() : 0);
        free = c.height() - logoHeight - groupHeight - proofHeight;
    }
    // Normally both spacers get half: 100 free gives 50 and 50. At 28 free the minimum holds the
    // lower one at 16 and the upper one gets the other 12.
    l.bottomSpacer = std::max(16 * s, free / 2);
    l.topSpacer = std::max(12 * s, free - l.bottomSpacer);
    // Content taller than the canvas overflows both edges equally.
    const double overflow = std::min(0.0, free - l.topSpacer - l.bottomSpacer);
    // Overflow is zero or negative. With 8 units free the spacers still take 28, so overflow is
    // -20 and everything starts 10 units higher.
    double y = c.top() + overflow / 2 + logoHeight + l.topSpacer;
    // The logo row was placed from the top of the content before the overflow was known, so it is
    // moved afterwards by the same half.
    if (l.showsLogoRow && overflow < 0) {
        l.logoRow.translate(0, overflow / 2);
        if (l.icon)
            l.icon->translate(0, overflow / 2);
        if (l.name)
            l.name->translate(0, overflow / 2);
    }
    l.headline = QRectF(c.left() + 14 * s, y, headlineWidth, out.headline.height());
    y += out.headline.height();
    if (p.subtitle) {
        y += 8 * s;
        l.subtitle = QRectF(c.left(), y, c.width(), out.subtitle.height());
        y += out.subtitle.height();
    }
    y += l.bottomSpacer;
    l.proofGroup = QRectF(c.left(), y, c.width(), proofHeight);

    if (p.showsAward) {
        // Laurel, gap of 10, text block, gap, laurel; the whole row is centred in the content.
        const double rowW = 2 * laurelW + 2 * 10 * s + awardBlockWidth;
        const double x0 = c.left() + (c.width() - rowW) / 2;
        l.awardRow = QRectF(x0, y, rowW, awardRowHeight);
        l.leadingLaurel = QRectF(x0, y + (awardRowHeight - p.laurelSize) / 2, laurelW, p.laurelSize);
        l.trailingLaurel = QRectF(x0 + rowW - laurelW, l.leadingLaurel.top(), laurelW, p.laurelSize);
        // Must match the block height used for the award row height above, or text and stars would
        // leave the vertical centre.
        const double blockH = out.award.height() + 6 * s + p.starSize;
        const double blockTop = y + (awardRowHeight - blockH) / 2;
        const double blockLeft = x0 + laurelW + 10 * s;
        l.awardText = QRectF(blockLeft + (awardBlockWidth - out.award.width()) / 2, blockTop, out.award.width(),
            out.award.height());
        l.starSymbols = starSymbols(input.overrides.starRatingRaw);
        const double starsW = 5 * p.starSize + 4 * 3 * s;
        double sx = blockLeft + (awardBlockWidth - starsW) / 2;
        for (int i = 0; i < 5; ++i) {
            l.stars.append(QRectF(sx, blockTop + out.award.height() + 6 * s, p.starSize, p.starSize));
            sx += p.starSize + 3 * s;
        }
        // The gap of 22 units appears only when figures follow, just as in the proof height; the
        // two must stay in step.
        y += awardRowHeight + (statsHeight > 0 ? 22 * s : 0);
    }
    for (int i = 0; i < n; ++i)
        l.statColumns.append(QRectF(c.left() + i * (columnW + 8 * s), y, columnW, statsHeight));
    return out;
}

} // namespace

QMarginsF marginFractions(const TemplateOverrides &style)
{
    return {style.padLeading(), style.padTop(), style.padTrailing(), style.padBottom()};
}

QStringList starSymbols(const std::optional<double> &rating)
{
    double r = rating.value_or(5);
    // Written as a negation so that NaN ends up as 0 too, along with negative ratings. No rating
    // at all counts as 5.
    if (!(r > 0))
        r = 0;
    r = std::min(r, 5.0);
    QStringList symbols;
    for (int i = 0; i < 5; ++i) {
        // Each star shows its share of the rating to the nearest half: the fifth star is full at
        // 4.8, half at 4.3 and empty at 4.2.
        if (r - i >= 0.75)
            symbols << QStringLiteral("star.fill");
        else if (r - i >= 0.25)
            symbols << QStringLiteral("star.leadinghalf.filled");
        else
            symbols << QStringLiteral("star");
    }
    return symbols;
}

double headlineSize(const TemplateOverrides &style, const MarketingTemplate &templ, const QString &headline, double scale)
{
    double base = 40;
    if (const auto m = style.headlineSizeMultiplierRaw)
        base = *m <= 0.5 ? 20 : 40 * std::min(1.8, *m);
    const qsizetype n = headline.size();
    // Longer headlines start smaller, before any fitting. With 30 characters, multiplier 1.2,
    // template scale 1 and scale 2 the size is 48 * 0.72 * 2 = 69.12. The length counts UTF-16
    // units.
    const double factor = n <= 16 ? 1 : n <= 26 ? 0.86 : n <= 38 ? 0.72 : n <= 54 ? 0.6 : 0.5;
    return base * templ.headlineScale * factor * scale;
}

QList<QPair<int, int>> accentRuns(const QString &headline, const std::optional<QString> &accentWord)
{
    // Matching ignores case and outer blanks but needs a whole piece between spaces: "fast" does
    // not match "Fast!".
    const QString word = accentWord.value_or(QString()).trimmed().toLower();
    QList<QPair<int, int>> runs;
    if (word.isEmpty())
        return runs;
    int start = 0;
    // Empty pieces are kept so that double spaces still advance the offset. In "Plan your  plan"
    // the word "plan" gives the runs (0, 4) and (11, 4).
    for (const QString &piece : headline.split(u' ', Qt::KeepEmptyParts)) {
        if (piece.toLower() == word)
            runs.append({start, int(piece.size())});
        start += int(piece.size()) + 1;
    }
    return runs;
}

QString headlineOf(const ComposedScreen::PosterInput &input)
{
    // An override that is present wins even when it is empty, here and in the functions below; an
    // empty subtitle or award override thus hides that part.
    return input.headlineOverride.value_or(input.headline);
}

QString subtitleOf(const ComposedScreen::PosterInput &input)
{
    return input.subtitleOverride.value_or(input.subtitle);
}

QString awardOf(const ComposedScreen::PosterInput &input)
{
    return input.awardOverride.value_or(input.award);
}

QList<ComposedScreen::Stat> statsOf(const ComposedScreen::PosterInput &input)
{
    QList<ComposedScreen::Stat> stats = input.statsOverride.value_or(input.stats);
    // Figures without a value go before the cut to three, so an empty first entry does not use up
    // a column.
    stats.removeIf([](const ComposedScreen::Stat &stat) { return stat.value.isEmpty(); });
    return stats.mid(0, 3);
}

std::optional<QColor> accentEdge(const TemplateOverrides &style, const std::optional<QColor> &screen)
{
    if (!style.accentWord || style.accentWord->trimmed().isEmpty())
        return std::nullopt;
    const QColor primary = hexOr(style.backgroundPrimaryHex, ComposedScreen::defaultBackground());
    QList<QColor> behind;
    // A known screen colour takes precedence over the poster's own background settings.
    if (screen) {
        behind = {*screen};
    } else {
        switch (style.backgroundMode()) {
        case BackgroundMode::solid:
            behind = {primary};
            break;
        case BackgroundMode::gradient:
            // Both ends of the gradient are tested, since the accent may stand on either.
            behind = {primary, hexOr(style.backgroundSecondaryHex, primary)};
            break;
        case BackgroundMode::image:
            return std::nullopt; // what lies behind is not known here
        }
    }
    const QColor accent = hexOr(style.accentHex, QColor::fromRgbF(0.66f, 0.36f, 0.97f));
    const QColor text = hexOr(style.headlineColorHex, Qt::white);
    double accentContrast = std::numeric_limits<double>::infinity();
    double textContrast = accentContrast;
    for (const QColor &colour : std::as_const(behind)) {
        // The worst case over the colours behind counts, for accent and headline alike.
        accentContrast = std::min(accentContrast, contrastRatio(accent, colour));
        textContrast = std::min(textContrast, contrastRatio(text, colour));
    }
    // An edge is given only if the accent is too weak and the headline colour stands out more than
    // the accent does; otherwise it would not help.
    if (accentContrast >= minimumAccentContrast || textContrast <= accentContrast)
        return std::nullopt;
    return text;
}

Layout layout(const ComposedScreen::PosterInput &input)
{
    // Runs the same two steps as paint, text fitting included, so the rectangles match what is
    // drawn.
    return place(input, partsOf(input)).layout;
}

void paint(QPainter &painter, const ComposedScreen::PosterInput &input)
{
    // The negated comparisons also turn away a NaN size.
    if (!(input.canvasSize.width() > 0) || !(input.canvasSize.height() > 0))
        return;
    const Parts p = partsOf(input);
    const Placed placed = place(input, p);
    const Layout &l = placed.layout;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (l.icon) {
        // The clip to the rounded icon shape must end with the icon, hence its own save and
        // restore; otherwise the texts would be cut to it.
        painter.save();
        painter.setClipPath(ContinuousCorners::roundedRect(*l.icon, p.iconRadius), Qt::IntersectClip);
        painter.drawImage(*l.icon, *input.icon);
        painter.restore();
    }
    if (l.name)
        p.name.paint(painter, *l.name, placed.name);
    p.headline.paint(painter, l.headline, placed.headline);
    if (l.subtitle && p.subtitle)
        p.subtitle->paint(painter, *l.subtitle, placed.subtitle);
    if (l.awardRow) {
        const QColor laurel = faded(p.awardColour, 0.85);
        SymbolCatalog::paint(painter, u"laurel.leading", l.leadingLaurel, laurel);
        painter.save();
        // The trailing laurel is the leading one mirrored across its centre.
        const QPointF centre = l.trailingLaurel.center();
        // Moving the centre to the origin, flipping and moving back maps x to twice the centre
        // minus x: around 100, the point 90 lands on 110.
        painter.translate(centre);
        painter.scale(-1, 1);
        painter.translate(-centre);
        SymbolCatalog::paint(painter, u"laurel.leading", l.trailingLaurel, laurel);
        painter.restore();
        p.award.paint(painter, l.awardText, placed.award);
        const QColor gold = QColor::fromRgbF(1.0f, 0.76f, 0.15f);
        // Stars and symbols are filled together in place, five each, so one index serves both.
        for (qsizetype i = 0; i < l.stars.size(); ++i)
            SymbolCatalog::paint(painter, l.starSymbols.at(i), l.stars.at(i), gold);
    }
    for (qsizetype i = 0; i < l.statColumns.size(); ++i) {
        const QRectF column = l.statColumns.at(i);
        const auto &fitted = placed.stats.at(i);
        p.stats.at(i).first.paint(painter, QRectF(column.left(), column.top(), column.width(), fitted.first.height()),
            fitted.first);
        // The label hangs 2 units below its own value, not below the tallest one, so labels can
        // sit at different heights when values shrink differently.
        p.stats.at(i).second.paint(painter,
            QRectF(column.left(), column.top() + fitted.first.height() + 2 * p.s, column.width(), fitted.second.height()),
            fitted.second);
    }
    painter.restore();
}

ComposedScreen::PosterPainter painter()
{
    return [](QPainter &painter, const ComposedScreen::PosterInput &input) { paint(painter, input); };
}

bool isMarketingScreen(const Project &project, int screen)
{
    // One flagged platform is enough for a yes, while setMarketingScreen writes the flag to every
    // platform of the project.
    for (TargetPlatform platform : project.platforms()) {
        if (ProjectScreens::screenOverrides(project, platform, screen).isMarketingRaw.value_or(false))
            return true;
    }
    return false;
}

void setMarketingScreen(Project &project, const QString &projectFolder, int screen, bool marketing)
{
    for (TargetPlatform platform : project.platforms()) {
        // Reads the present overrides, changes the one flag and stores them again, so the
        // platform's other style settings survive.
        TemplateOverrides style = ProjectScreens::screenOverrides(project, platform, screen);
        style.isMarketingRaw = marketing;
        ProjectScreens::setScreenOverrides(project, projectFolder, style, platform, screen);
    }
}

bool usesBuiltInTemplate(const Project &project, int screen)
{
    // A template ID that the built-in lookup does not know answers false.
    return MarketingTemplate::builtIn(ProjectScreens::templateIDForScreen(project, screen)).has_value();
}

void prepareMarketingText(
    Project &project, const QString &projectFolder, TargetPlatform platform, int screen, const LocaleCode &locale)
{
    if (ProjectScreens::headline(project, screen, locale).isEmpty()) {
        const Listing listing = project.listing();
        QString text = listing.subtitle.value(locale).trimmed();
        if (text.isEmpty())
            text = listing.shortDescription.value(locale).trimmed();
        if (text.isEmpty())
            text = project.name();
        ProjectScreens::setHeadline(project, projectFolder, text, screen, locale);
    }
    TemplateOverrides style = ProjectScreens::screenOverrides(project, platform, screen);
    // An accent word already set for this platform stays, even if it does not occur in the
    // headline.
    if (style.accentWord && !style.accentWord->isEmpty())
        return;
    QString longest;
    // Reads the headline again, as it may just have been set. Splitting at spaces as accentRuns
    // does keeps punctuation on the word, so the stored word matches later.
    for (const QString &word : ProjectScreens::headline(project, screen, locale).split(u' ', Qt::SkipEmptyParts)) {
        if (word.size() > longest.size())
            longest = word;
    }
    // Words of up to three characters are not worth accenting: "Do it now" gets none, "Track your
    // habits daily" gets "habits". Among equally long words the first one wins.
    if (longest.size() > 3) {
        style.accentWord = longest;
        ProjectScreens::setScreenOverrides(project, projectFolder, style, platform, screen);
    }
}

} // namespace MarketingScreen
