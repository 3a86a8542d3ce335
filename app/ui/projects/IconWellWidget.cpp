/*
 * Connects the icon model to the tile that draws it. Mouse, drop and menu events go to the model
 * or the file picker; the model answers with `changed`, and `sync` then copies its state into the
 * placeholder, path, tooltip and buttons. The base tile loads and paints the picture, and this
 * class adds the hover decoration over it.
 */
#include "app/ui/projects/IconWellWidget.h"

#include "app/compose/ContinuousCorners.h"
#include "app/compose/SymbolCatalog.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/FileImporters.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/TextStyle.h"
#include "app/ui/projects/IconWell.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>

IconWellWidget::IconWellWidget(IconWell *model, QWidget *parent)
    : ImageTile(48, 12, parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("iconWell"));
    // The widget becomes the model's QObject parent and deletes it, so the model must not have
    // another owner.
    m_model->setParent(this);
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setOutlined(false);
    // The picker's answer can arrive after the model has been deleted; the guarded pointer is then
    // null and the choice is dropped.
    QPointer<IconWell> guard(m_model);
    m_importer = new ImageImporter(this, false, [guard](const QList<QUrl> &urls) {
        if (guard && !urls.isEmpty())
            guard->importIcon(urls.first().toLocalFile());
    });
    m_replace = new IconButton(QStringLiteral("arrow.up.doc.fill"), tr("Replace icon"), 18, 10, this);
    m_replace->setObjectName(QStringLiteral("replaceIcon"));
    m_remove = new IconButton(QStringLiteral("trash"), tr("Remove icon"), 18, 10, this);
    m_remove->setObjectName(QStringLiteral("removeIcon"));
    m_remove->setColor(BrandPalette::systemRed);
    // Two 18-pixel buttons sit side by side near the bottom edge: Replace spans x 4 to 22 and
    // Remove 26 to 44, both from y 28 to 46, leaving 4 pixels between them.
    m_replace->move(48 / 2 - 18 - 2, 48 - 2 - 18);
    m_remove->move(48 / 2 + 2, 48 - 2 - 18);
    connect(m_replace, &IconButton::clicked, this, &IconWellWidget::openPanel);
    connect(m_remove, &IconButton::clicked, m_model, &IconWell::removeIcon);
    connect(m_model, &IconWell::changed, this, &IconWellWidget::sync);
    // No `changed` has been emitted since the connection, so the first state is pulled in by hand.
    sync();
}

void IconWellWidget::openPanel()
{
    m_importer->request();
}

void IconWellWidget::sync()
{
    const bool hovered = m_model->isHovered();
    setPlaceholder(hovered ? QStringLiteral("arrow.up.doc.fill") : QStringLiteral("app.dashed"), hovered ? 16 : 18);
    // Read again on every change: a replacement keeps the name but not the modification time.
    setPath(m_model->iconPath());
    setToolTip(m_model->tooltip());
    // The buttons would have nothing to act on without an icon; hovering an empty well shows the
    // "Upload" text instead.
    const bool buttons = hovered && m_model->hasIcon();
    m_replace->setVisible(buttons);
    m_remove->setVisible(buttons);
    update();
}

void IconWellWidget::paintOverlay(QPainter &painter)
{
    const bool hovered = m_model->isHovered();
    if (hovered && !m_model->hasIcon()) {
        painter.setPen(BrandPalette::textSecondary);
        QFont font = TextStyles::font(TextStyle::caption2, QFont::Bold);
        font.setPixelSize(8);
        painter.setFont(font);
        painter.drawText(QRectF(0, 30, width(), 12), Qt::AlignHCenter | Qt::AlignTop, tr("Upload"));
    }
    if (hovered) {
        painter.setPen(QPen(palette().highlight().color(), 2));
        painter.setBrush(Qt::NoBrush);
        // A 2-pixel pen reaches 1 pixel to each side of its path, so the 1-pixel inset keeps the
        // whole outline inside the widget.
        painter.drawPath(ContinuousCorners::roundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12));
    }
}

void IconWellWidget::enterEvent(QEnterEvent *event)
{
    ImageTile::enterEvent(event);
    m_model->setHovered(true);
}

void IconWellWidget::leaveEvent(QEvent *event)
{
    ImageTile::leaveEvent(event);
    m_model->setHovered(false);
}

void IconWellWidget::mouseReleaseEvent(QMouseEvent *event)
{
    ImageTile::mouseReleaseEvent(event);
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // dragging off the tile before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openPanel();
}

void IconWellWidget::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_model->hasIcon())
        return;
    // `popup` returns at once, so the menu has to outlive this method; it lives on the heap and
    // deletes itself on closing.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(tr("Remove Icon")), &QAction::triggered, m_model, &IconWell::removeIcon);
    menu->popup(event->globalPos());
}

void IconWellWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // URLs of any scheme are accepted here; `dropEvent` sorts out the local ones.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void IconWellWidget::dropEvent(QDropEvent *event)
{
    QStringList files;
    // Web links are skipped. A drop with nothing else leaves the list empty, and the model then
    // ignores it.
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    event->acceptProposedAction();
    m_model->importDropped(files);
}
