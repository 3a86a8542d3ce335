#include "app/core/BoundedFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BoundedFile {

namespace {

QString userText(ReadError::Kind kind)
{
    switch (kind) {
    case ReadError::Kind::missing:
        return QStringLiteral("The file could not be found.");
    case ReadError::Kind::notRegularFile:
        return QStringLiteral("That isn't a plain file, so it wasn't read.");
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
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

ReadError::ReadError(Kind kind, QString detail)
    : BrevanoError(userText(kind), std::move(detail))
    , m_kind(kind)
{ }

QByteArray read(const QString &path, qint64 maxBytes)
{
    const QByteArray native = QFile::encodeName(path);
    const auto failure = [&](ReadError::Kind kind, const char *what) {
        return ReadError(kind, path + QStringLiteral(": ") + QString::fromUtf8(what));
    };
    // Non-blocking, so opening a named pipe returns at once instead of waiting for a writer.
    const Descriptor file {::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) {
        const int error = errno;
        throw failure(error == ENOENT ? ReadError::Kind::missing : ReadError::Kind::unreadable, std::strerror(error));
    }
    struct stat info = {};
    if (::fstat(file.fd, &info) != 0)
        throw failure(ReadError::Kind::unreadable, std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        throw failure(ReadError::Kind::notRegularFile, "not a regular file");
    if (info.st_size > maxBytes)
        throw failure(ReadError::Kind::tooLarge, "larger than the format allows");

    // The file may grow while it is read: one byte past the cap is enough to know.
    QByteArray bytes;
    bytes.resize(qsizetype(info.st_size) + 1);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > maxBytes)
                throw failure(ReadError::Kind::tooLarge, "grew past the size the format allows");
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, qsizetype(maxBytes) + 1));
        }
        const ssize_t got = ::read(file.fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw failure(ReadError::Kind::unreadable, std::strerror(errno));
        }
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > maxBytes)
        throw failure(ReadError::Kind::tooLarge, "grew past the size the format allows");
    bytes.truncate(filled);
    return bytes;
}

} // namespace BoundedFile
