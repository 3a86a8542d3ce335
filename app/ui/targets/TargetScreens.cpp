/*
 * Builds the release-target widgets and wires what happens between them. The add form hands its
 * new targets either to one setup sheet or to a review list, whose cards open setup sheets of
 * their own and ask before deleting. Widgets are made before the closures that refer to them can
 * be complete, so those closures share a QPointer that is filled in afterwards and turns null when
 * the widget dies. The context is captured as a plain pointer throughout, so it must outlive each
 * widget and alert made here.
 */
#include "app/ui/targets/TargetScreens.h"

#include "app/model/ReleaseTarget.h"
#include "app/ui/git/GitScreens.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/FilePicker.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/targets/AddReleaseTargetView.h"
#include "app/ui/targets/AddReleaseTargetViewWidget.h"
#include "app/ui/targets/TargetCard.h"
#include "app/ui/targets/TargetCardWidget.h"
#include "app/ui/targets/TargetDeletion.h"
#include "app/ui/targets/TargetSetupView.h"
#include "app/ui/targets/SetupCompleteOverlay.h"
#include "app/ui/targets/TargetSetupViewWidget.h"

#include <QCoreApplication>
#include <QPointer>

namespace TargetScreens {
namespace {

const SheetHost::Size sheetSize {QSize(720, 760), QSize(600, 480)};

// Over the window of `presenter`, the screen the sheet is shown for.
void presentOver(QWidget *presenter, QWidget *sheet)
{
    // A null on either side means nothing is shown; callers pass QPointers straight in and rely on
    // this check.
    if (presenter && sheet)
        SheetHost::of(presenter)->present(sheet, sheetSize, presenter);
}

// A closing action for a sheet that is made before it is presented.
std::function<void()> dismisser(std::shared_ptr<QPointer<QWidget>> sheet)
{
    // The closure holds the shared slot, not a widget, because the sheet does not exist yet when
    // its closing action is made. The caller fills the slot right after construction. Once the
    // sheet is destroyed the QPointer reads null, so a second call does nothing.
    return [sheet] {
        if (QWidget *shown = *sheet)
            SheetHost::of(shown->window())->dismiss(shown);
    };
}

// The functions here are not QObject members, so the translation context is named by hand.
QString tr(const char *text)
{
    return QCoreApplication::translate("TargetScreens", text);
}

} // namespace

QWidget *addReleaseTarget(ModelContext &context, std::shared_ptr<Project> project, std::function<void()> close)
{
    ModelContext *where = &context;
    AddReleaseTargetViewWidget::Hosted hosted;
    hosted.connectSheet = [where](std::function<void(std::shared_ptr<CredentialSet>)> onSaved, std::function<void()> closeSheet) {
        return GitScreens::connectSheet(*where, std::move(onSaved), std::move(closeSheet));
    };
    // Empty until the widget exists at the end of this function; openSetup can only run after
    // that, and reads it then.
    auto form = std::make_shared<QPointer<QWidget>>();
    hosted.openSetup = [where, close, form](QList<std::shared_ptr<ReleaseTarget>> targets) {
        // The form closes first; the next sheet is shown for what the form was shown for (the
        // window, should the form be gone at once).
        QPointer<QWidget> presenter = *form;
        // Read before close() runs, since the form may be destroyed by it and could no longer name
        // its window.
        QPointer<QWidget> window = presenter ? presenter->window() : nullptr;
        if (close)
            close();
        if (!presenter)
            presenter = window;
        if (targets.isEmpty() || !presenter)
            return;
        // One target goes straight to its setup sheet, while three, for example, open the review
        // list with a card for each.
        if (targets.size() == 1) {
            auto sheet = std::make_shared<QPointer<QWidget>>();
            *sheet = targetSetup(*where, targets.first(), dismisser(sheet));
            presentOver(presenter, *sheet);
        } else {
            presentOver(presenter, reviewList(*where, std::move(targets)));
        }
    };
    auto *widget = new AddReleaseTargetViewWidget(new AddReleaseTargetView(context, std::move(project)), std::move(hosted));
    *form = widget;
    return widget;
}

QWidget *targetSetup(ModelContext &context, std::shared_ptr<ReleaseTarget> target, std::function<void()> close)
{
    return new TargetSetupViewWidget(new TargetSetupView(context, std::move(target), std::move(close)));
}

QWidget *targetCard(ModelContext &context, std::shared_ptr<ReleaseTarget> target, std::function<void()> onDelete)
{
    ModelContext *where = &context;
    auto card = std::make_shared<QPointer<QWidget>>();
    // The closure holds the target weakly, so an open card's "Set up" action is not itself a
    // reason for the target to stay alive; after a deletion the lock can fail and the click is
    // ignored.
    std::weak_ptr<ReleaseTarget> weak = target;
    auto openSetup = [where, weak, card] {
        const auto shown = weak.lock();
        if (!shown || !*card)
            return;
        auto sheet = std::make_shared<QPointer<QWidget>>();
        *sheet = targetSetup(*where, shown, dismisser(sheet));
        presentOver(*card, *sheet);
    };
    auto *widget = new TargetCardWidget(new TargetCard(context, std::move(target), std::move(onDelete)), openSetup);
    *card = widget;
    return widget;
}

QWidget *reviewList(ModelContext &context, QList<std::shared_ptr<ReleaseTarget>> targets)
{
    ModelContext *where = &context;
    return new ReleaseTargetsReviewViewWidget(new ReleaseTargetsReviewView(std::move(targets)),
        [where](const std::shared_ptr<ReleaseTarget> &target) -> QWidget * {
            // Each card gets a slot of its own, so that a confirmed deletion takes away exactly
            // that card and leaves the rest of the list in place.
            auto card = std::make_shared<QPointer<QWidget>>();
            std::weak_ptr<ReleaseTarget> weak = target;
            QWidget *made = targetCard(*where, target, [where, weak, card] {
                if (const auto shown = weak.lock(); shown && *card) {
                    confirmDelete(*card, *where, shown, [card] {
                        // Uses deleteLater because this can run from within handling that began on
                        // the card; the widget goes once control is back in the event loop.
                        if (QWidget *gone = *card)
                            gone->deleteLater();
                    });
                }
            });
            *card = made;
            return made;
        });
}

void confirmDelete(QWidget *over, ModelContext &context, std::shared_ptr<ReleaseTarget> target, std::function<void()> done)
{
    // The keyring is asked only for Android targets; for others the keystore buttons are left out.
    const bool keystore = target->isAndroid() && TargetDeletion::hasKeystore(target->id());
    Alert alert;
    alert.title = TargetDeletion::title(target->displayName());
    alert.message = TargetDeletion::message(keystore);
    // The callback below tells the buttons apart by position: 0 Cancel, 1 Delete, 2 Delete and
    // Erase Keystore, 3 Export. Without a keystore only 0 and 1 exist. Reordering the list or
    // inserting a button means changing those numbers as well.
    alert.buttons = {{tr("Cancel"), Alert::Button::Role::cancel}, {tr("Delete"), Alert::Button::Role::normal}};
    if (keystore) {
        alert.buttons.append({tr("Delete and Erase Keystore"), Alert::Button::Role::destructive});
        alert.buttons.append({tr("Export Keystore…"), Alert::Button::Role::primary});
    }
    ModelContext *where = &context;
    QPointer<QWidget> anchor(over);
    AlertPresenter::present(over, alert, [where, target, anchor, done](int button) {
        if (button == 1 || button == 2) {
            // Only button 2 passes true and so erases the keystore record; button 1 removes the
            // target and keeps it.
            TargetDeletion::remove(*where, target, button == 2);
            if (done)
                done();
            return;
        }
        if (button != 3 || !anchor)
            return;
        // Export, then ask again: the user still decides whether the target goes.
        FilePicker::SaveRequest request;
        request.title = tr("Export the upload keystore");
        request.fileName = TargetDeletion::exportFileName(*target);
        // The target is held strongly through the panel, so its id is still there for the export.
        // The anchor is checked again after writing, as the window may have closed meanwhile; that
        // drops the follow-up alert, not the export.
        FilePicker::chooseSaveLocation(anchor, request, [where, target, anchor, done](const QString &path) {
            const std::optional<QString> failure = TargetDeletion::exportKeystore(target->id(), path);
            if (!anchor)
                return;
            if (failure) {
                AlertPresenter::present(anchor, Alert::notice(tr("The keystore was not exported"), *failure));
                return;
            }
            // Reached only after a successful export. The whole question starts over, including a
            // fresh keystore lookup, with the same `done`.
            confirmDelete(anchor, *where, target, done);
        });
    });
}

} // namespace TargetScreens
