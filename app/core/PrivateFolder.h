#pragma once

#include <QString>
#include <optional>

// The user's own folder inside the system's temporary folder ("brevano-<uid>", mode 0700), for
// files other users of the machine must neither read nor plant: drawn creative images, export
// runs of a publish. A path that exists but is not a real folder of this user with mode 0700 (a
// link, another owner, wider access) is refused rather than used.
namespace PrivateFolder {

// The folder, created when missing; none when it cannot be made safe.
std::optional<QString> temporary();

// `relative` below the private folder, each level created with mode 0700; none when the folder
// is unsafe, a level cannot be made, or a segment is not a safe path component.
std::optional<QString> temporarySubfolder(const QStringList &segments);

// A folder of the user's own data (the profiles' folders, the settings folder) at `path`: every
// level it creates gets mode 0700 whatever the umask, and the folder itself, when it exists
// already as this user's folder, is narrowed to 0700. False when it cannot be made.
bool makeOwnerOnly(const QString &path);

// Creates the file at `path` with mode 0600 when it is missing, or narrows an existing regular
// file of this user to 0600, so a store or settings file never starts readable by others.
bool restrictFile(const QString &path);

} // namespace PrivateFolder
