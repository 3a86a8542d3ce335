#pragma once

#include <QObject>
#include <QPointer>

class QApplication;
class QWidget;

// Keeps the keyboard focus from wandering on its own. When the focused control is disabled or
// hidden (a button whose run starts, a row that goes away), Qt hands the focus to the next control
// of the Tab chain: a language menu or a slider the user never touched, which the next key or
// wheel notch then changes. The guard puts the focus on the nearest enclosing widget still shown
// instead, where no control shows it, and gives it back to the control once that can take it again,
// unless the focus was moved meanwhile. Focus the user or the program gives is left alone.
class FocusGuard : public QObject
{
    Q_OBJECT
public:
    // One guard for the application; a second call does nothing.
    static void install(QApplication &app);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FocusGuard(QObject *parent);
    void focusChanged(QWidget *old, QWidget *now);
    void giveBackLater();
    void forget();

    // The reason of the last focus change: Qt's own move to the next control comes as Tab.
    Qt::FocusReason m_lastReason = Qt::OtherFocusReason;
    bool m_parking = false;
    QPointer<QWidget> m_left; // the control the focus was taken from
    QPointer<QWidget> m_parked; // where the focus waits for it
};
