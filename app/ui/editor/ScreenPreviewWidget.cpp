/*
 * Builds the editor for one screen: a toolbar above a row that holds the canvas and an inspector
 * of folding cards. The widgets are made once, and each builder appends closures to m_syncs that
 * copy model state into them. Input goes the other way: a click or choice calls the ScreenPreview
 * model, its changed signal runs sync, and sync replays the closures in the order they were
 * appended. That order matters, because toolbar closures read QActions that an earlier closure has
 * just updated. Apart from this, followScroll places the canvas by hand and runs after a sync, a
 * scroll, a show or a change of the inspector's size.
 */
#include "app/ui/editor/ScreenPreviewWidget.h"

#include "app/compose/SymbolCatalog.h"
#include "app/model/MediaFiles.h"
#include "app/model/Project.h"
#include "app/ui/editor/EditorImages.h"
#include "app/ui/editor/InspectorRows.h"
#include "app/ui/editor/ScreenCanvasWidget.h"
#include "app/ui/editor/ScreenshotLightbox.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/BrandToggleRow.h"
#include "app/ui/kit/ChipFlow.h"
#include "app/ui/kit/FileImporters.h"
#include "app/ui/kit/GlassPanel.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/WorkButton.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A card of the inspector: the material in a rounded rectangle, outlined violet while open.
class CardFrame : public QWidget
{
public:
    using QWidget::QWidget;
    // Written by the sync closure in foldingCard, which must call update() afterwards because
    // setting a plain field repaints nothing.
    bool open = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the 1-pixel outline on the outermost pixels. On a card 200
        // wide the edges lie at 0.5 and 199.5, so the stroke covers whole pixels and is not cut
        // off at the widget's border.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(GlassPanel::materialFill());
        p.setPen(QPen(open ? BrandPalette::withOpacity(BrandPalette::brandViolet, 0.4) : BrandPalette::glassStroke, 1));
        p.drawRoundedRect(r, 12, 12);
    }
};

// The whole header row is one button.
class HeaderButton : public QAbstractButton
{
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent *) override { }
};

// The toolbar keeps the title and the tools on one line while both fit; in a narrower window the
// tools take a line of their own under the title, so they wrap only when even that is too short.
// It always asks for the one-line width, so laying it out at its preferred size keeps one line.
class ToolbarBar : public QWidget
{
public:
    using QWidget::QWidget;

    // Called once the row, title and tools exist. Until then m_row is null, and sizeHint and event
    // act as in a plain QWidget. The pointers are borrowed, and the parts must live as long as the
    // bar.
    void setParts(QBoxLayout *row, QWidget *title, QWidget *tools)
    {
        m_row = row;
        m_title = title;
        m_tools = tools;
    }

    QSize sizeHint() const override
    {
        QSize hint = QWidget::sizeHint();
        // While the row is stacked, the layout's own hint is only as wide as its widest part.
        // Without this maximum a stacked bar would ask for the narrow width and might not be given
        // enough to return to one line.
        if (m_row)
            hint.setWidth(std::max(hint.width(), oneLine()));
        return hint;
    }

protected:
    bool event(QEvent *event) override
    {
        // Resize covers a change in the room available, and LayoutRequest covers a change in the
        // parts themselves, such as a button whose text grows while it works.
        if (m_row && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
            // With a title of 110, a spacing of 6 and tools of 600, the limit is 716: a bar 716
            // wide stays on one line, and one 715 wide stacks the tools under the title.
            const auto direction = width() >= oneLine() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
            if (m_row->direction() != direction)
                m_row->setDirection(direction);
        }
        return QWidget::event(event);
    }

private:
    // Dereferences all three parts without checking them, so callers test m_row first; setParts
    // sets the three together.
    int oneLine() const
    {
        return m_title->sizeHint().width() + m_row->spacing() + m_tools->sizeHint().width();
    }

    QBoxLayout *m_row = nullptr;
    QWidget *m_title = nullptr;
    QWidget *m_tools = nullptr;
};

// Draws a white symbol as a 32 by 32 icon for the device picker. The 24-pixel symbol sits 4 pixels
// in from each edge (4 + 24 + 4 = 32), and the rest stays transparent.
QIcon symbolIcon(const QString &name)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    SymbolCatalog::paint(painter, name, QRectF(4, 4, 24, 24), Qt::white);
    // The painter must let go of the pixmap before QIcon takes its copy.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

// The model is created without a parent here; the constructor adopts it, so deleting the widget
// deletes the model too.
ScreenPreviewWidget *ScreenPreviewWidget::make(std::shared_ptr<Project> project, ModelContext *context,
    ScreenPreview::Inputs inputs, EditorServices services, QWidget *parent)
{
    auto *model = new ScreenPreview(std::move(project), context, std::move(inputs), std::move(services));
    return new ScreenPreviewWidget(model, parent);
}

