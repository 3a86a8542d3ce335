/*
 * Keeps the widgets on screen in step with a `RootView` model: a stack of pages above the project
 * browser, sheets, alerts, a folder picker and a dimming overlay. The model's `changed` signal
 * runs `sync()`, which compares the model's state with what is already shown and builds or removes
 * just the difference; what the user does goes back to the model as plain calls. The pages,
 * sheets, alerts and last picker request are remembered in members, which is what lets `sync()`
 * run again and again without showing a thing twice. The model's `startUp()` is posted once, after
 * the first show and once the window is exposed.
 */
#include "app/ui/core/RootViewWidget.h"

#include "app/core/TelemetryScreen.h"
#include "app/model/Project.h"
#include "app/ui/core/RootView.h"
#include "app/ui/kit/TelemetryScreenBinding.h"
#include "app/ui/core/TutorialView.h"
#include "app/ui/core/TutorialViewWidget.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandEmptyState.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/FilePicker.h"
#include "app/ui/kit/GlassPanel.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/kit/Transition.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QWindow>
#include <QVBoxLayout>

namespace {

// "Checking the vault folder…": the window dimmed, a small glass card with a spinner and the line.
class CheckingOverlay : public QWidget
{
public:
    explicit CheckingOverlay(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("checkingICloud"));
        auto *outer = new QVBoxLayout(this);
        auto *card = new GlassPanel(16, this);
        card->setObjectName(QStringLiteral("checkingCard"));
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(8);
        column->addWidget(new Spinner(32, card), 0, Qt::AlignHCenter);
        column->addWidget(KitLabels::make(tr("Checking the vault folder\u2026"), TextStyle::callout, BrandPalette::textSecondary),
            0, Qt::AlignHCenter);
        outer->addWidget(card, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // An alpha of 77 out of 255 is about 30 % black, so the page below stays visible.
        painter.fillRect(rect(), QColor(0, 0, 0, 77));
    }
};

// A path as the page shows it: lines break only after a separator, never inside a folder's name
// (a project's id holds hyphens, a folder's name may hold spaces).
QString wrappablePath(const QString &path)
{
    // For display only: the result holds other characters than the path and no longer names the
    // folder. "/a b/c-d" becomes a slash, a zero-width space, "a", a no-break space, "b", a slash,
    // a zero-width space, "c", a non-breaking hyphen and "d", so a line can end after either slash
    // and nowhere else.
    QString shown;
    for (const QChar c : path) {
        if (c == QLatin1Char('-')) {
            shown += QChar(0x2011); // a hyphen that does not break
        } else if (c == QLatin1Char(' ')) {
            shown += QChar(0x00A0);
        } else {
            shown += c;
            if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
                shown += QChar(0x200B); // a break may follow
        }
    }
    return shown;
}

// "Project unavailable": what a stack entry shows once its project is gone, or its folder is. The
// window has no navigation bar of its own, so the page carries the way back: "Back to Projects",
// and Escape. A gone folder also gets the roads that bring the project back or let it go: its
// vault backup's files (where the vault holds one) and deleting it.
class UnavailablePage : public AppBackground
{
public:
    // The constructor uses `model` directly, so it must not be null here. The stored callbacks
    // hold it guarded instead, because page and model both hang below the root widget and a
    // callback may be left after the model is gone.
    UnavailablePage(RootView *model, const QUuid &id, const RootView::Unavailable &why)
        : m_back([model = QPointer<RootView>(model)] {
            if (model)
                model->goBack();
        })
    {
        setObjectName(QStringLiteral("projectUnavailable"));
        using Kind = RootView::Unavailable::Kind;
        // An answer the vault has not given yet counts as "no copy": the page then comes up
        // without the restore button and is rebuilt if the lookup started at the end finds one.
        const bool vaultCopy = model->vaultCopy(id).value_or(false);
        // The model's own message stays for a kind that is neither of the two folder cases. Those
        // are worded anew, so that the path can be shown with its controlled line breaks.
        QString message = why.message;
        if (why.kind == Kind::folderMissing)
            message = RootView::folderMissingMessage(why.name, wrappablePath(why.folder), vaultCopy);
        else if (why.kind == Kind::folderUnreadable)
            message = RootView::folderUnreadableMessage(why.name, wrappablePath(why.folder));
        // What the page offered, to be built again when that changes (a vault answer, a restore).
        setProperty("unavailableState",
            QStringLiteral("%1|%2|%3").arg(int(why.kind)).arg(vaultCopy).arg(model->isRestoringFolder(id)));

        QPointer<RootView> guarded(model);
        BrandEmptyState::Action back {QObject::tr("Back to Projects"), m_back};
        BrandEmptyState::Action remove;
        // A project that is gone leaves `remove` empty, so its page offers the way back alone.
        if (why.kind != Kind::gone) {
            remove = {QObject::tr("Delete Project\u2026"), [guarded, id] {
                          if (guarded)
                              guarded->askToDelete(id);
                      }};
        }
        BrandEmptyState::Action restore;
        // While a restore of this folder is running the button is left out, so the page cannot ask
        // for a second one. The restoring flag is part of the page's state text, so the button can
        // come back when the restore ends without bringing the folder back.
        if (why.kind == Kind::folderMissing && vaultCopy && !model->isRestoringFolder(id)) {
            restore = {QObject::tr("Restore from Vault Backup"), [guarded, id] {
                           if (guarded)
                               guarded->restoreFolderFromVault(id);
                       }};
        }
        auto *column = new QVBoxLayout(this);
        // The restore, where there is one, takes the first place and the way back moves to second;
        // otherwise the way back leads.
        auto *state = restore.exists()
            ? new BrandEmptyState(QStringLiteral("exclamationmark.triangle"), QObject::tr("Project unavailable"), message,
                  restore, back, remove)
            : new BrandEmptyState(QStringLiteral("exclamationmark.triangle"), QObject::tr("Project unavailable"), message,
                  back, remove);
        column->addWidget(state);
        // The empty state makes the buttons itself, so they are told apart by their titles. The
        // three titles must therefore stay different from each other in each translation, or a
        // button gets the wrong object name and `m_button` may point to the wrong one.
        for (KitButton *button : state->buttons()) {
            if (button->text() == back.title) {
                m_button = button;
                button->setObjectName(QStringLiteral("backToProjects"));
            } else if (button->text() == restore.title) {
                button->setObjectName(QStringLiteral("restoreFromVault"));
            } else {
                button->setObjectName(QStringLiteral("deleteProject"));
            }
        }
        // Asks for the answer that `vaultCopy()` may have lacked above. When it turns out to be
        // yes, the middle field of the state text goes from 0 to 1, and the next `syncStack()`
        // replaces this page with one that offers the restore.
        if (why.kind == Kind::folderMissing)
            model->lookForVaultCopy(id);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        AppBackground::showEvent(event);
        // The editor that had the keyboard is gone: the way back takes it, so Escape and Return
        // work (a sheet over the window keeps the keyboard, its host sees to that).
        if (m_button)
            m_button->setFocus(Qt::OtherFocusReason);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Only a bare Escape goes back; with a modifier held the key takes the base class's usual
        // course.
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            event->accept();
            if (m_back)
                m_back();
            return;
        }
        AppBackground::keyPressEvent(event);
    }

private:
    std::function<void()> m_back;
    KitButton *m_button = nullptr;
};

