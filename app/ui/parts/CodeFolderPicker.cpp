/*
 * Asks the user for a folder through the shared file picker and passes the first pick to a
 * callback as a local path.
 */
#include "app/ui/parts/CodeFolderPicker.h"

#include "app/ui/kit/FilePicker.h"

#include <QCoreApplication>

namespace CodeFolderPicker {

void chooseFolder(QWidget *parent, const QString &message, const std::optional<QString> &startFolder,
    std::function<void(const QString &folder)> chosen)
{
    FilePicker::Request request;
    request.mode = FilePicker::Mode::folders;
    request.title = message;
    request.directory = startFolder.value_or(QString());
    request.acceptLabel = QCoreApplication::translate("CodeFolderPicker", "Use this folder");
    request.canCreateFolders = false;
    FilePicker::pick(parent, request, [chosen = std::move(chosen)](const QList<QUrl> &urls) {
        // With no URL, or a first one that isn't a local file, `chosen` is never called, so
        // callers can't count on an answer. An empty `chosen` is skipped because invoking it would
        // throw.
        if (!urls.isEmpty() && urls.front().isLocalFile() && chosen)
            chosen(urls.front().toLocalFile());
    });
}

} // namespace CodeFolderPicker
