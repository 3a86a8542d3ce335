#include "app/core/ProfileLock.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcProfileLock, "brevano.profiles.lock")

namespace {

// A local answer: the holder's event loop may be busy for a moment, never for long.
constexpr int askTimeoutMs = 3000;

void closeQuietly(int fd)
{
    // A close interrupted by a signal has still closed the descriptor on Linux: never retried.
    ::close(fd);
}

// Takes the descriptor's lock without waiting: 0 when taken, else the system's error number
// (EWOULDBLOCK: another process holds it).
int lockNow(int fd)
{
    int locked;
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    return locked == 0 ? 0 : errno;
}

} // namespace

ProfileLock::ProfileLock(const ProfileSpace &space, int fd, int folderFd, int runtimeFd)
    : m_space(space)
    , m_fd(fd)
    , m_folderFd(folderFd)
    , m_runtimeFd(runtimeFd)
{ }

ProfileLock::~ProfileLock()
{
    release();
}

QString ProfileLock::lockPath(const ProfileSpace &space)
{
    return space.storePath() + QStringLiteral(".lock");
}

QString ProfileLock::socketName(const ProfileSpace &space)
{
    // Socket paths are short: the store's path goes in as a hash, which keeps profiles (and the
    // data folders of tests) apart.
    const QByteArray hash
        = QCryptographicHash::hash(QFileInfo(space.storePath()).absoluteFilePath().toUtf8(), QCryptographicHash::Sha256)
              .toHex()
              .left(24);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("brevano-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash)));
}

ProfileLock::Attempt ProfileLock::take(const ProfileSpace &space)
{
    const QString path = lockPath(space);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Not through a link, never waiting on a pipe or a device, and not handed down to the programs
    // started from here (a git run that outlived a crash would keep the profile locked).
    const int fd = ::open(
        QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        qCWarning(lcProfileLock) << "cannot open the profile lock:" << qt_error_string(error);
        // A link (refused by O_NOFOLLOW), a folder, or a socket or device without a reader.
        if (error == ELOOP || error == EISDIR || error == ENXIO || error == ENODEV)
            return {nullptr, Refusal::notAFile, error};
        return {nullptr, Refusal::cannotWrite, error};
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        closeQuietly(fd);
        return {nullptr, Refusal::notAFile, 0};
    }
    if (const int error = lockNow(fd)) {
        closeQuietly(fd);
        if (error == EWOULDBLOCK)
            return {nullptr, Refusal::held, 0};
        qCWarning(lcProfileLock) << "cannot lock the profile:" << qt_error_string(error);
        return {nullptr, Refusal::cannotWrite, error};
    }
    // The folder's lock as well: a lock file can be removed from under its holder, after which a
    // second start would lock a new file of the same name. A folder holding the store cannot go
    // without the store. Where folders cannot be locked (some network file systems), the file's
    // lock alone counts, as it did before.
    const QString folder = QFileInfo(path).absolutePath();
    int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
    if (folderFd < 0) {
        qCWarning(lcProfileLock) << "cannot open the profile's folder to lock it:" << qt_error_string(errno);
    } else {
        if (const int error = lockNow(folderFd)) {
            closeQuietly(std::exchange(folderFd, -1));
            if (error == EWOULDBLOCK) {
                closeQuietly(fd);
                return {nullptr, Refusal::held, 0};
            }
            qCWarning(lcProfileLock) << "cannot lock the profile's folder:" << qt_error_string(error);
        }
    }
    // And a lock named after the store's path in the user's runtime folder, which stays where it
    // is when the whole data folder is swapped (renamed away and replaced, as a restore or a sync
    // does): the new folder's files and the folder itself are free, but the path is the same.
    // Where that folder cannot take it, the other locks alone count.
    const int runtimeFd = takeRuntimeLock(space);
    if (runtimeFd == -2) {
        if (folderFd >= 0)
            closeQuietly(folderFd);
        closeQuietly(fd);
        return {nullptr, Refusal::held, 0};
    }
    return {std::unique_ptr<ProfileLock>(new ProfileLock(space, fd, folderFd, runtimeFd)), Refusal::held, 0};
}

int ProfileLock::takeRuntimeLock(const ProfileSpace &space)
{
    const QByteArray path = QFile::encodeName(socketName(space) + QStringLiteral(".lock"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        qCWarning(lcProfileLock) << "cannot open the profile's runtime lock:" << qt_error_string(errno);
        return -1;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        closeQuietly(fd);
        qCWarning(lcProfileLock) << "the profile's runtime lock is not a file";
        return -1;
    }
    if (const int error = lockNow(fd)) {
        closeQuietly(fd);
        if (error == EWOULDBLOCK)
            return -2;
        qCWarning(lcProfileLock) << "cannot take the profile's runtime lock:" << qt_error_string(error);
        return -1;
    }
    return fd;
}

void ProfileLock::listenForSecondStarts()
{
    if (m_server || !isHeld())
        return;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, any socket left under the name is a crashed holder's.
    QLocalServer::removeServer(socketName(m_space));
    if (!m_server->listen(socketName(m_space)))
        qCWarning(lcProfileLock) << "cannot listen for a second start:" << m_server->errorString();
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (m_quitting) {
                // Said at once; the connection (the server's child) closes with the lock.
                socket->write("q", 1);
                socket->flush();
                continue;
            }
            // The answer: the system accepts a connection even for a holder that is stopped or
            // hung, so only a byte written here tells the second start that someone came forward.
            socket->write("1", 1);
            socket->flush();
            socket->disconnectFromServer();
            Q_EMIT comeForwardRequested();
        }
    });
}

