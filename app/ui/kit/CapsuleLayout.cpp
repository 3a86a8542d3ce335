#include "app/ui/kit/CapsuleLayout.h"

#include "app/ui/kit/KitButton.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLayout>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QLayoutItem>
#include <algorithm>
#include <optional>

namespace CapsuleLayout {

namespace {

constexpr const char *roomKey = "kitGlowRoom";
constexpr const char *holderKey = "kitHoldsGlows";
constexpr const char *byStyleKey = "kitGlowRoomByStyle";
constexpr const char *glowInsideKey = "kitGlowInside";

// The widget reads its layout margins from the style again on a style change.
void restyle(QWidget *widget)
{
    QEvent changed(QEvent::StyleChange);
    QCoreApplication::sendEvent(widget, &changed);
}

// Qt reads a button's layout margins from the style only on a style change, measured on the
// button's size at that moment: a button squeezed then (a folding section opening around it)
// yields no valid layout item, and Qt keeps no margins at all. This reads them again once the
// button has its room.
class MarginsKeeper : public QObject
{
public:
    explicit MarginsKeeper(KitButton *button)
        : QObject(button)
        , m_button(button)
    {
        button->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_button) {
            if (event->type() == QEvent::StyleChange) {
                m_stale = !measurable();
            } else if (m_stale && (event->type() == QEvent::Resize || event->type() == QEvent::Show) && measurable()) {
                m_stale = false;
                restyle(m_button);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool measurable() const
    {
        QStyleOptionButton option;
        option.initFrom(m_button);
        return m_button->style()->subElementRect(QStyle::SE_PushButtonLayoutItem, &option, m_button).isValid();
    }

    KitButton *m_button;
    bool m_stale = false;
};

// A container's place in its parent's layout, reaching `room` past it on the left and the right:
// the container is laid out that much wider, and its size counts without the reach.
class ReachingItem : public QWidgetItem
{
public:
    ReachingItem(QWidget *widget, int room)
        : QWidgetItem(widget)
        , m_room(room)
    {
    }

    void setRoom(int room)
    {
        m_room = room;
        invalidate();
    }

    QSize sizeHint() const override { return narrower(QWidgetItem::sizeHint()); }
    QSize minimumSize() const override { return narrower(QWidgetItem::minimumSize()); }
    QSize maximumSize() const override { return narrower(QWidgetItem::maximumSize()); }
    int heightForWidth(int width) const override { return QWidgetItem::heightForWidth(width + 2 * m_room); }
    QRect geometry() const override { return QWidgetItem::geometry().adjusted(m_room, 0, -m_room, 0); }
    void setGeometry(const QRect &rect) override
    {
        // Placed as its content, then widened by hand: a widget item never places a widget left
        // of its parent's edge.
        QWidgetItem::setGeometry(rect);
        if (!isEmpty())
            widget()->setGeometry(widget()->geometry().adjusted(-m_room, 0, m_room, 0));
    }

private:
    QSize narrower(QSize size) const
    {
        if (!size.isValid())
            return size;
        return {std::max(0, size.width() - 2 * m_room), size.height()};
    }

    int m_room;
};

struct Slot
{
    QLayout *layout;
    int index;
};

std::optional<Slot> slotOf(QLayout *layout, const QWidget *widget)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget)
            return Slot {layout, i};
        if (QLayout *inner = item->layout())
            if (auto found = slotOf(inner, widget))
                return found;
    }
    return std::nullopt;
}

// Puts a reaching item in the container's place in its parent's layout (box, grid and form
// layouts; in any other the container cannot reach).
bool reach(QWidget *container, int room)
{
    QWidget *parent = container->parentWidget();
    const auto slot = parent && parent->layout() ? slotOf(parent->layout(), container) : std::nullopt;
    if (!slot)
        return false;
    QLayoutItem *item = slot->layout->itemAt(slot->index);
    if (auto *reaching = dynamic_cast<ReachingItem *>(item)) {
        reaching->setRoom(room);
        slot->layout->invalidate();
        return true;
    }
    auto *made = new ReachingItem(container, room);
    made->setAlignment(item->alignment());
    if (auto *box = qobject_cast<QBoxLayout *>(slot->layout)) {
        const int stretch = box->stretch(slot->index);
        delete box->takeAt(slot->index);
        box->insertItem(slot->index, made);
        box->setStretch(slot->index, stretch);
    } else if (auto *grid = qobject_cast<QGridLayout *>(slot->layout)) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(slot->index, &row, &column, &rows, &columns);
        delete grid->takeAt(slot->index);
        grid->addItem(made, row, column, rows, columns, made->alignment());
    } else if (auto *form = qobject_cast<QFormLayout *>(slot->layout)) {
        int row = 0;
        QFormLayout::ItemRole role = QFormLayout::FieldRole;
        form->getItemPosition(slot->index, &row, &role);
        delete form->takeAt(slot->index);
        form->setItem(row, role, made);
    } else {
        delete made;
        return false;
    }
    return true;
}

