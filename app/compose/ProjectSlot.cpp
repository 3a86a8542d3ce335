/*
 * Gathers what the renderer needs for one screen into a self-contained slot, then optionally hands
 * that slot straight to the renderer. Building and rendering are separate steps, so a caller can
 * take the slot and adjust it before rendering it.
 */
#include "app/compose/ProjectSlot.h"

#include "app/core/ProfileStore.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"

namespace ProjectSlot {

ScreenshotRenderer::Slot make(const Project &project, const QString &projectFolder, TargetPlatform platform,
    Orientation orientation, int screen, const LocaleCode &locale)
{
    // Fields not assigned below keep the slot's own defaults, including the icon path when the
    // project yields no usable icon file.
    ScreenshotRenderer::Slot slot;
    slot.projectFolder = projectFolder;
    slot.platform = platform;
    slot.orientation = orientation;
    slot.screen = screen;
    slot.locale = locale;
    slot.defaultLocale = project.defaultLocale();
    // Only the style is looked up by platform; the texts, stats and template depend on the screen,
    // so a change to them shows on every platform.
    slot.storedStyle = ProjectScreens::screenOverrides(project, platform, screen);
    slot.headline = ProjectScreens::headline(project, screen, locale);
    slot.subtitle = ProjectScreens::subtitle(project, screen, locale);
    slot.appName = project.name();
    slot.award = ProjectScreens::marketingText(project, MarketingField::award, screen, locale);
    for (const ProjectScreens::Stat &stat : ProjectScreens::stats(project, screen, locale))
        slot.stats.append({stat.value, stat.label});
    // The screen's own choice only: the project-wide template id is kept for backups.
    slot.templateID = ProjectScreens::templateIDForScreen(project, screen);
    // iconFilePath also refuses a link that leads out of the project folder.
    if (project.iconFilePath(projectFolder))
        slot.iconRelativePath = project.iconRelativePath();
    return slot;
}

void render(const Project &project, TargetPlatform platform, Orientation orientation, int screen,
    const LocaleCode &locale, const QString &destination)
{
    // The folder is looked up at each call, so it follows the active profile.
    ScreenshotRenderer::renderSlot(
        make(project, ProfileStore::projectFolder(project), platform, orientation, screen, locale), destination);
}

} // namespace ProjectSlot
