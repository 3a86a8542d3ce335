#include "app/core/ProfileLock.h"

#include "app/core/RuntimeFolder.h"
#include "app/core/SessionInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <unistd.h>
#include <utility>

Q_LOGGING_CATEGORY(lcProfileLock, "brevano.profiles.lock")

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
    // In the runtime folder this process holds its session in, which is the user's own: never in a
    // folder where another user could have put a socket that answers first.
    const QString folder = RuntimeFolder::current();
    if (folder.isEmpty())
        return QString();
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
    const QString socket = socketName(space);
    return socket.isEmpty() ? QString() : socket + QStringLiteral(".lock");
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
    // Holding the lock, any socket left under the name is a crashed holder's.
    m_server = new ComeForwardServer(socketName(m_space), SessionInstance::current(), this);
    if (m_quitting)
        m_server->answerQuitting();
    connect(m_server, &ComeForwardServer::comeForwardRequested, this, &ProfileLock::comeForwardRequested);
    m_server->listen();
}

void ProfileLock::answerQuitting()
{
    m_quitting = true;
    if (m_server)
        m_server->answerQuitting();
}

void ProfileLock::release()
{
    delete std::exchange(m_server, nullptr);
    // The file is not removed: a start that opened it a moment ago would lock a file no later
    // start can see.
    m_fileLock.release();
    m_folderLock.release();
    m_runtimeLock.release();
}

ProfileLock::Answer ProfileLock::askHolderToComeForward(const ProfileSpace &space,
    std::chrono::milliseconds patience, const std::function<void()> &waiting, QString *where)
{
    return ComeForwardServer::ask(socketName(space), SessionInstance::current(), patience, waiting, where);
}