ScreenPreviewWidget::ScreenPreviewWidget(ScreenPreview *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    // Takes ownership of the model. Callbacks that can run later, after an alert, a file panel or
    // a coroutine, hold it through a QPointer because it goes away with this widget.
    model->setParent(this);
    setObjectName(QStringLiteral("screenEditor"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new GlassPanel(14, this);
    outer->addWidget(panel);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    // Has to come before buildToolbar, which connects its buttons to these actions. It also puts
    // the actions' closure ahead of the buttons' closures in m_syncs, so buttons copy states from
    // the same pass and not from the one before.
    buildActions();
    column->addWidget(buildToolbar());

    auto *row = new QHBoxLayout();
    row->setSpacing(16);
    row->setAlignment(Qt::AlignTop);
    // This column has no layout. It only reserves room in the row, which leaves followScroll free
    // to move the canvas up and down inside it.
    m_canvasColumn = new QWidget(panel);
    m_canvasColumn->setObjectName(QStringLiteral("canvasColumn"));
    m_canvas = new ScreenCanvasWidget(model, m_canvasColumn);
    connect(m_canvas, &ScreenCanvasWidget::lightboxRequested, this, &ScreenPreviewWidget::openLightbox);
    row->addWidget(m_canvasColumn, 0, Qt::AlignTop);
    row->addWidget(MediaParts::frameRule(panel, Qt::Vertical));
    m_inspector = buildInspector();
    // The inspector's height sets how far the canvas can travel, so its resizes are watched here.
    // Folding a card changes that height without any scrolling.
    m_inspector->installEventFilter(this);
    row->addWidget(m_inspector, 1, Qt::AlignTop);
    column->addLayout(row, 1);

    connect(model, &ScreenPreview::changed, this, &ScreenPreviewWidget::sync);
    connect(model, &ScreenPreview::backgroundImageRequested, this, &ScreenPreviewWidget::pickBackgroundImage);
    // A finished render changes pixels and not model state, so a repaint is enough and the
    // closures don't run.
    connect(&model->renders(), &ScreenRenders::ready, this, [this] { update(); });
    // Gives the widgets their first state. Many are built blank, such as the device picker without
    // items, and are filled only by their closures.
    sync();
}

// Brings every registered widget in line with the model. The closures keep raw widget pointers, so
// a widget with a closure in m_syncs must not be deleted while the editor lives.
void ScreenPreviewWidget::sync()
{
    // By index: a row may add rows of its own while it syncs (a slider made anew for a wider range).
    for (qsizetype i = 0; i < m_syncs.size(); ++i)
        m_syncs[i]();
    const QSizeF canvas = m_model->canvasSize();
    // Rounded up so that a fractional canvas still fits: a width of 300.2 reserves 301 pixels.
    m_canvasColumn->setMinimumWidth(int(std::ceil(canvas.width())));
    // The extra 20 matches the allowance in followScroll, which then replaces this minimum with
    // the height of the row.
    m_canvasColumn->setMinimumHeight(int(std::ceil(canvas.height())) + 20);
    followScroll();
}

// The search for a scroll area waits until the editor is shown, because the constructor can run
// before the widget has been placed in its final surroundings.
void ScreenPreviewWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The nearest scroll view around the editor keeps the canvas in view.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            // A widget can be shown many times; comparing with the remembered area keeps a second
            // show from connecting the same scroll bar twice.
            if (m_scrollArea != area) {
                m_scrollArea = area;
                connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &ScreenPreviewWidget::followScroll);
            }
            break;
        }
    followScroll();
}

// Only observes the inspector. The event is passed to the base class and still reaches the
// inspector as usual.
bool ScreenPreviewWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_inspector && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        followScroll();
    return QWidget::eventFilter(watched, event);
}

