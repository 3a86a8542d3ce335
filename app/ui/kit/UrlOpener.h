#pragma once

#include <QUrl>
#include <functional>

struct Alert;

// Opens web pages in the user's browser. Tests put a recorder in place of the real opener.
namespace UrlOpener {

using Handler = std::function<bool(const QUrl &url)>;

// Opens http and https addresses only; false for anything else or when nothing could open it.
// When no browser could be started, the address is shown to be copied (over the active window);
// on a desktop whose opener answers later, also when that opener answers that it failed.
bool open(const QUrl &url);
// Replaces the opener and returns the previous one; an empty handler restores the desktop's.
Handler setHandler(Handler handler);

// What is shown when no browser opened `url`: the address, and a button that copies it (index 0).
Alert notOpenedAlert(const QUrl &url);

} // namespace UrlOpener
