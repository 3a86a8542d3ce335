/*
 * Reads a small regular file through a descriptor, refusing links, other file types and anything
 * over the cap, and removes a symbolic link found at a path about to be written.
 */
#include "KeptFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vandrel {

std::optional<QByteArray> readKeptFile(const QString &path, qint64 maxBytes)
{
    const QByteArray native = QFile::encodeName(path);
    // Without O_NONBLOCK, opening a pipe that has no writer would hang here, before the type
    // check.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat info = {};
    std::optional<QByteArray> bytes;
    // Checked on the open descriptor, not the path, so the file examined is the one read.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= maxBytes) {
        // One byte past the cap tells a file that grew while it was read.
        QByteArray read(qsizetype(info.st_size) + 1, Qt::Uninitialized);
        qsizetype filled = 0;
        bool failed = false;
        for (;;) {
            if (filled == read.size()) {
                if (filled > maxBytes)
                    break;
                // Doubles up to one byte past the cap. With a cap of 100, a 10-byte file starts
                // with 11 bytes, then 22, 44, 88 and 101 as it grows; filling 101 means too large.
                read.resize(std::min<qsizetype>(read.size() * 2, qsizetype(maxBytes) + 1));
            }
            const ssize_t got = ::read(fd, read.data() + filled, size_t(read.size() - filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                failed = true;
                break;
            }
            if (got == 0)
                break;
            filled += got;
        }
        if (!failed && filled <= maxBytes) {
            read.truncate(filled);
            bytes = std::move(read);
        }
    }
    ::close(fd);
    return bytes;
}

void unlinkStandIn(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat at = {};
    // lstat describes the link itself; stat would follow it.
    if (::lstat(native.constData(), &at) == 0 && S_ISLNK(at.st_mode))
        ::unlink(native.constData());
}

} // namespace vandrel
