/*
 * Ends a launcher's feedback on X11 by composing a "remove" message and sending it to the root
 * window in pieces. The order matters: `fromEnvironment` must copy the ids before
 * `takeFromWindowSystem` clears the variable, because `endWithoutWindow` works from that copy.
 * `needsQuoting` decides both whether an id is taken and how it is written.
 */
#include "app/ui/StartupFeedback.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace StartupFeedback {

namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    // The 0 asks the server to create a missing atom, so `XCB_ATOM_NONE` here comes from a failed
    // request, not from an unknown name.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t result = reply->atom;
    // The caller owns an xcb reply and must free it, so the atom is copied out first.
    std::free(reply);
    return result;
}

// Startup notification's transport: the message with its closing NUL, 20 bytes a client message
// to the root window, the first of type _NET_STARTUP_INFO_BEGIN and the rest _NET_STARTUP_INFO.
void sendToRoot(xcb_connection_t *connection, const QByteArray &message)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem)
        return;
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    if (begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE)
        return;
    const QByteArray bytes = message + '\0';
    // A message of 45 bytes, its NUL included, goes out as 20, 20 and 5. The event is zeroed on
    // each pass, so the unused end of the last piece holds zeros.
    for (qsizetype sent = 0; sent < bytes.size(); sent += 20) {
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = root;
        event.type = sent == 0 ? begin : more;
        const qsizetype length = std::min<qsizetype>(20, bytes.size() - sent);
        std::memcpy(event.data.data8, bytes.constData() + sent, size_t(length));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char *>(&event));
    }
    // xcb buffers its requests; a process that exits right after this could otherwise end before
    // they are sent.
    xcb_flush(connection);
}

} // namespace

Launch fromEnvironment()
{
    return {qgetenv("DESKTOP_STARTUP_ID"), qgetenv("XDG_ACTIVATION_TOKEN")};
}

namespace {

// A value with a space, quote or backslash is quoted, with quotes and backslashes escaped.
bool needsQuoting(const QByteArray &id)
{
    return std::any_of(id.begin(), id.end(), [](char c) { return c == ' ' || c == '"' || c == '\\'; });
}

} // namespace

bool takeFromWindowSystem(const Launch &launch)
{
    if (launch.x11Id.isEmpty() || !needsQuoting(launch.x11Id))
        return false;
    qunsetenv("DESKTOP_STARTUP_ID");
    return true;
}

QByteArray removeMessage(const QByteArray &id)
{
    if (!needsQuoting(id))
        return "remove: ID=" + id;
    QByteArray quoted = id;
    // Backslashes are doubled first. For a"b this gives a\"b; the other way round, the backslash
    // added for the quote would itself be doubled.
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return "remove: ID=\"" + quoted + '"';
}

void endWithoutWindow(const Launch &launch)
{
    if (launch.x11Id.isEmpty())
        return;
    // `qGuiApp` is null before the application exists, and the native interface is null on other
    // platforms.
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    sendToRoot(x11->connection(), removeMessage(launch.x11Id));
}

} // namespace StartupFeedback
