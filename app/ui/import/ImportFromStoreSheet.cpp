/*
 * Assembles the import screen: the two result callbacks and the context's dismiss action go into a
 * new model, and that model goes into the widget that is returned.
 */
#include "app/ui/import/ImportFromStoreSheet.h"

#include "app/ui/core/RootView.h"
#include "app/ui/import/ImportFromStoreView.h"

QWidget *makeImportFromStoreSheet(const RootViewScreens::Context &context,
    std::function<void(std::shared_ptr<Project>, std::shared_ptr<Release>)> onImport,
    std::function<void(std::shared_ptr<Project>)> onRestored)
{
    ImportFromStoreView::Callbacks callbacks {std::move(onImport), std::move(onRestored), context.dismiss};
    auto *model = new ImportFromStoreView(context.root.context(), std::move(callbacks));
    return new ImportFromStoreViewWidget(model);
}
