/*
 * Reads and writes the system clipboard's plain text unless an installed handler takes over.
 * Reading and writing test their own half of the one shared handler, so either can be replaced
 * alone.
 */
#include "app/ui/kit/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

Clipboard::Handler &handler()
{
    static Clipboard::Handler current;
    return current;
}

} // namespace

namespace Clipboard {

std::optional<QString> text()
{
    if (handler().text)
        return handler().text();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

void setText(const QString &text)
{
    if (handler().setText)
        return handler().setText(text);
    QGuiApplication::clipboard()->setText(text);
}

Handler setHandler(Handler replacement)
{
    // Moved out before the new one moves in, so the caller can put it back later.
    Handler previous = std::move(handler());
    handler() = std::move(replacement);
    return previous;
}

} // namespace Clipboard
