/*
 * Finds or makes a folder that passes one strict check, and tells in words why a candidate did
 * not. The lookup takes the folder set for this process first, then the desktop's, then a recorded
 * one, and makes a new one last. Making one runs under a file lock and ends by writing its name to
 * the record, which is how later starts reach the same folder. Only the folder set for this
 * process is shared state in memory, guarded by a mutex.
 */
#include "app/core/RuntimeFolder.h"

#include "app/core/BoundedFile.h"
#include "app/core/FileLock.h"
#include "app/core/PrivateFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcRuntimeFolder, "brevano.start.runtime")

namespace RuntimeFolder {

namespace {

// The record holds one path: anything longer is not Brevano's.
constexpr qint64 maxRecordBytes = 4096;

QMutex currentMutex;
QString currentFolder;

// The record's text: read without following a link or waiting on a pipe, only from a regular file
// of this user's, and never more than a record holds.
std::optional<QString> readRecord(const QString &path)
{
    QByteArray bytes;
    try {
        BoundedFile::Identity identity;
        bytes = BoundedFile::read(path, maxRecordBytes, BoundedFile::Links::refuse, &identity);
        if (identity.owner != ::geteuid())
            return std::nullopt;
    } catch (const BoundedFile::ReadError &) {
        return std::nullopt;
    }
    // Trimming takes off the line end that `writeRecord` adds, so a newline still inside means
    // more than one line and the record is refused. Every refusal here makes `own` go on to a new
    // folder.
    const QString text = QFile::decodeName(bytes).trimmed();
    if (text.isEmpty() || !QDir::isAbsolutePath(text) || text.contains(QLatin1Char('\n')))
        return std::nullopt;
    return text;
}

// Written whole beside the record and renamed over it: whatever stood at the record's name (a
// link, a pipe) is replaced, never followed or written into.
bool writeRecord(const QString &path, const QString &folder)
{
    // The temporary file has to be in the record's own folder: `rename` replaces a file in one
    // step only within one file system, and a reader then sees the old record or the whole new
    // one.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const QByteArray text = QFile::encodeName(folder) + '\n';
    bool written = ::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size());
    // `close` stands first in the condition so that the descriptor is closed even after a failed
    // write; its own failure counts as a failed write too.
    written = ::close(fd) == 0 && written;
    if (written && ::rename(temporary.constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    ::unlink(temporary.constData());
    return false;
}

} // namespace

Check check(const QString &folder)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return {Fault::missing, 0};
    // Cleaning also drops a trailing slash, with which `open` would follow a link at the place
    // despite `O_NOFOLLOW`.
    const QByteArray native = QFile::encodeName(QDir::cleanPath(folder));
    // Opened without following a link at the place, and looked at through what was opened, so the
    // folder looked at is the one used.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return {Fault::missing, error};
        if (error == ELOOP)
            return {Fault::link, error};
        if (error == ENOTDIR) {
            // With `O_DIRECTORY` and `O_NOFOLLOW` together, Linux answers `ENOTDIR` for a link as
            // well as for a file, so a second look tells the two apart. It only chooses the
            // wording; the folder is refused either way.
            struct stat info = {};
            if (::lstat(native.constData(), &info) == 0 && S_ISLNK(info.st_mode))
                return {Fault::link, error};
            return {Fault::notAFolder, error};
        }
        return {Fault::unusable, error};
    }
    struct stat info = {};
    struct statvfs volume = {};
    // The first fault found is the one reported, and a result left untouched means the folder is
    // fine. The length is tried with the longest socket name, so a folder that passes has room for
    // every shorter one.
    Check result;
    if (::fstat(fd, &info) != 0)
        result = {Fault::unusable, errno};
    else if (!S_ISDIR(info.st_mode))
        result = {Fault::notAFolder, 0};
    else if (info.st_uid != ::geteuid())
        result = {Fault::notOwned, 0};
    else if ((info.st_mode & 0777) != 0700)
        result = {Fault::wrongMode, 0, unsigned(info.st_mode & 07777)};
    else if (::fstatvfs(fd, &volume) == 0 && (volume.f_flag & ST_RDONLY))
        result = {Fault::readOnly, EROFS};
    else if (!fitsSocket(folder, QString(longestSocketName, QLatin1Char('x'))))
        result = {Fault::tooLong, ENAMETOOLONG};
    ::close(fd);
    return result;
}

QString describe(const Check &check)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("RuntimeFolder", text); };
    switch (check.fault) {
    case Fault::none:
        break;
    case Fault::missing:
        return tr("is missing");
    case Fault::notAFolder:
        return tr("is not a folder");
    case Fault::link:
        return tr("is a link, not a folder of your own");
    case Fault::notOwned:
        return tr("belongs to another user");
    case Fault::wrongMode:
        // Shown in octal, as modes are written: 0755 reads "755", not 493.
        return tr("has mode %1, not 0700").arg(QString::number(check.mode, 8));
    case Fault::readOnly:
        return tr("is on a read-only disk");
    case Fault::tooLong:
        return tr("has too long a path for a local socket");
    case Fault::unusable:
        return QCoreApplication::translate("RuntimeFolder", "can't be used (%1)").arg(qt_error_string(check.error));
    }
    return QString();
}

