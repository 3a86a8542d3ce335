#pragma once

#include <QString>
#include <QtGlobal>

// Why something cannot be written at a place on disk, in words a person can act on: the disk
// that holds it has no space left or is read-only, or a folder (or the file itself) cannot be
// written. The
// failed call's own error says little ("Input/output error", "unable to open database file"),
// so the place is looked at afterwards.
namespace DiskTrouble {

enum class Finding { none, diskFull, readOnlyDisk, folderNotWritable, fileNotWritable };

struct Diagnosis
{
    Finding finding = Finding::none;
    QString place; // the folder or file the sentence names (a read-only disk: the folder)
};

// Looks at `path` (a file or folder, existing or not) and the nearest folder above it that
// exists. `neededBytes` is what the failed write wanted to put there; below a small floor the
// disk counts as full when less than that floor is left.
Diagnosis diagnose(const QString &path, qint64 neededBytes = 0);
// "There is no space left on the disk that holds “…”." and the like; empty for none.
QString sentence(const Diagnosis &diagnosis);
// The sentence for `path`, empty when neither a full disk nor an unwritable place explains it.
QString explain(const QString &path, qint64 neededBytes = 0);
// The same after a call failed at `path` with the system's error number `error`: an error that
// names the cause (a read-only file system, a full disk or quota) says it even where looking at
// the place afterwards would not (the disk was remounted meanwhile, or the place is not there).
QString explainFailure(const QString &path, int error, qint64 neededBytes = 0);

} // namespace DiskTrouble
