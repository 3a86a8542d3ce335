#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QApplication;
class QWidget;

// Keeps the keyboard focus from wandering on its own. When the focused control is disabled or
// hidden (a button whose run starts, a row that goes away), Qt hands the focus to the next control
// of the Tab chain: a language menu or a slider the user never touched, which the next key or
// wheel notch then changes. The guard puts the focus on the nearest enclosing widget still shown
// instead, where no control shows it, and gives it back to the control once that can take it again,
// unless the focus was moved meanwhile. Focus the user or the program gives is left alone, but
// for one case: a menu (a combo box) that took the focus from a control by a click gives it back
// once a choice is made in it, so the next key goes on into that control and does not choose
// another entry of the menu.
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
    void menuChosen(QWidget *menu);

    // The reason of the last focus change: Qt's own move to the next control comes as Tab.
    Qt::FocusReason m_lastReason = Qt::OtherFocusReason;
    bool m_parking = false;
    QPointer<QWidget> m_left; // the control the focus was taken from
    QPointer<QWidget> m_parked; // where the focus waits for it
    QPointer<QWidget> m_menu; // a menu a click gave the focus to
    QPointer<QWidget> m_beforeMenu; // the control that had it before
};

// Where the keyboard is within a page that is about to be built anew, so the same control of the
// new page gets it back: a control is known by its kind, name, accessible name and text, and by
// its place among the controls so alike.
class FocusPlace
{
public:
    // The control under `page` that has (or, within the page's window, last had) the keyboard;
    // its focus is cleared so it does not wander to the next control while the old page goes.
    static FocusPlace takeFrom(QWidget *page);
    // Gives the keyboard to the same control under `page`, when there is one.
    void restoreIn(QWidget *page) const;
    bool isEmpty() const { return m_index < 0; }

private:
    QString m_key;
    qsizetype m_index = -1;
};
