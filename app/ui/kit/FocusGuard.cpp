#include "app/ui/kit/FocusGuard.h"

#include <QApplication>
#include <QFocusEvent>
#include <QWidget>

namespace {

bool usable(const QWidget *widget)
{
    return widget->isEnabled() && widget->isVisible();
}

// The nearest enclosing widget that is shown and enabled and keeps the focus itself (a focus
// proxy would hand it on to a control).
QWidget *holderFor(QWidget *control)
{
    for (QWidget *w = control->parentWidget(); w; w = w->parentWidget()) {
        if (usable(w) && !w->focusProxy())
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

} // namespace

void FocusGuard::install(QApplication &app)
{
    if (app.findChild<FocusGuard *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto *guard = new FocusGuard(&app);
    app.installEventFilter(guard);
    connect(&app, &QApplication::focusChanged, guard, &FocusGuard::focusChanged);
}

FocusGuard::FocusGuard(QObject *parent)
    : QObject(parent)
{ }

bool FocusGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        m_lastReason = static_cast<QFocusEvent *>(event)->reason();
        break;
    case QEvent::EnabledChange:
    case QEvent::Show:
        if (watched == m_left)
            giveBackLater();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void FocusGuard::focusChanged(QWidget *old, QWidget *now)
{
    if (m_parking)
        return;
    // Qt moves the focus on with a Tab reason from a control that can no longer hold it; a Tab
    // the user presses leaves a control that still can.
    const bool movedOnItsOwn = old && now && old != now && old->window() == now->window()
        && (m_lastReason == Qt::TabFocusReason || m_lastReason == Qt::BacktabFocusReason) && !usable(old)
        && !old->isAncestorOf(now);
    if (!movedOnItsOwn) {
        if (now && now != m_parked)
            forget();
        return;
    }
    QWidget *holder = holderFor(old);
    if (!holder)
        return;
    forget();
    m_left = old;
    m_parked = holder;
    m_parking = true;
    holder->setFocus(Qt::OtherFocusReason);
    m_parking = false;
}

void FocusGuard::giveBackLater()
{
    // After the change that made the control usable has run to its end.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_left && m_parked && usable(m_left) && QApplication::focusWidget() == m_parked) {
                QWidget *control = m_left;
                forget();
                control->setFocus(Qt::OtherFocusReason);
            }
        },
        Qt::QueuedConnection);
}

void FocusGuard::forget()
{
    m_left = nullptr;
    m_parked = nullptr;
}
