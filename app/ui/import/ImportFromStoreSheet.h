#pragma once

#include "app/ui/core/RootViewScreens.h"
#include "app/ui/import/ImportFromStoreViewWidget.h"

// The root view's import sheet: the model over the profile's store, its widget, and the screens
// of other areas it opens.
QWidget *makeImportFromStoreSheet(const RootViewScreens::Context &context,
    std::function<void(std::shared_ptr<Project>, std::shared_ptr<Release>)> onImport,
    std::function<void(std::shared_ptr<Project>)> onRestored);