// The state a page for `id` would have if it were built now, in the very format `UnavailablePage`
// stores in its property. The two must be changed together, or an unavailable page would never
// match and be rebuilt on each sync. A project that is available gives an empty string, which
// equals what an editor page yields, since that page carries no such property.
QString pageState(RootView &model, const QUuid &id)
{
    const std::optional<RootView::Unavailable> why = model.unavailable(id);
    if (!why)
        return QString();
    return QStringLiteral("%1|%2|%3")
        .arg(int(why->kind))
        .arg(model.vaultCopy(id).value_or(false))
        .arg(model.isRestoringFolder(id));
}

} // namespace

// Takes over `model` as a child object, while `profiles` is held by reference and must outlive
// this widget. The factories are called without a check, so those that can be reached must be
// filled.
RootViewWidget::RootViewWidget(RootView *model, ProfileStore &profiles, RootViewScreens screens, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_profiles(profiles)
    , m_screens(std::move(screens))
{
    setObjectName(QStringLiteral("rootView"));
    m_model->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    RootViewScreens::BrowserCallbacks callbacks;
    RootView *root = m_model;
    callbacks.onOpen = [root](std::shared_ptr<Project> p) { root->open(p); };
    callbacks.onEdit = [root](std::shared_ptr<Project> p) { root->edit(p); };
    callbacks.onNewProject = [root] { root->newProject(); };
    callbacks.onImportProject = [root] { root->importProject(); };
    callbacks.onRestoreICloud = [root] { root->restoreICloud(); };
    callbacks.onBackupProject = [root](std::shared_ptr<Project> p) { root->backupProject(p); };
    callbacks.onSettings = [root] { root->openSettings(); };
    callbacks.onDelete = [root](std::shared_ptr<Project> p, bool alsoICloud) { root->deleteProject(p, alsoICloud); };
    // The browser is built once and stays in the stack for good. It is not listed in `m_pages`, so
    // `syncStack()` never removes it and can fall back to it when the path is empty.
    m_browser = m_screens.projectBrowser(context(), callbacks);
    m_stack->addWidget(m_browser);

    // Made before the first `sync()`, which sets its geometry and visibility without a null check.
    m_overlay = new CheckingOverlay(this);
    m_overlay->hide();

    connect(m_model, &RootView::changed, this, &RootViewWidget::sync);
    // Picks up what the model already held before the signal was connected.
    sync();
}

// The sheets are held by guarded pointers: one that has already been destroyed reads as null, and
// deleting null does nothing.
RootViewWidget::~RootViewWidget()
{
    // Sheets live on the window; they go with the view that asked for them.
    for (const auto &sheet : std::as_const(m_sheets))
        delete sheet.data();
}

// Without an argument `dismiss` is empty, as for the browser, the editors and the sheets that are
// handed another callback for closing.
RootViewScreens::Context RootViewWidget::context(std::function<void()> dismiss)
{
    return RootViewScreens::Context {*m_model, m_profiles, this, std::move(dismiss)};
}

// The Escape handler is set before the sheet is presented, so it is in place from the moment the
// sheet can receive keys.
void RootViewWidget::present(QWidget *content, const SheetHost::Size &size, std::function<void()> onEscape)
{
    SheetHost::setEscapeHandler(content, std::move(onEscape));
    SheetHost::of(this)->present(content, size, this);
}

QWidget *RootViewWidget::currentPage() const
{
    return m_stack->currentWidget();
}

void RootViewWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    // Set before anything is waited for, so hiding and showing the window again does not start the
    // work twice.
    m_started = true;
    // The first-run work reads the keyring and the vault folder: it begins once the window has
    // painted, so a slow answer never leaves it blank. (A window that is exposed paints within
    // the expose event; the start follows from the event loop.)
    QWindow *handle = window()->windowHandle();
    // A window with no native handle, or one already exposed, goes straight to the timer below;
    // otherwise `eventFilter()` takes over the start.
    if (handle && !handle->isExposed()) {
        m_exposeWatch = handle;
        handle->installEventFilter(this);
        return;
    }
    // The model is the timer's context: if it is destroyed before the event loop gets here, the
    // call is dropped.
    QTimer::singleShot(0, m_model, [model = m_model] { model->startUp(); });
}

