/*
 * Creates the profile sheets, ties each model to its widget and presents the pair through
 * SheetHost. The models know nothing of widgets: they get callbacks for closing, and the manage
 * sheet's `changed` signal drives the nested editor and the delete alert. Callbacks can run after
 * a sheet has gone, so they reach widgets and models through QPointer and do nothing once the
 * target is destroyed.
 */
#include "app/ui/profiles/ProfileSheets.h"

#include "app/ui/profiles/ManageProfilesSheet.h"
#include "app/ui/profiles/ManageProfilesSheetWidget.h"
#include "app/ui/profiles/ProfileEditorSheet.h"
#include "app/ui/profiles/ProfileEditorSheetWidget.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/FileImporters.h"
#include "app/ui/kit/SheetHost.h"

#include <QPointer>

namespace ProfileSheets {

namespace {

// Does nothing when the sheet was never set or is already destroyed, so a late or repeated close
// needs no check by the caller.
void close(const QPointer<QWidget> &sheet)
{
    if (sheet)
        SheetHost::of(sheet)->dismiss(sheet);
}

const SheetHost::Size editorSize {QSize(600, 480), QSize(600, 480)};

// The editor in a sheet over `over`; `onClose` runs when it closes itself.
QWidget *makeEditor(QWidget *over, ProfileStore &store, std::optional<Profile> profile, std::function<void()> onClose)
{
    // The model needs its close callback before the widget exists, and the widget needs the model.
    // The shared holder breaks the circle: the callback captures it empty, and it is filled once
    // the widget is made.
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto *model = new ProfileEditorSheet(store, std::move(profile), [holder, onClose] {
        close(*holder);
        if (onClose)
            onClose();
    });
    auto *widget = new ProfileEditorSheetWidget(model);
    // The widget owns the model from here on, so both go together and `guard` turns null for the
    // callbacks below.
    model->setParent(widget);
    *holder = widget;
    QPointer<ProfileEditorSheet> guard(model);
    auto *importer = new ImageImporter(widget, false, [guard](const QList<QUrl> &urls) {
        QStringList paths;
        for (const QUrl &url : urls)
            paths << url.toLocalFile();
        if (guard)
            guard->usePickedPicture(paths);
    });
    importer->setParent(widget);
    QObject::connect(widget, &ProfileEditorSheetWidget::pictureRequested, importer, &ImageImporter::request);
    // Escape is Cancel: nothing is saved.
    SheetHost::setEscapeHandler(widget, [guard] {
        if (guard)
            guard->cancel();
    });
    // The profile sheets work on the profiles, not on a profile's content: they are the window's
    // and stay over a switch.
    SheetHost::of(over)->present(widget, editorSize, over->window());
    return widget;
}

} // namespace

void presentEditor(QWidget *window, ProfileStore &store, std::optional<Profile> profile)
{
    makeEditor(window, store, std::move(profile), {});
}

void presentManage(QWidget *window, ProfileStore &store)
{
    auto holder = std::make_shared<QPointer<QWidget>>();
    ProfileStore *profiles = &store;
    QPointer<QWidget> host(window);
    auto *model = new ManageProfilesSheet(
        store, [holder] { close(*holder); },
        [holder, host, profiles] {
            // The manage sheet is dismissed first, so the editor opens over the window itself;
            // `host` covers a window destroyed in the meantime.
            close(*holder);
            if (host)
                presentEditor(host, *profiles, std::nullopt);
        });
    auto *widget = new ManageProfilesSheetWidget(model);
    model->setParent(widget);
    *holder = widget;

    // A row's editor and the delete confirmation, as the sheet's state asks for them.
    auto editor = std::make_shared<QPointer<QWidget>>();
    // `changed` can fire again while an alert or editor is still open. This flag, and the `editor`
    // pointer that turns null when its widget is destroyed, keep a second one from being stacked
    // on the first.
    auto confirming = std::make_shared<bool>(false);
    QPointer<ManageProfilesSheet> guard(model);
    QObject::connect(model, &ManageProfilesSheet::changed, widget, [=] {
        if (!guard)
            return;
        if (guard->editing() && !*editor) {
            *editor = makeEditor(widget, *profiles, guard->editing(), [guard] {
                if (guard)
                    guard->finishEditing();
            });
        }
        if (guard->pendingDelete() && !*confirming) {
            *confirming = true;
            Alert alert;
            alert.title = guard->deleteTitle();
            alert.message = guard->deleteMessage();
            alert.buttons = {{QObject::tr("Delete Profile"), Alert::Button::Role::destructive},
                {QObject::tr("Cancel"), Alert::Button::Role::cancel}};
            AlertPresenter::present(widget, alert, [guard, confirming](int button) {
                *confirming = false;
                if (!guard)
                    return;
                // The index follows the order of `alert.buttons`: 0 is Delete Profile, and any
                // other value cancels.
                if (button == 0)
                    guard->deleteConfirmed();
                else
                    guard->cancelDelete();
            });
        }
    });
    SheetHost::setEscapeHandler(widget, [guard] {
        if (guard)
            guard->close();
    });
    SheetHost::of(window)->present(widget, {QSize(600, 560), QSize(600, 480)}, window->window());
}

} // namespace ProfileSheets
