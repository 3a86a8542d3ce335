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

// Where a layout (a widget's own, or one nested in another) stands in the layout around it.
std::optional<Slot> slotOfLayout(QLayout *layout)
{
    if (auto *outer = qobject_cast<QLayout *>(layout->parent())) {
        const int index = outer->indexOf(layout);
        return index >= 0 ? std::optional(Slot {outer, index}) : std::nullopt;
    }
    QWidget *owner = layout->parentWidget();
    if (!owner || owner->layout() != layout || owner->isWindow())
        return std::nullopt;
    QWidget *parent = owner->parentWidget();
    return parent && parent->layout() ? slotOf(parent->layout(), owner) : std::nullopt;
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

bool across(const QBoxLayout *row)
{
    return row->direction() == QBoxLayout::LeftToRight || row->direction() == QBoxLayout::RightToLeft;
}

// How deep the kit looks into containers for a button on their edge.
constexpr int deepest = 5;

std::optional<int> capsuleEdge(const QLayoutItem *item, bool leading, int depth, int at);

// Where the capsule of a kit button on the leading (or trailing) edge of a layout lies, from that
// edge of the widget that owns the layout, when the layout's own edge lies `at` pixels in from it.
std::optional<int> layoutEdge(const QLayout *layout, bool leading, int depth, int at)
{
    if (depth > deepest)
        return std::nullopt;
    const QMargins margins = layout->contentsMargins();
    at += leading ? margins.left() : margins.right();
    if (const auto *row = qobject_cast<const QBoxLayout *>(layout); row && across(row)) {
        const bool fromFirst = (row->direction() == QBoxLayout::LeftToRight) == leading;
        for (int k = 0; k < row->count(); ++k) {
            const QLayoutItem *item = row->itemAt(fromFirst ? k : row->count() - 1 - k);
            if (item->isEmpty())
                at += item->minimumSize().width(); // a fixed space counts, a stretch may shrink to none
            else
                return capsuleEdge(item, leading, depth + 1, at);
        }
        return std::nullopt;
    }
    // A column, a grid's edge column, a flow (any of its children may start or end a line): the
    // nearest capsule of those that stand on the edge.
    const auto *grid = qobject_cast<const QGridLayout *>(layout);
    std::optional<int> nearest;
    for (int i = 0; i < layout->count(); ++i) {
        if (grid) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            if (leading ? column > 0 : column + columns < grid->columnCount())
                continue;
        }
        if (const auto edge = capsuleEdge(layout->itemAt(i), leading, depth + 1, at))
            nearest = std::min(nearest.value_or(*edge), *edge);
    }
    return nearest;
}

// Where the capsule of a kit button on the item's leading (or trailing) edge lies, from that edge
// of the widget the item is laid out in, when the item's own edge lies `at` pixels in from it.
std::optional<int> capsuleEdge(const QLayoutItem *item, bool leading, int depth, int at)
{
    if (!item || item->isEmpty())
        return std::nullopt;
    if (QWidget *widget = item->widget()) {
        if (const auto *button = qobject_cast<const KitButton *>(widget)) {
            const int glow = leading ? button->glowRoom().left() : button->glowRoom().right();
            if (button->property(glowInsideKey).toBool())
                return at + glow;
            // A layout never places a widget left of its parent's edge: a button there stands
            // with its glow's room inside.
            return leading ? std::max(at, glow) : at;
        }
        // A container holding glows lies outside its place by their room.
        const int outer = at - widget->property(roomKey).toInt();
        const auto inner = widget->layout() ? layoutEdge(widget->layout(), leading, depth, 0) : std::nullopt;
        return inner ? std::optional(outer + *inner) : std::nullopt;
    }
    if (const QLayout *inner = const_cast<QLayoutItem *>(item)->layout())
        return layoutEdge(inner, leading, depth, at);
    return std::nullopt;
}

// What a row adds before an item to keep the capsule of a kit button on its leading edge
// `buttonGap` from the capsule of one before it in the row, past stretches (which shrink to
// nothing in a narrow row) and fixed spaces (which count). Its width follows its neighbours on
// every layout pass: none while either has no kit button on the facing edge or is hidden, so a
// lone button still stands on its column's edge.
class ButtonGap : public QLayoutItem
{
public:
    explicit ButtonGap(QBoxLayout *row)
        : m_row(row)
    {
    }

