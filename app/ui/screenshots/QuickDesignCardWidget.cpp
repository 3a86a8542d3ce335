/*
 * Builds the card's controls once and afterwards only updates them from the model. Clicks and
 * edits call the model, the model emits changed, and sync() reads its state again to set what is
 * shown, enabled and titled. Longer work is handed to start() together with the model. The file
 * picker and the full-size viewer follow the same path: the model holds the wish, the end of
 * sync() opens or closes them, and their callbacks report back to the model. Hiding the card stops
 * the current run.
 */
#include "app/ui/screenshots/QuickDesignCardWidget.h"

#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/CardHeader.h"
#include "app/ui/kit/ChipFlow.h"
#include "app/ui/kit/FilePicker.h"
#include "app/ui/kit/FoldableTitle.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/WorkButton.h"
#include "app/ui/screenshots/QuickDesignCard.h"
#include "app/ui/screenshots/QuickDesignDropZone.h"
#include "app/ui/screenshots/QuickDesignParts.h"
#include "app/ui/screenshots/QuickDesignScreensStrip.h"
#include "app/ui/screenshots/QuickDesignStagedGrid.h"
#include "app/ui/screenshots/StagedShotViewerWidget.h"

#include "app/compose/SymbolCatalog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// "Start over" with the kit's chevron after its title: the button opens a menu.
class StartOverButton : public BrandSecondaryButton
{
public:
    // Both widths are added in the size hints and taken off again in paintEvent, 15 in all. The
    // two sides must use the same sum, or the title would be squeezed or the capsule left too
    // wide.
    static constexpr int gap = 6;
    static constexpr int chevron = 9;

    using BrandSecondaryButton::BrandSecondaryButton;

    QSize sizeHint() const override { return BrandSecondaryButton::sizeHint() + QSize(gap + chevron, 0); }
    QSize minimumSizeHint() const override { return BrandSecondaryButton::minimumSizeHint() + QSize(gap + chevron, 0); }

protected:
    // The base class's painting is not called, so the capsule, the label and the focus ring all
    // have to be drawn here as well as the chevron.
    void paintEvent(QPaintEvent *) override
    {
        const auto look = currentLook();
        const QRectF capsule = capsuleRect();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Set before the first shape, so that one opacity covers the capsule, the title and the
        // chevron alike.
        painter.setOpacity(look.opacity);
        paintCapsule(painter, capsule, look.fill, look.stroke);
        // The title and its symbol keep the left part; the chevron closes the row on the right.
        const QRectF label = capsule.adjusted(0, 0, -(gap + chevron), 0);
        paintLabel(painter, label, look.text);
        // The symbol's artwork fills 14 of its 24 units across: a box of 14 draws a chevron about
        // 9 wide, set `gap` after the title.
        const double box = 14;
        // The title ends one padding before the label's right edge. Five of the artwork's 24 units
        // are blank on its left, about 2.9 in a box of 14; taking them off puts the visible edge,
        // not the box, 6 after the title.
        const double left = label.right() - BrandSecondaryButtonStyle::horizontalPadding + gap - box * 5 / 24;
        // The added 1 sets the mark slightly below the capsule's middle.
        const QRectF mark(left, capsule.center().y() - box / 2.0 + 1, box, box);
        SymbolCatalog::paint(painter, u"chevron.down", mark, look.text);
        paintFocusRing(painter, capsule);
    }
};

// Keeps a hint that spans its row's height level with the capsule of the first shown button of
// that row: the buttons' room for their glow lies mostly below the capsule, so the row's middle is
// not the capsule's.
class LevelWithCapsule : public QObject
{
public:
    // The label is the parent, so this helper is deleted with it and nobody needs to keep a
    // pointer. The buttons are held as plain pointers and must live as long as the label does;
    // here they are its siblings in one row.
    LevelWithCapsule(QLabel *label, const QList<KitButton *> &buttons)
        : QObject(label)
        , m_label(label)
        , m_buttons(buttons)
    {
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->installEventFilter(this);
        for (KitButton *button : buttons)
            button->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends Move and Resize after the geometry has changed, so level() already reads the
        // new positions. The event is then passed on untouched.
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)
            level();
        return QObject::eventFilter(watched, event);
    }

