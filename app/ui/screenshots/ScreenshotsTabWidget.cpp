/*
 * Shows the state of a ScreenshotsTab as one scrolling page and hands the user's actions back to
 * it. The constructor builds the fixed frame once; from then on the model's changed() signal runs
 * sync(), which reads the model afresh and updates the widgets in place. Chips and device rows are
 * the parts that come and go, and two helpers of sync() match them to the model. Rename and delete
 * run the other way: the model asks, the page shows a sheet or question, and the answer goes back
 * as a model call. Showing and hiding the page tell the model when the tab is entered and left.
 */
#include "app/ui/screenshots/ScreenshotsTabWidget.h"

#include "app/ai/ErrorContext.h"
#include "app/ui/kit/AIErrorHint.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/EdgeFade.h"
#include "app/ui/kit/FoldableTitle.h"
#include "app/ui/kit/GlassPanel.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/Transition.h"
#include "app/ui/screenshots/AppPreviewSection.h"
#include "app/ui/screenshots/AppPreviewSectionWidget.h"
#include "app/ui/screenshots/CreativeAssetSection.h"
#include "app/ui/screenshots/CreativeAssetSectionWidget.h"
#include "app/ui/screenshots/DeviceScreenRow.h"
#include "app/ui/screenshots/DeviceScreenRowWidget.h"
#include "app/ui/screenshots/ScreenChipWidget.h"
#include "app/ui/screenshots/ScreenshotsTab.h"

#include <QComboBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The screen strip scrolls sideways without scroll bars: the wheel moves it too (most mice have no
// sideways wheel) until an end is reached, and the chosen screen's chip is brought into view when
// the choice changes or the strip is laid out anew.
class ScreenStrip : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    // Call once the strip holds its content.
    void followContent() { widget()->installEventFilter(this); }

    // Remembers the chip as well as scrolling to it, because the strip may be folded away or not
    // laid out yet. The later resize and show events then repeat the scroll with the same target.
    void reveal(QWidget *chip)
    {
        m_target = chip;
        revealNow();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The content grows after a chip is added: its new width is known once it is resized.
        if (watched == widget() && event->type() == QEvent::Resize)
            revealNow();
        // QScrollArea watches its own content through this same filter to keep the scroll ranges
        // right, so the event has to be passed on.
        return QScrollArea::eventFilter(watched, event);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        // The base class first adapts the scroll ranges to the new size; a reveal before that
        // would be held to the old ranges.
        QScrollArea::resizeEvent(event);
        revealNow();
    }

    void showEvent(QShowEvent *event) override
    {
        QScrollArea::showEvent(event);
        revealNow();
    }

    // A sideways turn wins over an upright one, and a positive delta moves toward the start. With
    // a delta of (0, -120), toward is -120, so the strip can move only while the bar is below its
    // maximum; at the end the event is left to the page.
    void wheelEvent(QWheelEvent *event) override
    {
        QScrollBar *bar = horizontalScrollBar();
        const QPoint delta = event->angleDelta();
        const int toward = delta.x() != 0 ? delta.x() : delta.y();
        const bool canMove = toward > 0 ? bar->value() > bar->minimum() : bar->value() < bar->maximum();
        if (toward == 0 || !canMove) {
            event->ignore(); // the page around the strip scrolls instead
            return;
        }
        // Without this, the next resize or show would pull the strip back to the chosen chip. A
        // new call of reveal() sets a target again.
        m_target.clear(); // the user moves the strip from now on
        QCoreApplication::sendEvent(bar, event);
        event->accept();
    }

private:
    // Does nothing while the strip is hidden or has no target; showEvent() tries again. The 24
    // pixels of margin leave part of the neighbouring chip in sight. The target is kept afterwards
    // so that later layout changes can follow it.
    void revealNow()
    {
        if (m_target && widget() && isVisible())
            ensureWidgetVisible(m_target, 24, 0);
    }

    // A guarded pointer, because syncChips() deletes chips when screens go away: it then turns
    // null, and revealNow() skips it.
    QPointer<QWidget> m_target;
};

