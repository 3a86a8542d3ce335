#include "app/ui/AppScreens.h"

#include "app/model/Project.h"
#include "app/ui/core/RootView.h"
#include "app/ui/import/ImportFromStoreView.h"
#include "app/ui/import/ImportFromStoreViewWidget.h"
#include "app/ui/listing/ListingTabWidget.h"
#include "app/ui/projects/ProjectScreens.h"
#include "app/ui/screenshots/FeatureGraphicGeneratorWidget.h"
#include "app/ui/screenshots/ScreenshotsTab.h"
#include "app/ui/settings/CredentialWizardView.h"
#include "app/ui/settings/SettingsView.h"

#include <QCoreApplication>

namespace {

// The root view's import sheet: the model over the profile's store, its widget, and the settings
// area's credential wizard for a store the user connects from it.
QWidget *importFromStoreSheet(const RootViewScreens::Context &context,
    std::function<void(std::shared_ptr<Project>, std::shared_ptr<Release>)> onImport,
    std::function<void(std::shared_ptr<Project>)> onRestored)
{
    ImportFromStoreView::Callbacks callbacks {std::move(onImport), std::move(onRestored), context.dismiss};
    auto *model = new ImportFromStoreView(context.root.context(), std::move(callbacks));
    ImportFromStoreViewWidget::Hosted hosted;
    hosted.credentialWizard = [model](QWidget *over, CredentialType store,
                                  std::function<void(std::shared_ptr<CredentialSet>)> onComplete) {
        CredentialWizardView::Request request;
        request.store = store;
        request.asksForApp = false;
        request.collectsCredential = true;
        request.appName = QString();
        request.finishLabel = QCoreApplication::translate("ImportFromStoreViewWidget", "Save & return to Import");
        request.onComplete = std::move(onComplete);
        return CredentialWizardView::present(over, model->context(), std::move(request));
    };
    return new ImportFromStoreViewWidget(model, std::move(hosted));
}

} // namespace

RootViewScreens appScreens(ProjectAreaParts parts)
{
    RootViewScreens screens = ProjectScreens::install({}, std::move(parts));
    screens.importFromStore = importFromStoreSheet;
    screens.settings = makeSettingsWindowChrome;
    return screens;
}

QWidget *listingTabFor(std::shared_ptr<Project> project)
{
    ListingTabWidget::Hosted hosted;
    hosted.featureGraphicGenerator = FeatureGraphicGeneratorWidget::open;
    return new ListingTabWidget(new ListingTab(std::move(project)), std::move(hosted));
}

namespace {

ScreenPreview::Inputs inputsOf(ScreenshotsTab &tab)
{
    ScreenPreview::Inputs inputs;
    inputs.locale = tab.locale();
    inputs.screenIndex = tab.screenIndex();
    inputs.slots = tab.deviceSlots();
    inputs.refreshToken = tab.refreshToken();
    inputs.screenCount = tab.screenCount();
    QPointer<ScreenshotsTab> owner(&tab);
    inputs.onMoveScreen = [owner](int offset) {
        if (owner)
            owner->moveScreen(owner->screenIndex(), offset);
    };
    return inputs;
}

bool sameInputs(const ScreenPreview::Inputs &a, const ScreenPreview::Inputs &b)
{
    return a.locale == b.locale && a.screenIndex == b.screenIndex && a.slots == b.slots
        && a.refreshToken == b.refreshToken && a.screenCount == b.screenCount;
}

} // namespace

ScreenPreviewWidget *screenEditorForTab(ScreenshotsTab &tab, EditorServices services, QWidget *parent)
{
    auto *widget = ScreenPreviewWidget::make(tab.project(), tab.project()->modelContext(), inputsOf(tab), std::move(services), parent);
    QPointer<ScreenshotsTab> owner(&tab);
    QObject::connect(&tab, &ScreenshotsTab::changed, widget, [widget, owner] {
        if (!owner)
            return;
        ScreenPreview::Inputs next = inputsOf(*owner);
        // The tab changes often (chips, names, folds); the editor follows only its own inputs.
        if (!sameInputs(next, widget->model()->inputs()))
            widget->model()->setInputs(std::move(next));
    });
    return widget;
}