private:
    void level()
    {
        QWidget *row = m_label->parentWidget();
        for (KitButton *button : std::as_const(m_buttons)) {
            // Asks whether the button would show if the row did, so the right one is found even
            // while the card itself is hidden.
            if (!button->isVisibleTo(row))
                continue;
            // Mapped into the row's coordinates, the ones the label's geometry is given in;
            // otherwise the two heights could not be compared.
            const int capsule = button->mapTo(row, button->capsuleArea().center()).y();
            const QRect area = m_label->geometry();
            // The text stands in the middle of the label less its margins.
            const int shift = 2 * (capsule - area.center().y());
            const QMargins margins(0, std::max(0, shift), 0, std::max(0, -shift));
            // Setting margins can start another layout pass, and its events lead back here.
            // Leaving equal margins alone lets that come to rest.
            if (margins != m_label->contentsMargins())
                m_label->setContentsMargins(margins);
            // The first shown button alone sets the level; later ones in the row are not looked
            // at.
            return;
        }
    }

    QLabel *m_label;
    QList<KitButton *> m_buttons;
};

} // namespace

using namespace quickdesign;

// Each child is made here whether or not it is needed yet; sync() decides what shows. A new
// control therefore needs a place in both.
QuickDesignCardWidget::QuickDesignCardWidget(QuickDesignCard *model, QWidget *parent)
    : GlassCard(16, 16, parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("quickDesignCard"));
    // The card owns the model from here on, so the two go away together. Callbacks that can arrive
    // later hold a QPointer for that reason.
    model->setParent(this);
    QVBoxLayout *content = contentLayout();

    // Header.
    auto *header = new QHBoxLayout;
    // Two headers with the same title, one plain and one that folds. sync() shows exactly one of
    // them.
    m_plainHeader = new CardHeader(tr("Quick Design"), QStringLiteral("wand.and.stars"), false, this);
    m_foldable = new FoldableTitle(new CardHeader(tr("Quick Design"), QStringLiteral("wand.and.stars"), false), this);
    m_startOver = new StartOverButton(tr("Start over"), false, this);
    m_startOver->setSymbol(QStringLiteral("arrow.counterclockwise"));
    m_startOver->setObjectName(QStringLiteral("startOver"));
    m_startOver->setToolTip(tr("Swap in new screenshots and keep the text, or erase every screen."));
    m_startOverMenu = new QMenu(m_startOver);
    m_startOverMenu->addAction(tr("Replace screenshots, keep text"), model, &QuickDesignCard::startReplacing);
    m_startOverMenu->addAction(tr("Erase everything"), model, &QuickDesignCard::askToStartOver);
    // popup() returns at once instead of waiting for a choice. The menu opens at the button's
    // lower left corner.
    connect(m_startOver, &QAbstractButton::clicked, this,
        [this] { m_startOverMenu->popup(m_startOver->mapToGlobal(QPoint(0, m_startOver->height()))); });
    header->addWidget(m_plainHeader);
    header->addWidget(m_foldable);
    header->addStretch(1);
    header->addSpacing(8);
    header->addWidget(m_startOver);
    content->addLayout(header);
    // A fold by the user goes to the model first; the card itself changes when sync() reads the
    // preference back.
    connect(m_foldable, &FoldableTitle::collapsedChanged, model, &QuickDesignCard::setCollapsed);

    m_summary = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this);
    m_summary->setObjectName(QStringLiteral("summary"));
    content->addWidget(m_summary);
    m_intro = KitLabels::wrapping(tr("Drop all your screenshots, then let AI style the whole set: one look, colours "
                                     "from your app, a headline on every screen."),
        TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this);
    m_intro->setObjectName(QStringLiteral("intro"));
    content->addWidget(m_intro);

    m_dropZone = new DropZone(model, this);
    content->addWidget(m_dropZone);
    m_grid = new StagedGrid(model, this, this);
    content->addWidget(m_grid);

    // Action row.
    m_actionRow = new QWidget(this);
    auto *actions = new QHBoxLayout(m_actionRow);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    m_replace = new BrandButton(tr("Replace screenshots"), BrandButtonStyle {true, false}, m_actionRow);
    m_replace->setObjectName(QStringLiteral("replaceButton"));
    m_replace->setToolTip(tr("Put the new screenshots on their screens. Headlines and style stay as they are."));
    m_cancelReplace = new BrandSecondaryButton(tr("Cancel"), false, m_actionRow);
    m_cancelReplace->setObjectName(QStringLiteral("cancelReplace"));
    m_design = new BrandButton(QString(), BrandButtonStyle {true, true}, m_actionRow);
    m_design->setObjectName(QStringLiteral("designButton"));
    m_design->setToolTip(tr("AI picks one look and colours from your app, applies them to every screen on every "
                            "device, and writes each headline."));
    m_justAdd = new BrandSecondaryButton(tr("Just add them"), false, m_actionRow);
    m_justAdd->setObjectName(QStringLiteral("justAdd"));
    m_justAdd->setToolTip(tr("Add the screenshots as screens without styling them."));
    m_unsortedHint = KitLabels::wrapping(tr("Choose a device for the shots marked in orange first."), TextStyle::caption,
        BrandPalette::systemOrange, std::nullopt, m_actionRow);
    m_unsortedHint->setObjectName(QStringLiteral("unsortedHint"));
    actions->addWidget(m_replace);
    actions->addWidget(m_cancelReplace);
    actions->addWidget(m_design);
    actions->addWidget(m_justAdd);
    // The hint takes the spare width while it is shown, so its text has room before it wraps. When
    // it is hidden, the stretch at the end takes that width and keeps the buttons on the left.
    actions->addWidget(m_unsortedHint, 1);
    new LevelWithCapsule(m_unsortedHint, {m_replace, m_cancelReplace, m_design, m_justAdd});
    actions->addStretch(0);
    content->addWidget(m_actionRow);
    connect(m_replace, &QAbstractButton::clicked, this, [this] {
        // Replacing and adding run through the same placement and share one phase, so a click is
        // ignored until the earlier placement is back at idle, whichever button began it.
        if (m_model->importPhase() == WorkPhase::idle)
            start(m_model->runPlacement(true), m_model);
    });
    connect(m_justAdd, &QAbstractButton::clicked, this, [this] {
        if (m_model->importPhase() == WorkPhase::idle)
            start(m_model->runPlacement(false), m_model);
    });
    connect(m_design, &QAbstractButton::clicked, this, [this] { start(m_model->design(), m_model); });
    connect(m_cancelReplace, &QAbstractButton::clicked, model, &QuickDesignCard::cancelReplacing);

    m_status = new StatusRow(model, this);
    content->addWidget(m_status);
    m_strip = new ScreensStrip(model, this);
    content->addWidget(m_strip);

    // Restyle controls.
    m_restyle = new QWidget(this);
    m_restyle->setObjectName(QStringLiteral("restyle"));
    auto *restyle = new QVBoxLayout(m_restyle);
    restyle->setContentsMargins(0, 0, 0, 0);
    restyle->setSpacing(8);
    restyle->addWidget(KitLabels::make(tr("Tell AI what to change"), TextStyle::subheadline, BrandPalette::textPrimary,
        QFont::DemiBold, m_restyle));
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(8);
    m_refineField = new BrandInputField(tr("For example: make it blue, less tilt, bigger headline"), {}, m_restyle);
    m_refineField->setObjectName(QStringLiteral("refineField"));
    m_apply = new BrandButton(tr("Apply"), BrandButtonStyle {true, true}, m_restyle);
    m_apply->setObjectName(QStringLiteral("applyButton"));
    fieldRow->addWidget(m_refineField, 1);
    fieldRow->addWidget(m_apply);
    restyle->addLayout(fieldRow);
    // A second status row over the same model, for the designed state. The one above belongs to
    // the drop zone, and the two are never shown together.
    m_restyleStatus = new StatusRow(model, m_restyle);
    restyle->addWidget(m_restyleStatus);
    auto *chipsHolder = new QWidget(m_restyle);
    m_chips = new ChipFlow(8, chipsHolder);
    m_anotherStyle = new BrandSecondaryButton(tr("Try another style"), false, chipsHolder);
    m_anotherStyle->setObjectName(QStringLiteral("anotherStyle"));
    m_anotherStyle->setToolTip(tr("A different look and palette. Headlines stay as they are."));
    m_headlines = new BrandSecondaryButton(tr("Rewrite headlines"), false, chipsHolder);
    m_headlines->setObjectName(QStringLiteral("rewriteHeadlines"));
    m_headlines->setToolTip(tr("New headline and subtitle for every screen. The style stays."));
    m_undo = new BrandSecondaryButton(tr("Undo"), false, chipsHolder);
    m_undo->setSymbol(QStringLiteral("arrow.uturn.backward"));
    m_undo->setObjectName(QStringLiteral("undoButton"));
    m_undo->setToolTip(tr("Put back the styles and headlines from before the last AI run."));
    m_chips->addWidget(m_anotherStyle);
    m_chips->addWidget(m_headlines);
    m_chips->addWidget(m_undo);
    for (const QString &request : QuickDesignCard::restyleChips()) {
        // The request is the button's title and also its key: sync() looks up the chip's phase by
        // its text. A title that differs from the request would no longer show that chip's
        // progress.
        auto *chip = new BrandSecondaryButton(request, false, chipsHolder);
        chip->setObjectName(QStringLiteral("restyleChip"));
        m_chipButtons.append(chip);
        m_chips->addWidget(chip);
        // The request is captured by value, because the loop's reference is gone by the time of a
        // click.
        connect(chip, &QAbstractButton::clicked, this, [this, request] { start(m_model->refineStyle(request), m_model); });
    }
    restyle->addWidget(chipsHolder);
    m_note = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::systemGreen, std::nullopt, m_restyle);
    m_note->setObjectName(QStringLiteral("refineNote"));
    restyle->addWidget(m_note);
    content->addWidget(m_restyle);

    connect(m_refineField, &BrandInputField::textEdited, model, &QuickDesignCard::setRefineText);
    // Shared by the Return key and the button. The check is needed here because submitting from
    // the field does not pass through the button and its disabled state.
    const auto apply = [this] {
        if (m_model->canApplyRefine())
            start(m_model->refineStyle(m_model->refineText()), m_model);
    };
    connect(m_refineField, &BrandInputField::submitted, this, apply);
    connect(m_apply, &QAbstractButton::clicked, this, apply);
    connect(m_anotherStyle, &QAbstractButton::clicked, this, [this] { start(m_model->startStyleRun(false), m_model); });
    connect(m_headlines, &QAbstractButton::clicked, this, [this] { start(m_model->rewriteHeadlines(), m_model); });
    connect(m_undo, &QAbstractButton::clicked, model, &QuickDesignCard::undoLastRun);

    connect(model, &QuickDesignCard::changed, this, &QuickDesignCardWidget::sync);
    // The model raises the question and the card puts it on screen; the answer goes back through
    // answerStartOver.
    connect(model, &QuickDesignCard::startOverQuestionRequested, this, &QuickDesignCardWidget::askStartOver);
    // Must stay last: it touches every control made above.
    sync();
}

