#include "app/ui/core/RootViewScreens.h"

#include "app/model/Project.h"
#include "app/ui/core/RootView.h"
#include "app/ui/import/ImportFromStoreSheet.h"
#include "app/ui/projects/ProjectScreens.h"
#include "app/ui/settings/SettingsView.h"

RootViewScreens RootViewScreens::standIns()
{
    // The project screens are real; the parts of other areas they place start empty.
    RootViewScreens screens = ProjectScreens::install({});
    screens.importFromStore = makeImportFromStoreSheet;
    screens.settings = makeSettingsWindowChrome;
    return screens;
}

RootViewScreens RootViewScreens::completed() const
{
    const RootViewScreens fallback = standIns();
    RootViewScreens screens = *this;
    auto fill = [](auto &factory, const auto &standIn) {
        if (!factory)
            factory = standIn;
    };
    fill(screens.projectBrowser, fallback.projectBrowser);
    fill(screens.projectEditor, fallback.projectEditor);
    fill(screens.projectSettings, fallback.projectSettings);
    fill(screens.newProjectWizard, fallback.newProjectWizard);
    fill(screens.importFromStore, fallback.importFromStore);
    fill(screens.restoreFromICloud, fallback.restoreFromICloud);
    fill(screens.settings, fallback.settings);
    return screens;
}