bool RootViewWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Expose events also arrive when a window stops being exposed, hence the extra `isExposed()`.
    // The filter is removed and the watch cleared before the start is posted, so later expose
    // events do not post it again.
    if (watched == m_exposeWatch && event->type() == QEvent::Expose && m_exposeWatch->isExposed()) {
        m_exposeWatch->removeEventFilter(this);
        m_exposeWatch = nullptr;
        QTimer::singleShot(0, m_model, [model = m_model] { model->startUp(); });
    }
    return QWidget::eventFilter(watched, event);
}

void RootViewWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The overlay is in no layout, so it has to follow the window's size by hand.
    m_overlay->setGeometry(rect());
}

// Chooses by the project's state at this moment. The page has no parent yet; `syncStack()` hands
// it to the stack, which then owns it.
QWidget *RootViewWidget::makeDestination(const QUuid &id)
{
    const std::optional<RootView::Unavailable> why = m_model->unavailable(id);
    if (!why)
        return m_screens.projectEditor(context(), m_model->project(id));
    return new UnavailablePage(m_model, id, *why);
}

// Brings the pages in line with the model's path. With pages A, B and a path of A, C, `keep` ends
// at 1: A is left untouched, B is removed and C is built on top of it.
void RootViewWidget::syncStack()
{
    const QList<QUuid> &path = m_model->path();
    // Keep the pages of the common start; rebuild the rest, so open editors keep their state.
    qsizetype keep = 0;
    // A page is kept when both its id and its state still match. The state check is what swaps an
    // editor for the unavailable page, or the other way round, although the path has not changed.
    // The first mismatch ends the run, so the pages above it are rebuilt too.
    while (keep < m_pages.size() && keep < path.size() && m_pages.at(keep).first == path.at(keep)
        && pageState(*m_model, path.at(keep)) == m_pages.at(keep).second->property("unavailableState").toString())
        ++keep;
    // Most changes of the model do not touch the path; leaving here spares them the transition.
    if (keep == m_pages.size() && keep == path.size())
        return;
    // Read before `change` alters `m_pages`, since it decides the direction: from A, B to A the
    // new depth of 1 is below 2 and the move runs backwards, while replacing B with C keeps the
    // depth and runs as a push.
    const qsizetype depthBefore = m_pages.size();
    const auto change = [this, keep, &path] {
        while (m_pages.size() > keep) {
            QWidget *page = m_pages.takeLast().second;
            m_stack->removeWidget(page);
            // Deleted later, not at once: the change may come from a button on this very page,
            // whose click handler is then still running.
            page->deleteLater();
        }
        for (qsizetype i = keep; i < path.size(); ++i) {
            QWidget *page = makeDestination(path.at(i));
            m_stack->addWidget(page);
            m_pages.append({path.at(i), page});
        }
        m_stack->setCurrentWidget(m_pages.isEmpty() ? m_browser : m_pages.last().second);
    };
    // A pushed page comes in from the trailing edge over the whole width, the page under a popped
    // one from the leading edge.
    Transition::push(m_stack, change, 0.35, 1.0, path.size() < depthBefore);
}

