/*
 * Fills five screen factories of the root view's table with closures that each build a model and
 * the widget that shows it. No screen is built until the host calls its factory: what the screen
 * needs comes from the context handed to that call, while the parts of other areas are captured by
 * copy when the table is filled. Callbacks lead back to the host: the editor leaves through the
 * root view, and the wizard and the restore sheet get the context's dismiss call.
 */
#include "app/ui/projects/ProjectScreens.h"

#include "app/model/Project.h"
#include "app/ui/core/RootView.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/projects/NewProjectWizard.h"
#include "app/ui/projects/NewProjectWizardWidget.h"
#include "app/ui/projects/ProjectBrowserView.h"
#include "app/ui/projects/ProjectBrowserViewWidget.h"
#include "app/ui/projects/ProjectEditorView.h"
#include "app/ui/projects/ProjectEditorViewWidget.h"
#include "app/ui/projects/ProjectSettingsTab.h"
#include "app/ui/projects/ProjectSettingsTabWidget.h"
#include "app/ui/projects/RestoreFromICloudView.h"
#include "app/ui/projects/RestoreFromICloudViewWidget.h"

#include <QPointer>

namespace ProjectScreens {

RootViewScreens install(RootViewScreens screens, ProjectAreaParts parts)
{
    screens.projectBrowser = [parts](const RootViewScreens::Context &context, RootViewScreens::BrowserCallbacks calls) {
        // The context is a reference meant for this call, so the closure below captures a pointer
        // to the root view and not the context itself.
        RootView *root = &context.root;
        auto *model = new ProjectBrowserView([root] { return root->projects(); }, std::move(calls));
        auto *widget = new ProjectBrowserViewWidget(model, context.profiles, parts, context.window);
        // The widget is the receiver, so Qt drops this connection when the widget is destroyed.
        QObject::connect(root, &RootView::changed, widget, &ProjectBrowserViewWidget::sync);
        // The unavailable page's Delete goes through the list's own question.
        QObject::connect(root, &RootView::deleteAsked, model,
            [model](const std::shared_ptr<Project> &project) { model->requestDelete(project); });
        return widget;
    };
    screens.projectEditor = [parts](const RootViewScreens::Context &context, std::shared_ptr<Project> project) {
        // Becomes null when the root view is destroyed, which turns a late "back" from the editor
        // into a no-op.
        QPointer<RootView> root(&context.root);
        auto *model = new ProjectEditorView(std::move(project));
        return new ProjectEditorViewWidget(
            model, parts,
            [root] {
                if (root)
                    root->goBack();
            },
            context.window);
    };
    screens.projectSettings = [parts](const RootViewScreens::Context &context, std::shared_ptr<Project> project,
                                  std::function<void()>) {
        // The form's constructor makes this model its child, so the two are deleted together.
        return new ProjectSettingsTabWidget(new ProjectSettingsTab(std::move(project)), parts, context.window);
    };
    screens.newProjectWizard = [parts](const RootViewScreens::Context &context,
                                   std::function<void(std::shared_ptr<Project>)> onCreate) {
        // The message about the logo can arrive after the window has closed; it is then dropped.
        QPointer<QWidget> window(context.window);
        NewProjectWizard::Services services;
        services.logoFailed = [window](const QString &message) {
            if (window)
                AlertPresenter::present(window, Alert::notice(QObject::tr("Logo not copied"), message));
        };
        auto *model = new NewProjectWizard(std::move(onCreate), context.dismiss, services);
        return new NewProjectWizardWidget(model, parts);
    };
    screens.restoreFromICloud = [](const RootViewScreens::Context &context, RootViewScreens::RestoreInputs inputs) {
        // Only the second read comes from the host. The services left empty here get their
        // defaults in the model's constructor.
        RestoreFromICloudView::Services services;
        services.readAgain = std::move(inputs.readAgain);
        auto *model = new RestoreFromICloudView(std::move(inputs.vaulted), std::move(inputs.unreadable),
            std::move(inputs.cancelTitle), std::move(inputs.onFinish), context.dismiss, std::move(inputs.selection),
            &context.root.context(), std::move(services));
        return new RestoreFromICloudViewWidget(model);
    };
    return screens;
}

} // namespace ProjectScreens
