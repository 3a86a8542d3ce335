#pragma once

#include <QUrl>
#include <functional>

// Opens web pages in the user's browser. Tests put a recorder in place of the real opener.
namespace UrlOpener {

using Handler = std::function<bool(const QUrl &url)>;

// Opens http and https addresses only; false for anything else or when nothing could open it.
bool open(const QUrl &url);
// Replaces the opener and returns the previous one; an empty handler restores the desktop's.
Handler setHandler(Handler handler);

} // namespace UrlOpener
