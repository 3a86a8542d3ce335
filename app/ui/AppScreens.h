#pragma once

#include "app/ui/core/RootViewScreens.h"
#include "app/ui/editor/ScreenPreviewWidget.h"
#include "app/ui/projects/ProjectAreaParts.h"

// Every screen the root view hosts, each factory set to its area's real screen; the project
// screens place the given parts of other areas.
RootViewScreens appScreens(ProjectAreaParts parts = {});

class ScreenshotsTab;

// Lets every publish button open the publish sheet with the settings area's credential wizard.
void installPublishSheetOpener();

// The Listing tab of a project, its feature graphic card opening the Screenshots area's generator.
QWidget *listingTabFor(std::shared_ptr<Project> project);

// The screen editor of the tab's selected screen, language and devices, following the tab's
// changes; its move buttons move the screen through the tab.
ScreenPreviewWidget *screenEditorForTab(ScreenshotsTab &tab, EditorServices services = {},
    QWidget *parent = nullptr);