// Makes or dismisses one sheet when the model's flag and the sheet on hand disagree, and does
// nothing when they agree. If a sheet is destroyed while its flag is still set, the next sync
// makes a new one, so each way of closing has to go through the model.
void RootViewWidget::syncSheet(Sheet which, bool shown, const std::function<QWidget *()> &make)
{
    QPointer<QWidget> &sheet = m_sheets[which];
    if (shown && !sheet) {
        sheet = make();
    } else if (!shown && sheet) {
        SheetHost::of(sheet)->dismiss(sheet);
        // Cleared without waiting for the sheet to be destroyed, so a flag set again while the old
        // one is leaving gets a fresh sheet.
        sheet = nullptr;
    }
}

// Called from `sync()` while a project is being edited, so `editingProject()` is not null here.
// The title is read once, and a later sync does not update it on an open sheet.
QWidget *RootViewWidget::makeProjectSettingsSheet()
{
    std::shared_ptr<Project> project = m_model->editingProject();
    auto *sheet = new AppBackground();
    sheet->setObjectName(QStringLiteral("projectSettingsSheet"));
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel *title = KitLabels::make(m_model->editTitle(), TextStyle::title2, BrandPalette::textPrimary, QFont::Bold);
    title->setObjectName(QStringLiteral("editTitle"));
    title->setContentsMargins(16, 12, 16, 12);
    column->addWidget(title);
    // The stretch of 1 gives the form the height that the title and the footer leave. The empty
    // last argument means the form gets no callable for opening the app settings.
    column->addWidget(m_screens.projectSettings(context(), project, {}), 1);
    auto *footer = new QHBoxLayout();
    footer->setContentsMargins(16, 12, 16, 12);
    footer->addStretch();
    auto *done = new BrandButton(tr("Done"));
    done->setObjectName(QStringLiteral("done"));
    done->setDefault(true);
    footer->addWidget(done);
    column->addLayout(footer);
    connect(done, &QPushButton::clicked, m_model, &RootView::finishEditing);
    TelemetryScreenBinding::attach(sheet, TelemetryScreen::editProject);
    return sheet;
}

