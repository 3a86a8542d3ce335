#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Asks for a code folder to release from: one existing folder, no new folders made in the panel.
// `chosen` receives the folder's path when the user confirms; a cancel calls nothing.
namespace CodeFolderPicker {

void chooseFolder(QWidget *parent, const QString &message, const std::optional<QString> &startFolder,
    std::function<void(const QString &folder)> chosen);

} // namespace CodeFolderPicker