// Sets everything from the model's present state and keeps nothing from the call before, so it may
// run after any change and as often as needed.
void QuickDesignCardWidget::sync()
{
    QuickDesignCard &m = *m_model;
    const QList<int> screens = m.designableScreens();
    const bool hasScreens = !screens.isEmpty();
    const bool nothingStaged = m.staged().isEmpty();
    // Screens exist and no shots are waiting. Most of the visibility below follows from this.
    const bool designedSet = hasScreens && nothingStaged;
    // The fold preference counts only in the designed state, with no run going and no replacement
    // under way. The preference itself is not altered, so a folded card opens for a run and folds
    // again afterwards.
    const bool collapsed = m.collapsedPreference() && designedSet && !m.phase() && !m.isReplacing();
    const bool running = m.phase().has_value();

    m_plainHeader->setVisible(!designedSet);
    m_foldable->setVisible(designedSet);
    m_foldable->setCollapsed(collapsed);
    m_startOver->setVisible(designedSet && !collapsed && !m.isReplacing());
    m_startOver->setEnabled(!running);

    m_summary->setVisible(collapsed);
    if (collapsed)
        m_summary->setText(m.summaryText());
    m_intro->setVisible(!collapsed);

    // Shown until there is a designed set, while shots are staged, and during a replacement, which
    // needs a place to drop the new ones.
    const bool dropZone = !collapsed && (!designedSet || m.isReplacing());
    m_dropZone->setVisible(dropZone);
    if (dropZone)
        m_dropZone->sync();
    // Staged shots rule out the designed state and with it the fold, so whenever the grid is
    // refreshed it is also shown.
    m_grid->setVisible(!collapsed && !nothingStaged);
    if (!nothingStaged)
        m_grid->sync();

    // Action row.
    const auto form = m.actionForm();
    m_actionRow->setVisible(!collapsed && form != QuickDesignCard::ActionForm::none);
    const bool replace = form == QuickDesignCard::ActionForm::replace;
    m_replace->setVisible(replace);
    m_cancelReplace->setVisible(replace);
    m_design->setVisible(form == QuickDesignCard::ActionForm::design);
    // Designing is possible with existing screens alone, but adding needs staged shots, so this
    // button has the extra condition.
    m_justAdd->setVisible(form == QuickDesignCard::ActionForm::design && !nothingStaged);
    // This does not look at the form. The hint sits inside the action row and disappears with it.
    m_unsortedHint->setVisible(m.unsortedCount() > 0);
    WorkLabel {tr("Replace screenshots"), QStringLiteral("photo.on.rectangle.angled"), tr("Replacing…"), tr("Replaced"), true}
        .show(m_replace, m.importPhase());
    WorkLabel {tr("Just add them"), QStringLiteral("plus.rectangle.on.rectangle"), tr("Adding…"), tr("Added"), false}
        .show(m_justAdd, m.importPhase());
    m_replace->setEnabled(m.replaceEnabled());
    m_justAdd->setEnabled(m.justAddEnabled());
    m_cancelReplace->setEnabled(!running);
    m_design->setText(m.designTitle());
    // The title changes with the state, so the name read out by screen readers is set along with
    // it.
    m_design->setAccessibleName(m.designTitle());
    m_design->setSpinner(running);
    // The symbol is left alone while the spinner turns and set again on the first sync after the
    // run.
    if (!running)
        m_design->setSymbol(QStringLiteral("wand.and.stars"));
    m_design->setEnabled(m.designEnabled());

    // The same condition as the drop zone. In an open card it is the exact opposite of the restyle
    // condition below, so one status row is shown, never both and never neither.
    m_status->setVisible(!collapsed && dropZone);
    if (!collapsed && dropZone)
        m_status->sync();

    m_strip->setVisible(!collapsed && hasScreens);
    // Gets the list read at the top, so the strip and the visibility rules work from the same
    // screens.
    if (!collapsed && hasScreens)
        m_strip->sync(screens);

    // Restyle controls.
    const bool restyle = !collapsed && hasScreens && nothingStaged && !m.isReplacing();
    m_restyle->setVisible(restyle);
    if (restyle) {
        // The model holds the text, so a change made there, such as clearing it, reaches the field
        // here.
        m_refineField->setText(m.refineText());
        m_refineField->lineEdit()->setReadOnly(false);
        m_apply->setEnabled(m.canApplyRefine());
        m_apply->setSpinner(running);
        if (!running)
            m_apply->setSymbol(QStringLiteral("wand.and.stars"));
        m_apply->setText(running ? tr("Applying…") : tr("Apply"));
        m_restyleStatus->sync();
        // The finished title equals the idle one, so the button does not change its words at the
        // end of a run.
        WorkLabel {tr("Try another style"), QStringLiteral("arrow.triangle.2.circlepath"), tr("Working…"), tr("Try another style")}
            .show(m_anotherStyle, m.actionPhase(QuickDesignCard::anotherStyleKey()));
        WorkLabel {tr("Rewrite headlines"), QStringLiteral("text.cursor"), tr("Working…"), tr("Rewrite headlines")}
            .show(m_headlines, m.actionPhase(QuickDesignCard::headlinesKey()));
        m_anotherStyle->setEnabled(!running);
        m_headlines->setEnabled(!running);
        m_undo->setVisible(m.undo().has_value());
        m_undo->setEnabled(!running);
        for (BrandSecondaryButton *chip : m_chipButtons) {
            const WorkPhase phase = m.actionPhase(chip->text());
            chip->setSpinner(phase == WorkPhase::working);
            // A finished chip gets a checkmark and an idle one an empty name, which takes an
            // earlier checkmark away.
            if (phase != WorkPhase::working)
                chip->setSymbol(phase == WorkPhase::done ? QStringLiteral("checkmark") : QString());
            chip->setEnabled(!running);
        }
        const QString note = m.refineNote().value_or(QString());
        // Hidden when empty, so that it leaves no gap under the chips.
        m_note->setVisible(!note.isEmpty());
        m_note->setText(note);
        // Titles, symbols and the undo button's visibility may have changed above, so the flow has
        // to work out its rows again.
        m_chips->invalidate();
    }
    // Comes last because it can lead back into sync() through the model's signal; by then this
    // pass has set all its controls.
    syncPresentations();
}

