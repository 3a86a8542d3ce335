/*
 * Opens a path without waiting on it, checks through the open descriptor that it is a regular file
 * within the size cap, and only then hands it out or reads it. openChecked makes these checks for
 * both open, which returns a QFile, and read, which returns the bytes. A file can still grow after
 * the check, so both ways of reading enforce the cap again. Refusals are thrown as ReadError,
 * which tryOpen turns into null.
 */
#include "app/core/BoundedFile.h"

#include "app/core/Background.h"

#include <QFile>
#include <algorithm>
#include <utility>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BoundedFile {

namespace {

// What stands at a path instead of a regular file, as the message names it.
enum class Found { other, link, pipe, device, folder, socket };

Found foundOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return Found::link;
    if (S_ISFIFO(mode))
        return Found::pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Found::device;
    if (S_ISDIR(mode))
        return Found::folder;
    if (S_ISSOCK(mode))
        return Found::socket;
    return Found::other;
}

QString notAFileText(Found found)
{
    switch (found) {
    case Found::link:
        return QStringLiteral("That is a link to another place, not the file itself, so it wasn't read. Choose the "
                              "file it leads to.");
    case Found::pipe:
        return QStringLiteral("That is a named pipe, not a file, so it wasn't read.");
    case Found::device:
        return QStringLiteral("That is a device, not a file, so it wasn't read.");
    case Found::folder:
        return QStringLiteral("That is a folder, not a file, so it wasn't read.");
    case Found::socket:
        return QStringLiteral("That is a socket, not a file, so it wasn't read.");
    case Found::other:
        break;
    }
    return QStringLiteral("That isn't a plain file, so it wasn't read.");
}

QString userText(ReadError::Kind kind)
{
    switch (kind) {
    case ReadError::Kind::missing:
        return QStringLiteral("The file could not be found.");
    case ReadError::Kind::notRegularFile:
        return notAFileText(Found::other);
    case ReadError::Kind::tooLarge:
        return QStringLiteral("The file is too large to be what it claims to be, so it wasn't read.");
    case ReadError::Kind::unreadable:
        break;
    }
    return QStringLiteral("The file could not be read.");
}

// Closes the descriptor on every way out.
struct Descriptor
{
    // A negative value means there is nothing to close; setting fd to -1 is how ownership is
    // passed on.
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// Takes the user's text from the kind alone; the other constructor accepts a text of its own,
// which notAFile uses to name what stands at the path.
ReadError::ReadError(Kind kind, QString detail)
    : BrevanoError(userText(kind), std::move(detail))
    , m_kind(kind)
{ }

ReadError::ReadError(Kind kind, QString userMessage, QString detail)
    : BrevanoError(std::move(userMessage), std::move(detail))
    , m_kind(kind)
{ }

namespace {

// The path and the reason go into the detail only, so the user's text does not show them.
ReadError failure(const QString &path, ReadError::Kind kind, const char *what)
{
    return ReadError(kind, path + QStringLiteral(": ") + QString::fromUtf8(what));
}

// Something that is no regular file, named in the message.
ReadError notAFile(const QString &path, Found found)
{
    return ReadError(ReadError::Kind::notRegularFile, notAFileText(found), path + QStringLiteral(": not a regular file"));
}

// Does not close fd itself: the caller must put it into an owner at once, as open and read do with
// a Descriptor.
struct Checked
{
    int fd = -1;
    qint64 size = 0;
    Identity identity;
};

// A descriptor for a regular file no larger than maxBytes, with its size and place.
Checked openChecked(const QString &path, qint64 maxBytes, Links links = Links::follow)
{
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking, so opening a named pipe returns at once instead of waiting for a writer.
    const int noFollow = links == Links::refuse ? O_NOFOLLOW : 0;
    // O_CLOEXEC keeps the descriptor from programs started later, and O_NOCTTY keeps a terminal at
    // this path from becoming the controlling one.
    Descriptor file {::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | noFollow)};
    if (file.fd < 0) {
        const int error = errno;
        // ELOOP can also come from looping links among the path's folders, so lstat confirms that
        // the last part itself is a link before the message says so.
        if (error == ELOOP && links == Links::refuse) {
            struct stat at = {};
            if (::lstat(native.constData(), &at) == 0 && S_ISLNK(at.st_mode))
                throw notAFile(path, Found::link);
        }
        throw failure(
            path, error == ENOENT ? ReadError::Kind::missing : ReadError::Kind::unreadable, std::strerror(error));
    }
    struct stat info = {};
    // Asks the descriptor, not the path, so the answers describe the very file that will be read
    // even if the path is replaced meanwhile.
    if (::fstat(file.fd, &info) != 0)
        throw failure(path, ReadError::Kind::unreadable, std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        throw notAFile(path, foundOf(info.st_mode));
    // A file of exactly maxBytes passes.
    if (info.st_size > maxBytes)
        throw failure(path, ReadError::Kind::tooLarge, "larger than the format allows");
    Checked checked {file.fd, qint64(info.st_size), {quint64(info.st_dev), quint64(info.st_ino), quint32(info.st_uid)}};
    // Ownership moves to the returned value; without this the guard would close the descriptor on
    // return.
    file.fd = -1;
    return checked;
}

// Stops a checked file at its cap, so one that grows while it is read cannot run on.
class CappedFile : public QFile
{
public:
    explicit CappedFile(qint64 cap)
        : m_cap(cap)
    { }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // The descriptor's own offset: pos() counts what the device's buffer has handed out.
        const off_t at = ::lseek(handle(), 0, SEEK_CUR);
        // Allows one byte past the cap, so a file that ends at the cap can be told from one that
        // grew. With a cap of 100, offset 90 leaves 11 bytes; at offset 101 nothing is left and
        // the read fails.
        const qint64 left = at < 0 ? maxSize : m_cap + 1 - qint64(at);
        if (left <= 0) {
            setErrorString(QStringLiteral("grew past the size the format allows"));
            return -1;
        }
        return QFile::readData(data, std::min(maxSize, left));
    }

private:
    qint64 m_cap;
};

} // namespace

