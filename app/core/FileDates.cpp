/*
 * Reads a file's modification time, giving nothing both for a missing file and for an invalid
 * date.
 */
#include "app/core/FileDates.h"

#include <QFileInfo>

std::optional<QDateTime> fileModificationDate(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return std::nullopt;
    return modified;
}