QColor tinted(const QColor &color, double opacity)
{
    return BrandPalette::withOpacity(color, opacity);
}

// The heading of a group of device rows.
QWidget *familyHeader(const QString &label, const QString &icon)
{
    // Made without a parent: the rows layout adopts the heading when syncRows() inserts it.
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(2, 8, 2, 4);
    h->setSpacing(6);
    // A family without a symbol shows its name alone.
    if (!icon.isEmpty())
        h->addWidget(new SymbolIcon(icon, BrandPalette::textSecondary, 12, row));
    h->addWidget(KitLabels::make(label, TextStyle::caption, BrandPalette::textSecondary, QFont::Bold, row));
    h->addStretch(1);
    return row;
}

// The rename dialog: a name field with Save and Cancel.
class RenameSheet : public QWidget
{
public:
    // Builds the sheet around two callbacks and leaves closing to them: the sheet neither
    // dismisses itself nor checks the name. Both callbacks are copied into the button connections,
    // so they last as long as the buttons.
    RenameSheet(const QString &title, const QString &message, const QString &draft, std::function<void(QString)> save,
        std::function<void()> cancel)
    {
        setObjectName(QStringLiteral("renameScreen"));
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(20, 20, 20, 20);
        v->setSpacing(12);
        v->addWidget(KitLabels::make(title, TextStyle::headline, BrandPalette::textPrimary));
        v->addWidget(KitLabels::wrapping(message, TextStyle::callout, BrandPalette::textSecondary));
        auto *field = new BrandInputField(tr("Screen name"), {}, this);
        field->setObjectName(QStringLiteral("name"));
        field->setText(draft);
        v->addWidget(field);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto *cancelButton = new BrandSecondaryButton(tr("Cancel"), false, this);
        auto *saveButton = new BrandButton(tr("Save"), BrandButtonStyle {}, this);
        saveButton->setObjectName(QStringLiteral("save"));
        saveButton->setDefault(true);
        buttons->addWidget(cancelButton);
        buttons->addWidget(saveButton);
        v->addLayout(buttons);
        // The text is read at the click, not when the sheet is built, so the callback gets what
        // the user typed last.
        connect(saveButton, &QPushButton::clicked, this, [save, field] { save(field->text()); });
        connect(cancelButton, &QPushButton::clicked, this, [cancel] { cancel(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        AppBackground::paint(painter, rect());
    }
};

// Lets the page's owner leave out any hosted part: calling an empty std::function would throw, so
// an empty factory gives null, and the callers add nothing to the layout for it.
QWidget *hostedOrNothing(const std::function<QWidget *(ScreenshotsTab &)> &factory, ScreenshotsTab &tab)
{
    return factory ? factory(tab) : nullptr;
}

} // namespace

// Builds every widget once, in the order shown on the page. Texts and visibility that depend on
// the model are left open here and set by the sync() at the end.
ScreenshotsTabWidget::ScreenshotsTabWidget(ScreenshotsTab *model, Hosted hosted, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_hosted(std::move(hosted))
{
    setObjectName(QStringLiteral("screenshotsTab"));
    const auto scheduleVault = model->services().scheduleVault;
    // The two section models come before any layout, because their widgets, and the hosted play
    // video field, are built on them further down.
    m_previews = new AppPreviewSection(model->project(), model->locale(), model->deviceSlots(), {scheduleVault}, this);
    m_creative
        = new CreativeAssetSection(model->project(), model->locale(), model->deviceSlots(), {{}, {}, scheduleVault}, this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("screenshotsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The viewport's content only: a rule that reached the scroll bars would drop their kit look.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }"));
    outer->addWidget(scroll);
    auto *page = new QWidget(scroll);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(20, 20, 20, 20);
    auto *columnHolder = new QFrame(page);
    // On wide windows the column stops growing and stays centred. In a page 1500 pixels wide, the
    // margins leave 1460 and the column takes 1100, with 180 free on each side of it.
    columnHolder->setMaximumWidth(1100);
    centre->addWidget(columnHolder, 1);
    auto *column = new QVBoxLayout(columnHolder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    scroll->setWidget(page);
    // The editor's inspector and the rows scroll under the tab's edges: they fade into the
    // background there rather than end in a cut line.
    EdgeFade::attachOverBackground(scroll);

    if (QWidget *card = hostedOrNothing(m_hosted.quickDesignCard, *model))
        column->addWidget(card);

    auto *languageRow = new QHBoxLayout;
    languageRow->setSpacing(8);
    languageRow->addStretch(1);
    languageRow->addWidget(KitLabels::make(tr("Language"), TextStyle::callout, BrandPalette::textSecondary));
    m_language = new QComboBox(this);
    m_language->setObjectName(QStringLiteral("language"));
    m_language->setAccessibleName(tr("Language"));
    languageRow->addWidget(m_language);
    column->addLayout(languageRow);

    m_lockNotice = new SymbolLabel(QStringLiteral("lock.fill"),
        tr("Finish Quick Design first: add the screenshots above, or clear them. The editor below unlocks right after."),
        TextStyle::caption, BrandPalette::textSecondary);
    m_lockNotice->setObjectName(QStringLiteral("quickDesignLock"));
    column->addWidget(m_lockNotice);

    // Holds everything that an unfinished Quick Design locks, so that sync() can disable and dim
    // it in one step. The Quick Design card, the language menu, the error line and the footer lie
    // outside and stay usable.
    m_editorBlock = new QFrame(this);
    m_editorBlock->setObjectName(QStringLiteral("editorBlock"));
    m_dim = new QGraphicsOpacityEffect(m_editorBlock);
    m_dim->setOpacity(1);
    // The block takes ownership of the effect. It starts disabled at full opacity, so the block is
    // drawn directly until sync() first has something to dim.
    m_dim->setEnabled(false);
    m_editorBlock->setGraphicsEffect(m_dim);
    auto *block = new QVBoxLayout(m_editorBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(16);
    column->addWidget(m_editorBlock);

    // Screens header.
    auto *titleLabel = new QWidget;
    auto *titleRow = new QHBoxLayout(titleLabel);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    titleRow->addWidget(KitLabels::make(tr("Screens"), TextStyle::headline, BrandPalette::textPrimary));
    m_foldedCount = KitLabels::make(QString(), TextStyle::caption, BrandPalette::textSecondary);
    m_foldedCount->setObjectName(QStringLiteral("screenCount"));
    titleRow->addWidget(m_foldedCount);
    m_screensTitle = new FoldableTitle(titleLabel, this);
    m_screensTitle->setObjectName(QStringLiteral("screensTitle"));
    block->addWidget(m_screensTitle, 0, Qt::AlignLeft);

    auto *chipScroll = new ScreenStrip(this);
    chipScroll->setObjectName(QStringLiteral("screenStrip"));
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport's content only: a rule that reached the scroll bars would drop their kit look.
    chipScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }"));
    chipScroll->setFixedHeight(44);
    // syncChips() casts this pointer back to ScreenStrip without a check, so it must keep pointing
    // to one.
    m_chipStrip = chipScroll;
    auto *chipHolder = new QWidget(chipScroll);
    m_chips = new QHBoxLayout(chipHolder);
    m_chips->setContentsMargins(0, 2, 0, 2);
    m_chips->setSpacing(8);
    // The button and the stretch after it stay last in the layout. Chips are inserted in front of
    // them, so the chip of screen n sits at layout position n - 1.
    m_addScreen = new AddScreenButton;
    connect(m_addScreen, &QAbstractButton::clicked, model, &ScreenshotsTab::addScreen);
    m_chips->addWidget(m_addScreen);
    m_chips->addStretch(1);
    chipScroll->setWidget(chipHolder);
    // Has to follow setWidget(): until then widget() is null and there is nothing to install the
    // filter on.
    chipScroll->followContent();
    EdgeFade::attach(chipScroll);
    block->addWidget(chipScroll);

    m_screensBody = new QWidget(this);
    auto *body = new QVBoxLayout(m_screensBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(16);
    if (QWidget *editor = hostedOrNothing(m_hosted.screenEditor, *model))
        body->addWidget(editor);
    m_playNotice = new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), QString(), TextStyle::caption,
        BrandPalette::systemOrange);
    m_playNotice->setObjectName(QStringLiteral("playLimit"));
    m_playNotice->setContentsMargins(8, 8, 8, 8);
    // The HexArgb form writes the colour with its alpha; the plain colour name would drop it and
    // turn the faint tint into a solid block. The selector by object name keeps the background off
    // the child widgets.
    m_playNotice->setStyleSheet(QStringLiteral("#playLimit { background: %1; border-radius: 6px; }")
                                    .arg(tinted(BrandPalette::systemOrange, 0.08).name(QColor::HexArgb)));
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // Qt draw it.
    m_playNotice->setAttribute(Qt::WA_StyledBackground);
    body->addWidget(m_playNotice);

    auto *card = new GlassPanel(14, this);
    card->setObjectName(QStringLiteral("picturesCard"));
    m_picturesCard = card;
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(14, 14, 14, 14);
    cardColumn->setSpacing(10);
    auto *cardHeader = new QHBoxLayout;
    cardHeader->setSpacing(8);
    cardHeader->addWidget(new SymbolIcon(QStringLiteral("photo.on.rectangle"), BrandPalette::brandViolet, 18, card));
    m_picturesTitle = KitLabels::make(QString(), TextStyle::headline, BrandPalette::textPrimary);
    cardHeader->addWidget(m_picturesTitle);
    cardHeader->addStretch(1);
    m_picturesCount = KitLabels::make(QString(), TextStyle::caption, BrandPalette::textSecondary);
    m_picturesCount->setObjectName(QStringLiteral("picturesCount"));
    cardHeader->addWidget(m_picturesCount);
    cardColumn->addLayout(cardHeader);
    cardColumn->addWidget(new SymbolLabel(QStringLiteral("wand.and.stars"),
        tr("Add the largest size for each device. The stores make the smaller sizes for you."), TextStyle::caption,
        BrandPalette::textSecondary));
    // Holds only the headings and wells of syncRows(), which compares layout positions with its
    // own list from 0. Any other item in this layout would shift them.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(6);
    cardColumn->addLayout(m_rows);
    body->addWidget(card);

    // Takes the place of the pictures card on a screen without upload slots; sync() shows exactly
    // one of the two while the section is open.
    m_marketingNotice = new QWidget(this);
    m_marketingNotice->setObjectName(QStringLiteral("marketingNotice"));
    auto *notice = new QVBoxLayout(m_marketingNotice);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->setSpacing(10);
    auto *noticeHeader = new QHBoxLayout;
    noticeHeader->setSpacing(8);
    noticeHeader->addWidget(new SymbolIcon(QStringLiteral("iphone.gen3"), BrandPalette::brandViolet, 18, m_marketingNotice));
    m_marketingTitle = KitLabels::make(QString(), TextStyle::headline, BrandPalette::textPrimary);
    noticeHeader->addWidget(m_marketingTitle);
    noticeHeader->addStretch(1);
    notice->addLayout(noticeHeader);
    auto *marketingText = new SymbolLabel(QStringLiteral("megaphone.fill"),
        tr("This is a marketing screen, so there's nothing to upload. It's drawn from the words and colours above."),
        TextStyle::caption, BrandPalette::textSecondary);
    marketingText->setObjectName(QStringLiteral("marketingText"));
    marketingText->setContentsMargins(8, 8, 8, 8);
    marketingText->setAttribute(Qt::WA_StyledBackground);
    marketingText->setStyleSheet(QStringLiteral("#marketingText { background: %1; border-radius: 6px; }")
                                     .arg(tinted(BrandPalette::brandViolet, 0.06).name(QColor::HexArgb)));
    notice->addWidget(marketingText);
    body->addWidget(m_marketingNotice);
    block->addWidget(m_screensBody);

    // The factory gets the previews model, not the tab, so that the field works on the same data
    // as the section it is placed in. A null field is passed on when none is hosted.
    auto *playField = m_hosted.playVideoField ? m_hosted.playVideoField(*m_previews) : nullptr;
    // Added to the block and not to the screens body, so folding the screens leaves both of these
    // sections in view.
    block->addWidget(new AppPreviewSectionWidget(m_previews, playField, this));
    block->addWidget(new CreativeAssetSectionWidget(m_creative, this));

    m_error = new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), QString(), TextStyle::callout,
        BrandPalette::systemRed);
    m_error->setObjectName(QStringLiteral("lastError"));
    column->addWidget(m_error);
    m_hint = new AIErrorHint({}, this);
    m_hint->setContext(ErrorContext {
        QStringLiteral("Importing or exporting screenshot images in the Screenshots editor of Brevano"), {}, {}, {}});
    column->addWidget(new AIErrorHintWidget(m_hint, this));
    if (QWidget *footer = hostedOrNothing(m_hosted.publishFooter, *model))
        column->addWidget(footer);
    // Takes up the spare height on a tall window, so the sections stay at the top instead of
    // spreading out.
    column->addStretch(1);

    // activated fires only for a choice by the user, not when sync() sets the index. The languages
    // are read again at that moment, and the range check covers a list that has become shorter
    // since the menu was filled.
    connect(m_language, &QComboBox::activated, this, [this](int index) {
        const QList<LocaleCode> languages = m_model->languages();
        if (index >= 0 && index < languages.size())
            m_model->setLocale(languages[index]);
    });
    connect(m_screensTitle, &FoldableTitle::collapsedChanged, m_model, &ScreenshotsTab::setScreensCollapsed);
    connect(m_model, &ScreenshotsTab::changed, this, &ScreenshotsTabWidget::sync);
    connect(m_model, &ScreenshotsTab::renameRequested, this, &ScreenshotsTabWidget::askRename);
    // Finds the device's well by its slot id. An unknown id, or a screen that shows no well for
    // the device, gives null from the cast, and the drop is ignored.
    connect(m_model, &ScreenshotsTab::screenshotDropped, this, [this](const QString &slotID, const QString &file) {
        if (auto *well = qobject_cast<DeviceScreenRowWidget *>(m_rowWidgets.value(slotID)))
            well->importFile(file);
    });
    connect(m_model, &ScreenshotsTab::deleteQuestionRequested, this, &ScreenshotsTabWidget::askDelete);
    sync();
}

// When the base destructor hides the widget, this class's hideEvent() can no longer run, so a page
// destroyed while shown has to leave here. A page hidden earlier has already called leave(), which
// must therefore bear being called twice.
ScreenshotsTabWidget::~ScreenshotsTabWidget()
{
    if (m_model)
        m_model->leave();
}

void ScreenshotsTabWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}

void ScreenshotsTabWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Those are not visits to the tab, so they are left out here and in hideEvent().
    if (!event->spontaneous() && m_model)
        m_model->enter();
}

void ScreenshotsTabWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Leaving for another tab hides this page without destroying it: that is leaving too.
    if (!event->spontaneous() && m_model)
        m_model->leave();
}

// Brings the whole page in line with the model and can run at any time, as often as needed. Costly
// or disturbing steps compare first and act only on a difference: the menu's items, the dimming,
// the strip's scrolling and the device rows.
void ScreenshotsTabWidget::sync()
{
    // Language menu.
    const QList<LocaleCode> languages = m_model->languages();
    {
        // Clearing and refilling the menu moves its current index. Blocking its signals keeps
        // these steps from looking like a choice of language.
        const QSignalBlocker block(m_language);
        QStringList labels;
        for (const LocaleCode &code : languages)
            labels << ScreenshotsTab::languageLabel(code);
        QStringList shown;
        for (int i = 0; i < m_language->count(); ++i)
            shown << m_language->itemText(i);
        // The items are replaced only when the labels differ, so an ordinary refresh leaves the
        // menu's list alone.
        if (labels != shown) {
            m_language->clear();
            m_language->addItems(labels);
        }
        // A language missing from the list gives -1, which leaves the menu without a selection.
        m_language->setCurrentIndex(int(languages.indexOf(m_model->locale())));
    }

    const bool pending = m_model->quickDesignPending();
    m_lockNotice->setVisible(pending);
    m_editorBlock->setEnabled(!pending);
    // sync() runs for many unrelated changes; comparing with the last state starts the fade only
    // when the lock is set or lifted.
    if (pending != m_dimmed) {
        m_dimmed = pending;
        // An enabled effect draws the whole block through an off-screen picture on every update of
        // any child (a shining button's frame included): only while it dims anything.
        m_dim->setEnabled(true);
        // Starts from the opacity drawn now. If the lock is lifted while the fade has reached 0.6,
        // the block goes from 0.6 to 1 without a jump.
        const double from = m_dim->opacity();
        const double to = pending ? 0.35 : 1.0;
        // The closing callback reads m_dimmed when the fade ends: the effect stays on while the
        // block is locked and goes off once it is back at full opacity.
        Transition::run(this, "dim", from, to, 200, Transition::easeInOut(),
            [this](double opacity) { m_dim->setOpacity(opacity); },
            [this] { m_dim->setEnabled(m_dimmed); });
    }

    const bool collapsed = m_model->screensCollapsed();
    m_screensTitle->setCollapsed(collapsed);
    m_foldedCount->setText(QString::number(m_model->screenCount()));
    m_foldedCount->setVisible(collapsed);
    m_chipStrip->setVisible(!collapsed);
    m_screensBody->setVisible(!collapsed);
    // While folded, the strip and the rows keep their old content; the next sync() with the
    // section open catches up.
    if (!collapsed) {
        syncChips();
        m_playNotice->setVisible(m_model->showsPlayLimit());
        m_playNotice->setText(m_model->playLimitText());
        const bool pictures = !m_model->uploadSlots().isEmpty();
        m_picturesCard->setVisible(pictures);
        m_marketingNotice->setVisible(!pictures);
        m_picturesTitle->setText(tr("Screen %1 picture").arg(m_model->screenIndex()));
        m_marketingTitle->setText(tr("Screen %1").arg(m_model->screenIndex()));
        m_picturesCount->setText(m_model->picturesCountText());
        syncRows();
    }

    // Runs in the folded state too, because both sections lie outside the part that folds.
    m_previews->setInputs(m_model->locale(), m_model->deviceSlots());
    m_creative->setInputs(m_model->locale(), m_model->deviceSlots(), m_model->refreshToken());

    // No error and an empty one are treated alike: the line is hidden and the hint gets an empty
    // message.
    const QString error = m_model->lastError().value_or(QString());
    m_error->setVisible(!error.isEmpty());
    m_error->setText(error);
    m_hint->setMessage(error);
}

