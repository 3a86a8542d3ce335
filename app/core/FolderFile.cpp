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

// The file type behind a path, links followed; 0 when it cannot be told. Opens nothing.
mode_t typeOf(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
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
    if (real.isEmpty() || !within(real, realFolder))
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

    // Folder by folder from the top: an existing one must really be a folder inside; a missing
    // one is made. A link on the way may lead elsewhere inside, never out.
    QStringList parts = relative->split(u'/', Qt::SkipEmptyParts);
    const QString name = parts.takeLast();
    QString current = realFolder;
    for (const QString &part : std::as_const(parts)) {
        const QFileInfo entry(current + u'/' + part);
        if (!entry.exists() && !entry.isSymLink()) {
            if (!QDir(current).mkdir(part))
                throw writeFailed(QStringLiteral("Couldn't create the folder for %1.").arg(shown), entry.filePath(),
                    QStringLiteral("the folder was not made"));
            current = entry.filePath();
            continue;
        }
        const QString real = entry.canonicalFilePath();
        if (real.isEmpty() || !within(real, realFolder))
            throw refuse(Error::Kind::outside, entry.filePath() + QStringLiteral(" -> ") + real);
        if (typeOf(real) != S_IFDIR)
            throw refuse(Error::Kind::notRegularFile, real + QStringLiteral(": not a folder"));
        current = real;
    }

    QString target = current + u'/' + name;
    const QFileInfo entry(target);
    if (entry.exists() || entry.isSymLink()) {
        const QString real = entry.canonicalFilePath();
        if (real.isEmpty() || !within(real, realFolder))
            throw refuse(Error::Kind::outside, target + QStringLiteral(" -> ") + real);
        if (typeOf(real) != S_IFREG)
            throw refuse(Error::Kind::notRegularFile, real + QStringLiteral(": not a regular file"));
        target = real;
    }

    QSaveFile file(target);
    const QString couldNot = QStringLiteral("Couldn't write %1.").arg(shown);
    if (!file.open(QIODevice::WriteOnly))
        throw writeFailed(couldNot, target, file.errorString(), bytes.size());
    if (file.write(bytes) != bytes.size() || !commitWhole(file))
        throw writeFailed(couldNot, target, file.errorString(), bytes.size());
}

} // namespace FolderFile
