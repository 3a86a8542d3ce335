#include "app/core/SessionInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <unistd.h>
#include <utility>

Q_LOGGING_CATEGORY(lcSession, "brevano.start.session")

namespace {

QString runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

// Socket paths are short: the session goes in as a hash.
QString basePath(const QString &session)
{
    const QByteArray hash = QCryptographicHash::hash(session.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QDir(runtimeFolder())
        .filePath(QStringLiteral("brevano-%1-session-%2").arg(::getuid()).arg(QString::fromLatin1(hash)));
}

// ":0", ":0.0" and "unix:0" are one display; another host's display (ssh's forwarding) is another.
QString x11Display(const QByteArray &display)
{
    QString name = QString::fromLocal8Bit(display).trimmed();
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return name;
    QString host = name.left(colon);
    QString number = name.mid(colon + 1);
    if (const qsizetype dot = number.indexOf(QLatin1Char('.')); dot >= 0)
        number.truncate(dot);
    if (host == QLatin1String("unix"))
        host.clear();
    return host + QLatin1Char(':') + number;
}

} // namespace

SessionInstance::SessionInstance(QString session, FileLock lock)
    : m_session(std::move(session))
    , m_lock(std::move(lock))
{ }

SessionInstance::~SessionInstance()
{
    release();
}

QString SessionInstance::sessionOf(const GraphicalSession::Environment &environment)
{
    // Where both are set (XWayland), both starts of the session see both: the Wayland one names it.
    if (!environment.waylandDisplay.trimmed().isEmpty())
        return QStringLiteral("wayland:") + QString::fromLocal8Bit(environment.waylandDisplay).trimmed();
    if (!environment.display.trimmed().isEmpty())
        return QStringLiteral("x11:") + x11Display(environment.display);
    return QString();
}

QString SessionInstance::socketPath(const QString &session)
{
    return basePath(session);
}

QString SessionInstance::lockPath(const QString &session)
{
    return basePath(session) + QStringLiteral(".lock");
}

SessionInstance::Attempt SessionInstance::claim(const QString &session)
{
    FileLock lock = FileLock::onFile(lockPath(session));
    switch (lock.outcome()) {
    case FileLock::Outcome::held:
        break;
    case FileLock::Outcome::busy:
        return {nullptr, Claim::held};
    case FileLock::Outcome::unsupported:
    case FileLock::Outcome::notAFile:
    case FileLock::Outcome::failed:
        qCWarning(lcSession) << "cannot take the session's lock:" << qt_error_string(lock.error());
        return {nullptr, Claim::unavailable};
    }
    // A socket left by a holder that crashed would only be refused: it goes now, so a second start
    // meanwhile finds nobody listening (still starting) rather than a dead end.
    QLocalServer::removeServer(socketPath(session));
    return {std::unique_ptr<SessionInstance>(new SessionInstance(session, std::move(lock))), Claim::taken};
}

void SessionInstance::answerSecondStarts()
{
    if (m_server || !isHeld())
        return;
    m_server = new ComeForwardServer(socketPath(m_session), this);
    if (m_quitting)
        m_server->answerQuitting();
    connect(m_server, &ComeForwardServer::comeForwardRequested, this, &SessionInstance::comeForwardRequested);
    m_server->listen();
}

void SessionInstance::answerQuitting()
{
    m_quitting = true;
    if (m_server)
        m_server->answerQuitting();
}

void SessionInstance::release()
{
    if (!m_lock.isHeld() && !m_server)
        return;
    // The server first: closing removes the socket's file, which once the lock is free may already
    // be the next holder's. The lock's file stays (a start that opened it a moment ago would
    // otherwise lock a file no later start can see).
    delete std::exchange(m_server, nullptr);
    m_lock.release();
}

SessionInstance::Answer SessionInstance::askToComeForward(
    const QString &session, std::chrono::milliseconds patience, const std::function<void()> &waiting)
{
    return ComeForwardServer::ask(socketPath(session), patience, waiting);
}