void ScreenshotsTabWidget::syncChips()
{
    // One chip per screen, kept in place: only a change in the number of screens adds or
    // removes one.
    const QList<ScreenshotsTab::Chip> chips = m_model->chips();
    // Kept for two later checks: whether chips were added, which affects the tab order, and
    // whether the number changed at all, which calls for a new reveal.
    const qsizetype before = m_chipWidgets.size();
    while (m_chipWidgets.size() > chips.size()) {
        ScreenChipWidget *gone = m_chipWidgets.takeLast();
        m_chips->removeWidget(gone);
        delete gone;
    }
    for (qsizetype i = 0; i < chips.size(); ++i) {
        if (i < m_chipWidgets.size()) {
            m_chipWidgets[i]->setChip(chips[i]);
        } else {
            auto *chip = new ScreenChipWidget(chips[i], m_model);
            // Position i is where the add button stands when a chip is missing at the end. With
            // three chips, the fourth goes in at 3 and moves the button to 4.
            m_chips->insertWidget(int(i), chip);
            m_chipWidgets << chip;
        }
    }
    // New chips are created after the add button and would follow it in the tab order. This puts
    // the button behind the last chip's menu button again.
    if (m_chipWidgets.size() > before)
        QWidget::setTabOrder(m_chipWidgets.last()->moreButton(), m_addScreen);
    m_addScreen->setVisible(m_model->canAddScreen());
    // A newly chosen screen, or a strip that grew or shrank, brings the chosen chip into view.
    const int chosen = m_model->screenIndex();
    // Without this condition each sync() would scroll back to the chosen chip and undo the user's
    // own scrolling. Screens count from 1, so screen 3 is the chip at index 2; a number outside
    // the strip reveals nothing.
    if (chosen != m_revealedScreen || chips.size() != before) {
        m_revealedScreen = chosen;
        // The last screen brings "Add Screen" beside it into view as well.
        QWidget *target = chosen == m_chipWidgets.size() && m_model->canAddScreen() ? static_cast<QWidget *>(m_addScreen)
            : chosen >= 1 && chosen <= m_chipWidgets.size()                        ? m_chipWidgets[chosen - 1]
                                                                                    : nullptr;
        if (target)
            static_cast<ScreenStrip *>(m_chipStrip)->reveal(target);
    }
}

