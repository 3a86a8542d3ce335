/*
 * Measures a button as label, padding and outer room, and treats just the capsule in the middle as
 * the button. `event()` sees the mouse first: a press that starts in the room goes to the control
 * beneath, the rest goes on to QPushButton. After each base handler that may change the down
 * state, `followPress()` animates the change. `syncTimer()` alone starts and stops the frame timer
 * and the place in the shared ShineTimer, so whatever affects either must lead to it.
 */
#include "app/ui/kit/KitButton.h"

#include "app/compose/ContinuousCorners.h"
#include "app/compose/SymbolCatalog.h"
#include "app/ui/kit/AnimationPolicy.h"
#include "app/ui/kit/FocusRing.h"
#include "app/ui/kit/ShineTimer.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/kit/Transition.h"

#include <QEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <cmath>

namespace {
// Measuring and painting both use this gap; they must agree or the text is cut.
constexpr int glyphGap = 6;
constexpr int pressMilliseconds = 120;
constexpr const char *pressKey = "press";
} // namespace

KitButton::KitButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    // The pointer over the room around the capsule shows the cursor of what lies under it.
    setMouseTracking(true);
    // Reached by Tab; a click leaves the focus where it was. A button its own click disables (a
    // run starting) would otherwise hand the focus on to the next control, and a scroll area
    // would jump to show it.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAutoDefault(false);
    m_frames.setInterval(33); // at most 30 frames a second
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // Running timers follow the policy at once, and the repaint shows the state that goes with it.
    connect(&AnimationPolicy::instance(), &AnimationPolicy::changed, this, [this] {
        syncTimer();
        update();
    });
}

KitButton::~KitButton()
{
    // The shared timer was given a bare `this`, so the button takes itself out.
    ShineTimer::shared().remove(this);
}

bool KitButton::isAnimating() const
{
    return m_frames.isActive() || ShineTimer::shared().contains(this);
}

void KitButton::setSymbol(const QString &name)
{
    if (name == m_symbol)
        return;
    m_symbol = name;
    // A symbol changes the label's width, and may change its height, so the layout has to ask
    // again.
    updateGeometry();
    update();
}

void KitButton::setSpinner(bool spinning)
{
    if (spinning == m_spinner)
        return;
    m_spinner = spinning;
    syncTimer();
    updateGeometry();
    update();
}

KitButton::Glyph KitButton::glyph() const
{
    // The spinner wins over a symbol, which is kept and shows again once the spinner stops.
    if (m_spinner)
        return Glyph::spinner;
    return m_symbol.isEmpty() ? Glyph::none : Glyph::symbol;
}

