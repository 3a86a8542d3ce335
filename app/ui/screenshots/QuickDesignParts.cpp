/*
 * Holds the layout, label and drag helpers that the grid, the strip and the drop targets build on.
 * A drag runs from DragStarter, which watches the mouse, through startDrag, which packs the
 * payload, to ownPayload, which a drop target uses to read it back.
 */
#include "app/ui/screenshots/QuickDesignParts.h"

#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/screenshots/QuickDesignCard.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>

namespace quickdesign {

QColor orange()
{
    return BrandPalette::systemOrange;
}

QColor systemGray(double opacity)
{
    return BrandPalette::withOpacity(QColor(0x8E, 0x8E, 0x93), opacity);
}

// Runs a model action that outlives the click (the model guards itself after each wait).
void start(QCoro::Task<void> task, QObject *context)
{
    QCoro::connect(std::move(task), context, [] {});
}

// Deletes every item of a layout (widgets included).
void clear(QLayout *layout)
{
    // takeAt(0) takes the item out of the layout, so the loop ends when the layout is empty.
    while (QLayoutItem *item = layout->takeAt(0)) {
        // deleteLater keeps a widget alive until control is back in the event loop, so one whose
        // handler led to this call can still finish.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        else if (QLayout *inner = item->layout())
            clear(inner);
        // For a widget this frees just the item around it. A nested layout is its own item, so it
        // goes here, after its content.
        delete item;
    }
}

void showLaidOut(QLayout *layout)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget()) {
            // A widget that was shown or hidden by an explicit call keeps that state.
            if (!widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
                widget->show();
        } else if (QLayout *inner = item->layout()) {
            showLaidOut(inner);
        }
    }
}

QWidget *symbolLabel(const QString &symbol, const QString &text, TextStyle style, const QColor &color,
    std::optional<QFont::Weight> weight, QWidget *parent, bool wraps)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const int size = TextStyles::spec(style).pixelSize + 2;
    // Beside wrapping text the symbol stays at the top, next to the first line, instead of at the
    // middle of the block.
    layout->addWidget(new SymbolIcon(symbol, color, size, row), 0, wraps ? Qt::AlignTop : Qt::AlignVCenter);
    QLabel *label = wraps ? KitLabels::wrapping(text, style, color, weight, row) : KitLabels::make(text, style, color, weight, row);
    layout->addWidget(label, 1);
    return row;
}

// A scroll area that shows the card through it (a scroll area paints its content's background).
QScrollArea *clearScroll(QWidget *content, Qt::ScrollBarPolicy horizontal, QWidget *parent)
{
    QScrollArea *scroll = MediaParts::clearScrollArea(parent);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(horizontal);
    scroll->setWidget(content);
    // Has to come after setWidget, which turns the background filling on.
    content->setAutoFillBackground(false);
    return scroll;
}

// The card's own drags carry their payload in a private type; the drop targets take only drags
// that started inside the same card.
std::optional<QString> ownPayload(const QDropEvent *event, const QWidget *card)
{
    const QMimeData *data = event->mimeData();
    if (!data || !data->hasFormat(QuickDesignCard::dragMimeType()))
        return std::nullopt;
    const auto *source = qobject_cast<const QWidget *>(event->source());
    // source() is null for a drag from another application, and a widget of another card fails the
    // ancestor test.
    if (!source || !(source == card || card->isAncestorOf(source)))
        return std::nullopt;
    return QString::fromUtf8(data->data(QuickDesignCard::dragMimeType()));
}

void startDrag(QWidget *source, const QString &payload, const QPixmap &picture)
{
    auto *data = new QMimeData;
    data->setData(QuickDesignCard::dragMimeType(), payload.toUtf8());
    auto *drag = new QDrag(source);
    drag->setMimeData(data);
    if (!picture.isNull()) {
        drag->setPixmap(picture);
        drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
    }
    // exec returns only when the drag is over. Qt deletes the QDrag, which owns the data.
    drag->exec(Qt::MoveAction);
}

void DragStarter::press(const QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_at = event->position().toPoint();
}

void DragStarter::move(QWidget *source, const QMouseEvent *event, const QString &payload, int pictureHeight)
{
    // With a start distance of 10, a move of 4 across and 3 down counts 7 and is ignored; 6 and 5
    // count 11 and start the drag.
    if (!m_at || (event->position().toPoint() - *m_at).manhattanLength() < QApplication::startDragDistance())
        return;
    // Forgotten before the drag starts, so one press gives one drag and nothing here is touched
    // after startDrag returns.
    m_at.reset();
    startDrag(source, payload, source->grab().scaledToHeight(std::min(source->height(), pictureHeight)));
}

bool DragStarter::release(const QMouseEvent *event)
{
    // Once a drag has started, m_at is empty and the release is no click.
    const bool click = m_at && event->button() == Qt::LeftButton;
    m_at.reset();
    return click;
}

} // namespace quickdesign