bool fitsSocket(const QString &folder, const QString &name)
{
    // Counted in encoded bytes, not characters, since that is what a socket address holds. With a
    // name of 52 bytes and the slash, 107 leaves 54 for the folder.
    return QFile::encodeName(QDir(QDir::cleanPath(folder)).filePath(name)).size() <= maxSocketPath;
}

QString recordPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("runtime-folder"));
}

std::optional<QString> own(QString *why, const QString &under)
{
    const QString record = recordPath();
    const QString cache = QFileInfo(record).absolutePath();
    const auto refuse = [why](const QString &reason) -> std::optional<QString> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // Comes first because both the record and its lock file live in this folder.
    if (!PrivateFolder::makeOwnerOnly(cache))
        return refuse(QCoreApplication::translate("RuntimeFolder", "Brevano's cache folder \u201C%1\u201D can't be made")
                          .arg(QDir::toNativeSeparators(cache)));
    // Two starts at once make one folder: the second waits for the first to write its name down.
    const FileLock making = FileLock::onFile(record + QStringLiteral(".lock"), std::chrono::seconds(2));
    // A start that gets no lock within the two seconds goes on with a warning instead of failing.
    if (!making.isHeld())
        qCWarning(lcRuntimeFolder) << "the runtime folder's record is not locked:" << qt_error_string(making.error());
    if (const auto recorded = readRecord(record)) {
        const Check found = check(*recorded);
        if (found.isFine())
            return recorded;
        // A missing folder is an ordinary case, as temporary folders get cleared, and passes
        // without a warning. Whatever the fault, a new folder is made and its name replaces the
        // recorded one.
        if (found.fault != Fault::missing)
            qCWarning(lcRuntimeFolder).noquote() << "the recorded runtime folder" << *recorded << describe(found);
    }
    // A name nobody can guess, in a folder everybody can write: what stands there is this user's.
    // Where the temporary folder's path leaves no room for a socket, the system's own is shorter.
    QStringList bases {under.isEmpty() ? QDir::tempPath() : under};
    if (bases.first() != QLatin1String("/tmp") && QDir(QStringLiteral("/tmp")).exists())
        bases << QStringLiteral("/tmp");
    QString made;
    QString lastWhy;
    for (const QString &base : bases) {
        QByteArray pattern
            = QFile::encodeName(QDir(base).filePath(QStringLiteral("brevano-%1-XXXXXX").arg(::geteuid())));
        // `mkdtemp` creates the folder with mode 0700 and writes the final name into `pattern`,
        // which is why the lines below read the path from there.
        if (!::mkdtemp(pattern.data())) {
            lastWhy = QCoreApplication::translate("RuntimeFolder", "no folder of Brevano's own can be made in \u201C%1\u201D (%2)")
                          .arg(QDir::toNativeSeparators(base), qt_error_string(errno));
            continue;
        }
        // A new folder can still fail, mostly by length. For user id 1000 the name takes 19 bytes,
        // so a base may have 34 (34 + 1 + 19 = 54); under "/tmp" the path comes to 24. One that
        // fails is removed before the next base is tried.
        const Check fresh = check(QFile::decodeName(pattern));
        if (fresh.isFine()) {
            made = QFile::decodeName(pattern);
            break;
        }
        ::rmdir(pattern.constData());
        lastWhy = QStringLiteral("\u201C%1\u201D %2").arg(QDir::toNativeSeparators(QFile::decodeName(pattern)), describe(fresh));
    }
    if (made.isEmpty())
        return refuse(lastWhy);
    // A folder without a record could not be found by later starts, so it is removed again and the
    // call fails.
    if (!writeRecord(record, made)) {
        ::rmdir(QFile::encodeName(made).constData());
        return refuse(QCoreApplication::translate("RuntimeFolder", "the name of Brevano's own folder can't be written to \u201C%1\u201D")
                          .arg(QDir::toNativeSeparators(record)));
    }
    qCInfo(lcRuntimeFolder).noquote() << "made a runtime folder of Brevano's own:" << made;
    return made;
}

std::optional<QString> desktop(QString *why)
{
    const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An unset variable is no fault: `why` stays as it was, and `whyNone` relies on this to leave
    // the desktop out of its reasons.
    if (folder.isEmpty())
        return std::nullopt;
    const QString clean = QDir::cleanPath(folder);
    const Check found = check(clean);
    if (found.isFine())
        return clean;
    if (why)
        *why = QStringLiteral("\u201C%1\u201D %2").arg(QDir::toNativeSeparators(clean), describe(found));
    return std::nullopt;
}

QString current()
{
    {
        // Held only for this look, since the steps below touch the disk and may wait for the
        // record's lock. Their result is not kept here, so each call repeats them until
        // `setCurrent` names a folder.
        const QMutexLocker locked(&currentMutex);
        if (!currentFolder.isEmpty())
            return currentFolder;
    }
    if (const auto folder = desktop())
        return *folder;
    return own().value_or(QString());
}

QStringList whyNone()
{
    QStringList reasons;
    QString why;
    if (!desktop(&why) && !why.isEmpty())
        reasons << why;
    // This really tries, so it can make and record a folder; then only the desktop's reason, if
    // any, is listed. On failure `own` overwrites `why`, so the desktop's text is not repeated.
    if (!own(&why))
        reasons << why;
    return reasons;
}

void setCurrent(const QString &folder)
{
    // An empty `folder` ends the hold, and `current` goes back to searching.
    const QMutexLocker locked(&currentMutex);
    currentFolder = folder;
}

} // namespace RuntimeFolder
