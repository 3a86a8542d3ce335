/*
 * Keeps the state of the theme gallery and derives from it what a view shows. The selection stays
 * with the caller, behind two functions; the group filter, the wanted preview platform and the
 * sample shots are held here. Setters store their value and then emit changed(), after which a
 * view reads everything again. The effective preview platform decides the orientation and the tile
 * size, and tile() joins these with a theme, the sample project's texts and the shot into one
 * composition.
 */
#include "app/ui/projects/ThemePicker.h"

#include "app/design/MarketingScreen.h"
#include "app/model/MarketingTemplate.h"
#include "app/model/Project.h"
#include "app/model/ProjectPlatforms.h"

#include <algorithm>

namespace {

const LocaleCode &english()
{
    static const LocaleCode code(QStringLiteral("en-US"));
    return code;
}

} // namespace

ThemePicker::ThemePicker(std::function<Selection()> selection, std::function<void(Selection)> setSelection,
    QSet<TargetPlatform> platforms, QObject *parent)
    : QObject(parent)
    , m_selection(std::move(selection))
    , m_setSelection(std::move(setSelection))
    , m_platforms(std::move(platforms))
    , m_sample(makeSampleProject())
{ }

void ThemePicker::select(Selection id)
{
    // The caller's function runs before the signal, so a slot that reads selection() asks after
    // the new id was handed over. An empty optional stands for "Blank".
    m_setSelection(std::move(id));
    Q_EMIT changed();
}

void ThemePicker::setPlatforms(const QSet<TargetPlatform> &platforms)
{
    if (platforms == m_platforms)
        return;
    // A wanted preview platform that is no longer in the set is kept; effectivePreviewPlatform()
    // passes over it, and it counts again once the platform returns.
    m_platforms = platforms;
    Q_EMIT changed();
}

void ThemePicker::setGroup(std::optional<ScreenTheme::Group> group)
{
    m_group = group;
    Q_EMIT changed();
}

void ThemePicker::setPreviewPlatform(TargetPlatform platform)
{
    m_previewPlatform = platform;
    Q_EMIT changed();
}

QList<TargetPlatform> ThemePicker::sortedPlatforms() const
{
    // A QSet has no dependable order; sorting keeps the menu and the fallback platform stable.
    QList<TargetPlatform> sorted(m_platforms.cbegin(), m_platforms.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

TargetPlatform ThemePicker::effectivePreviewPlatform() const
{
    const QList<TargetPlatform> sorted = sortedPlatforms();
    if (m_previewPlatform && sorted.contains(*m_previewPlatform))
        return *m_previewPlatform;
    // With only watchos chosen and android wanted, the result is watchos. With no platform at all
    // it is ios, so a tile size and orientation can still be worked out.
    return sorted.isEmpty() ? TargetPlatform::ios : sorted.first();
}

Orientation ThemePicker::previewOrientation() const
{
    return ProjectPlatforms::defaultOrientation(effectivePreviewPlatform());
}

QSizeF ThemePicker::tileSize(TargetPlatform platform)
{
    const bool landscape = ProjectPlatforms::defaultOrientation(platform) == Orientation::landscape;
    const bool narrow = platform == TargetPlatform::ios || platform == TargetPlatform::iphoneDuo
        || platform == TargetPlatform::watchos || platform == TargetPlatform::android;
    const double width = narrow ? 140 : 230;
    const ScreenshotSize pixels = screenshotSize(platform);
    // Taking the shorter and longer side makes the result independent of which way round the pixel
    // size is given. The width is fixed and the height follows: a narrow portrait platform with
    // 1000 × 2000 pixels gives 140 × 280, a wide landscape one with 2000 × 1000 gives 230 × 115.
    const double shorter = std::min(pixels.width, pixels.height);
    const double longer = std::max(pixels.width, pixels.height);
    return {width, landscape ? width * shorter / longer : width * longer / shorter};
}

QSizeF ThemePicker::tileSize() const
{
    return tileSize(effectivePreviewPlatform());
}

QList<ScreenTheme> ThemePicker::visibleThemes() const
{
    QList<ScreenTheme> themes;
    for (const ScreenTheme &theme : ScreenTheme::all()) {
        if (!m_group || theme.group == *m_group)
            themes << theme;
    }
    return themes;
}

bool ThemePicker::isSelected(const QString &themeID) const
{
    const Selection chosen = selection();
    // Without a selection this is false for every id, the empty one included, so the "Blank" tile
    // has to be checked through selection().
    return chosen && *chosen == themeID;
}

std::optional<QImage> ThemePicker::sampleShot(Orientation orientation) const
{
    const auto found = m_sampleShots.constFind(orientation);
    if (found == m_sampleShots.cend())
        return std::nullopt;
    return *found;
}

void ThemePicker::setSampleShot(Orientation orientation, const QImage &image)
{
    // A failed render is dropped without a signal; if stored, sampleShot() would report a shot
    // that has no pixels.
    if (image.isNull())
        return;
    m_sampleShots.insert(orientation, image);
    Q_EMIT changed();
}

ComposedScreen ThemePicker::tile(const ScreenTheme &theme) const
{
    ComposedScreen screen;
    screen.platform = effectivePreviewPlatform();
    screen.orientation = previewOrientation();
    screen.screenIndex = 1;
    screen.locale = english();
    screen.canvasSize = tileSize();
    screen.preloadedScreenshot = sampleShot(screen.orientation);
    ComposedScreen::Candidate candidate;
    candidate.overrides = theme.overrides;
    candidate.templateID = MarketingTemplate::statement().id;
    screen.candidate = candidate;
    screen.preloadedOnly = true;
    // Must match the key in makeSampleProject() as well as the screen index and locale set above;
    // under another key value() returns empty texts.
    const QString key = QStringLiteral("1|en-US");
    screen.headline = m_sample->headlineByScreenLocale().value_or(QMap<QString, QString>()).value(key);
    screen.subtitle = m_sample->subtitleByScreenLocale().value_or(QMap<QString, QString>()).value(key);
    screen.appName = m_sample->name();
    // Captures nothing, so the composition holds no pointer back to this picker through it.
    screen.poster = [](QPainter &painter, const ComposedScreen::PosterInput &input) {
        MarketingScreen::paint(painter, input);
    };
    return screen;
}

std::shared_ptr<Project> ThemePicker::makeSampleProject()
{
    auto project = Project::make(QStringLiteral("Sample"), {}, {english()}, english(), QString());
    // Never inserted into a store: it has no folder, so no publish manifest is touched.
    const QString key = QStringLiteral("1|en-US");
    project->setHeadlineByScreenLocale(QMap<QString, QString> {{key, QStringLiteral("Plan your day in seconds")}});
    project->setSubtitleByScreenLocale(QMap<QString, QString> {{key, QStringLiteral("Everything you need, in one place")}});
    return project;
}

QString ThemePicker::groupTitle(ScreenTheme::Group group)
{
    // Without a default label, compilers that check enum switches can point out a group added
    // later; until it has a case, its title is empty.
    switch (group) {
    case ScreenTheme::Group::dark:
        return tr("Dark");
    case ScreenTheme::Group::light:
        return tr("Light");
    case ScreenTheme::Group::colourful:
        return tr("Colourful");
    case ScreenTheme::Group::elegant:
        return tr("Elegant");
    case ScreenTheme::Group::playful:
        return tr("Playful");
    case ScreenTheme::Group::layouts:
        return tr("Layouts");
    }
    return {};
}
