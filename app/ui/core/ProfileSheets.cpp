/*
 * Puts the profile sheets on a window and wires each one's model to its widget. The model is
 * created first, since the widget takes it, and then becomes the widget's child, so both go
 * together. Callbacks that may run later reach sheets and models through QPointer, which reads
 * null once its object is gone. The store is held by plain reference or pointer and must outlive
 * the sheets.
 */
#include "app/ui/core/ProfileSheets.h"

#include "app/ui/core/ManageProfilesSheet.h"
#include "app/ui/core/ManageProfilesSheetWidget.h"
#include "app/ui/core/ProfileEditorSheet.h"
#include "app/ui/core/ProfileEditorSheetWidget.h"
#include "app/ui/core/ShellSheets.h"

#include <QPointer>

namespace ProfileSheets {

// Opens the editor for the given profile, or with no profile when it is nullopt, as the New
// Profile path does.
void presentEditor(QWidget *window, ProfileStore &store, std::optional<Profile> profile)
{
    // The model needs its close callback before the widget exists, so the callback shares this
    // pointer, which is filled in once the widget is made.
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto *model = new ProfileEditorSheet(store, std::move(profile), [holder] { ShellSheets::dismiss(*holder); });
    auto *widget = new ProfileEditorSheetWidget(model);
    model->setParent(widget);
    *holder = widget;
    QObject::connect(widget, &ProfileEditorSheetWidget::pictureRequested, model, [widget, model] {
        // The picker may answer after the editor has closed; the guard is then null and the result
        // is dropped.
        QPointer<ProfileEditorSheet> guard(model);
        ShellSheets::pickImage(widget, [guard](ShellSheets::PickResult result) {
            // A failed or cancelled picker changes nothing.
            if (const auto *paths = std::get_if<QStringList>(&result); paths && guard)
                guard->usePickedPicture(*paths);
        });
    });
    ShellSheets::present(window, widget, {600, 480}, {600, 480});
}

void presentManage(QWidget *window, ProfileStore &store)
{
    auto holder = std::make_shared<QPointer<QWidget>>();
    ProfileStore *profiles = &store;
    QPointer<QWidget> host(window);
    auto *model = new ManageProfilesSheet(
        store, [holder] { ShellSheets::dismiss(*holder); },
        [holder, host, profiles] {
            // The manage sheet goes first, then the editor opens on the window itself, because the
            // sheet cannot carry it any more.
            ShellSheets::dismiss(*holder);
            if (host)
                presentEditor(host, *profiles, std::nullopt);
        });
    auto *widget = new ManageProfilesSheetWidget(model);
    model->setParent(widget);
    *holder = widget;

    // The editor of a row and the delete confirmation, as the sheet's state asks.
    auto editor = std::make_shared<QPointer<QWidget>>();
    // True while the delete alert is open. changed can arrive again with the same delete pending,
    // and without this flag each one would put up another alert. Both buttons clear it before they
    // call the model, so the next request can ask again.
    auto confirming = std::make_shared<bool>(false);
    // The signal only says that something changed, so the handler reads the model to see what it
    // asks for.
    QObject::connect(model, &ManageProfilesSheet::changed, widget, [=] {
        // A second changed during the same edit finds the editor still there and opens nothing.
        if (model->editing() && !*editor) {
            QPointer<ManageProfilesSheet> guard(model);
            // Closes the editor, then ends the edit in the manage model if that sheet still
            // exists.
            auto *editModel = new ProfileEditorSheet(*profiles, model->editing(), [guard, editor] {
                ShellSheets::dismiss(*editor);
                if (guard)
                    guard->finishEditing();
            });
            auto *editWidget = new ProfileEditorSheetWidget(editModel);
            editModel->setParent(editWidget);
            *editor = editWidget;
            QObject::connect(editWidget, &ProfileEditorSheetWidget::pictureRequested, editModel, [=] {
                QPointer<ProfileEditorSheet> editGuard(editModel);
                ShellSheets::pickImage(editWidget, [editGuard](ShellSheets::PickResult result) {
                    if (const auto *paths = std::get_if<QStringList>(&result); paths && editGuard)
                        editGuard->usePickedPicture(*paths);
                });
            });
            // Presented from the manage sheet and not from the window, unlike the editor for a new
            // profile.
            ShellSheets::present(widget, editWidget, {600, 480}, {600, 480});
        }
        if (model->pendingDelete() && !*confirming) {
            *confirming = true;
            QPointer<ManageProfilesSheet> guard(model);
            ShellSheets::alert(widget, model->deleteTitle(), model->deleteMessage(),
                {{QObject::tr("Delete Profile"), ShellSheets::Button::Role::destructive,
                     [guard, confirming] {
                         *confirming = false;
                         if (guard)
                             guard->deleteConfirmed();
                     }},
                    {QObject::tr("Cancel"), ShellSheets::Button::Role::cancel, [guard, confirming] {
                         *confirming = false;
                         if (guard)
                             guard->cancelDelete();
                     }}});
        }
    });
    ShellSheets::present(window, widget, {600, 560}, {600, 480});
}

} // namespace ProfileSheets
