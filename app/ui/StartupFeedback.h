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

// The message that ends the feedback of `id` ("remove: ID=<id>", the id quoted where it must be).
QByteArray removeMessage(const QByteArray &id);

// Ends the feedback of a start that shows no window of its own: on X11 the "remove" message is
// sent to the display's root window. Nothing happens without an id or off X11 (on Wayland the
// compositor ends a token's feedback itself once the token is used or expires).
void endWithoutWindow(const Launch &launch);

} // namespace StartupFeedback