// Works out where the canvas stands in its column so that it stays in view beside a long
// inspector. It measures the canvas, the row and the column's place in the viewport, has
// stickyOffset turn these into a vertical offset, and moves the canvas there.
void ScreenPreviewWidget::followScroll()
{
    if (!m_canvas)
        return;
    // With a canvas 600 high this is 620. Beside an inspector of 1400 the row counts as 1400,
    // which leaves the canvas room to travel; beside one of 400 it counts as 620 and leaves none.
    const double selfHeight = m_model->canvasSize().height() + 20;
    // The row is as tall as the inspector or the canvas itself, whichever is taller; not as the
    // column already is: the column stretched to a long inspector would otherwise keep that height
    // after the inspector shrinks (a panel folded, the other kind of screen).
    const double rowHeight = std::max(double(m_inspector->height()), selfHeight);
    // Used when no scroll area surrounds the editor: a positive value stands for a column whose
    // top has not scrolled out of view.
    double minY = 1;
    // The column's top is measured, not the canvas's, because the canvas is what gets moved and
    // its own position would feed back into the result. A column that starts 100 below the
    // viewport's top reads -50 after scrolling by 150.
    if (m_scrollArea && m_scrollArea->viewport())
        minY = m_canvasColumn->mapTo(m_scrollArea->viewport(), QPoint(0, 0)).y();
    const double offset = ScreenPreview::stickyOffset(minY, selfHeight, rowHeight);
    // Reserves the full travel, so the moved canvas stays within its column and is not clipped by
    // it.
    m_canvasColumn->setMinimumHeight(int(rowHeight));
    // No layout centres the canvas, so it is done here: a canvas 300 wide in a column of 400
    // starts at x = 50.
    m_canvas->move((m_canvasColumn->width() - m_canvas->width()) / 2, int(std::lround(offset)));
}

// MARK: Toolbar

void ScreenPreviewWidget::buildActions()
{
    // Each action belongs to the editor and is also added to its action list, so a command exists
    // apart from its toolbar button. The object name is a fixed identifier, while the text is
    // translated.
    const auto make = [this](const QString &name, const QString &text) {
        auto *action = new QAction(text, this);
        action->setObjectName(name);
        addAction(action);
        return action;
    };
    m_undoAction = make(QStringLiteral("undo"), tr("Undo"));
    m_redoAction = make(QStringLiteral("redo"), tr("Redo"));
    m_moveLeftAction = make(QStringLiteral("moveScreenLeft"), tr("Move screen left"));
    m_moveRightAction = make(QStringLiteral("moveScreenRight"), tr("Move screen right"));
    m_applyToAllAction = make(QStringLiteral("applyStyleToAll"), tr("Apply style to all screens"));
    m_copyStyleAction = make(QStringLiteral("copyAllStyles"), tr("Copy all styles"));
    connect(m_undoAction, &QAction::triggered, m_model, &ScreenPreview::undo);
    connect(m_redoAction, &QAction::triggered, m_model, &ScreenPreview::redo);
    // The argument is a relative step: -1 moves the screen one place towards the start and +1 one
    // place towards the end.
    connect(m_moveLeftAction, &QAction::triggered, this, [this] { m_model->moveScreen(-1); });
    connect(m_moveRightAction, &QAction::triggered, this, [this] { m_model->moveScreen(+1); });
    connect(m_applyToAllAction, &QAction::triggered, this, &ScreenPreviewWidget::confirmApplyToAll);
    connect(m_copyStyleAction, &QAction::triggered, m_model, &ScreenPreview::copyStyle);
    // The one place where the model's answers become action states. Toolbar buttons copy the
    // enabled, visible and text values from the actions, so a new condition for a command that has
    // an action belongs here. Moves that can't be made are hidden, while the other commands are
    // greyed out.
    m_syncs.append([this] {
        m_undoAction->setEnabled(m_model->canUndo());
        m_redoAction->setEnabled(m_model->canRedo());
        m_moveLeftAction->setVisible(m_model->canMoveLeft());
        m_moveRightAction->setVisible(m_model->canMoveRight());
        m_applyToAllAction->setEnabled(m_model->selectedSlot().has_value());
        m_copyStyleAction->setEnabled(m_model->selectedSlot().has_value());
        m_copyStyleAction->setText(m_model->copyConfirmation() ? tr("Copied") : tr("Copy all styles"));
    });
}