    QSize sizeHint() const override { return {measure(), 0}; }
    QSize minimumSize() const override { return sizeHint(); }
    QSize maximumSize() const override { return sizeHint(); }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool isEmpty() const override { return true; }
    void setGeometry(const QRect &rect) override { m_rect = rect; }
    QRect geometry() const override { return m_rect; }

private:
    int measure() const
    {
        if (!m_row || !across(m_row))
            return 0;
        const int self = m_row->indexOf(this);
        if (self < 0)
            return 0;
        const bool forward = m_row->direction() == QBoxLayout::LeftToRight;
        // Of several gaps in a run (a hidden item between them), the last before the item counts.
        const QLayoutItem *after = nullptr;
        for (int i = self + 1; i < m_row->count() && !after; ++i) {
            const QLayoutItem *item = m_row->itemAt(i);
            if (dynamic_cast<const ButtonGap *>(item))
                return 0;
            if (!item->isEmpty())
                after = item;
        }
        int fixed = 0;
        const QLayoutItem *before = nullptr;
        for (int i = self - 1; i >= 0 && !before; --i) {
            const QLayoutItem *item = m_row->itemAt(i);
            if (dynamic_cast<const ButtonGap *>(item))
                continue;
            if (item->isEmpty())
                fixed += item->minimumSize().width();
            else
                before = item;
        }
        if (!before || !after)
            return 0;
        const auto trailing = capsuleInset(before, !forward);
        const auto leading = capsuleInset(after, forward);
        if (!trailing || !leading)
            return 0;
        return std::max(0, buttonGap - std::max(0, m_row->spacing()) - fixed - *trailing - *leading);
    }

    QPointer<QBoxLayout> m_row;
    QRect m_rect;
};

// The column spacing of a grid, raised where two kit buttons in neighbouring columns would stand
// closer than `buttonGap`, capsule to capsule; the grid's own spacing where it is more.
void keepGridApart(QGridLayout *grid)
{
    constexpr const char *ownSpacingKey = "kitOwnColumnSpacing";
    if (!grid->property(ownSpacingKey).isValid())
        grid->setProperty(ownSpacingKey, grid->horizontalSpacing());
    int wanted = grid->property(ownSpacingKey).toInt();
    struct Cell
    {
        int top, bottom, left, right;
        std::optional<int> leading, trailing;
    };
    QList<Cell> cells;
    for (int i = 0; i < grid->count(); ++i) {
        const QLayoutItem *item = grid->itemAt(i);
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(i, &row, &column, &rows, &columns);
        cells.append({row, row + rows, column, column + columns, capsuleInset(item, true), capsuleInset(item, false)});
    }
    for (const Cell &before : std::as_const(cells)) {
        if (!before.trailing)
            continue;
        for (const Cell &after : std::as_const(cells))
            if (after.leading && after.left == before.right && after.top < before.bottom && before.top < after.bottom)
                wanted = std::max(wanted, buttonGap - *before.trailing - *after.leading);
    }
    if (grid->horizontalSpacing() != wanted)
        grid->setHorizontalSpacing(wanted);
}

// Keeps `buttonGap` between the button's capsule and the capsule of a kit button before it: in
// its row, or, where it stands on the leading edge of what holds it, in the row around that (a
// row of groups), and in the grids on the way. A flow of the kit keeps the gap by itself.
void keepApart(KitButton *button)
{
    QWidget *parent = button->parentWidget();
    auto slot = parent && parent->layout() ? slotOf(parent->layout(), button) : std::nullopt;
    for (int depth = 0; slot && depth <= deepest; ++depth) {
        QLayoutItem *current = slot->layout->itemAt(slot->index);
        auto *row = qobject_cast<QBoxLayout *>(slot->layout);
        if (row && !across(row))
            row = nullptr;
        const bool forward = !row || row->direction() == QBoxLayout::LeftToRight;
        if (!capsuleInset(current, forward))
            return;
        if (auto *grid = qobject_cast<QGridLayout *>(slot->layout))
            keepGridApart(grid);
        if (row) {
            bool gapped = false;
            const QLayoutItem *before = nullptr;
            for (int i = slot->index - 1; i >= 0 && !before; --i) {
                const QLayoutItem *item = row->itemAt(i);
                if (dynamic_cast<const ButtonGap *>(item))
                    gapped = gapped || i == slot->index - 1;
                else if (!item->isEmpty())
                    before = item;
            }
            if (before) {
                // The gap is put in once, where two kit buttons meet; its width follows them.
                const int spacing = std::max(0, row->spacing());
                const auto trailing = capsuleInset(before, !forward);
                const auto leading = capsuleInset(current, forward);
                if (!gapped && trailing && *trailing + *leading + spacing < buttonGap)
                    row->insertItem(slot->index, new ButtonGap(row));
                return;
            }
        }
        slot = slotOfLayout(slot->layout);
    }
}