std::unique_ptr<QFile> open(const QString &path, qint64 maxBytes)
{
    Descriptor checked {openChecked(path, maxBytes).fd};
    // Regular files never block; the flag only mattered for the open itself.
    const int flags = ::fcntl(checked.fd, F_GETFL);
    if (flags < 0 || ::fcntl(checked.fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw failure(path, ReadError::Kind::unreadable, std::strerror(errno));
    auto file = std::make_unique<CappedFile>(maxBytes);
    // Only gives the QFile its name; the data comes from the checked descriptor, and the path is
    // not opened a second time.
    file->setFileName(path);
    if (!file->open(checked.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw failure(path, ReadError::Kind::unreadable, "could not be opened");
    // AutoCloseHandle makes the QFile close the descriptor from here on, so the guard must let go
    // or it would be closed twice. If the open above fails, the guard still closes it.
    checked.fd = -1;
    return file;
}

std::unique_ptr<QFile> tryOpen(const QString &path, qint64 maxBytes)
{
    try {
        return open(path, maxBytes);
    } catch (const ReadError &) {
        // Only ReadError becomes null; any other exception passes through.
        return nullptr;
    }
}

QByteArray read(const QString &path, qint64 maxBytes, Links links, Identity *identity)
{
    const Checked checked = openChecked(path, maxBytes, links);
    const Descriptor file {checked.fd};
    const qint64 size = checked.size;
    // Filled in before the first byte is read, so it is set even when the reading below throws.
    if (identity)
        *identity = checked.identity;
    const auto failed = [&](ReadError::Kind kind, const char *what) { return failure(path, kind, what); };

    // The file may grow while it is read: one byte past the cap is enough to know.
    QByteArray bytes;
    // The spare byte lets a file that kept its size reach its end without growing the buffer: 10
    // bytes go into a buffer of 11, and the next read returns 0.
    bytes.resize(qsizetype(size) + 1);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > maxBytes)
                throw failed(ReadError::Kind::tooLarge, "grew past the size the format allows");
            // Doubles up to one byte past the cap. With maxBytes 100 and a file first seen at 60
            // bytes, the buffer goes from 61 to 101; if that fills too, the check above throws.
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, qsizetype(maxBytes) + 1));
        }
        // The leading colons pick the system call, since a plain read here would name this
        // function. The buffer has free room at this point, so a result of 0 means the end of the
        // file.
        const ssize_t got = ::read(file.fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0) {
            // A signal interrupted the call before any data arrived, so the same read is tried
            // again.
            if (errno == EINTR)
                continue;
            throw failed(ReadError::Kind::unreadable, std::strerror(errno));
        }
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > maxBytes)
        throw failed(ReadError::Kind::tooLarge, "grew past the size the format allows");
    bytes.truncate(filled);
    return bytes;
}

QCoro::Task<QByteArray> readPicked(QString path, qint64 maxBytes)
{
    // The path is captured by value because the work runs on another thread; a ReadError thrown
    // there is rethrown to whoever awaits this task.
    co_return co_await runInBackground([path, maxBytes] { return read(path, maxBytes, Links::refuse); });
}

} // namespace BoundedFile