// Creates the title and the tools, hands both to the bar, then adds the tools to the flow one by
// one. The order of the addWidget calls on the flow is the order on screen, and each tool appends
// its closure next to the code that builds it.
QWidget *ScreenPreviewWidget::buildToolbar()
{
    auto *bar = new ToolbarBar(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The title keeps to the first line of tools when they wrap.
    auto *title = new QWidget(bar);
    auto *titleLine = new QHBoxLayout(title);
    titleLine->setContentsMargins(0, 0, 0, 0);
    titleLine->setSpacing(6);
    titleLine->addWidget(new SymbolIcon(QStringLiteral("eye"), BrandPalette::textPrimary, 16, title));
    titleLine->addWidget(KitLabels::make(tr("Live preview"), TextStyle::callout, BrandPalette::textPrimary, QFont::Bold, title));
    row->addWidget(title, 0, Qt::AlignTop | Qt::AlignLeft);
    // Takes up the spare width on one line and so pushes the tools to the trailing side.
    row->addStretch(1);
    // The tools stand on one line at the trailing side while there is room; in a narrow window they
    // wrap onto a second line instead of pushing the editor wider than the window.
    auto *tools = new QWidget(bar);
    tools->setObjectName(QStringLiteral("previewTools"));
    auto *flow = new ChipFlow(6, tools);
    // Puts related tools in one box. The flow sees the box as a single item, so a line break can't
    // fall between undo and redo or between the device caption and its picker.
    const auto group = [tools](int spacing) {
        auto *box = new QWidget(tools);
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(spacing);
        return std::make_pair(box, line);
    };
    row->addWidget(tools, 0, Qt::AlignTop);
    // The parts are handed over before the tools are filled in. That works because the bar asks
    // for their size hints anew each time it measures and stores no widths.
    bar->setParts(row, title, tools);

    auto *undo = new IconButton(QStringLiteral("arrow.uturn.backward"), tr("Undo"), 26, 15, bar);
    undo->setObjectName(QStringLiteral("undoButton"));
    undo->setToolTip(tr("Undo your last change"));
    auto *redo = new IconButton(QStringLiteral("arrow.uturn.forward"), tr("Redo"), 26, 15, bar);
    redo->setObjectName(QStringLiteral("redoButton"));
    // Clicks go through the action and not straight to the model, so the button and the action
    // share one handler.
    connect(undo, &QAbstractButton::clicked, m_undoAction, &QAction::trigger);
    connect(redo, &QAbstractButton::clicked, m_redoAction, &QAction::trigger);
    const auto [history, historyLine] = group(2);
    undo->setParent(history);
    redo->setParent(history);
    historyLine->addWidget(undo);
    historyLine->addWidget(redo);
    flow->addWidget(history);
    // Reads the actions and not the model, and relies on the closure from buildActions having run
    // earlier in the same pass.
    m_syncs.append([this, undo, redo] {
        undo->setEnabled(m_undoAction->isEnabled());
        redo->setEnabled(m_redoAction->isEnabled());
        undo->setColor(m_undoAction->isEnabled() ? BrandPalette::textPrimary : BrandPalette::textTertiary);
        redo->setColor(m_redoAction->isEnabled() ? BrandPalette::textPrimary : BrandPalette::textTertiary);
    });

    auto *left = new IconButton(QStringLiteral("arrow.left"), tr("Move screen left"), 26, 15, bar);
    left->setObjectName(QStringLiteral("moveLeftButton"));
    left->setToolTip(tr("Move this screen one place to the left"));
    auto *right = new IconButton(QStringLiteral("arrow.right"), tr("Move screen right"), 26, 15, bar);
    right->setObjectName(QStringLiteral("moveRightButton"));
    right->setToolTip(tr("Move this screen one place to the right"));
    connect(left, &QAbstractButton::clicked, m_moveLeftAction, &QAction::trigger);
    connect(right, &QAbstractButton::clicked, m_moveRightAction, &QAction::trigger);
    const auto [moves, movesLine] = group(6);
    left->setParent(moves);
    right->setParent(moves);
    // An arrow that is not offered keeps its place: moving between the first, a middle and the
    // last screen (or moving the screen itself) leaves every tool where it was and the toolbar on
    // as many lines as it had.
    for (QWidget *arrow : {static_cast<QWidget *>(left), static_cast<QWidget *>(right)}) {
        QSizePolicy policy = arrow->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        arrow->setSizePolicy(policy);
    }
    movesLine->addWidget(left);
    movesLine->addWidget(right);
    flow->addWidget(moves);
    // The init capture gives the structured binding a plain variable of its own, since capturing a
    // binding by name is not allowed before C++20.
    m_syncs.append([this, moves = moves, left, right] {
        // QAction::isVisible returns the flag set on the action, so the arrows are right even
        // while the editor itself is still hidden. A widget's isVisible would be false at that
        // point.
        left->setVisible(m_moveLeftAction->isVisible());
        right->setVisible(m_moveRightAction->isVisible());
        // No move at all (a single screen): the group takes no room.
        moves->setVisible(m_moveLeftAction->isVisible() || m_moveRightAction->isVisible());
    });

    const WorkLabel applyLabel {tr("Apply style to all screens"), QStringLiteral("square.stack.3d.down.right"),
        tr("Applying…"), tr("Applied to all screens"), false};
    auto *apply = new BrandSecondaryButton(applyLabel.title, false, bar);
    apply->setObjectName(QStringLiteral("applyToAllButton"));
    apply->setToolTip(tr("Give every other screen on every device this screen's look."));
    connect(apply, &QAbstractButton::clicked, m_applyToAllAction, &QAction::trigger);
    flow->addWidget(apply);
    // The title gets the height of a full tool button, so its text lines up with the first line of
    // tools and stays there when they wrap.
    title->setFixedHeight(apply->sizeHint().height());
    // The label is captured by value because the local goes out of scope when the toolbar is
    // built. The phase from the model picks what it shows, while the action decides whether the
    // button can be pressed.
    m_syncs.append([this, apply, applyLabel] {
        applyLabel.show(apply, m_model->applyToAllPhase());
        apply->setEnabled(m_applyToAllAction->isEnabled());
    });

    auto *copy = new BrandSecondaryButton(tr("Copy all styles"), false, bar);
    copy->setObjectName(QStringLiteral("copyStyleButton"));
    copy->setToolTip(tr("Copy all styles, effects, and offsets from this screen."));
    connect(copy, &QAbstractButton::clicked, m_copyStyleAction, &QAction::trigger);
    flow->addWidget(copy);
    m_syncs.append([this, copy] {
        // The text comes from the action, which already switches between the command and its
        // confirmation; the symbol follows the same model flag, so the two change together.
        copy->setText(m_copyStyleAction->text());
        copy->setSymbol(m_model->copyConfirmation() ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
        copy->setEnabled(m_copyStyleAction->isEnabled());
    });

    QPointer<ScreenPreview> model(m_model);
    auto *paste = new WorkButton(
        WorkLabel {tr("Paste style here"), QStringLiteral("doc.on.clipboard"), tr("Pasting…"), tr("Pasted"), false},
        [model]() -> QCoro::Task<bool> { co_return model && model->paste(); }, m_model->services().clock, bar);
    paste->setObjectName(QStringLiteral("pasteStyleButton"));
    flow->addWidget(paste);
    m_syncs.append([this, paste] {
        paste->setToolTip(m_model->pasteHelp());
        // While working or done the button keeps its look; only an idle one follows the clipboard.
        if (paste->phase() == WorkPhase::idle)
            paste->setEnabled(m_model->canPaste());
    });

    auto *warning = new QWidget(bar);
    auto *warningRow = new QHBoxLayout(warning);
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->setSpacing(4);
    warningRow->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange, 11, warning));
    auto *warningText = KitLabels::make(QString(), TextStyle::caption2, BrandPalette::systemOrange, std::nullopt, warning);
    warningText->setObjectName(QStringLiteral("clipboardWarning"));
    warningRow->addWidget(warningText);
    flow->addWidget(warning);
    // The whole row is hidden when there is no warning, so the triangle never stands without its
    // text.
    m_syncs.append([this, warning, warningText] {
        const auto text = m_model->clipboardWarning();
        warning->setVisible(text.has_value());
        warningText->setText(text.value_or(QString()));
    });

    auto *deviceCaption = KitLabels::make(tr("Device"), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, bar);
    auto *device = new QComboBox(bar);
    device->setObjectName(QStringLiteral("devicePicker"));
    device->setAccessibleName(tr("Device"));
    device->setMaximumWidth(220);
    const auto [picker, pickerLine] = group(6);
    deviceCaption->setParent(picker);
    device->setParent(picker);
    pickerLine->addWidget(deviceCaption);
    pickerLine->addWidget(device);
    flow->addWidget(picker);
    // activated fires only for a choice made by the user, so setting the index in the closure
    // below does not write the selection back to the model.
    connect(device, &QComboBox::activated, this, [this, device](int index) {
        m_model->setSelectedSlotID(device->itemData(index).toString());
    });
    m_syncs.append([this, device, deviceCaption] {
        const auto &slots = m_model->slots();
        // With a single device there is nothing to choose, so both the picker and its caption are
        // hidden. The list is still kept up to date, ready for a second device.
        const bool shown = slots.size() >= 2;
        device->setVisible(shown);
        deviceCaption->setVisible(shown);
        // Keeps the picker quiet while its items and index are changed by code.
        const QSignalBlocker block(device);
        QStringList ids;
        for (const DeviceSlot &slot : slots)
            ids << slot.id();
        QStringList present;
        for (int i = 0; i < device->count(); ++i)
            present << device->itemData(i).toString();
        // Compares identifiers in order: going from [a, b] to [b, a] rebuilds the list, while an
        // unchanged list keeps its items, so an ordinary sync doesn't disturb the picker.
        if (ids != present) {
            device->clear();
            for (const DeviceSlot &slot : slots)
                device->addItem(symbolIcon(sfSymbol(slot.platform)), displayName(slot.platform), slot.id());
        }
        const auto selected = m_model->selectedSlot();
        // Set after a possible refill, because the index refers to the new list. With ids [a, b]
        // and b selected it is 1; with no selection, or an id not in the list, it is -1 and the
        // picker shows no item.
        device->setCurrentIndex(selected ? int(ids.indexOf(selected->id())) : -1);
    });
    return bar;
}

