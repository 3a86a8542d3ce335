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
#include <unistd.h>

Q_LOGGING_CATEGORY(lcProfileLock, "brevano.profiles.lock")

namespace {

// A local answer: the holder's event loop may be busy for a moment, never for long.
constexpr int askTimeoutMs = 3000;

} // namespace

ProfileLock::ProfileLock(const ProfileSpace &space, FileLock fileLock, FileLock folderLock, FileLock runtimeLock)
    : m_space(space)
    , m_fileLock(std::move(fileLock))
    , m_folderLock(std::move(folderLock))
    , m_runtimeLock(std::move(runtimeLock))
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
    // Nothing at the lock's place is followed or waited on, and the lock is not handed down to the
    // programs started from here (a git run that outlived a crash would keep the profile locked).
    FileLock fileLock = FileLock::onFile(path);
    switch (fileLock.outcome()) {
    case FileLock::Outcome::held:
        break;
    case FileLock::Outcome::busy:
        return {nullptr, Refusal::held, 0};
    case FileLock::Outcome::notAFile:
        qCWarning(lcProfileLock) << "the profile lock is not a file:" << qt_error_string(fileLock.error());
        return {nullptr, Refusal::notAFile, fileLock.error()};
    case FileLock::Outcome::unsupported:
    case FileLock::Outcome::failed:
        qCWarning(lcProfileLock) << "cannot take the profile lock:" << qt_error_string(fileLock.error());
        return {nullptr, Refusal::cannotWrite, fileLock.error()};
    }
    // The folder's lock as well: a lock file can be removed from under its holder, after which a
    // second start would lock a new file of the same name. A folder holding the store cannot go
    // without the store. Where folders cannot be locked (some network file systems), the file's
    // lock alone counts, as it did before.
    FileLock folderLock = FileLock::onFolder(QFileInfo(path).absolutePath());
    if (folderLock.outcome() == FileLock::Outcome::busy)
        return {nullptr, Refusal::held, 0};
    if (!folderLock.isHeld())
        qCWarning(lcProfileLock) << "cannot lock the profile's folder:" << qt_error_string(folderLock.error());
    // And a lock named after the store's path in the user's runtime folder, which stays where it
    // is when the whole data folder is swapped (renamed away and replaced, as a restore or a sync
    // does): the new folder's files and the folder itself are free, but the path is the same.
    // Where that folder cannot take it, the other locks alone count.
    FileLock runtimeLock = takeRuntimeLock(space);
    if (runtimeLock.outcome() == FileLock::Outcome::busy)
        return {nullptr, Refusal::held, 0};
    return {std::unique_ptr<ProfileLock>(
                new ProfileLock(space, std::move(fileLock), std::move(folderLock), std::move(runtimeLock))),
        Refusal::held, 0};
}

QString ProfileLock::runtimeLockPath(const ProfileSpace &space)
{
    return socketName(space) + QStringLiteral(".lock");
}

FileLock ProfileLock::takeRuntimeLock(const ProfileSpace &space)
{
    FileLock lock = FileLock::onFile(runtimeLockPath(space));
    if (!lock.isHeld() && lock.outcome() != FileLock::Outcome::busy)
        qCWarning(lcProfileLock) << "cannot take the profile's runtime lock:" << qt_error_string(lock.error());
    return lock;
}

ProfileLock::Reach ProfileLock::holderReach(const ProfileSpace &space)
{
    // Taken for a moment only: a free lock here means the holder is not here.
    const FileLock probe = FileLock::onFile(runtimeLockPath(space));
    switch (probe.outcome()) {
    case FileLock::Outcome::busy:
        return Reach::here;
    case FileLock::Outcome::held:
        return Reach::elsewhere;
    case FileLock::Outcome::unsupported:
    case FileLock::Outcome::notAFile:
    case FileLock::Outcome::failed:
        break;
    }
    return Reach::unknown;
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
    // The file is not removed: a start that opened it a moment ago would lock a file no later
    // start can see.
    m_fileLock.release();
    m_folderLock.release();
    m_runtimeLock.release();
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
