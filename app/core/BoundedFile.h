#pragma once

#include "app/core/BrevanoError.h"

#include <QByteArray>
#include <QString>

// Reads files that come from outside (imports, backups, vault copies): only regular files, and
// only up to a size that fits their format, so a link to a device or a named pipe can neither
// fill memory nor block. Blocking file work: call it through runInBackground.
namespace BoundedFile {

class ReadError : public BrevanoError
{
public:
    enum class Kind { missing, notRegularFile, tooLarge, unreadable };
    ReadError(Kind kind, QString detail);
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// The whole file at path (links followed). Throws ReadError.
QByteArray read(const QString &path, qint64 maxBytes);

} // namespace BoundedFile
