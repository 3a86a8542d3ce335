#include "app/ui/kit/FocusGuard.h"

#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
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
    // The menu's own list takes the focus while it is open and hands it back when it closes.
    const bool inPopup = now && now->window()->windowType() == Qt::Popup;
    if (now != m_menu && !inPopup) {
        m_menu = nullptr;
        m_beforeMenu = nullptr;
    }
    if (auto *menu = qobject_cast<QComboBox *>(now); menu && old && m_lastReason == Qt::MouseFocusReason
        && old->window() == now->window()) {
        m_menu = menu;
        m_beforeMenu = old;
        connect(menu, &QComboBox::activated, this, [this, menu] { menuChosen(menu); }, Qt::SingleShotConnection);
    }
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

void FocusGuard::menuChosen(QWidget *menu)
{
    if (menu != m_menu)
        return;
    // After the choice has run its course (it may rebuild what lies around the control).
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_menu && m_beforeMenu && usable(m_beforeMenu) && QApplication::focusWidget() == m_menu) {
                QWidget *control = m_beforeMenu;
                m_menu = nullptr;
                m_beforeMenu = nullptr;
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

namespace {

QString controlKey(const QWidget *widget)
{
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('|') + widget->objectName()
        + QLatin1Char('|') + widget->accessibleName() + QLatin1Char('|') + (button ? button->text() : QString());
}

// The controls under `page` that take the keyboard and have `key`, in the order they were built.
QList<QWidget *> controlsLike(QWidget *page, const QString &key)
{
    QList<QWidget *> found;
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        if (!widget->isWindow() && widget->focusPolicy() != Qt::NoFocus && controlKey(widget) == key)
            found.append(widget);
    }
    return found;
}

} // namespace

FocusPlace FocusPlace::takeFrom(QWidget *page)
{
    FocusPlace place;
    // The window's own focus widget: while a menu is open the application's is the menu.
    QWidget *focused = page ? page->window()->focusWidget() : nullptr;
    if (!focused || !page->isAncestorOf(focused))
        return place;
    place.m_key = controlKey(focused);
    place.m_index = controlsLike(page, place.m_key).indexOf(focused);
    focused->clearFocus();
    return place;
}

void FocusPlace::restoreIn(QWidget *page) const
{
    if (m_index < 0 || !page)
        return;
    if (QWidget *again = controlsLike(page, m_key).value(m_index))
        again->setFocus(Qt::OtherFocusReason);
}
