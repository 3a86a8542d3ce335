#pragma once

#include "app/ui/core/RootViewScreens.h"
#include "app/ui/projects/ProjectAreaParts.h"

// Every screen the root view hosts, each factory set to its area's real screen; the project
// screens place the given parts of other areas.
RootViewScreens appScreens(ProjectAreaParts parts = {});
