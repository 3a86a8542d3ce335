#pragma once

#include <QString>
#include <functional>

// Shows a file selected in the desktop's file manager (its folder when the manager cannot
// select it). Tests put a recorder in place of the file manager.
namespace FileReveal {

using Handler = std::function<void(const QString &path)>;

void reveal(const QString &path);
// Replaces the file manager and returns the previous handler; an empty handler restores it.
Handler setHandler(Handler handler);

} // namespace FileReveal
