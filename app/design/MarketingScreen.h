#pragma once

#include "app/compose/ComposedScreen.h"
#include "app/model/LocaleCode.h"
#include "app/model/MarketingTemplate.h"
#include "app/model/TargetPlatform.h"
#include "app/model/TemplateOverrides.h"

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

class Project;
class QPainter;

// The marketing poster of a screen: the logo row (icon and name) at the top, the headline with its
// accent word and the subtitle in the middle, the award between laurels with a star rating and a
// row of figures at the bottom, inside the style's margins. It paints into compose's poster hook,
// so the renderer, the export and the editor draw the same poster. Sizes are design sizes of a
// 420-point canvas times the input's scale.
namespace MarketingScreen {

// Where each part of the poster goes, in canvas coordinates.
struct Layout
{
    QRectF content; // the canvas inside the margins
    QRectF logoRow; // empty height when the row is hidden
    bool showsLogoRow = true;
    std::optional<QRectF> icon;
    std::optional<QRectF> name;
    double topSpacer = 0;
    double bottomSpacer = 0;
    QRectF headline;
    std::optional<QRectF> subtitle;
    double headlineSize = 0; // before any shrinking to fit
    QRectF proofGroup;
    std::optional<QRectF> awardRow;
    QRectF leadingLaurel;
    QRectF trailingLaurel;
    QRectF awardText;
    QList<QRectF> stars;
    QStringList starSymbols;
    QList<QRectF> statColumns;
};

// The margins as fractions (left = leading, top, right = trailing, bottom): each limited to 0…0.2,
// 0.062, 0.081, 0.062, 0.09 when unset.
QMarginsF marginFractions(const TemplateOverrides &style);
// Symbol names of the five stars of a rating (unset rates 5).
QStringList starSymbols(const std::optional<double> &rating);
// The headline's design size: base × template scale × length factor × scale.
double headlineSize(const TemplateOverrides &style, const MarketingTemplate &templ, const QString &headline, double scale);
// The pieces of the headline drawn in the accent colour, as (start, length) in the text.
QList<QPair<int, int>> accentRuns(const QString &headline, const std::optional<QString> &accentWord);

// Below this contrast ratio against what it is drawn on, the accent word alone hardly stands out.
inline constexpr double minimumAccentContrast = 2.0;
// The edge drawn around the accent word: the headline colour, when the accent colour stands out
// from what the word is drawn on less than `minimumAccentContrast` and the headline colour stands
// out more; none otherwise. The word is drawn on `screen` when the poster fills a device's screen,
// else on the solid or gradient background (over a background image, which is not known here,
// there is no edge).
std::optional<QColor> accentEdge(const TemplateOverrides &style, const std::optional<QColor> &screen = std::nullopt);

// The texts shown: the overrides when given, else the project's.
QString headlineOf(const ComposedScreen::PosterInput &input);
QString subtitleOf(const ComposedScreen::PosterInput &input);
QString awardOf(const ComposedScreen::PosterInput &input);
QList<ComposedScreen::Stat> statsOf(const ComposedScreen::PosterInput &input);

Layout layout(const ComposedScreen::PosterInput &input);
void paint(QPainter &painter, const ComposedScreen::PosterInput &input);
// paint, as compose's poster hook.
ComposedScreen::PosterPainter painter();

// Whether the screen is a poster on any of the project's platforms.
bool isMarketingScreen(const Project &project, int screen);
// Marks (or unmarks) the screen as a poster on every platform of the project.
void setMarketingScreen(Project &project, const QString &projectFolder, int screen, bool marketing);
// Whether the screen's own template is one of the built-ins.
bool usesBuiltInTemplate(const Project &project, int screen);
// Fills a poster's missing headline (subtitle, short description, then name) and accent word (the
// longest word of more than 3 characters).
void prepareMarketingText(
    Project &project, const QString &projectFolder, TargetPlatform platform, int screen, const LocaleCode &locale);

} // namespace MarketingScreen
