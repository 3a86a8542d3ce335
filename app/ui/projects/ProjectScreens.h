#pragma once

#include "app/ui/core/RootViewScreens.h"
#include "app/ui/projects/ProjectAreaParts.h"

// The project screens as the root view hosts them: the browser, the editor, the project settings
// form, the new-project wizard and the restore sheet, placing the given parts of other areas.
namespace ProjectScreens {

// `screens` with those five factories set to the real screens.
RootViewScreens install(RootViewScreens screens, ProjectAreaParts parts = {});

} // namespace ProjectScreens