// Works in two stages: it gathers all that the rows depend on into a list of keys and stops if the
// list equals the last one, then matches the widgets to the slots.
void ScreenshotsTabWidget::syncRows()
{
    const QList<DeviceSlot> slots = m_model->uploadSlots();
    // The refresh counter is part of the keys because a file can be replaced under the same path;
    // the path alone would then look unchanged and the well would keep the old picture.
    QStringList keys {QString::number(m_model->screenIndex()), m_model->locale().rawValue,
        QString::number(m_model->refreshToken())};
    // Each file is looked up once, so a well is given the same file that its key was made from.
    QHash<QString, std::optional<QString>> files;
    for (const DeviceSlot &slot : slots) {
        const auto file = m_model->sourceFile(slot, m_model->screenIndex());
        files.insert(slot.id(), file);
        // A device without a file adds an empty path, so a first picture or a removed one changes
        // the key, as does a turned device.
        keys << slot.id() + rawValue(slot.orientation) + file.value_or(QString());
    }
    if (keys == m_builtRows)
        return;
    m_builtRows = keys;

    // One well per device, under its family's heading, in the order of the slots: the wells
    // that stay take their new rows in place; only devices that come or go add or remove one.
    QPointer<ScreenshotsTab> tab(m_model);
    // The wells keep these callbacks, so they hold a guarded pointer to the model and do nothing
    // once it is gone.
    const auto onChange = [tab] {
        if (tab)
            tab->refresh();
    };
    const auto onError = [tab](const QString &message) {
        if (tab)
            tab->report(message);
    };
    // order is the wanted sequence in the layout; kept holds the same widgets by key and decides
    // which old ones are deleted.
    QList<QWidget *> order;
    QHash<QString, QWidget *> kept;
    for (const PlatformFamily family : {PlatformFamily::apple, PlatformFamily::google}) {
        // Headings share the hash with the wells, whose keys are slot ids, so no slot may have one
        // of these two words as its id.
        const QString headerKey = family == PlatformFamily::apple ? QStringLiteral("apple") : QStringLiteral("google");
        for (const DeviceSlot &slot : slots) {
            // The leading colons are needed: the loop variable has the same name as the function
            // and hides it.
            if (::family(slot.platform) != family)
                continue;
            // The heading is added with the first slot of its family, so a family without slots
            // gets none, and its former heading is deleted below with the other leftovers.
            if (!kept.contains(headerKey)) {
                QWidget *header = m_rowWidgets.value(headerKey);
                if (!header) {
                    header = family == PlatformFamily::apple ? familyHeader(tr("Apple"), QStringLiteral("apple.logo"))
                                                             : familyHeader(tr("Android"), QString());
                }
                kept.insert(headerKey, header);
                order << header;
            }
            DeviceScreenRow row(slot, m_model->project(), m_model->locale(), m_model->screenIndex(),
                files.value(slot.id()), onChange, onError);
            auto *well = qobject_cast<DeviceScreenRowWidget *>(m_rowWidgets.value(slot.id()));
            if (well)
                well->setRow(std::move(row));
            else
                well = new DeviceScreenRowWidget(std::move(row));
            kept.insert(slot.id(), well);
            order << well;
        }
    }
    // Walks the old hash before it is replaced, as this is the last place that knows the widgets
    // no longer wanted.
    for (auto it = m_rowWidgets.cbegin(); it != m_rowWidgets.cend(); ++it) {
        if (!kept.contains(it.key())) {
            m_rows->removeWidget(it.value());
            delete it.value();
        }
    }
    m_rowWidgets = kept;
    // Goes from front to back, so all positions before i are already final. If the layout holds
    // heading and B and the order is heading, A, B, then A is not found (-1) and goes in at 1; B
    // is now at 2 and is not touched.
    for (int i = 0; i < order.size(); ++i) {
        if (m_rows->indexOf(order[i]) != i) {
            m_rows->removeWidget(order[i]);
            m_rows->insertWidget(i, order[i]);
        }
    }
}