// Asks first, because the change reaches other screens. Without a selected device there is no
// style to apply, and no alert appears.
void ScreenPreviewWidget::confirmApplyToAll()
{
    if (!m_model->selectedSlot())
        return;
    Alert alert;
    alert.title = tr("Apply this style to all screens?");
    alert.message = m_model->applyToAllMessage();
    alert.buttons = {{tr("Apply to all screens"), Alert::Button::Role::primary}, {tr("Cancel"), Alert::Button::Role::cancel}};
    QPointer<ScreenPreview> model(m_model);
    // The callback gets the position in alert.buttons: 0 is the apply button and 1 is Cancel.
    // Reordering that list means changing the test below.
    AlertPresenter::present(this, alert, [model](int button) {
        if (button == 0 && model)
            QCoro::connect(model->runApplyToAll(), model.data(), [] { });
    });
}

void ScreenPreviewWidget::pickBackgroundImage()
{
    // The importer is made on first use and kept for later requests.
    if (!m_backgroundImporter) {
        QPointer<ScreenPreview> model(m_model);
        m_backgroundImporter = new ImageImporter(this, false, [model](const QList<QUrl> &urls) {
            // Only the first file is used, as a local path. An empty selection leaves the
            // background as it is.
            if (model && !urls.isEmpty())
                model->saveBackgroundImage(urls.first().toLocalFile());
        });
        m_backgroundImporter->setParent(this);
    }
    m_backgroundImporter->request();
    // The panel is on its way; the flag only says one was asked for.
    m_model->setImportingBackground(false);
}

