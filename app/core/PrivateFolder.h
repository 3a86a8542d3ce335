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

} // namespace PrivateFolder
