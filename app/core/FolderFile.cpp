#include "app/core/FolderFile.h"

#include "app/core/BoundedFile.h"
#include "app/core/DiskTrouble.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FolderFile {

namespace {

enum class Use { read, write };

QString userText(Error::Kind kind, const QString &shown, Use use)
{
    const bool writing = use == Use::write;
    switch (kind) {
    case Error::Kind::missing:
        return QStringLiteral("%1 could not be found.").arg(shown);
    case Error::Kind::outside:
        return writing ? QStringLiteral("%1 leads outside the chosen folder, so nothing was written there.").arg(shown)
                       : QStringLiteral("%1 leads outside the chosen folder, so it wasn't read.").arg(shown);
    case Error::Kind::notRegularFile:
        return writing ? QStringLiteral("%1 isn't a plain file, so nothing was written there.").arg(shown)
                       : QStringLiteral("%1 isn't a plain file, so it wasn't read.").arg(shown);
    case Error::Kind::tooLarge:
        return QStringLiteral("%1 is too large to be what it claims to be, so it wasn't read.").arg(shown);
    case Error::Kind::link:
        return writing ? QStringLiteral("%1 leads through a link, so nothing was written there.").arg(shown)
                       : QStringLiteral("%1 leads through a link, so it wasn't read.").arg(shown);
    case Error::Kind::gitFolder:
        return writing ? QStringLiteral("%1 is in git's own folder, so nothing was written there.").arg(shown)
                       : QStringLiteral("%1 leads into git's own folder, so it wasn't read.").arg(shown);
    case Error::Kind::unreadable:
        break;
    }
    return QStringLiteral("%1 could not be read.").arg(shown);
}

// Closes the descriptor on every way out.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

QString absoluteFolder(const QString &folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

// The path relative to the folder by its text alone; nothing when ".." or an absolute path
// takes it out.
std::optional<QString> relativeText(const QString &folder, const QString &path)
{
    const QString base = absoluteFolder(folder);
    const QString full = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : base + u'/' + path);
    if (full == base)
        return QString();
    const QString prefix = base.endsWith(u'/') ? base : base + u'/';
    if (full.startsWith(prefix))
        return full.mid(prefix.size());
    return std::nullopt;
}

bool within(const QString &real, const QString &realFolder)
{
    if (real == realFolder)
        return true;
    return real.startsWith(realFolder.endsWith(u'/') ? realFolder : realFolder + u'/');
}

// Whether a path relative to the folder names git's own folder on its way (a nested
// repository's too). Any letter case: some file systems take ".GIT" for ".git".
bool namesGitFolder(const QString &relative)
{
    const QStringList parts = relative.split(u'/', Qt::SkipEmptyParts);
    return std::any_of(parts.cbegin(), parts.cend(),
        [](const QString &part) { return part.compare(u".git", Qt::CaseInsensitive) == 0; });
}

// The same for a real path inside the real folder.
bool inGitFolder(const QString &real, const QString &realFolder)
{
    return real != realFolder && namesGitFolder(real.mid(realFolder.size()));
}

// The file type behind a path, links followed; 0 when it cannot be told. Opens nothing.
mode_t typeOf(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & S_IFMT;
}

// The type of an entry of an open folder, a link not followed; 0 when there is none.
mode_t entryTypeAt(int folder, const QByteArray &name)
{
    struct stat info = {};
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    return info.st_mode & S_IFMT;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

struct Checked {
    QString real;
    QString shown;
};

// The real path of a regular file inside the folder, or the reason it is refused.
Checked checkedFile(const QString &folder, const QString &path)
{
    const std::optional<QString> relative = relativeText(folder, path);
    const QString shown = relative ? *relative : path;
    if (!relative)
        throw Error(Error::Kind::outside, shown, path);
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    if (realFolder.isEmpty())
        throw Error(Error::Kind::missing, shown, folder + QStringLiteral(": the folder is missing"));
    const QFileInfo entry(realFolder + u'/' + *relative);
    if (!entry.exists() && !entry.isSymLink())
        throw Error(Error::Kind::missing, shown, entry.filePath());
    const QString real = entry.canonicalFilePath();
    if (real.isEmpty())
        throw Error(Error::Kind::missing, shown, entry.filePath() + QStringLiteral(": a link to nothing"));
    if (!within(real, realFolder))
        throw Error(Error::Kind::outside, shown, entry.filePath() + QStringLiteral(" -> ") + real);
    if (inGitFolder(real, realFolder))
        throw Error(Error::Kind::gitFolder, shown, entry.filePath() + QStringLiteral(" -> ") + real);
    // The type is told before anything is opened: opening a pipe could wait for a writer.
    if (typeOf(real) != S_IFREG)
        throw Error(Error::Kind::notRegularFile, shown, real + QStringLiteral(": not a regular file"));
    return {real, shown};
}

// A write that failed says what a person can act on when the disk is full or the place can't be
// written; the system's own text ("Unknown error") goes to the detail.
BrevanoError writeFailed(const QString &sentence, const QString &place, const QString &reason, qint64 neededBytes = 0)
{
    QString message = sentence;
    if (const QString cause = DiskTrouble::explain(place, neededBytes); !cause.isEmpty())
        message += u' ' + cause;
    return BrevanoError(message, place + QStringLiteral(": ") + reason);
}

} // namespace

Error::Error(Kind kind, const QString &shownPath, QString detail, bool writing)
    : BrevanoError(userText(kind, shownPath, writing ? Use::write : Use::read), std::move(detail))
    , m_kind(kind)
{ }

std::optional<QString> realPathInside(const QString &folder, const QString &path)
{
    const std::optional<QString> relative = relativeText(folder, path);
    if (!relative)
        return std::nullopt;
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    if (realFolder.isEmpty())
        return std::nullopt;
    const QString real = QFileInfo(realFolder + u'/' + *relative).canonicalFilePath();
    if (real.isEmpty() || !within(real, realFolder) || inGitFolder(real, realFolder))
        return std::nullopt;
    return real;
}

bool isRegularFile(const QString &folder, const QString &path)
{
    const std::optional<QString> real = realPathInside(folder, path);
    return real && typeOf(*real) == S_IFREG;
}

bool isFolder(const QString &folder, const QString &path)
{
    const std::optional<QString> real = realPathInside(folder, path);
    return real && typeOf(*real) == S_IFDIR;
}

QByteArray read(const QString &folder, const QString &path, qint64 maxBytes)
{
    const Checked file = checkedFile(folder, path);
    try {
        return BoundedFile::read(file.real, maxBytes);
    } catch (const BoundedFile::ReadError &error) {
        switch (error.kind()) {
        case BoundedFile::ReadError::Kind::missing:
            throw Error(Error::Kind::missing, file.shown, error.detail());
        case BoundedFile::ReadError::Kind::notRegularFile:
            throw Error(Error::Kind::notRegularFile, file.shown, error.detail());
        case BoundedFile::ReadError::Kind::tooLarge:
            throw Error(Error::Kind::tooLarge, file.shown, error.detail());
        case BoundedFile::ReadError::Kind::unreadable:
            break;
        }
        throw Error(Error::Kind::unreadable, file.shown, error.detail());
    }
}

std::optional<QByteArray> tryRead(const QString &folder, const QString &path, qint64 maxBytes)
{
    try {
        return read(folder, path, maxBytes);
    } catch (const Error &) {
        return std::nullopt;
    }
}

std::optional<QByteArray> readHead(const QString &folder, const QString &path, qint64 bytes)
{
    QString real;
    try {
        real = checkedFile(folder, path).real;
    } catch (const Error &) {
        return std::nullopt;
    }
    // Non-blocking and without following a link swapped in since the check.
    const Descriptor file {::open(QFile::encodeName(real).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0)
        return std::nullopt;
    struct stat info = {};
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    QByteArray head;
    head.resize(qsizetype(std::max<qint64>(bytes, 0)));
    qsizetype filled = 0;
    while (filled < head.size()) {
        const ssize_t got = ::read(file.fd, head.data() + filled, size_t(head.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            break;
        filled += got;
    }
    head.truncate(filled);
    return head;
}

void write(const QString &folder, const QString &path, const QByteArray &bytes)
{
    const std::optional<QString> relative = relativeText(folder, path);
    const QString shown = relative ? *relative : path;
    const auto refuse = [&shown](Error::Kind kind, const QString &detail) { return Error(kind, shown, detail, true); };
    if (!relative || relative->isEmpty())
        throw refuse(Error::Kind::outside, path);
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    if (realFolder.isEmpty())
        throw refuse(Error::Kind::missing, folder + QStringLiteral(": the folder is missing"));

    if (namesGitFolder(*relative))
        throw refuse(Error::Kind::gitFolder, *relative);

    // Each step is opened from the descriptor of the one above, never by its path again: a folder
    // swapped for a link after it was looked at cannot lead the write anywhere else.
    Descriptor current {::open(QFile::encodeName(realFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (current.fd < 0) {
        const int reason = errno;
        throw refuse(Error::Kind::missing, realFolder + QStringLiteral(": ") + errorText(reason));
    }

    // Folder by folder from the top, links never followed: an existing one must be a plain
    // folder, a missing one is made. A committed link, even one to a place inside, would let a
    // write replace any file there (a tracked source, or .git's own settings).
    QStringList parts = relative->split(u'/', Qt::SkipEmptyParts);
    const QString name = parts.takeLast();
    QString currentPath = realFolder;
    for (const QString &part : std::as_const(parts)) {
        const QString entry = currentPath + u'/' + part;
        const QByteArray encoded = QFile::encodeName(part);
        if (entryTypeAt(current.fd, encoded) == 0 && ::mkdirat(current.fd, encoded.constData(), 0777) != 0 && errno != EEXIST) {
            const int reason = errno;
            throw writeFailed(QStringLiteral("Couldn't create the folder for %1.").arg(shown), entry,
                QStringLiteral("the folder was not made: ") + errorText(reason));
        }
        const int next = ::openat(current.fd, encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int reason = errno;
            const mode_t type = entryTypeAt(current.fd, encoded);
            if (type == S_IFLNK)
                throw refuse(Error::Kind::link, entry + QStringLiteral(": a link"));
            // Not a folder when it was opened, a folder again now: swapped back and forth.
            if (type == S_IFDIR && (reason == ENOTDIR || reason == ELOOP))
                throw refuse(Error::Kind::link, entry + QStringLiteral(": swapped for a link while it was opened"));
            if (type != 0 && type != S_IFDIR)
                throw refuse(Error::Kind::notRegularFile, entry + QStringLiteral(": not a folder"));
            throw writeFailed(QStringLiteral("Couldn't create the folder for %1.").arg(shown), entry,
                QStringLiteral("the folder could not be opened: ") + errorText(reason));
        }
        ::close(current.fd);
        current.fd = next;
        currentPath = entry;
    }

    // The new file takes the name's place by a rename, which replaces the entry itself; an
    // existing link there is refused all the same, wherever it leads.
    const QString target = currentPath + u'/' + name;
    const QByteArray encodedName = QFile::encodeName(name);
    struct stat existing = {};
    const bool exists = ::fstatat(current.fd, encodedName.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISLNK(existing.st_mode))
        throw refuse(Error::Kind::link, target + QStringLiteral(": a link"));
    if (exists && !S_ISREG(existing.st_mode))
        throw refuse(Error::Kind::notRegularFile, target + QStringLiteral(": not a regular file"));

    const QString couldNot = QStringLiteral("Couldn't write %1.").arg(shown);
    // As a save over a file: one that may not be written is left as it is.
    if (exists && ::faccessat(current.fd, encodedName.constData(), W_OK, 0) != 0) {
        const int reason = errno;
        throw writeFailed(couldNot, target, QStringLiteral("the file is not writable: ") + errorText(reason), bytes.size());
    }

    // The whole new content goes to a file of its own beside the target, reaches the disk, and
    // only then takes the target's name, so a crash or a full disk never leaves half a file.
    QByteArray temporary;
    Descriptor file {-1};
    for (int attempt = 0; file.fd < 0; ++attempt) {
        temporary = encodedName + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        file.fd = ::openat(current.fd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        const int reason = errno;
        if (file.fd < 0 && (reason != EEXIST || attempt >= 100))
            throw writeFailed(couldNot, target, errorText(reason), bytes.size());
    }
    const auto dropTemporary = [&](int reason) {
        ::close(file.fd);
        file.fd = -1;
        ::unlinkat(current.fd, temporary.constData(), 0);
        return writeFailed(couldNot, target, errorText(reason), bytes.size());
    };
    // A replaced file keeps who may read it.
    if (exists && ::fchmod(file.fd, existing.st_mode & 07777) != 0) {
        const int reason = errno;
        throw dropTemporary(reason);
    }
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t wrote = ::write(file.fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            const int reason = wrote < 0 ? errno : ENOSPC;
            throw dropTemporary(reason);
        }
        done += wrote;
    }
    if (::fsync(file.fd) != 0) {
        const int reason = errno;
        throw dropTemporary(reason);
    }
    if (::close(file.fd) != 0) {
        const int reason = errno;
        file.fd = -1;
        ::unlinkat(current.fd, temporary.constData(), 0);
        throw writeFailed(couldNot, target, errorText(reason), bytes.size());
    }
    file.fd = -1;
    if (::renameat(current.fd, temporary.constData(), current.fd, encodedName.constData()) != 0) {
        const int reason = errno;
        ::unlinkat(current.fd, temporary.constData(), 0);
        // A folder put in the file's place since it was looked at.
        if (reason == EISDIR)
            throw refuse(Error::Kind::notRegularFile, target + QStringLiteral(": not a regular file"));
        throw writeFailed(couldNot, target, errorText(reason), bytes.size());
    }
}

} // namespace FolderFile