// `m_alerts` holds the kinds now on screen. The model keeps the text until the alert is closed, so
// each sync in between finds it again and must not present it twice; a new text of the same kind
// has to wait for that too.
void RootViewWidget::syncAlert(Message which, const std::optional<QString> &text)
{
    if (!text || m_alerts.contains(which))
        return;
    m_alerts.insert(which, *text);
    const QString title = which == Message::backupFailed ? tr("Backup failed")
        : which == Message::backupSaved                  ? tr("Backup saved")
        : which == Message::restoreFailed                ? tr("Can't restore from the vault")
        : which == Message::eraseWaits                   ? tr("Vault backup not erased yet")
                                                       : tr("Changes not saved");
    QPointer<RootViewWidget> self(this);
    // "OK" and any other way of closing clear the text.
    AlertPresenter::present(this, ::Alert::notice(title, *text), [self, which](int) {
        if (!self)
            return;
        // Removed before the model's text is cleared: clearing may emit `changed` and run `sync()`
        // from in here, and a new text of this kind would be skipped if the old entry were still
        // present.
        self->m_alerts.remove(which);
        switch (which) {
        case Message::backupFailed:
            self->m_model->clearBackupError();
            break;
        case Message::backupSaved:
            self->m_model->clearBackupSuccess();
            break;
        case Message::restoreFailed:
            self->m_model->clearICloudRestoreError();
            break;
        case Message::saveFailed:
            self->m_model->clearSaveError();
            break;
        case Message::eraseWaits:
            self->m_model->clearVaultEraseNotice();
            break;
        }
    });
}

void RootViewWidget::syncPicker()
{
    // One picker per backup request; a cancelled picker answers nothing and leaves the request.
    if (!m_model->isPickingBackupDest() || m_pickedRequest == m_model->backupRequest())
        return;
    // Noted before the picker opens, so a sync while it is open returns above. With request 3
    // pending and 2 noted the picker opens; from then on 3 equals 3 until the model counts a new
    // request.
    m_pickedRequest = m_model->backupRequest();
    FilePicker::Request request;
    request.mode = FilePicker::Mode::folders;
    request.title = tr("Choose a Folder for the Backup");
    QPointer<RootViewWidget> self(this);
    FilePicker::pick(this, request, [self](const QList<QUrl> &urls) {
        if (!self)
            return;
        QStringList folders;
        for (const QUrl &url : urls)
            folders << url.toLocalFile();
        self->m_model->finishBackup(folders);
    });
}

