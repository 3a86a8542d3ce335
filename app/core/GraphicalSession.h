#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

// Whether the program can show a window, settled before the application object exists: left to
// itself, Qt answers a missing or unreachable display with its own plugin text and advice to
// reinstall, and aborts.
namespace GraphicalSession {

struct Environment
{
    QByteArray platform; // QT_QPA_PLATFORM
    QByteArray display; // DISPLAY
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
};
Environment currentEnvironment();

// The one line to print when no display can be named: the window system was left to Qt's choice
// (neither a -platform argument nor QT_QPA_PLATFORM) and neither DISPLAY nor WAYLAND_DISPLAY is set.
std::optional<QByteArray> missingDisplay(const QList<QByteArray> &arguments, const Environment &environment);
// The one line to print when the window system named could not be started.
QByteArray unreachableDisplay(const Environment &environment);

// Held while the application object is constructed: a window system that cannot be started ends
// the process with `unreachableDisplay`'s line and status 1 instead of Qt's abort. The window
// system's own warnings of the meantime are held back and passed on once construction succeeded.
class StartGuard
{
public:
    StartGuard();
    ~StartGuard();
    StartGuard(const StartGuard &) = delete;
    StartGuard &operator=(const StartGuard &) = delete;
};

} // namespace GraphicalSession
