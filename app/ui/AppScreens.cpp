#include "app/ui/AppScreens.h"

#include "app/ui/import/ImportFromStoreSheet.h"
#include "app/ui/projects/ProjectScreens.h"
#include "app/ui/settings/SettingsView.h"

RootViewScreens appScreens(ProjectAreaParts parts)
{
    RootViewScreens screens = ProjectScreens::install({}, std::move(parts));
    screens.importFromStore = makeImportFromStoreSheet;
    screens.settings = makeSettingsWindowChrome;
    return screens;
}