void QuickDesignCardWidget::askStartOver()
{
    Alert alert;
    alert.title = tr("Erase every screen and start over?");
    alert.message = tr("All screenshots, styles and headlines on every screen, device and language are deleted. "
                       "This can't be undone.");
    alert.buttons = {{tr("Erase everything"), Alert::Button::Role::destructive}, {tr("Cancel"), Alert::Button::Role::cancel}};
    // The answer arrives later, when the card may already be gone.
    QPointer self(this);
    AlertPresenter::present(this, alert, [self](int button) {
        // Index 0 is the erase button in the list above, so changing the order there means
        // changing this test. Any other answer counts as no.
        if (self)
            self->m_model->answerStartOver(button == 0);
    });
}

void QuickDesignCardWidget::syncPresentations()
{
    if (m_model->isPicking()) {
        // The flag is a request for one picker. Lowering it emits changed and runs sync() again
        // inside this call; that inner pass finds the flag down, so only one picker opens.
        m_model->setPicking(false);
        pickFiles();
    }
    const auto &viewing = m_model->viewing();
    // Compares what the model wants with what is open. While both agree, further changes neither
    // open a second viewer nor rebuild the first.
    if (viewing && !m_viewer) {
        QPointer model(m_model);
        auto *viewer = new StagedShotViewer(m_model->viewerShots(*viewing), viewing->id, [model] {
            if (model)
                model->closeViewer();
        });
        auto *widget = new StagedShotViewerWidget(viewer);
        m_viewer = widget;
        SheetHost *host = SheetHost::of(this);
        // The host reports other sheets too, so the content is compared first. The widget pointer
        // serves only for that comparison and is never followed, as it may be gone by then. With
        // the model as receiver, the connection ends when the model does.
        connect(host, &SheetHost::dismissed, m_model, [model, widget](QWidget *content) {
            if (content == widget && model)
                model->closeViewer();
        });
        host->present(widget, {QSize(960, 760), QSize(720, 560)}, this);
    } else if (!viewing && m_viewer) {
        QWidget *viewer = m_viewer;
        // Cleared before the dismissal, so that code run by it already finds no open viewer.
        m_viewer = nullptr;
        SheetHost::of(this)->dismiss(viewer);
    }
}

void QuickDesignCardWidget::pickFiles()
{
    FilePicker::Request request;
    request.mode = FilePicker::Mode::filesAndFolders;
    request.multiple = true;
    // Suffixes are listed in both cases for file dialogs that tell them apart.
    request.nameFilters = {tr("Screenshots (*.png *.jpg *.jpeg *.heic *.PNG *.JPG *.JPEG *.HEIC)")};
    request.title = tr("Add screenshots");
    // The choice may come after the card is closed; the paths are then dropped.
    QPointer model(m_model);
    FilePicker::pick(this, request, [model](const QList<QUrl> &urls) {
        if (!model)
            return;
        QStringList paths;
        for (const QUrl &url : urls) {
            // A remote URL has no local path to copy from, so it is left out.
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
        }
        model->importShots(paths);
    });
}

// Also reached when a parent is hidden, not only the card itself, so a run does not go on behind a
// page that is no longer shown.
void QuickDesignCardWidget::hideEvent(QHideEvent *event)
{
    GlassCard::hideEvent(event);
    m_model->stopRun();
}
