/*
 * Explains a failed write by examining the place afterwards. A path is first reduced to an
 * existing folder, then the volume, that folder and finally the file itself are tested, and the
 * first obstacle found becomes a translated sentence. When the caller has the system's error
 * number, it can settle the cause before the tests or fill in after them.
 */
#include "app/core/DiskTrouble.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace DiskTrouble {

namespace {

// Less than this left counts as a full disk even when the failed write's size is unknown: no
// store page, log or image fits in it.
constexpr qint64 fullFloor = 64 * 1024;

QString nearestExistingFolder(const QString &path)
{
    QString folder = QFileInfo(path).absolutePath();
    // Climbs one level per turn: for "/a/b/c.txt" with only "/a" present, it tries "/a/b", then
    // stops at "/a". The root is its own parent, so the equality check ends the loop even if no
    // folder is found.
    while (!QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder)
            break;
        folder = up;
    }
    return folder;
}

// 0 when the place may be written, else the system's error number (EROFS: a read-only disk,
// which even the superuser cannot write).
int writeRefusal(const QString &path, int mode)
{
    return ::access(QFile::encodeName(path).constData(), mode) == 0 ? 0 : errno;
}

QString folderOf(const QString &path)
{
    const QFileInfo target(path);
    // A link to a folder is not followed here: the folder that holds the link is examined instead.
    return target.isDir() && !target.isSymLink() ? target.absoluteFilePath()
                                                 : nearestExistingFolder(target.absoluteFilePath());
}

} // namespace

Diagnosis diagnose(const QString &path, qint64 neededBytes)
{
    const QFileInfo target(path);
    const QString folder = folderOf(path);
    const QStorageInfo volume(folder);
    // Tested before free space, since a read-only volume may also report no room, and freeing
    // space would not help there.
    if (volume.isValid() && volume.isReady() && volume.isReadOnly())
        return {Finding::readOnlyDisk, folder};
    // With 0 bytes needed and 50,000 left, the floor of 65,536 applies and the disk counts as
    // full; a larger need replaces the floor.
    if (volume.isValid() && volume.isReady() && volume.bytesAvailable() < std::max(neededBytes, fullFloor))
        return {Finding::diskFull, folder};
    // Creating an entry in a folder takes both write and search permission, so either one missing
    // is a refusal.
    if (const int refusal = writeRefusal(folder, W_OK | X_OK))
        return {refusal == EROFS ? Finding::readOnlyDisk : Finding::folderNotWritable, folder};
    // An existing file can refuse writing although its folder allows it, so it is checked on its
    // own, last.
    if (target.isFile()) {
        if (const int refusal = writeRefusal(target.absoluteFilePath(), W_OK))
            return refusal == EROFS ? Diagnosis {Finding::readOnlyDisk, folder}
                                    : Diagnosis {Finding::fileNotWritable, target.absoluteFilePath()};
    }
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
    case Finding::readOnlyDisk:
        return QCoreApplication::translate("DiskTrouble",
            "The folder \u201C%1\u201D can't be written: the disk that holds it is read-only.")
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

QString explainFailure(const QString &path, int error, qint64 neededBytes)
{
    if (error == EROFS)
        return sentence({Finding::readOnlyDisk, folderOf(path)});
    QString cause = explain(path, neededBytes);
    // What the tests found takes precedence; the error number decides only when they found
    // nothing, as with an exceeded quota on a disk that still has room.
    if (cause.isEmpty() && (error == ENOSPC || error == EDQUOT))
        cause = sentence({Finding::diskFull, folderOf(path)});
    return cause;
}

} // namespace DiskTrouble
