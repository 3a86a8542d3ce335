#include "app/core/FolderFile.h"

#include "app/core/BoundedFile.h"
#include "app/core/DiskTrouble.h"
#include "app/model/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

// The type of the entry itself, a link not followed; 0 when there is none.
mode_t entryType(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & S_IFMT;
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

    // Folder by folder from the top, links never followed: an existing one must be a plain
    // folder, a missing one is made. A committed link, even one to a place inside, would let a
    // write replace any file there (a tracked source, or .git's own settings).
    QStringList parts = relative->split(u'/', Qt::SkipEmptyParts);
    const QString name = parts.takeLast();
    QString current = realFolder;
    for (const QString &part : std::as_const(parts)) {
        const QFileInfo entry(current + u'/' + part);
        const mode_t type = entryType(entry.filePath());
        if (type == 0) {
            if (!QDir(current).mkdir(part))
                throw writeFailed(QStringLiteral("Couldn't create the folder for %1.").arg(shown), entry.filePath(),
                    QStringLiteral("the folder was not made"));
            current = entry.filePath();
            continue;
        }
        if (type == S_IFLNK)
            throw refuse(Error::Kind::link, entry.filePath() + QStringLiteral(": a link"));
        if (type != S_IFDIR)
            throw refuse(Error::Kind::notRegularFile, entry.filePath() + QStringLiteral(": not a folder"));
        current = entry.filePath();
    }

    // The new file takes the name's place by a rename, which replaces the entry itself; an
    // existing link there is refused all the same, wherever it leads.
    const QString target = current + u'/' + name;
    const mode_t existing = entryType(target);
    if (existing == S_IFLNK)
        throw refuse(Error::Kind::link, target + QStringLiteral(": a link"));
    if (existing != 0 && existing != S_IFREG)
        throw refuse(Error::Kind::notRegularFile, target + QStringLiteral(": not a regular file"));

    QSaveFile file(target);
    const QString couldNot = QStringLiteral("Couldn't write %1.").arg(shown);
    if (!file.open(QIODevice::WriteOnly))
        throw writeFailed(couldNot, target, file.errorString(), bytes.size());
    if (file.write(bytes) != bytes.size() || !commitWhole(file))
        throw writeFailed(couldNot, target, file.errorString(), bytes.size());
}

} // namespace FolderFile
