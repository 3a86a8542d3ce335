#pragma once

#include <QString>
#include <functional>

// Shows a file or folder, selected, in the desktop's file manager (the FileManager1 interface
// over D-Bus), or else opens the folder that holds it. Tests put a recorder in place.
namespace FileRevealer {

using Handler = std::function<void(const QString &path)>;

void reveal(const QString &path);
// Replaces the revealer and returns the previous one; an empty handler restores the desktop's.
Handler setHandler(Handler handler);

} // namespace FileRevealer