void ScreenshotsTabWidget::askRename()
{
    // With no host there is no way to show the sheet. The request has to be cancelled, because the
    // model announces a new rename only while none is waiting.
    SheetHost *host = SheetHost::of(this);
    if (!host) {
        m_model->cancelRename();
        return;
    }
    QPointer<ScreenshotsTabWidget> self(this);
    QWidget *sheet = new RenameSheet(
        m_model->renameTitle(), ScreenshotsTab::renameMessage(), m_model->renameDraft(),
        [self, host](const QString &name) {
            if (!self)
                return;
            // saveRename() takes no name, so the typed text must be stored as the draft first.
            self->m_model->setRenameDraft(name);
            self->m_model->saveRename();
            host->dismissTop();
        },
        [host] { host->dismissTop(); });
    // The host reports each sheet it closes, so the pointer is compared to react to this one only.
    connect(host, &SheetHost::dismissed, this, [self, sheet](QWidget *content) {
        if (!self || content != sheet)
            return;
        // Cancel, like any other closing that leaves the rename waiting, is settled here. After a
        // save that ended it, there is nothing to cancel.
        if (self->m_model->renamingScreen())
            self->m_model->cancelRename();
    });
    host->present(sheet, {QSize(440, 0), QSize(360, 0)}, this);
}

void ScreenshotsTabWidget::askDelete()
{
    Alert alert {m_model->deleteTitle(), ScreenshotsTab::deleteMessage(),
        {{tr("Delete"), Alert::Button::Role::destructive}, {tr("Cancel"), Alert::Button::Role::cancel}}};
    // The answer can arrive after the page is gone; the guarded pointer then makes it a no-op.
    QPointer<ScreenshotsTabWidget> self(this);
    AlertPresenter::present(this, alert, [self](int button) {
        if (!self)
            return;
        // The index follows the order of the buttons above, so 0 is Delete. Every other answer
        // cancels, which keeps an unclear one from deleting a screen.
        if (button == 0)
            self->m_model->confirmDelete();
        else
            self->m_model->cancelDelete();
    });
}
