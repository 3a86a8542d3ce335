/*
 * Asks the file system on each call, so a path's identity can change once it is created.
 */
#include "app/core/PathIdentity.h"

#include <QDir>
#include <QFileInfo>

QString pathIdentity(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}
