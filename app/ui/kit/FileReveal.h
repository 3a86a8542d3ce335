#pragma once

#include <QString>
#include <functional>

// Shows a file or folder in the desktop's file manager, selected in its folder where the file
// manager offers that (org.freedesktop.FileManager1 over D-Bus), else opens the folder (a file's
// own folder) with the desktop's default handler. Tests put a recorder in place of the desktop.
namespace FileReveal {

using Handler = std::function<bool(const QString &path)>;

// False when nothing could show it.
bool reveal(const QString &path);
// Replaces the revealer and returns the previous one; an empty handler restores the desktop's.
Handler setHandler(Handler handler);

} // namespace FileReveal