void ProfileLock::answerQuitting()
{
    m_quitting = true;
}

void ProfileLock::release()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_fd >= 0) {
        // Closing the only descriptor drops the lock. The file is not removed: a start that opened
        // it a moment ago would lock a file no later start can see.
        closeQuietly(std::exchange(m_fd, -1));
    }
    if (m_folderFd >= 0)
        closeQuietly(std::exchange(m_folderFd, -1));
    if (m_runtimeFd >= 0)
        closeQuietly(std::exchange(m_runtimeFd, -1));
}

ProfileLock::Answer ProfileLock::askHolderToComeForward(
    const ProfileSpace &space, std::chrono::milliseconds patience, const std::function<void()> &waiting)
{
    QLocalSocket socket;
    socket.connectToServer(socketName(space));
    if (!socket.waitForConnected(askTimeoutMs))
        return Answer::notListening;
    // Asked at start, before the program's own event loop runs: a loop of its own waits, so a
    // holder in this very process (as in tests) can answer too.
    const auto waitUpTo = [&socket](std::chrono::milliseconds limit, bool orAnswer) {
        if (socket.state() != QLocalSocket::ConnectedState)
            return;
        QEventLoop wait;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &wait, &QEventLoop::quit);
        if (orAnswer)
            connect(&socket, &QLocalSocket::readyRead, &wait, &QEventLoop::quit);
        connect(&socket, &QLocalSocket::disconnected, &wait, &QEventLoop::quit);
        timer.start(limit);
        wait.exec();
    };
    if (socket.bytesAvailable() == 0)
        waitUpTo(std::chrono::milliseconds(askTimeoutMs), true);
    char answer = 0;
    if (!socket.getChar(&answer)) {
        // Gone without a word: a holder that has just let go, which the next try of the lock shows.
        const bool connected = socket.state() == QLocalSocket::ConnectedState;
        socket.abort();
        return connected ? Answer::silent : Answer::notListening;
    }
    if (answer == 'q') {
        // The holder keeps the connection until its lock goes.
        const QDeadlineTimer deadline(patience);
        if (waiting && socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired())
            waiting();
        while (socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
            socket.readAll();
            waitUpTo(std::chrono::milliseconds(deadline.remainingTime()), false);
        }
        socket.abort();
        return Answer::quitting;
    }
    socket.abort();
    return Answer::cameForward;
}
