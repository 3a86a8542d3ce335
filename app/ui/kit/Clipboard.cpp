#include "app/ui/kit/Clipboard.h"

#include "app/ui/kit/Seam.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {
using ClipboardSeam = Seam<Clipboard::Handler>;
}

namespace Clipboard {

std::optional<QString> text()
{
    if (ClipboardSeam::current().text)
        return ClipboardSeam::current().text();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

void setText(const QString &text)
{
    if (ClipboardSeam::current().setText)
        return ClipboardSeam::current().setText(text);
    QGuiApplication::clipboard()->setText(text);
}

Handler setHandler(Handler replacement)
{
    return ClipboardSeam::replace(std::move(replacement));
}

} // namespace Clipboard