void ScreenPreviewWidget::openLightbox()
{
    const auto slot = m_model->selectedSlot();
    // Needs a device to show, and allows one lightbox at a time, so a second request while one is
    // open does nothing.
    if (!slot || m_lightbox)
        return;
    QPointer<ScreenPreviewWidget> self(this);
    QPointer<SheetHost> host = SheetHost::of(this);
    // The last argument runs when the lightbox asks to be closed. It holds guarded pointers to the
    // editor and the sheet host, since either may be gone by then. It clears the model's flag
    // first and then has the host dismiss the sheet.
    auto *lightbox = new ScreenshotLightbox(m_model->projectPointer(), *slot, m_model->locale(), m_model->screenIndex(),
        [self, host] {
            if (!self)
                return;
            self->m_model->setShowingLightbox(false);
            if (host && self->m_lightbox)
                host->dismiss(self->m_lightbox);
        });
    auto *view = new ScreenshotLightboxWidget(lightbox, m_model->images(), m_model->renders());
    // Stored before the sheet is presented, because both closing paths use it to recognise their
    // own sheet.
    m_lightbox = view;
    m_model->setShowingLightbox(true);
    host->present(view, SheetHost::Size {QSize(900, 900), QSize(720, 820)}, this);
    // Covers a sheet dismissed by the host and not by the lightbox's own request. The content is
    // compared because the signal passes along whichever sheet was dismissed, and another one must
    // not clear this flag.
    connect(host, &SheetHost::dismissed, this, [self](QWidget *content) {
        if (self && content == self->m_lightbox)
            self->m_model->setShowingLightbox(false);
    });
    view->setFocus();
}

// MARK: Inspector

KitButton *ScreenPreviewWidget::aiJobButton(ScreenPreview::AIJob job, QWidget *parent)
{
    auto *button = new BrandButton(tr("Fill with AI"), BrandButtonStyle {true, true}, parent);
    button->setObjectName(QStringLiteral("aiJob_") + ScreenPreview::rawValue(job));
    const WorkLabel label {tr("Fill with AI"), QStringLiteral("wand.and.stars"), tr("Generating…"), tr("Done"), true};
    connect(button, &QAbstractButton::clicked, this, [this, job] { m_model->startJob(job); });
    m_syncs.append([this, button, job, label] {
        label.show(button, m_model->jobPhase(job));
        const bool lacks = m_model->jobLacksScreenshot(job);
        // A running job of any kind blocks every one of these buttons, not just its own. A missing
        // screenshot blocks the button too, and the tooltip then tells the user what to upload.
        button->setEnabled(!lacks && !m_model->runningJob());
        button->setToolTip(lacks ? tr("Upload a screenshot for this device and language first. AI writes from "
                                      "what's on the screen.")
                                 : tr("Fill with AI"));
    });
    return button;
}

