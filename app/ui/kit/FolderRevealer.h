#pragma once

#include <QString>
#include <functional>

// Shows a folder in the desktop's file manager, selected in its parent where the file manager
// offers that (org.freedesktop.FileManager1 over D-Bus), else opened by the desktop's default
// handler for folders. Tests put a recorder in place of the desktop.
namespace FolderRevealer {

using Handler = std::function<bool(const QString &path)>;

// False when nothing could show it.
bool reveal(const QString &path);
// Replaces the revealer and returns the previous one; an empty handler restores the desktop's.
Handler setHandler(Handler handler);

} // namespace FolderRevealer
