#pragma once

#include "app/core/BrevanoError.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFile>
#include <QString>
#include <QtGlobal>
#include <memory>

// Reads files that come from outside (imports, backups, vault copies): only regular files, and
// only up to a size that fits their format, so a link to a device or a named pipe can neither
// fill memory nor block. Blocking file work: call it through runInBackground.
namespace BoundedFile {

// Whether a link at the path itself is followed. Files that stand where a user or program can
// put something else (a folder's mark, a picked certificate) are read only as the file itself.
enum class Links { follow, refuse };

// Where a file that was read lies, so that only that very file is later moved or replaced.
struct Identity
{
    quint64 device = 0;
    quint64 inode = 0;
    quint32 owner = 0; // the user id that owns it
};

class ReadError : public BrevanoError
{
public:
    enum class Kind { missing, notRegularFile, tooLarge, unreadable };
    ReadError(Kind kind, QString detail);
    ReadError(Kind kind, QString userMessage, QString detail);
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// Largest picture file taken from outside (screenshots, icons, creative images).
inline constexpr qint64 maxPictureBytes = 256LL * 1024 * 1024;
// Largest signing file taken from outside (a .p12 certificate, a keystore, a provisioning
// profile): such files are a few KiB.
inline constexpr qint64 maxSigningFileBytes = 4LL * 1024 * 1024;
// Largest movie file taken from outside (previews and the recordings they are made from).
inline constexpr qint64 maxMovieBytes = 16LL * 1024 * 1024 * 1024;

// The whole file at path (links followed unless refused). Throws ReadError; its message names
// what stands there instead of a file (a link, a named pipe, a device, a folder).
QByteArray read(const QString &path, qint64 maxBytes, Links links = Links::follow, Identity *identity = nullptr);

// A file the user picked in an open panel, read as `read` does with links refused, off the
// window's thread. Throws ReadError.
QCoro::Task<QByteArray> readPicked(QString path, qint64 maxBytes);

// The file at path opened for reading (links followed), checked the same way, for readers that
// take a device or stream it in pieces. Reading stops at maxBytes + 1 bytes, so a file that grows
// while it is read cannot run on. Throws ReadError.
std::unique_ptr<QFile> open(const QString &path, qint64 maxBytes);
// The same, with none for a file that cannot be opened that way.
std::unique_ptr<QFile> tryOpen(const QString &path, qint64 maxBytes);

} // namespace BoundedFile
