#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <functional>
#include <variant>

// In-window sheets, alerts and pickers of the application shell. A sheet lies over its host
// window on a dimmed layer, centred, at its preferred size capped by the window; sheets stack,
// Return presses the top sheet's default button and Escape its cancel button. Alerts and pickers
// open window-modal and answer through callbacks, never through a nested event loop. Tests set
// the picker answers.
namespace ShellSheets {

// Puts `content` in a sheet over `host`'s window. Closing: `dismiss(content)` or deleting it.
void present(QWidget *host, QWidget *content, QSize size, QSize minimum = {});
void dismiss(QWidget *content);
// The sheets over the window of `host`, bottom first.
QList<QWidget *> presented(QWidget *host);

struct Button
{
    QString title;
    enum class Role { normal, cancel, destructive } role = Role::normal;
    std::function<void()> action;
};
// An alert over the window; any way of closing it without a button runs the cancel button's
// action (or the only button's). Returns the alert widget.
QWidget *alert(QWidget *host, const QString &title, const QString &message, QList<Button> buttons);

// A folder or an image file chosen by the user: the chosen paths (none when cancelled), or the
// picker's error.
using PickResult = std::variant<std::exception_ptr, QStringList>;
using PickHandler = std::function<void(PickResult)>;
void pickFolder(QWidget *host, PickHandler done);
void pickImage(QWidget *host, PickHandler done);

// Tests: answers every later pick at once (an empty function restores the dialogs).
void setPickAnswer(std::function<PickResult(bool folder)> answer);

} // namespace ShellSheets