// Builds one inspector card: a clickable header and a body beneath it. The card keeps no fold
// state of its own: isOpen reads it, toggle changes it, and the closure at the end applies it. An
// empty job leaves out the AI button, and an empty switchRead leaves out the switch; switchWrite
// is needed whenever switchRead is given.
QWidget *ScreenPreviewWidget::foldingCard(const QString &name, const QString &symbol, const QString &title,
    std::function<bool()> isOpen, std::function<void()> toggle, std::optional<ScreenPreview::AIJob> job,
    std::function<std::optional<bool>()> switchRead, std::function<void(bool)> switchWrite,
    std::function<QWidget *()> body)
{
    auto *card = new CardFrame(m_inspector);
    card->setObjectName(name);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new HeaderButton(card);
    header->setObjectName(name + QStringLiteral("Header"));
    header->setAccessibleName(title);
    header->setCursor(Qt::PointingHandCursor);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 10, 12, 10);
    headerRow->setSpacing(8);
    auto *icon = new SymbolIcon(symbol, BrandPalette::textSecondary, 15, header);
    icon->setFixedWidth(18);
    headerRow->addWidget(icon);
    headerRow->addWidget(KitLabels::make(title, TextStyle::subheadline, BrandPalette::textPrimary, QFont::Bold, header));
    headerRow->addStretch(1);
    if (job)
        headerRow->addWidget(aiJobButton(*job, header));
    BrandSwitch *toggleSwitch = nullptr;
    if (switchRead) {
        toggleSwitch = new BrandSwitch(header);
        toggleSwitch->setObjectName(name + QStringLiteral("Switch"));
        toggleSwitch->setAccessibleName(title);
        headerRow->addWidget(toggleSwitch);
        connect(toggleSwitch, &QAbstractButton::toggled, this, [switchWrite](bool on) { switchWrite(on); });
    }
    auto *chevron = new SymbolIcon(QStringLiteral("chevron.right"), BrandPalette::textSecondary, 11, header);
    headerRow->addWidget(chevron);
    connect(header, &QAbstractButton::clicked, this, [toggle] { toggle(); });
    column->addWidget(header);

    // The body is built at once, even for a closed card, and later only shown or hidden. Closures
    // added while building it come before the card's own in m_syncs.
    QWidget *content = body();
    content->setParent(card);
    column->addWidget(content);
    m_syncs.append([card, icon, chevron, content, isOpen, switchRead, toggleSwitch] {
        const bool open = isOpen();
        card->open = open;
        card->update();
        icon->setColor(open ? BrandPalette::brandViolet : BrandPalette::textSecondary);
        chevron->setRotation(open ? 90 : 0);
        bool switchOn = true;
        if (toggleSwitch) {
            // A switch without a value counts as off, which also hides the body.
            switchOn = switchRead().value_or(false);
            // Without the blocker, setChecked would emit toggled and send a value just read from
            // the model back through switchWrite.
            const QSignalBlocker block(toggleSwitch);
            toggleSwitch->setChecked(switchOn);
        }
        // Opening a card is not enough when it has a switch: open with the switch off shows only
        // the header. Cards without a switch keep switchOn true and depend on the fold state
        // alone.
        content->setVisible(open && switchOn);
    });
    return card;
}

QWidget *ScreenPreviewWidget::buildInspector()
{
    auto *inspector = new QFrame(this);
    inspector->setObjectName(QStringLiteral("inspector"));
    // Set before the rest is built, because the section and card builders called below use
    // m_inspector as a parent; the constructor assigns the same pointer again on return.
    m_inspector = inspector;
    auto *column = new QVBoxLayout(inspector);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(6);
    // A local helper that adds rows to this column and closures to m_syncs. Closures must not
    // capture it, since it is gone when this method returns.
    InspectorRows rows(m_model, column, inspector, &m_syncs);

    auto *kind = new SegmentedPicker({tr("Regular screenshots"), tr("Marketing screenshots")}, inspector);
    kind->setObjectName(QStringLiteral("screenKindPicker"));
    // The index follows the order of the titles above: 0 is regular and 1 is marketing. The
    // closure below uses the same mapping in reverse.
    connect(kind, &SegmentedPicker::chosen, this, [this](int index) { m_model->setScreenKind(index == 1); });
    rows.add(kind);
    rows.sync([this, kind] { kind->setSelected(m_model->isMarketingScreen() ? 1 : 0); });
    auto *explanation = rows.text(
        [this] {
            return m_model->isMarketingScreen()
                ? tr("No phone on this one. Your name, one big line, and the proof: an editors' choice badge, an "
                     "award, a rating, or the numbers you're proud of. Use it to open or close the set.")
                : tr("Your app in a phone, with a line of copy over it. This is what people scroll through to see "
                     "whether the app does what they want.");
        },
        TextStyle::caption2, BrandPalette::textSecondary);
    explanation->setContentsMargins(0, 0, 0, 4);

    auto *marketing = buildMarketingPanel();
    // Both panels are built up front. Their conditions are exact opposites, so one of them holds
    // for either kind of screen.
    rows.add(marketing, [this] { return m_model->isMarketingScreen(); });
    auto *regular = buildRegularSections();
    rows.add(regular, [this] { return !m_model->isMarketingScreen(); });

    const WorkLabel resetLabel {tr("Reset this screen"), QStringLiteral("arrow.uturn.backward"), tr("Resetting…"),
        tr("Screen reset"), false};
    QPointer<ScreenPreview> model(m_model);
    auto *reset = new WorkButton(
        resetLabel, [model]() -> QCoro::Task<bool> { co_return model && model->resetScreen(); },
        m_model->services().clock, inspector);
    reset->setObjectName(QStringLiteral("resetScreenButton"));
    reset->setToolTip(tr("Discard custom styling for the current device + screen and fall back to template defaults."));
    auto *resetRow = new QHBoxLayout();
    resetRow->setContentsMargins(0, 8, 0, 0);
    resetRow->addStretch(1);
    resetRow->addWidget(reset);
    resetRow->addStretch(1);
    column->addLayout(resetRow);
    // Takes up spare height at the bottom, so the rows stay packed at the top.
    column->addStretch(1);
    return inspector;
}

