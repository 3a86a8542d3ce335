#pragma once

#include <QString>
#include <functional>
#include <optional>

// The single-picture folders of a project (Play icon, feature graphics) looked at entry by entry,
// hidden entries included, so nothing a user left there is overlooked.
namespace FolderEntries {

// The first entry (in directory order) with a png, jpg or jpeg extension, or nothing.
std::optional<QString> firstPicture(const QString &folder);

// Removes every entry whose name `drop` accepts, folders with their contents; failures are
// ignored.
void removeEntries(const QString &folder, const std::function<bool(const QString &name)> &drop);

} // namespace FolderEntries