// The kit buttons standing directly in the button's row, itself left out.
QList<KitButton *> rowNeighbours(const KitButton *button)
{
    QList<KitButton *> neighbours;
    QWidget *parent = button->parentWidget();
    const auto slot = parent && parent->layout() ? slotOf(parent->layout(), button) : std::nullopt;
    const auto *row = slot ? qobject_cast<const QBoxLayout *>(slot->layout) : nullptr;
    if (!row || !across(row))
        return neighbours;
    for (int i = 0; i < row->count(); ++i) {
        auto *other = qobject_cast<KitButton *>(row->itemAt(i)->widget());
        if (other && other != button)
            neighbours.append(other);
    }
    return neighbours;
}

// One height of capsule a row: a button beside a taller one (a secondary beside a full-size
// primary) takes the taller one's height, and its own again once it stands alone.
void keepRowHeight(KitButton *button)
{
    const KitButton *tallest = nullptr;
    for (const KitButton *other : rowNeighbours(button))
        if (!other->isHidden() && (!tallest || other->naturalCapsuleHeight() > tallest->naturalCapsuleHeight()))
            tallest = other;
    if (!tallest || tallest->naturalCapsuleHeight() <= button->naturalCapsuleHeight()) {
        button->setRowCapsule(0, 0, 0);
        return;
    }
    // The tallest stands at its own height, so its room is its own.
    const QMargins room = tallest->glowRoom();
    button->setRowCapsule(tallest->naturalCapsuleHeight(), room.top(), room.bottom());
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
        case QEvent::Hide:
        case QEvent::Show:
            // The buttons beside it take their own height, or this one's, again.
            if (watched == m_button) {
                for (KitButton *other : rowNeighbours(m_button))
                    for (QObject *child : other->children())
                        if (auto *keeper = dynamic_cast<GlowKeeper *>(child))
                            keeper->schedule();
            }
            if (event->type() == QEvent::Hide || watched != m_button)
                break;
            schedule();
            break;
        case QEvent::ParentChange:
            if (watched != m_button)
                break;
            [[fallthrough]];
        case QEvent::Move:
        case QEvent::Resize:
            schedule();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

    void schedule()
    {
        if (!m_pending) {
            m_pending = true;
            QMetaObject::invokeMethod(this, [this] { check(); }, Qt::QueuedConnection);
        }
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
        keepRowHeight(m_button);
        if (!m_button->isVisible())
            return;
        keepApart(m_button);
        holdAbove();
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

    // A button laid out by its capsule at the top edge of its parent has no room there for the
    // glow above its capsule: a layout never places a widget above its parent's edge, it cuts the
    // widget's height instead, and the capsule with its label comes out short. The parent's layout
    // keeps that room as padding.
    void holdAbove()
    {
        if (!m_button->property("kitLayoutByCapsule").toBool() || m_button->y() > 0
            || m_button->height() >= m_button->sizeHint().height())
            return;
        QWidget *parent = m_button->parentWidget();
        QLayout *layout = parent ? parent->layout() : nullptr;
        if (!layout || layout->indexOf(m_button) < 0)
            return;
        QMargins margins = layout->contentsMargins();
        const int above = m_button->glowRoom().top();
        if (margins.top() >= above)
            return;
        margins.setTop(above);
        layout->setContentsMargins(margins);
    }

    KitButton *m_button;
    QList<QPointer<QWidget>> m_watched;
    bool m_pending = false;
};

} // namespace

std::optional<int> capsuleInset(const QLayoutItem *item, bool leading)
{
    // Measured from an edge well inside the widget, where nothing is held off its edge.
    constexpr int inside = 1 << 16;
    const auto edge = capsuleEdge(item, leading, 0, inside);
    return edge ? std::optional(*edge - inside) : std::nullopt;
}

int spacingBetween(const QLayoutItem *before, const QLayoutItem *after, int spacing)
{
    const auto trailing = capsuleInset(before, false);
    const auto leading = trailing ? capsuleInset(after, true) : std::nullopt;
    return leading ? std::max(spacing, buttonGap - *trailing - *leading) : spacing;
}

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
