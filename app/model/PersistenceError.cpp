#include "app/model/PersistenceError.h"

#include <QSqlError>

PersistenceError::Cause PersistenceError::causeOf(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    if (!ok)
        return Cause::other;
    // SQLite's primary result codes; an extended code keeps its primary one in the low byte.
    switch (code & 0xff) {
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return Cause::damaged;
    case 13: // SQLITE_FULL
        return Cause::diskFull;
    case 3: // SQLITE_PERM
    case 8: // SQLITE_READONLY
    case 14: // SQLITE_CANTOPEN
        return Cause::notWritable;
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return Cause::inUse;
    case 10: // SQLITE_IOERR
        return Cause::ioFailure;
    default:
        return Cause::other;
    }
}
