#pragma once

#include <QString>
#include <functional>
#include <optional>

// The system clipboard's plain text. Tests put their own text source in place of the system's.
namespace Clipboard {

struct Handler
{
    std::function<std::optional<QString>()> text; // nullopt when the clipboard holds no text
    std::function<void(const QString &)> setText;
};

// The clipboard's plain text, or nullopt when it holds none (pictures, files, nothing).
std::optional<QString> text();
void setText(const QString &text);

// Replaces the clipboard and returns the previous handler; an empty handler restores the system's.
Handler setHandler(Handler handler);

} // namespace Clipboard
