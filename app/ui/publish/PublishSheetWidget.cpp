/*
 * Builds the publish sheet's window content and keeps it in step with its PublishSheet model. Each
 * change signal queues one syncNow(), which asks the model for its step, picks or builds the
 * matching page, hides the others and refreshes the bottom bar and the Escape handler. Buttons
 * call back into the model and never switch pages themselves. Alerts, the access-gap sheet, the
 * wizard and the folder picker arrive through separate signals and report their closing to the
 * model. presentPublishSheet() sets up model and widget in the order they need and hands them to
 * the sheet host.
 */
#include "app/ui/publish/PublishSheetWidget.h"

#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/publish/ScreenReview.h"
#include "app/ui/kit/EdgeFade.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/FilePicker.h"
#include "app/ui/kit/Haptics.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/StoreAccessGapCard.h"
#include "app/ui/kit/SuccessCelebration.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/TelemetryScreenBinding.h"
#include "app/ui/publish/PublishResults.h"
#include "app/ui/publish/PublishSheetPages.h"
#include "app/ui/publish/PublishSheetParts.h"
#include "app/ui/publish/ScreenReviewView.h"
#include "app/ui/publish/UploadBoardView.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using MediaParts::divider;

PublishSheetWidget::PublishSheetWidget(PublishSheet *model, Hosted hosted, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_hosted(std::move(hosted))
{
    setObjectName(QStringLiteral("publishSheet"));
    // The widget takes ownership of the model. Callbacks that may outlive the sheet hold the model
    // in a QPointer, which turns null when the widget takes it down.
    model->setParent(this);
    TelemetryScreenBinding::attach(this, TelemetryScreen::publish);
    auto *background = new AppBackground(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);
    m_body = new QVBoxLayout(background);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);

    // Header.
    auto *header = new QWidget(background);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 20, 20, 20);
    headerRow->setSpacing(10);
    headerRow->addWidget(new SymbolIcon(QStringLiteral("paperplane.fill"), BrandPalette::brandViolet,
                             TextStyles::spec(TextStyle::title3).pixelSize + 4, header),
        0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel *title = KitLabels::make(model->headerTitle(), TextStyle::title, BrandPalette::textPrimary, QFont::Bold, header);
    title->setObjectName(QStringLiteral("sheetTitle"));
    titles->addWidget(title);
    titles->addWidget(KitLabels::make(model->headerSubtitle(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, header));
    headerRow->addLayout(titles, 1);
    m_body->addWidget(header);
    m_body->addWidget(divider(background));
    // The bar must exist before the first sync, because addPage() places pages by the bar's
    // position and syncBottomBar() touches its buttons.
    m_bar = bottomBar();
    m_body->addWidget(m_bar);

    // The model is prepared before this widget exists, so anything raised by then had no listener.
    // That is why the signals are connected first and the model's stored requests are read back
    // after the first sync.
    connect(model, &PublishSheet::changed, this, &PublishSheetWidget::scheduleSync);
    connect(model, &PublishSheet::closeRequested, this, &PublishSheetWidget::closeRequested);
    connect(model, &PublishSheet::hardErrorRaised, this, &PublishSheetWidget::showError);
    connect(model, &PublishSheet::accessGapRaised, this, &PublishSheetWidget::showAccessGap);
    connect(model, &PublishSheet::wizardRequested, this, &PublishSheetWidget::openWizard);
    connect(model, &PublishSheet::exportFolderRequested, this, &PublishSheetWidget::pickExportFolder);
    syncNow();
    // What the sheet asked for before it was shown.
    if (model->hardError())
        showError(*model->hardError());
    if (model->accessGap())
        showAccessGap(*model->accessGap());
    if (model->wizardStore())
        openWizard(*model->wizardStore());
    if (model->isPickingExportFolder())
        pickExportFolder();
}

PublishSheetWidget::~PublishSheetWidget()
{
    // Child objects are deleted after this body has run, so the model is still alive here.
    m_model->releaseExportFolder();
}

// Several changes in one turn of the event loop lead to a single sync. retryFailed(), for example,
// signals a change and then starts a run, and the page is chosen once, after both. The delay also
// lets a button's handler return before its page is replaced.
void PublishSheetWidget::scheduleSync()
{
    if (m_syncPending)
        return;
    m_syncPending = true;
    QTimer::singleShot(0, this, &PublishSheetWidget::syncNow);
}

// Pages go in directly above the bottom bar with stretch 1, so the visible page takes the height
// left between header and bar.
void PublishSheetWidget::addPage(QWidget *page)
{
    page->setParent(m_body->parentWidget());
    m_body->insertWidget(m_body->indexOf(m_bar), page, 1);
}

// The form, the listing check and the progress page are built once, kept, and synced on each call.
// A review or an ending is built anew whenever `entering` is true, and its page lives in
// m_passing. The caller decides visibility; this method only returns the page to show.
QWidget *PublishSheetWidget::page(PublishSheet::Step step, bool entering)
{
    using Step = PublishSheet::Step;
    PublishSheet *model = m_model;
    QPointer guard(model);
    switch (step) {
    case Step::choosing:
        if (!m_choosing) {
            m_choosing = new PublishChoosingPage(model);
            addPage(m_choosing);
        }
        m_choosing->sync();
        return m_choosing;
    case Step::listingCheck:
        if (!m_listingCheck) {
            m_listingCheck = new PublishListingCheckPage(model);
            addPage(m_listingCheck);
        }
        m_listingCheck->sync();
        return m_listingCheck;
    case Step::progress:
        if (!m_progress) {
            m_progress = new PublishProgressPage(model);
            addPage(m_progress);
        }
        m_progress->sync();
        return m_progress;
    case Step::review:
    case Step::success:
    case Step::results:
        break;
    }
    // An ending or a review holds what it shows from the moment it is shown.
    if (!entering && m_passing)
        return m_passing;
    QWidget *shown = nullptr;
    if (step == Step::review) {
        // Both callbacks hold the review by shared_ptr, so it can still be answered if the model
        // has let go of it by then.
        const std::shared_ptr<ScreenReview> review = model->review();
        shown = new ScreenReviewView(review, [review] { review->answer(true); }, [review] { review->answer(false); });
    } else if (step == Step::success) {
        // A reference is enough here, because both texts are made during this call and the
        // callback does not use the summary.
        const PublishExporter::Summary &summary = *model->summary();
        auto *celebration = new SuccessCelebration(model->finishedTitle(summary), model->finishedMessage(summary), [guard] {
            if (guard)
                guard->closeAfterRun();
        });
        celebration->showWholeMessage();
        shown = celebration;
    } else {
        // Copied, because the retry and reveal callbacks run later, and retryFailed() resets the
        // model's own summary before it has finished reading the one it was given.
        const PublishExporter::Summary summary = *model->summary();
        QWidget *board = model->board() ? new UploadBoardView(model->board()) : nullptr;
        shown = new FailureSummaryView(summary, model->lastRunWasStoreUpload(), board,
            {[guard, summary] {
                 if (guard)
                     guard->retryFailed(summary);
             },
                [guard, summary] {
                    if (guard)
                        guard->revealFolder(summary.folder);
                },
                [guard] {
                    if (guard)
                        guard->closeAfterRun();
                }});
    }
    // The old page leaves the layout and is hidden at once, but is deleted only from the event
    // loop, since one of its own signals may still be running.
    if (m_passing) {
        m_body->removeWidget(m_passing);
        m_passing->hide();
        m_passing->deleteLater();
    }
    m_passing = shown;
    addPage(shown);
    return shown;
}

void PublishSheetWidget::syncNow()
{
    // Cleared first, so a change raised while this sync runs queues another one. A direct call
    // with a timer still pending is harmless: the timer just syncs again.
    m_syncPending = false;
    using Step = PublishSheet::Step;
    const Step step = m_model->step();
    // A review that follows another one at once gets a page of its own too.
    const bool entering = !m_synced || step != m_shown || (step == Step::review && m_model->review().get() != m_shownReview);
    QWidget *shown = page(step, entering);
    m_shownReview = step == Step::review ? m_model->review().get() : nullptr;
    // All pages share one slot in the column, so every page but the chosen one is hidden.
    // m_passing is read after page() has run and therefore already names the new page.
    for (QWidget *kept : {static_cast<QWidget *>(m_choosing), static_cast<QWidget *>(m_listingCheck),
             static_cast<QWidget *>(m_progress), m_passing.data()})
        if (kept && kept != shown)
            kept->setVisible(false);
    shown->setVisible(true);
    m_shown = step;
    m_synced = true;
    syncBottomBar();
    syncEscape(step);
}

// The order of the tests matters: an ending wins over the bottom bar, and the listing check counts
// only while the bar is hidden. With the bar visible, Escape does what the visible Cancel button
// does, cancelling a run in flight or otherwise asking to close.
void PublishSheetWidget::syncEscape(PublishSheet::Step step)
{
    using Step = PublishSheet::Step;
    QPointer guard(m_model);
    if (step == Step::success || step == Step::results) {
        // The run is over: Escape closes the results, as their Done does (the run's Cancel is gone).
        SheetHost::setEscapeHandler(this, [guard] {
            if (guard)
                guard->closeAfterRun();
        });
    } else if (m_model->showsBottomBar()) {
        if (m_model->inFlight())
            SheetHost::setEscapeHandler(this, [guard] {
                if (guard)
                    guard->cancel();
            });
        else
            SheetHost::setEscapeHandler(this, [this] { Q_EMIT closeRequested(); });
    } else if (step == Step::listingCheck) {
        SheetHost::setEscapeHandler(this, [guard] {
            // Tested when the key is pressed, not when the handler is set, so Escape does nothing
            // while a fix is running or once no violations are left.
            if (guard && !guard->autoFixRunning() && !guard->listingViolations().isEmpty())
                guard->backToEdit();
        });
    }
}

void PublishSheetWidget::showError(const QString &message)
{
    QPointer guard(m_model);
    Haptics::perform();
    // The error stays stored in the model until the alert is answered, and only then is it
    // cleared.
    AlertPresenter::present(this, Alert::notice(QStringLiteral("Publish failed"), message), [guard](int) {
        if (guard)
            guard->setHardError(std::nullopt);
    });
}

void PublishSheetWidget::showAccessGap(const PublishSheet::AccessGapItem &item)
{
    QPointer guard(m_model);
    Haptics::perform();
    auto *sheet = new QWidget;
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    QScrollArea *scroll = MediaParts::clearScrollArea(sheet);
    EdgeFade::attachOverBackground(scroll);
    auto *holder = new QWidget;
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(2, 2, 2, 2);
    holderLayout->addWidget(new StoreAccessGapCard(item.gap));
    holderLayout->addStretch(1);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *done = new BrandButton(QStringLiteral("Done"), {false, false}, sheet);
    done->setDefault(true);
    row->addWidget(done);
    column->addLayout(row);
    SheetHost *host = SheetHost::of(this);
    connect(done, &QPushButton::clicked, sheet, [host, sheet] { host->dismiss(sheet); });
    // The host reports each sheet it dismisses, so the pointer is compared first. The id is
    // compared as well: if a newer gap has taken the model's place meanwhile, closing this sheet
    // must not clear it.
    connect(host, &SheetHost::dismissed, this, [guard, sheet, id = item.id](QWidget *content) {
        if (content != sheet)
            return;
        if (guard && guard->accessGap() && guard->accessGap()->id == id)
            guard->setAccessGap(std::nullopt);
    });
    host->present(sheet, {QSize(640, 640), QSize(600, 480)}, this);
}

void PublishSheetWidget::pickExportFolder()
{
    QPointer guard(m_model);
    // The request is consumed before the picker opens, so it is not left standing in the model
    // while the user chooses.
    m_model->setIsPickingExportFolder(false);
    FilePicker::Request request;
    request.mode = FilePicker::Mode::folders;
    request.title = QStringLiteral("Choose folder");
    FilePicker::pick(window(), request, [guard](const QList<QUrl> &urls) {
        // The answer comes back through a callback, and the sheet may have been closed by then.
        if (!guard)
            return;
        QStringList folders;
        for (const QUrl &url : urls)
            folders << url.toLocalFile();
        guard->exportFolderChosen(folders);
    });
}

void PublishSheetWidget::openWizard(CredentialType store)
{
    PublishSheet *model = m_model;
    QPointer guard(model);
    const bool asksForApp = model->isAppIdentifierMissing(store);
    // True only when the lookup for this store's credentials ended in a failure. For a store type
    // other than the two below it stays false.
    bool collects = false;
    if (store == CredentialType::appStoreConnect)
        collects = std::holds_alternative<PublishSheet::CredentialLookupFailure>(model->ascCredentials());
    else if (store == CredentialType::googlePlay)
        collects = std::holds_alternative<PublishSheet::CredentialLookupFailure>(model->playCredentials());
    // One closing path for both cases: the request is cleared and the credential statuses are read
    // again. Without a hosted wizard it runs immediately, so the request does not stay open.
    const auto closed = [guard] {
        if (!guard)
            return;
        guard->setWizardStore(std::nullopt);
        guard->refreshCredentialStatuses();
    };
    if (!m_hosted.credentialWizard) {
        closed();
        return;
    }
    m_hosted.credentialWizard(this, store, model->project(), asksForApp, collects, closed);
}

// ---- The bottom bar.

QWidget *PublishSheetWidget::bottomBar()
{
    QPointer guard(m_model);
    auto *bar = new QWidget(m_body->parentWidget());
    bar->setObjectName(QStringLiteral("bottomBar"));
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(divider(bar));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(10);
    row->addStretch(1);
    // Two buttons read "Cancel" but do different things: this one stops the run and leaves the
    // sheet open, the next one asks to close the sheet. syncBottomBar() shows exactly one of them,
    // depending on whether a run is in flight.
    m_cancelRun = new BrandSecondaryButton(QStringLiteral("Cancel"), false, bar);
    m_cancelRun->setObjectName(QStringLiteral("cancelRun"));
    connect(m_cancelRun, &QPushButton::clicked, bar, [guard] {
        if (guard)
            guard->cancel();
    });
    row->addWidget(m_cancelRun);
    m_close = new BrandSecondaryButton(QStringLiteral("Cancel"), false, bar);
    m_close->setObjectName(QStringLiteral("closeSheet"));
    connect(m_close, &QPushButton::clicked, this, &PublishSheetWidget::closeRequested);
    row->addWidget(m_close);
    m_primary = new BrandButton(QStringLiteral("Publish"), {false, false}, bar);
    m_primary->setObjectName(QStringLiteral("primaryAction"));
    m_primary->setDefault(true);
    connect(m_primary, &QPushButton::clicked, bar, [guard] {
        if (guard)
            guard->primaryAction();
    });
    row->addWidget(m_primary);
    column->addLayout(row);
    return bar;
}

void PublishSheetWidget::syncBottomBar()
{
    m_bar->setVisible(m_model->showsBottomBar());
    const bool running = m_model->inFlight();
    m_cancelRun->setVisible(running);
    m_close->setVisible(!running);
    m_primary->setVisible(!running);
    // A download needs a folder before it can run, so the main button names that step instead of
    // publishing.
    const bool folder = m_model->destination() == PublishSheet::Destination::download;
    m_primary->setText(folder ? QStringLiteral("Choose folder…") : QStringLiteral("Publish"));
    m_primary->setEnabled(m_model->canPublish());
}

void presentPublishSheet(QWidget *over, const PublishRequest &request, PublishSheetWidget::Hosted hosted)
{
    // Without a project, its model context or a window to present over, the request is dropped
    // silently.
    if (!request.project || !request.project->modelContext() || !over)
        return;
    // The model has no parent until the widget's constructor adopts it, so a return added between
    // the two would leak it. The request's values are set before prepare() so that it can take
    // them into account.
    auto *model = new PublishSheet(request.project, *request.project->modelContext());
    model->setRelease(request.release);
    model->setStartDevices(request.devices);
    model->setStartStore(request.store);
    model->setStartWith(request.startWith);
    model->prepare();
    auto *sheet = new PublishSheetWidget(model, std::move(hosted));
    SheetHost *host = SheetHost::of(over);
    QPointer<QWidget> shown(sheet);
    // The close request is wired before the sheet is presented. The QPointer covers a request that
    // arrives after the sheet is gone.
    QObject::connect(sheet, &PublishSheetWidget::closeRequested, host, [host, shown] {
        if (shown)
            host->dismiss(shown);
    });
    host->present(sheet, {QSize(820, 760), QSize(600, 480)}, over);
}