// A container that paints nothing of its own (a plain widget or frame, or a screen's container
// class that says so), placed by its parent's layout.
bool holdable(const QWidget *widget)
{
    if (widget->isWindow() || !widget->layout() || widget->autoFillBackground()
        || widget->testAttribute(Qt::WA_StyledBackground))
        return false;
    const QWidget *parent = widget->parentWidget();
    if (!parent || !parent->layout() || !slotOf(parent->layout(), widget))
        return false;
    if (widget->property(holderKey).toBool())
        return true;
    const QMetaObject *meta = widget->metaObject();
    if (meta == &QWidget::staticMetaObject)
        return true;
    return meta == &QFrame::staticMetaObject && static_cast<const QFrame *>(widget)->frameShape() == QFrame::NoFrame;
}

// Keeps the button's glow whole sideways: once the button is placed, each container it reaches
// past is made to hold it, from the button outwards (each layout pass moves the button within
// the container just held, and the next container is looked at then).
class GlowKeeper : public QObject
{
public:
    explicit GlowKeeper(KitButton *button)
        : QObject(button)
        , m_button(button)
    {
        button->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The button's own moves, and its containers': a container just held moves the next one
        // out, while the button may stay where it is within its parent.
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::ParentChange:
            if (watched != m_button)
                break;
            [[fallthrough]];
        case QEvent::Move:
        case QEvent::Resize:
            if (!m_pending) {
                m_pending = true;
                QMetaObject::invokeMethod(this, [this] { check(); }, Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void watchContainers()
    {
        QList<QPointer<QWidget>> containers;
        for (QWidget *up = m_button->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
            containers.append(up);
        if (containers == m_watched)
            return;
        for (const QPointer<QWidget> &old : std::as_const(m_watched))
            if (old)
                old->removeEventFilter(this);
        m_watched = containers;
        for (const QPointer<QWidget> &up : std::as_const(m_watched))
            up->installEventFilter(this);
    }

    void check()
    {
        m_pending = false;
        if (!m_button->isVisible() || m_button->property(glowInsideKey).toBool())
            return;
        watchContainers();
        const QMargins glow = m_button->glowRoom();
        const int most = std::max(glow.left(), glow.right());
        QRect whole = m_button->geometry();
        bool own = true;
        for (QWidget *up = m_button->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
            const int held = up->property(roomKey).toInt();
            int over = std::max(-whole.left(), whole.right() + 1 - up->width());
            // A layout never places a widget left of its parent's edge: a button there has lost
            // the glow's room on that side.
            if (own && whole.left() == 0 && held < glow.left())
                over = std::max(over, glow.left() - held);
            own = false;
            if (over > 0) {
                if (!holdable(up)) {
                    // Nothing around the button can hold its glow: it takes the glow's room
                    // inside its own place again, rather than being squeezed and cutting its text.
                    m_button->setProperty(glowInsideKey, true);
                    restyle(m_button);
                    return;
                }
                const int room = std::min(held + over, most);
                if (room > held) {
                    holdGlows(up, room);
                    return;
                }
            }
            whole.translate(up->pos());
        }
    }

    KitButton *m_button;
    QList<QPointer<QWidget>> m_watched;
    bool m_pending = false;
};

} // namespace

void follow(KitButton *button)
{
    if (!button->findChild<MarginsKeeper *>(QString(), Qt::FindDirectChildrenOnly)) {
        new MarginsKeeper(button);
        new GlowKeeper(button);
    }
    restyle(button);
}

void byCapsule(KitButton *button)
{
    button->setProperty("kitLayoutByCapsule", true);
    follow(button);
}

void holdGlows(QWidget *wrapper, int room)
{
    const int before = wrapper->property(roomKey).toInt();
    if (room == before)
        return;
    // In a layout that takes no reaching item (a stack of pages), a frame reaches by its layout
    // item's margins, which the kit's style gives it.
    const bool byStyle = wrapper->property(byStyleKey).toBool() || !reach(wrapper, room);
    if (byStyle && !qobject_cast<QFrame *>(wrapper))
        return;
    wrapper->setProperty(roomKey, room);
    // A width the container was given is its column's: it grows by the reach.
    const int grown = 2 * (room - before);
    if (wrapper->minimumWidth() > 0)
        wrapper->setMinimumWidth(wrapper->minimumWidth() + grown);
    if (wrapper->maximumWidth() < QWIDGETSIZE_MAX)
        wrapper->setMaximumWidth(std::min(QWIDGETSIZE_MAX, wrapper->maximumWidth() + grown));
    if (QLayout *layout = wrapper->layout()) {
        QMargins margins = layout->contentsMargins();
        margins.setLeft(margins.left() - before + room);
        margins.setRight(margins.right() - before + room);
        layout->setContentsMargins(margins);
    }
    if (byStyle) {
        wrapper->setProperty(byStyleKey, true);
        restyle(wrapper);
    }
}

void holdsGlows(QWidget *container)
{
    container->setProperty(holderKey, true);
}

void padForGlow(QWidget *wrapper, const QMargins &glow, bool above, bool below)
{
    QLayout *layout = wrapper->layout();
    QMargins margins = layout->contentsMargins();
    margins.setTop(above ? glow.top() : 0);
    margins.setBottom(below ? glow.bottom() : 0);
    layout->setContentsMargins(margins);
}

} // namespace CapsuleLayout
