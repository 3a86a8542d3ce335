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
    // Placed once, at its widened place. A widget item never places a widget left of its
    // parent's edge, and placing it as its content first and widening it after would lay its
    // content out twice a pass at two widths: content that changes with its width (a row that
    // turns into a column below some width) would then ask for another pass every time.
    void setGeometry(const QRect &rect) override
    {
        if (isEmpty())
            return;
        QWidget *container = widget();
        const QRect wide = rect.adjusted(-m_room, 0, m_room, 0);
        QSize size = wide.size().boundedTo(QWidgetItem::maximumSize());
        const Qt::Alignment align = alignment();
        if (align & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)) {
            QSize preferred = QWidgetItem::sizeHint();
            const QSizePolicy policy = container->sizePolicy();
            if (policy.horizontalPolicy() == QSizePolicy::Ignored)
                preferred.setWidth(container->sizeHint().expandedTo(container->minimumSize()).width());
            if (policy.verticalPolicy() == QSizePolicy::Ignored)
                preferred.setHeight(container->sizeHint().expandedTo(container->minimumSize()).height());
            if (align & Qt::AlignHorizontal_Mask)
                size.setWidth(std::min(size.width(), preferred.width()));
            if (align & Qt::AlignVertical_Mask)
                size.setHeight(std::min(size.height(),
                    hasHeightForWidth() ? QWidgetItem::heightForWidth(size.width()) : preferred.height()));
        }
        int x = wide.x();
        int y = wide.y();
        const Qt::Alignment sideways = QStyle::visualAlignment(container->layoutDirection(), align);
        if (sideways & Qt::AlignRight)
            x += wide.width() - size.width();
        else if (!(sideways & Qt::AlignLeft))
            x += (wide.width() - size.width()) / 2;
        if (align & Qt::AlignBottom)
            y += wide.height() - size.height();
        else if (!(align & Qt::AlignTop))
            y += (wide.height() - size.height()) / 2;
        container->setGeometry(x, y, size.width(), size.height());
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

// The room the kit keeps between two of its buttons side by side in a row, capsule to capsule,
// where the row asks for less: a row nested in a column takes the column's spacing, often none.
constexpr int buttonGap = 8;

// What a row adds before a button to keep it `buttonGap` from the kit button before it. It takes
// no room while either button is hidden, so a lone button still stands on its column's edge.
class ButtonGap : public QLayoutItem
{
public:
    ButtonGap(QWidget *before, QWidget *after, int width)
        : m_before(before)
        , m_after(after)
        , m_width(width)
    {
    }

    QWidget *before() const { return m_before; }
    int width() const { return m_width; }

    QSize sizeHint() const override { return {between() ? m_width : 0, 0}; }
    QSize minimumSize() const override { return sizeHint(); }
    QSize maximumSize() const override { return sizeHint(); }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool isEmpty() const override { return true; }
    void setGeometry(const QRect &rect) override { m_rect = rect; }
    QRect geometry() const override { return m_rect; }

private:
    bool between() const
    {
        const auto laidOut = [](const QWidget *widget) {
            return widget && (!widget->isHidden() || widget->sizePolicy().retainSizeWhenHidden());
        };
        return laidOut(m_before) && laidOut(m_after);
    }

    QPointer<QWidget> m_before;
    QPointer<QWidget> m_after;
    int m_width;
    QRect m_rect;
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

// How far the layout item of a button lies outside its capsule sideways: the glow's room where
// the button keeps it inside its place.
int roomInside(const KitButton *button, bool leading)
{
    if (!button->property(glowInsideKey).toBool())
        return 0;
    return leading ? button->glowRoom().left() : button->glowRoom().right();
}

// Keeps `buttonGap` between the button's capsule and the capsule of a kit button before it in its
// row, past stretches (which shrink to nothing in a narrow row) and fixed spaces (which count).
void keepApart(KitButton *button)
{
    QWidget *parent = button->parentWidget();
    const auto slot = parent && parent->layout() ? slotOf(parent->layout(), button) : std::nullopt;
    auto *row = slot ? qobject_cast<QBoxLayout *>(slot->layout) : nullptr;
    if (!row || (row->direction() != QBoxLayout::LeftToRight && row->direction() != QBoxLayout::RightToLeft))
        return;
    ButtonGap *gap = nullptr;
    KitButton *before = nullptr;
    int fixed = 0;
    for (int i = slot->index - 1; i >= 0; --i) {
        QLayoutItem *item = row->itemAt(i);
        if (auto *ours = dynamic_cast<ButtonGap *>(item)) {
            gap = gap ? gap : ours;
            continue;
        }
        if (QSpacerItem *space = item->spacerItem()) {
            fixed += space->minimumSize().width();
            continue;
        }
        before = qobject_cast<KitButton *>(item->widget());
        break;
    }
    const int spacing = std::max(0, row->spacing());
    const int wanted = before ? std::max(0, buttonGap - spacing - fixed - roomInside(before, false) - roomInside(button, true))
                              : 0;
    if (gap) {
        if (gap->width() != wanted || gap->before() != before) {
            const int index = row->indexOf(gap);
            delete row->takeAt(index);
            if (wanted > 0)
                row->insertItem(index, new ButtonGap(before, button, wanted));
        }
    } else if (wanted > 0) {
        row->insertItem(slot->index, new ButtonGap(before, button, wanted));
    }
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
        if (!m_button->isVisible())
            return;
        keepApart(m_button);
        if (m_button->property(glowInsideKey).toBool())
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
