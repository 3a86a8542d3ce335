#pragma once

#include <QByteArray>

// The launch feedback a desktop shows while a program it started comes up (a busy cursor, a
// launching entry in the task bar). It ends when the started program maps a window that names its
// startup id; a second start that only hands over to the running Brevano maps none, so it ends the
// feedback itself before it exits, or the desktop would wait for its own time limit.
namespace StartupFeedback {

struct Launch
{
    QByteArray x11Id; // DESKTOP_STARTUP_ID (startup notification on X11)
    QByteArray activationToken; // XDG_ACTIVATION_TOKEN (xdg-activation on Wayland)
};

// The launch's ids, read before the application object exists (the window system's plugin takes
// them out of the environment once it starts).
Launch fromEnvironment();

// Qt's window system plugin ends a first start's feedback itself once its window maps, but writes
// an id with a space, quote or backslash unquoted (as a launcher that puts the program's path in the
// id makes it), which the desktop cannot match: it would wait for its own time limit. Such an id is
// taken out of the environment before the application object exists, so the plugin sends nothing,
// and the caller ends the feedback with `endWithoutWindow` once its window is shown. Returns whether
// the id was taken.
bool takeFromWindowSystem(const Launch &launch);

// The message that ends the feedback of `id` ("remove: ID=<id>", the id quoted where it must be).
QByteArray removeMessage(const QByteArray &id);

// Ends the feedback of a start that shows no window of its own: on X11 the "remove" message is
// sent to the display's root window. Nothing happens without an id or off X11 (on Wayland the
// compositor ends a token's feedback itself once the token is used or expires).
void endWithoutWindow(const Launch &launch);

} // namespace StartupFeedback
