#include "app/core/ProfileLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcProfileLock, "brevano.profiles.lock")

namespace {

// A local answer: the holder's event loop may be busy for a moment, never for long.
constexpr int askTimeoutMs = 3000;

} // namespace

ProfileLock::ProfileLock(const ProfileSpace &space)
    : m_space(space)
{ }

ProfileLock::~ProfileLock()
{
    if (m_server)
        m_server->close();
    if (m_file)
        m_file->unlock();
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

std::unique_ptr<ProfileLock> ProfileLock::tryTake(const ProfileSpace &space)
{
    QDir().mkpath(QFileInfo(lockPath(space)).absolutePath());
    std::unique_ptr<ProfileLock> lock(new ProfileLock(space));
    lock->m_file = std::make_unique<QLockFile>(lockPath(space));
    // Only a dead owner makes the lock stale: a running Brevano keeps its profile however long.
    lock->m_file->setStaleLockTime(0);
    if (!lock->m_file->tryLock(0)) {
        if (lock->m_file->error() == QLockFile::LockFailedError)
            return nullptr;
        // The lock file cannot be made (a read-only folder, a full disk): the store's own opening
        // says why; one Brevano per profile cannot be told here.
        qCWarning(lcProfileLock) << "the profile lock cannot be written; going on without it:"
                                 << int(lock->m_file->error());
        lock->m_file.reset();
    }

    lock->m_server = new QLocalServer(lock.get());
    lock->m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, any socket left under the name is a crashed holder's.
    QLocalServer::removeServer(socketName(space));
    if (!lock->m_server->listen(socketName(space)))
        qCWarning(lcProfileLock) << "cannot listen for a second start:" << lock->m_server->errorString();
    ProfileLock *self = lock.get();
    connect(lock->m_server, &QLocalServer::newConnection, self, [self] {
        while (QLocalSocket *socket = self->m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
            Q_EMIT self->comeForwardRequested();
        }
    });
    return lock;
}

bool ProfileLock::askHolderToComeForward(const ProfileSpace &space)
{
    QLocalSocket socket;
    socket.connectToServer(socketName(space));
    if (!socket.waitForConnected(askTimeoutMs))
        return false;
    socket.disconnectFromServer();
    return true;
}
