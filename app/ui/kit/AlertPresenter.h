#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

// An alert: a title, a message and its buttons, shown as a sheet over the window (or, with no
// window to lie over, as a window of its own).
struct Alert
{
    struct Button
    {
        enum class Role { normal, primary, cancel, destructive };
        QString title;
        Role role = Role::normal;
    };

    QString title;
    QString message; // shown as plain text
    QList<Button> buttons; // none means one "OK"
    // The button Return presses and the one drawn prominent, when it is not the primary one (a
    // cancel that is the safe answer); -1 leaves it to the roles.
    int defaultButton = -1;

    // One "OK" button.
    static Alert notice(QString title, QString message);
    // The buttons actually shown.
    QList<Button> shownButtons() const;
    // The button Return presses (`defaultButton`, else the primary one, else the only one); -1 for none.
    int returnButton() const;
    // The button Escape presses (the cancel one, else the only one); -1 for none.
    int escapeButton() const;
};

// Shows alerts without a nested event loop: `present` returns at once and the answer (the index
// of the pressed button among `shownButtons()`) arrives later through the callback. Tests put a
// recorder in place of the sheets.
namespace AlertPresenter {

using Answer = std::function<void(int button)>;
using Handler = std::function<void(QWidget *over, const Alert &alert, Answer answer)>;

// `over` null: the alert is a window of its own, modal to nothing (nothing else is on screen).
void present(QWidget *over, const Alert &alert, Answer answer = {});
// Replaces the presenter and returns the previous one; an empty handler restores the sheets.
Handler setHandler(Handler handler);

} // namespace AlertPresenter
