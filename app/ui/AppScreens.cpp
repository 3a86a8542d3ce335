/*
 * Joins screens of separate areas by giving each host widget callbacks that build the parts it
 * does not make itself. The import and publish callbacks fill a `CredentialWizardView::Request`
 * and present the wizard over the calling widget. The screen editor is tied to its tab in both
 * directions: tab changes pass through `inputsOf` into the editor's model, while moves and dropped
 * files go back to the tab. Those links hold the tab through a `QPointer`, so a late call after
 * its deletion does nothing.
 */
#include "app/ui/AppScreens.h"

#include "app/model/Project.h"
#include "app/ui/core/RootView.h"
#include "app/ui/editor/ScreenCanvasWidget.h"
#include "app/ui/import/ImportFromStoreView.h"
#include "app/ui/import/ImportFromStoreViewWidget.h"
#include "app/ui/listing/ListingTabWidget.h"
#include "app/ui/publish/PublishFooter.h"
#include "app/ui/publish/PublishSheetWidget.h"
#include "app/ui/projects/ProjectScreens.h"
#include "app/ui/screenshots/FeatureGraphicGeneratorWidget.h"
#include "app/ui/screenshots/ScreenshotsTab.h"
#include "app/ui/settings/CredentialWizardView.h"
#include "app/ui/settings/SettingsView.h"
#include "app/ui/kit/SheetHost.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// The root view's import sheet: the model over the profile's store, its widget, and the settings
// area's credential wizard for a store the user connects from it.
QWidget *importFromStoreSheet(const RootViewScreens::Context &context,
    std::function<void(std::shared_ptr<Project>, std::shared_ptr<Release>)> onImport,
    std::function<void(std::shared_ptr<Project>)> onRestored)
{
    ImportFromStoreView::Callbacks callbacks {std::move(onImport), std::move(onRestored), context.dismiss};
    // The wizard callback below captures this raw pointer, so the model must live as long as the
    // widget can open the wizard.
    auto *model = new ImportFromStoreView(context.root.context(), std::move(callbacks));
    ImportFromStoreViewWidget::Hosted hosted;
    hosted.credentialWizard = [model](QWidget *over, CredentialType store,
                                  std::function<void(std::shared_ptr<CredentialSet>)> onComplete) {
        // No project is set and the app name is empty, unlike in the publish opener; the result
        // returns through `onComplete` as a credential set.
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
    // `install` starts from an empty set, and the two factories assigned afterwards replace
    // whatever it put in those fields.
    RootViewScreens screens = ProjectScreens::install({}, std::move(parts));
    screens.importFromStore = importFromStoreSheet;
    screens.settings = makeSettingsWindowChrome;
    return screens;
}

void installPublishSheetOpener()
{
    PublishSheetWidget::Hosted hosted;
    hosted.credentialWizard = [](QWidget *over, CredentialType store, std::shared_ptr<Project> project,
                                  bool asksForApp, bool collectsCredential, std::function<void()> onClose) {
        ModelContext *context = project->modelContext();
        // Without a context no wizard can be built, yet `onClose` still runs, so the publish sheet
        // is told that this step is over.
        if (!context) {
            onClose();
            return;
        }
        CredentialWizardView::Request request;
        request.store = store;
        request.project = project;
        request.asksForApp = asksForApp;
        request.collectsCredential = collectsCredential;
        request.appName = project->name();
        request.finishLabel = QStringLiteral("Save & return to Publish");
        // The saved set is not used here, because the return to the publish sheet hangs on the
        // dismissal handled below.
        request.onComplete = [](std::shared_ptr<CredentialSet>) {};
        QWidget *sheet = CredentialWizardView::present(over, *context, std::move(request));
        // Saved or cancelled, the wizard closes: the publish sheet goes back to its choice either way.
        QPointer<QWidget> shown(sheet);
        QObject::connect(SheetHost::of(over), &SheetHost::dismissed, over, [shown, onClose](QWidget *content) {
            // A null `shown` means the wizard was already deleted when the signal arrived, so
            // there is no address left to compare; that counts as closed too.
            if (content == shown.data() || !shown)
                onClose();
        }, Qt::SingleShotConnection);
    };
    // `hosted` is copied into the handler, which keeps the wizard callback alive after this
    // function returns.
    PublishSheetOpener::setHandler(
        [hosted](QWidget *over, const PublishRequest &request) { presentPublishSheet(over, request, hosted); });
}

QWidget *listingTabFor(std::shared_ptr<Project> project)
{
    ListingTabWidget::Hosted hosted;
    hosted.featureGraphicGenerator = FeatureGraphicGeneratorWidget::open;
    return new ListingTabWidget(new ListingTab(std::move(project)), std::move(hosted));
}

namespace {

// Takes a snapshot of the tab, except that the move callback asks for the screen index when it is
// called. If the snapshot was taken at screen 2 and the tab has since gone to screen 3, a move
// acts on screen 3.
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

// `onMoveScreen` is left out because function objects cannot be compared, and for one tab each
// copy does the same. A field added to `Inputs` must be added here as well, or a change in it
// alone would not reach the editor.
bool sameInputs(const ScreenPreview::Inputs &a, const ScreenPreview::Inputs &b)
{
    return a.locale == b.locale && a.screenIndex == b.screenIndex && a.slots == b.slots
        && a.refreshToken == b.refreshToken && a.screenCount == b.screenCount;
}

} // namespace

// The tab must already have a project, since its model context is read from it at once.
ScreenPreviewWidget *screenEditorForTab(ScreenshotsTab &tab, EditorServices services, QWidget *parent)
{
    auto *widget = ScreenPreviewWidget::make(tab.project(), tab.project()->modelContext(), inputsOf(tab), std::move(services), parent);
    QPointer<ScreenshotsTab> owner(&tab);
    // With `widget` as the context object the connection ends when the editor is deleted, which
    // keeps the raw `widget` capture valid.
    QObject::connect(&tab, &ScreenshotsTab::changed, widget, [widget, owner] {
        if (!owner)
            return;
        // A new refresh token counts as a difference, so the tab can make the editor take its
        // inputs again even when language, screen and slots are the same.
        ScreenPreview::Inputs next = inputsOf(*owner);
        // The tab changes often (chips, names, folds); the editor follows only its own inputs.
        if (!sameInputs(next, widget->model()->inputs()))
            widget->model()->setInputs(std::move(next));
    });
    // Here the tab is the context object, so the connection ends with whichever of canvas and tab
    // goes first.
    QObject::connect(widget->canvas(), &ScreenCanvasWidget::screenshotDropped, &tab,
        [owner](const QString &slotID, const QString &file) {
            if (owner)
                owner->dropScreenshot(slotID, file);
        });
    return widget;
}