// Describes the four sections in a table and turns each entry into a folding card, in table order.
// Adding a section means adding an entry, as long as its PanelSection and AIJob values exist.
QWidget *ScreenPreviewWidget::buildRegularSections()
{
    auto *box = new QWidget(m_inspector);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    using S = ScreenPreview::PanelSection;
    // What sets one section apart from the next; fill adds its controls below the intro text.
    struct Def
    {
        S section;
        QString symbol;
        QString title;
        ScreenPreview::AIJob job;
        QString intro;
        std::function<void(InspectorRows &)> fill;
    };
    const QList<Def> defs {
        {S::headline, QStringLiteral("textformat.size.larger"), tr("Headline / Style"), ScreenPreview::AIJob::headline,
            tr("The words printed over your screenshot, and how they're set. One short line reads best: people give "
               "a store screenshot about a second."),
            [this](InspectorRows &rows) {
                fillHeadlinePanel(rows);
                rows.add(MediaParts::frameRule(rows.host()));
                fillHeadlineStyle(rows);
            }},
        {S::frame, QStringLiteral("iphone"), tr("Frame"), ScreenPreview::AIJob::frame,
            tr("The phone your screenshot sits inside. Turn it off to upload the raw screen with no chassis around "
               "it."),
            [this](InspectorRows &rows) { fillFramePanel(rows); }},
        {S::effects, QStringLiteral("sparkles"), tr("Effects"), ScreenPreview::AIJob::effects,
            tr("Tilt, depth, shadow and glow. A little reads as polish. A lot reads as a template, which is the thing "
               "you're trying not to look like."),
            [this](InspectorRows &rows) { fillEffectsPanel(rows); }},
        {S::background, QStringLiteral("square.fill"), tr("Background"), ScreenPreview::AIJob::background,
            tr("What sits behind everything: a colour, a gradient, or an image of your own."),
            [this](InspectorRows &rows) { fillBackgroundPanel(rows); }},
    };
    for (const Def &def : defs) {
        // Copied out of the loop's reference because the closures below run long after defs is
        // gone.
        const S section = def.section;
        auto *card = foldingCard(
            QStringLiteral("section_") + ScreenPreview::rawValue(section), def.symbol, def.title,
            [this, section] { return m_model->isOpen(section); }, [this, section] { m_model->toggleSection(section); },
            def.job, {}, {},
            [this, def] {
                // The inspector is only a first parent; foldingCard moves the body into its card.
                auto *body = new QWidget(m_inspector);
                auto *bodyColumn = new QVBoxLayout(body);
                bodyColumn->setContentsMargins(12, 0, 12, 12);
                bodyColumn->setSpacing(10);
                InspectorRows rows(m_model, bodyColumn, body, &m_syncs);
                rows.note(def.intro, BrandPalette::textSecondary);
                def.fill(rows);
                return body;
            });
        column->addWidget(card);
        // The headline card is shown whatever visibleSections says, while the others appear only
        // when listed there. This hides the whole card, header included, unlike folding, which
        // hides just the body.
        m_syncs.append([this, card, section] {
            card->setVisible(section == S::headline || m_model->visibleSections().contains(section));
        });
    }
    return box;
}
