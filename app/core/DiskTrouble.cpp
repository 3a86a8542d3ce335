#include "app/core/DiskTrouble.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <unistd.h>

namespace DiskTrouble {

namespace {

// Less than this left counts as a full disk even when the failed write's size is unknown: no
// store page, log or image fits in it.
constexpr qint64 fullFloor = 64 * 1024;

bool writable(const QString &path, int mode)
{
    return ::access(QFile::encodeName(path).constData(), mode) == 0;
}

QString nearestExistingFolder(const QString &path)
{
    QString folder = QFileInfo(path).absolutePath();
    while (!QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder)
            break;
        folder = up;
    }
    return folder;
}

} // namespace

Diagnosis diagnose(const QString &path, qint64 neededBytes)
{
    const QFileInfo target(path);
    const QString folder = target.isDir() && !target.isSymLink() ? target.absoluteFilePath()
                                                                : nearestExistingFolder(target.absoluteFilePath());
    const QStorageInfo volume(folder);
    if (volume.isValid() && volume.isReady() && !volume.isReadOnly()
        && volume.bytesAvailable() < std::max(neededBytes, fullFloor))
        return {Finding::diskFull, folder};
    if (!writable(folder, W_OK | X_OK))
        return {Finding::folderNotWritable, folder};
    if (target.isFile() && !writable(target.absoluteFilePath(), W_OK))
        return {Finding::fileNotWritable, target.absoluteFilePath()};
    return {};
}

QString sentence(const Diagnosis &diagnosis)
{
    const QString place = QDir::toNativeSeparators(diagnosis.place);
    switch (diagnosis.finding) {
    case Finding::diskFull:
        return QCoreApplication::translate("DiskTrouble",
            "There is no space left on the disk that holds \u201C%1\u201D: free some space first.")
            .arg(place);
    case Finding::folderNotWritable:
        return QCoreApplication::translate("DiskTrouble",
            "The folder \u201C%1\u201D can't be written: make sure you may write to it.")
            .arg(place);
    case Finding::fileNotWritable:
        return QCoreApplication::translate("DiskTrouble",
            "The file \u201C%1\u201D can't be written: make sure you may write to it.")
            .arg(place);
    case Finding::none:
        break;
    }
    return {};
}

QString explain(const QString &path, qint64 neededBytes)
{
    return sentence(diagnose(path, neededBytes));
}

} // namespace DiskTrouble
