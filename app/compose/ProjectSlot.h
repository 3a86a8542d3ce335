#pragma once

#include "app/compose/ScreenshotRenderer.h"
#include "app/model/LocaleCode.h"
#include "app/model/Orientation.h"
#include "app/model/TargetPlatform.h"

#include <QString>

class Project;

// The renderer's view of a stored project: one screen (a platform, a screen number, a locale)
// read from the project's per-screen maps into a ScreenshotRenderer::Slot. Main thread only.
namespace ProjectSlot {

// The screen's style on the platform (else the project's, else empty), its headline and subtitle
// in the locale (the default locale's as fall-back) and its own marketing template, with files
// resolved against `projectFolder`. An icon path leading out of the folder is left out. No
// poster painter: the plain poster is drawn unless the caller sets one.
ScreenshotRenderer::Slot make(const Project &project, const QString &projectFolder, TargetPlatform platform,
    Orientation orientation, int screen, const LocaleCode &locale);

// Renders a screen of the project, whose files are in its folder of the active profile
// (ProfileStore::projectFolder), to `destination` as ScreenshotRenderer::renderSlot does.
void render(const Project &project, TargetPlatform platform, Orientation orientation, int screen,
    const LocaleCode &locale, const QString &destination);

} // namespace ProjectSlot