// Runs on each `changed` and once from the constructor. It must stay repeatable: each part
// compares first and acts only on a difference.
void RootViewWidget::sync()
{
    syncStack();
    m_overlay->setGeometry(rect());
    m_overlay->setVisible(m_model->isCheckingICloudBackups());
    // Puts the overlay above its sibling widgets, so it dims the pages too.
    m_overlay->raise();

    // The sheets' callbacks hold the root view guarded: a sheet can still be on its way out when
    // the content it belongs to goes.
    QPointer<RootView> root(m_model);
    QPointer<RootViewWidget> self(this);
    // Turns a call on the model into the `dismiss` a sheet gets in its context. The sheet asks the
    // model to close it, and the sync that follows takes it off the screen.
    auto dismissWith = [self](std::function<void(RootView *)> close) {
        return [self, close] {
            if (self)
                close(self->m_model);
        };
    };
    // The outer lambdas may capture by reference because `syncSheet()` runs them before it
    // returns. The callbacks inside them live as long as the sheet, so they must copy what they
    // need.
    syncSheet(Sheet::newProject, m_model->showingNewProject(), [&] {
        QWidget *w = m_screens.newProjectWizard(context(dismissWith([](RootView *r) { r->closeNewProject(); })),
            [root](std::shared_ptr<Project> p) {
                if (root)
                    root->addCreatedProject(p);
            });
        present(w, {QSize(720, 720), QSize(600, 480)}, [root] {
            if (root)
                root->closeNewProject();
        });
        return w;
    });
    // The project being edited doubles as the flag: the sheet is up as long as there is one.
    syncSheet(Sheet::editProject, m_model->editingProject() != nullptr, [&] {
        QWidget *w = makeProjectSettingsSheet();
        present(w, {QSize(720, 800), QSize(600, 480)}, [root] {
            if (root)
                root->finishEditing();
        });
        return w;
    });
    syncSheet(Sheet::importProject, m_model->showingImportProject(), [&] {
        QWidget *w = m_screens.importFromStore(context(dismissWith([](RootView *r) { r->closeImportProject(); })),
            [root](std::shared_ptr<Project> p, std::shared_ptr<Release> r) {
                if (root)
                    root->addImportedProject(p, r);
            },
            [root](std::shared_ptr<Project> p) {
                if (!root)
                    return;
                // The restored project is shown first and the sheet closed after it.
                root->showRestoredProject(p);
                root->closeImportProject();
            });
        present(w, {QSize(640, 640), QSize(560, 420)}, [root] {
            if (root)
                root->closeImportProject();
        });
        return w;
    });
    syncSheet(Sheet::settings, m_model->showingSettings(), [&] {
        // "Done" and Escape share this one closure, so both leave the settings the same way.
        const auto close = [root] {
            if (root)
                root->closeSettings();
        };
        QWidget *w = m_screens.settings(context(), close);
        present(w, {QSize(860, 720), QSize(860, 720), QSize(860, 720)}, close);
        return w;
    });
    // The sheet gets a copy of the lists as they are when it opens; later changes in the model do
    // not reach it, and `readAgain` is its road to a newer listing.
    syncSheet(Sheet::restore, m_model->showingICloudRestore(), [&] {
        RootViewScreens::RestoreInputs inputs;
        inputs.vaulted = m_model->vaultedProjects();
        inputs.unreadable = m_model->unreadableBackups();
        inputs.cancelTitle = m_model->restoreCancelTitle();
        inputs.onFinish = [root](bool restored) {
            if (root)
                root->finishICloudRestore(restored);
        };
        // The sheet starts with each readable backup selected; the unreadable ones are not in the
        // selection.
        for (const auto &backup : inputs.vaulted)
            inputs.selection.insert(backup.id);
        inputs.readAgain = [guard = root]() -> QCoro::Task<ICloudVault::VaultListing> {
            // As the lambda is a coroutine, the exception is kept in the task and reaches whoever
            // awaits it, like any failed reading.
            if (!guard)
                throw ICloudVault::VaultError(ICloudVault::VaultError::Kind::unavailable);
            // `guard` is not touched after the `co_await`: a coroutine lambda's captures live in
            // the lambda object, which may be gone by the time the reading resumes. The locals
            // live in the coroutine's own frame.
            auto reading = guard->readVaultForRestore();
            const ICloudVault::VaultListing listing = co_await std::move(reading);
            co_return listing;
        };
        QWidget *w = m_screens.restoreFromICloud(context(), std::move(inputs));
        // Escape counts as finishing with nothing restored.
        present(w, {QSize(640, 640), QSize(600, 480)}, [root] {
            if (root)
                root->finishICloudRestore(false);
        });
        return w;
    });
    syncSheet(Sheet::tutorial, m_model->showingTutorial(), [&] {
        auto *tutorial = new TutorialView([root] {
            if (root)
                root->finishTutorial();
        });
        auto *w = new TutorialViewWidget(tutorial);
        // Ties the tutorial's lifetime to its widget, so both go with the sheet.
        tutorial->setParent(w);
        TelemetryScreenBinding::attach(w, TelemetryScreen::tutorial);
        // Only its own finish closes the tutorial.
        present(w, {QSize(620, 560), QSize(600, 480)}, [] { });
        return w;
    });

    // Each kind has its own text and entry, so one sync can bring up several alerts; a kind
    // without a text returns at once.
    syncAlert(Message::backupFailed, m_model->backupError());
    syncAlert(Message::backupSaved, m_model->backupSuccess());
    syncAlert(Message::restoreFailed, m_model->iCloudRestoreError());
    syncAlert(Message::saveFailed, m_model->saveError());
    syncAlert(Message::eraseWaits, m_model->vaultEraseNotice());
    syncPicker();
}
