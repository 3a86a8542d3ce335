#pragma once

#include <QSaveFile>

// Puts a QSaveFile's new content in place only when every byte reached the disk. QSaveFile's own
// commit writes out its last buffered bytes on closing and renames the file over the old one even
// when that write fails (a full disk): the old file would be replaced by an empty or cut one and
// the commit reported as done. A failed flush leaves the old file alone; the new one is dropped
// when the QSaveFile goes, and `errorString()` says why.
inline bool commitWhole(QSaveFile &file)
{
    if (!file.flush())
        return false;
    return file.commit();
}
