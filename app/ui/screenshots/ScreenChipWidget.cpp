/*
 * Draws one screen of the strip as a capsule and turns clicks and menu choices into calls on
 * ScreenshotsTab; a second capsule button stands for adding a screen. The widget keeps a copy of
 * its chip data and changes nothing in the project itself. Data comes in through the constructor
 * or setChip, sync copies it to the child widgets, and paintEvent reads the selected state
 * straight from the copy. Commands go the other way, through a guarded pointer to the tab, and
 * menu commands wait for the event loop.
 */
#include "app/ui/screenshots/ScreenChipWidget.h"

#include "app/compose/SymbolCatalog.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

ScreenChipWidget::ScreenChipWidget(const ScreenshotsTab::Chip &chip, ScreenshotsTab *tab, QWidget *parent)
    : QWidget(parent)
    , m_chip(chip)
    , m_tab(tab)
{
    setCursor(Qt::PointingHandCursor);
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(14, 6, 8, 6);
    h->setSpacing(6);
    m_name = KitLabels::make(QString(), TextStyle::callout, BrandPalette::textPrimary, QFont::Bold, this);
    h->addWidget(m_name);
    m_check = new SymbolIcon(QStringLiteral("checkmark.circle.fill"), BrandPalette::systemGreen, 14, this);
    h->addWidget(m_check);
    m_more = new IconButton(QStringLiteral("ellipsis"), tr("Screen actions"), 22, 14, this);
    m_more->setObjectName(QStringLiteral("more"));
    m_more->setColor(BrandPalette::textPrimary);
    h->addWidget(m_more);
    connect(m_more, &QAbstractButton::clicked, this,
        [this] { menu(true)->popup(m_more->mapToGlobal(QPoint(0, m_more->height()))); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { menu(false)->popup(mapToGlobal(at)); });
    // Has to come last, because it writes to the label and the check mark made above.
    sync();
}

// An equal chip is dropped, so handing over the same data after each change of the tab costs no
// repaint.
void ScreenChipWidget::setChip(const ScreenshotsTab::Chip &chip)
{
    if (chip == m_chip)
        return;
    m_chip = chip;
    sync();
}

// The object name follows the position, for example "screen3" for index 3, so it changes when the
// widget is given another index. The check mark needs at least one picture and no refused one. The
// explicit update is for the selected state, which no child widget shows.
void ScreenChipWidget::sync()
{
    setObjectName(QStringLiteral("screen%1").arg(m_chip.index));
    m_name->setText(m_chip.displayName);
    m_check->setVisible(m_chip.hasAny && !m_chip.hasRefused);
    update();
}

void ScreenChipWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The wider bottom margin leaves room for the shadow, which lies 2 lower. In a widget 34 high
    // the capsule runs from 1 to 31 and the shadow from 3 to 33, so neither is cut off.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -3);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    if (m_chip.selected) {
        QPainterPath shadow;
        shadow.addRoundedRect(box.translated(0, 2), box.height() / 2, box.height() / 2);
        painter.fillPath(shadow, BrandPalette::withOpacity(BrandPalette::brandViolet, 0.3));
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, BrandPalette::brandViolet);
        gradient.setColorAt(1, BrandPalette::brandBlue);
        painter.fillPath(capsule, gradient);
        painter.setPen(QPen(BrandPalette::withOpacity(Qt::white, 0.18), 1));
    } else {
        painter.fillPath(capsule, BrandPalette::glassFill);
        painter.setPen(QPen(BrandPalette::glassStroke, 1));
    }
    painter.drawPath(capsule);
}

// Selects on release, and only if the pointer is still inside, so a press can be called off by
// dragging away. Other buttons are ignored, which lets a right click open the menu without
// selecting the screen.
void ScreenChipWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_tab)
        m_tab->selectScreen(m_chip.index);
}

// Builds a fresh menu per call, which deletes itself on closing, so the entries match the current
// chip. The "more" button asks for the move entries; the context menu leaves them out.
QMenu *ScreenChipWidget::menu(bool withMoves)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Copied by value because the command runs later, when this widget may hold another chip or be
    // gone.
    const int n = m_chip.index;
    QPointer<ScreenshotsTab> tab(m_tab);
    // A command can take this chip away (the strip ends at the last screen): run it after the
    // menu is gone.
    const auto later = [tab](std::function<void(ScreenshotsTab &)> command) {
        return [tab, command] {
            // The tab is the context object, so Qt drops the queued call if the tab is destroyed
            // first.
            QMetaObject::invokeMethod(
                tab.data(), [tab, command] { if (tab) command(*tab); }, Qt::QueuedConnection);
        };
    };
    menu->addAction(tr("Duplicate"), this, later([n](ScreenshotsTab &t) { t.duplicateScreen(n); }));
    if (withMoves && m_chip.canMoveLeft)
        menu->addAction(tr("Move left"), this, later([n](ScreenshotsTab &t) { t.moveScreen(n, -1); }));
    if (withMoves && m_chip.canMoveRight)
        menu->addAction(tr("Move right"), this, later([n](ScreenshotsTab &t) { t.moveScreen(n, 1); }));
    menu->addAction(tr("Rename…"), this, later([n](ScreenshotsTab &t) { t.askRename(n); }));
    menu->addSeparator();
    menu->addAction(tr("Delete"), this, later([n](ScreenshotsTab &t) { t.askDelete(n); }));
    return menu;
}

AddScreenButton::AddScreenButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("addScreen"));
    setText(tr("Add Screen"));
    setCursor(Qt::PointingHandCursor);
    setFont(TextStyles::font(TextStyle::callout, QFont::Bold));
}

QSize AddScreenButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The 28 is a 14 margin on both sides and the 20 is the 14 wide icon plus a gap of 6. Text 80
    // wide gives a width of 128. paintEvent uses the same numbers, so change them together.
    return {metrics.horizontalAdvance(text()) + 28 + 20, metrics.height() + 16};
}

void AddScreenButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel of inset keeps the 1 wide outline, which is centred on its path, inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, BrandPalette::glassFill);
    painter.setPen(QPen(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.4), 1));
    painter.drawPath(capsule);
    const double x = 14;
    SymbolCatalog::paint(painter, u"plus", QRectF(x, (height() - 14) / 2.0, 14, 14), BrandPalette::brandViolet);
    painter.setPen(BrandPalette::brandViolet);
    // Text starts at 34, after margin, icon and gap; at the hinted width this leaves 14 free on
    // the right.
    painter.drawText(QRectF(x + 20, 0, width() - x - 20, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
