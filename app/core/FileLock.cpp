#include "app/core/FileLock.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// Tries the lock once: 0 when taken, else the system's error number (EWOULDBLOCK: held elsewhere).
int tryLock(int fd, int operation)
{
    int locked;
    do
        locked = ::flock(fd, operation | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    return locked == 0 ? 0 : errno;
}

// Tries until taken or the wait is over. A holder usually lets go within milliseconds, so the
// first looks come quickly; a long wait looks less often.
int lockWithin(int fd, int operation, std::chrono::milliseconds wait)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + wait;
    milliseconds pause(1);
    for (;;) {
        const int error = tryLock(fd, operation);
        if (error != EWOULDBLOCK)
            return error;
        const auto now = steady_clock::now();
        if (now >= deadline)
            return error;
        std::this_thread::sleep_for(std::min<steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, milliseconds(50));
    }
}

} // namespace

FileLock FileLock::onFile(const QString &path, std::chrono::milliseconds wait, Mode mode)
{
    // Not through a link, never waiting on a pipe or a device, and not handed down to the programs
    // started from here (a child that outlived its parent would keep the lock).
    // A shared holder only reads: an open for writing would keep the disk from being made
    // read-only for as long as the lock lives.
    const int access = mode == Mode::shared ? O_RDONLY : O_RDWR;
    return take(path, access | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, true, wait, mode);
}

FileLock FileLock::onFolder(const QString &path, std::chrono::milliseconds wait, Links links)
{
    int flags = O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC;
    if (links == Links::refuse)
        flags |= O_NOFOLLOW;
    return take(path, flags, false, wait, Mode::exclusive);
}

FileLock FileLock::take(const QString &path, int flags, bool file, std::chrono::milliseconds wait, Mode mode)
{
    FileLock lock;
    lock.m_fd = ::open(QFile::encodeName(path).constData(), flags, 0600);
    if (lock.m_fd < 0) {
        lock.m_error = errno;
        // A link (refused by O_NOFOLLOW), a folder, or a socket or device without a reader.
        const bool wrongKind = lock.m_error == ELOOP || lock.m_error == EISDIR || lock.m_error == ENXIO
            || lock.m_error == ENODEV;
        lock.m_outcome = file && wrongKind ? Outcome::notAFile : Outcome::failed;
        return lock;
    }
    struct stat info = {};
    const bool known = ::fstat(lock.m_fd, &info) == 0;
    if (file && (!known || !S_ISREG(info.st_mode))) {
        lock.release();
        lock.m_outcome = Outcome::notAFile;
        return lock;
    }
    lock.m_ownedByUser = known && info.st_uid == ::geteuid();
    const int operation = mode == Mode::shared ? LOCK_SH : LOCK_EX;
    const int error = wait.count() > 0 ? lockWithin(lock.m_fd, operation, wait) : tryLock(lock.m_fd, operation);
    if (error == 0) {
        lock.m_outcome = Outcome::held;
        return lock;
    }
    lock.release();
    if (error == EWOULDBLOCK) {
        lock.m_outcome = Outcome::busy;
        return lock;
    }
    lock.m_error = error;
    // Some network and user-space file systems take no kernel locks.
    lock.m_outcome = error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS ? Outcome::unsupported : Outcome::failed;
    return lock;
}

FileLock::FileLock(FileLock &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_outcome(other.m_outcome)
    , m_error(other.m_error)
    , m_ownedByUser(other.m_ownedByUser)
{ }

FileLock &FileLock::operator=(FileLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_outcome = other.m_outcome;
        m_error = other.m_error;
        m_ownedByUser = other.m_ownedByUser;
    }
    return *this;
}

FileLock::~FileLock()
{
    release();
}

bool FileLock::isAt(const QString &path) const
{
    if (m_fd < 0)
        return false;
    struct stat opened = {};
    struct stat current = {};
    return ::fstat(m_fd, &opened) == 0 && ::lstat(QFile::encodeName(path).constData(), &current) == 0
        && current.st_dev == opened.st_dev && current.st_ino == opened.st_ino;
}

void FileLock::release()
{
    // Closing the only descriptor drops the lock. A close interrupted by a signal has still closed
    // the descriptor on Linux: never retried.
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}