void KitButton::setFillsWidth(bool fills)
{
    setSizePolicy(fills ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The natural size of glyph, gap and text. With a 13-pixel font and a text 40.2 wide, the text
// takes 41 + 1 = 42, the glyph 15 and the gap 6: 63 in all. A font set in points has a pixel size
// of -1, so the line height is the glyph's side instead. A button without text has no gap.
QSize KitButton::labelSize() const
{
    const QFontMetrics metrics(font());
    // Rounded up from the exact advance, so the text never needs cutting at its natural size.
    int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 1;
    int height = metrics.height();
    if (glyph() != Glyph::none) {
        const int side = font().pixelSize() > 0 ? font().pixelSize() + 2 : metrics.height();
        width += side + (text().isEmpty() ? 0 : glyphGap);
        height = std::max(height, side);
    }
    return {width, height};
}

int KitButton::naturalCapsuleHeight() const
{
    const QMargins pad = padding();
    return labelSize().height() + pad.top() + pad.bottom();
}

void KitButton::setRowCapsule(int height, int roomAbove, int roomBelow)
{
    // No height means no row: all three values are cleared, so the button goes back to its own
    // measures.
    if (height <= 0)
        roomAbove = roomBelow = height = 0;
    if (height == m_rowCapsuleHeight && roomAbove == m_rowRoomAbove && roomBelow == m_rowRoomBelow)
        return;
    m_rowCapsuleHeight = height;
    m_rowRoomAbove = roomAbove;
    m_rowRoomBelow = roomBelow;
    updateGeometry();
    update();
}

// What the row needs beyond the button's own outer margins. With 12 wanted above and an outer
// margin of 8 it adds 4; with a margin of 20 it adds nothing.
QMargins KitButton::rowRoom() const
{
    if (m_rowCapsuleHeight <= 0)
        return {};
    const QMargins outer = outerMargins();
    return {0, std::max(0, m_rowRoomAbove - outer.top()), 0, std::max(0, m_rowRoomBelow - outer.bottom())};
}

QMargins KitButton::glowRoom() const
{
    // Above and below, the sum comes to the larger of the row's room and the outer margin.
    return outerMargins() + rowRoom();
}

QSize KitButton::sizeHint() const
{
    const QMargins pad = padding();
    const QMargins outer = glowRoom();
    const QSize label = labelSize();
    // A row can make the capsule taller but never squeeze the label: natural 30 in a row of 36
    // gives 36, in a row of 24 it stays 30.
    const int capsule = std::max(label.height() + pad.top() + pad.bottom(), m_rowCapsuleHeight);
    return {label.width() + pad.left() + pad.right() + outer.left() + outer.right(), capsule + outer.top() + outer.bottom()};
}

QSize KitButton::minimumSizeHint() const
{
    return sizeHint();
}

void KitButton::paintFocusRing(QPainter &painter, const QRectF &capsule) const
{
    // The path lies 1.25 outside the capsule and the line is 1.5 wide, so the ring covers 0.5 to 2
    // beyond the edge.
    if (showsFocusRing())
        FocusRing::paint(painter, ContinuousCorners::capsule(capsule.adjusted(-1.25, -1.25, 1.25, 1.25)));
}

// The capsule in whole pixels with one more all round. It bounds both the clickable area and the
// repaint of a shine frame.
QRect KitButton::capsuleArea() const
{
    return capsuleRect().toAlignedRect().adjusted(-1, -1, 1, 1);
}

void KitButton::shineFrame(bool whole)
{
    if (whole)
        update();
    else
        update(capsuleArea());
}

QRectF KitButton::capsuleRect() const
{
    return QRectF(rect().marginsRemoved(glowRoom()));
}

bool KitButton::hitButton(const QPoint &pos) const
{
    return capsuleArea().contains(pos);
}

// Finds what the pointer would hit if this button were not there. `childAt()` skips widgets
// transparent for the mouse, so buttons whose room covers the point are made so for the moment.
// Each round hides one more button, so the loop ends. The result is null where the window has no
// child at that point.
QWidget *KitButton::controlBeneath(const QPoint &global) const
{
    QWidget *top = window();
    // Looked through for the moment: this button, and any kit button whose room lies there too.
    QList<QWidget *> through;
    const auto lookThrough = [&through](QWidget *widget) {
        // Just the widgets changed here are listed, so the reset below does not clear a flag set
        // elsewhere.
        if (!widget->testAttribute(Qt::WA_TransparentForMouseEvents)) {
            widget->setAttribute(Qt::WA_TransparentForMouseEvents, true);
            through.append(widget);
        }
    };
    lookThrough(const_cast<KitButton *>(this));
    QWidget *found = nullptr;
    for (;;) {
        QWidget *at = top->childAt(top->mapFromGlobal(global));
        auto *kit = qobject_cast<KitButton *>(at);
        if (kit && !kit->hitButton(kit->mapFromGlobal(global))) {
            lookThrough(kit);
            continue;
        }
        found = at;
        break;
    }
    for (QWidget *widget : std::as_const(through))
        widget->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    return found;
}

// Hands a mouse event to the control beneath, true when it did. The target is chosen at the press
// and kept in `m_passedTo`, so moves and the release follow it even when the pointer has come over
// the capsule.
bool KitButton::passOn(QMouseEvent *event)
{
    const QPoint global = event->globalPosition().toPoint();
    const bool starts = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    // A second mouse button pressed meanwhile stays with the first target.
    if (starts && !m_passedTo && !hitButton(event->position().toPoint()))
        m_passedTo = controlBeneath(global);
    QPointer<QWidget> target = m_passedTo;
    if (!target)
        return false;
    // Ends the gesture with the last button let go. `target` still holds the control, so the
    // release reaches it below.
    if (event->type() == QEvent::MouseButtonRelease && event->buttons() == Qt::NoButton)
        m_passedTo.clear();
    const QPointF local = target->mapFromGlobal(event->globalPosition());
    // A new event is needed because the local position must be in the target's coordinates.
    QMouseEvent passed(event->type(), local, event->scenePosition(), event->globalPosition(), event->button(),
        event->buttons(), event->modifiers(), event->pointingDevice());
    if (starts) {
        // As a click there would: the first control from there up that takes a click's focus.
        for (QWidget *up = target; up; up = up->isWindow() ? nullptr : up->parentWidget()) {
            // The policies are bit sets: `StrongFocus` and `WheelFocus` contain `ClickFocus`, so
            // comparing the masked value accepts them too.
            if (up->isEnabled() && (up->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
                up->setFocus(Qt::MouseFocusReason);
                break;
            }
            if (up->hasFocus())
                break;
        }
    }
    QCoreApplication::sendEvent(target, &passed);
    event->setAccepted(passed.isAccepted());
    return true;
}

// Swaps the cursor only when the pointer crosses the capsule's edge, and does nothing between
// crossings.
void KitButton::followPointer(const QPoint &pos, const QPoint &global)
{
    const bool outside = !hitButton(pos);
    if (outside == m_pointerOutside)
        return;
    if (outside) {
        // The own cursor has to be saved before the borrowed one replaces it.
        m_ownCursor = cursor();
        QWidget *beneath = controlBeneath(global);
        if (!beneath)
            beneath = window();
        setCursor(beneath->cursor());
    } else {
        setCursor(m_ownCursor);
    }
    m_pointerOutside = outside;
}

bool KitButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // With a button held the cursor stays as it is, as the gesture already belongs to one
        // control.
        if (event->type() == QEvent::MouseMove && mouse->buttons() == Qt::NoButton)
            followPointer(mouse->position().toPoint(), mouse->globalPosition().toPoint());
        if (passOn(mouse))
            return true;
        break;
    }
    case QEvent::Enter: {
        auto *enter = static_cast<QEnterEvent *>(event);
        followPointer(enter->position().toPoint(), enter->globalPosition().toPoint());
        break;
    }
    case QEvent::Leave:
        // The borrowed cursor goes with the pointer, so the next visit starts from the button's
        // own.
        if (m_pointerOutside) {
            setCursor(m_ownCursor);
            m_pointerOutside = false;
        }
        break;
    case QEvent::ToolTip: {
        // The room around the capsule shows what lies under it, not this button's tip.
        auto *help = static_cast<QHelpEvent *>(event);
        if (!hitButton(help->pos())) {
            if (QWidget *beneath = controlBeneath(help->globalPos())) {
                QHelpEvent passed(QEvent::ToolTip, beneath->mapFromGlobal(help->globalPos()), help->globalPos());
                QCoreApplication::sendEvent(beneath, &passed);
            }
            // Handled even when nothing lies beneath, so this button's tip does not come up in its
            // room.
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QPushButton::event(event);
}

void KitButton::paintLabel(QPainter &painter, const QRectF &capsule, const QColor &color) const
{
    const QMargins pad = padding();
    const QRectF area = capsule.adjusted(pad.left(), pad.top(), -pad.right(), -pad.bottom());
    const QSize natural = labelSize();
    // Centres the label while it fits: a natural width of 63 in an area of 100 starts 18.5 in.
    // When it does not fit, the label starts at the area's left edge and the text is elided.
    const double width = std::min<double>(natural.width(), area.width());
    double x = area.center().x() - width / 2;
    const QFontMetrics metrics(font());
    painter.save();
    painter.setFont(font());
    if (glyph() != Glyph::none) {
        // The same rule as in `labelSize()`; a different side here would take room from the text.
        const int side = font().pixelSize() > 0 ? font().pixelSize() + 2 : metrics.height();
        const QRectF box(x, area.center().y() - side / 2.0, side, side);
        if (glyph() == Glyph::spinner)
            Spinner::paint(painter, box, color, Spinner::currentPhase());
        else
            SymbolCatalog::paint(painter, m_symbol, box, color);
        x += side + glyphGap;
    }
    const double textWidth = area.right() - x;
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, int(std::floor(textWidth)));
    painter.setPen(color);
    painter.drawText(QRectF(x, area.top(), textWidth, area.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    painter.restore();
}

bool KitButton::animates() const
{
    return m_spinner;
}

void KitButton::syncTimer()
{
    const bool moving = isVisible() && AnimationPolicy::enabled();
    const bool run = moving && animates();
    // Starting a running QTimer again would restart its interval, so repeated calls leave it
    // alone.
    if (run && !m_frames.isActive())
        m_frames.start();
    else if (!run)
        m_frames.stop();
    if (moving && shines())
        ShineTimer::shared().add(this);
    else
        ShineTimer::shared().remove(this);
}

void KitButton::showEvent(QShowEvent *event)
{
    QPushButton::showEvent(event);
    syncTimer();
}

void KitButton::hideEvent(QHideEvent *event)
{
    QPushButton::hideEvent(event);
    syncTimer();
}

void KitButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        syncTimer();
    // The label is measured with the font, so a new font means a new size hint.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

// How far the button is pressed, from 0 (up) to 1 (down).
double KitButton::pressAmount() const
{
    // A button put down in code (no event passed through here) shows its state without a transition.
    if (m_pressedIn != isDown() && !Transition::isRunning(this, pressKey))
        return isDown() ? 1 : 0;
    return m_pressAmount;
}

// Compares the down state with the one last followed and animates the difference. It must run
// after the base handler, which is what changes `isDown()`.
void KitButton::followPress()
{
    if (isDown() == m_pressedIn)
        return;
    m_pressedIn = isDown();
    // A press let go halfway turns back from where it is: at 0.4 it runs from 0.4 to 0. Otherwise
    // it starts at the opposite end.
    const double from = Transition::isRunning(this, pressKey) ? m_pressAmount : (m_pressedIn ? 0 : 1);
    Transition::run(this, pressKey, from, m_pressedIn ? 1 : 0, pressMilliseconds, Transition::easeOut(),
        [this](double amount) {
            m_pressAmount = amount;
            update();
        });
}

void KitButton::mousePressEvent(QMouseEvent *event)
{
    QPushButton::mousePressEvent(event);
    followPress();
}

void KitButton::mouseReleaseEvent(QMouseEvent *event)
{
    QPointer<KitButton> alive(this);
    QPushButton::mouseReleaseEvent(event); // a click may close the window that holds the button
    // `alive` is null once the click has deleted the button; touching a member then would reach
    // freed memory.
    if (alive)
        followPress();
}

void KitButton::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging off the capsule with the button held lets it up, and coming back puts it down
    // again.
    QPushButton::mouseMoveEvent(event);
    followPress();
}

void KitButton::keyPressEvent(QKeyEvent *event)
{
    QPushButton::keyPressEvent(event);
    followPress();
}

void KitButton::keyReleaseEvent(QKeyEvent *event)
{
    // Space clicks on its release, so here too the button may be gone afterwards.
    QPointer<KitButton> alive(this);
    QPushButton::keyReleaseEvent(event);
    if (alive)
        followPress();
}

void KitButton::focusInEvent(QFocusEvent *event)
{
    // Focus from a click or from the window becoming active does not count as keyboard focus.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
        || event->reason() == Qt::ShortcutFocusReason;
    QPushButton::focusInEvent(event);
}

void KitButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QPushButton::focusOutEvent(event);
    // QPushButton may let a held button up when the focus leaves, with no release event to follow.
    followPress();
}
