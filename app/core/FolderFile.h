#pragma once

#include "app/core/BrevanoError.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Files inside a folder the user chose, such as a code folder, whose content someone else may
// have written: a committed link can lead anywhere, and any entry can be a pipe or a device.
// Only regular files whose real place (links resolved) stays inside the folder and out of git's
// own folder (.git) are read, each up to a size that fits its kind. A write never goes through a
// link at any step of its path, nor into .git. A path is absolute or relative to the folder.
// Blocking file work, but never on a pipe.
namespace FolderFile {

class Error : public BrevanoError
{
public:
    enum class Kind { missing, outside, notRegularFile, tooLarge, unreadable, link, gitFolder };
    // The message names the path as shown; `writing` words it for a refused write.
    Error(Kind kind, const QString &shownPath, QString detail, bool writing = false);
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// The real path of an existing entry inside the folder; nothing when it is missing, a dangling
// link, or leads out of the folder or into .git.
std::optional<QString> realPathInside(const QString &folder, const QString &path);
// An existing regular file inside the folder (nothing is opened).
bool isRegularFile(const QString &folder, const QString &path);
// An existing folder inside the folder, which a walk may enter.
bool isFolder(const QString &folder, const QString &path);

// The whole file. Throws Error.
QByteArray read(const QString &folder, const QString &path, qint64 maxBytes);
// The same, with nothing for a file that cannot be read that way.
std::optional<QByteArray> tryRead(const QString &folder, const QString &path, qint64 maxBytes);
// At most the first `bytes` bytes of a regular file inside the folder, whatever its size;
// nothing when it cannot be read that way.
std::optional<QByteArray> readHead(const QString &folder, const QString &path, qint64 bytes);

// Replaces the file atomically, making missing folders on the way. Refuses (Error) a path that
// leaves the folder or names .git, a link anywhere on the way or at the file itself (wherever it
// leads), and an existing entry that is not a regular file or folder. Each folder is opened from
// the one above it, so one swapped for a link while the write runs cannot lead it out either.
// Throws BrevanoError when the file cannot be written.
void write(const QString &folder, const QString &path, const QByteArray &bytes);

} // namespace FolderFile
