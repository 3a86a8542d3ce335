/*
 * Looks through a folder one entry at a time, either to find the first picture by its extension or
 * to delete the entries a caller's test picks out.
 */
#include "app/publish/FolderEntries.h"

#include "app/model/MediaFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace FolderEntries {

namespace {

constexpr auto everyEntry = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

} // namespace

std::optional<QString> firstPicture(const QString &folder)
{
    QDirIterator it(folder, everyEntry);
    while (it.hasNext()) {
        it.next();
        if (MediaFiles::pictureExtensions().contains(MediaFiles::lowerExtension(it.fileName())))
            return it.filePath();
    }
    return std::nullopt;
}

void removeEntries(const QString &folder, const std::function<bool(const QString &name)> &drop)
{
    QDirIterator it(folder, everyEntry);
    while (it.hasNext()) {
        it.next();
        if (!drop(it.fileName()))
            continue;
        const QFileInfo info = it.fileInfo();
        // A link to a folder also counts as a folder, so links go to the plain removal; a
        // recursive one would empty the folder they point to.
        if (info.isDir() && !info.isSymLink())
            QDir(info.filePath()).removeRecursively();
        else
            QFile::remove(info.filePath());
    }
}

} // namespace FolderEntries
