#include "app/core/SessionInstance.h"

#include "app/core/RuntimeFolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLoggingCategory>
#include <unistd.h>
#include <utility>

Q_LOGGING_CATEGORY(lcSession, "brevano.start.session")

namespace {

// Socket paths are short: the session goes in as a hash.
QString baseName(const QString &session)
{
    const QByteArray hash = QCryptographicHash::hash(session.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("brevano-%1-session-%2").arg(::geteuid()).arg(QString::fromLatin1(hash));
}

QString inFolder(const QString &folder, const QString &name)
{
    const QString in = folder.isEmpty() ? RuntimeFolder::current() : folder;
    return in.isEmpty() ? QString() : QDir(in).filePath(name);
}

QString quoted(const QString &folder)
{
    return QStringLiteral("\u201C%1\u201D").arg(QDir::toNativeSeparators(folder));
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

SessionInstance::SessionInstance(QString session, QString folder, FileLock lock, ComeForwardServer *server)
    : m_session(std::move(session))
    , m_folder(std::move(folder))
    , m_lock(std::move(lock))
    , m_server(server)
{
    m_server->setParent(this);
    connect(m_server, &ComeForwardServer::comeForwardRequested, this, &SessionInstance::comeForwardRequested);
    RuntimeFolder::setCurrent(m_folder);
}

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

QString SessionInstance::current()
{
    return sessionOf(GraphicalSession::currentEnvironment());
}

QString SessionInstance::displayOf(const QString &session)
{
    for (const QLatin1String kind : {QLatin1String("wayland:"), QLatin1String("x11:")})
        if (session.startsWith(kind))
            return session.mid(kind.size());
    return session;
}

QString SessionInstance::socketPath(const QString &session, const QString &folder)
{
    return inFolder(folder, baseName(session));
}

QString SessionInstance::lockPath(const QString &session, const QString &folder)
{
    return inFolder(folder, baseName(session) + QStringLiteral(".lock"));
}

SessionInstance::Attempt SessionInstance::claim(const QString &session, std::optional<QStringList> folders)
{
    Attempt attempt;
    attempt.claim = Claim::unavailable;
    const auto leaveOut = [&attempt](const QString &line) {
        qCWarning(lcSession).noquote() << "no session here:" << line;
        attempt.refusals << line;
    };
    // The desktop's runtime folder first, Brevano's own only where that one does not do.
    const bool given = folders.has_value();
    QStringList tried = folders.value_or(QStringList());
    if (!given) {
        QString why;
        if (const auto desktop = RuntimeFolder::desktop(&why))
            tried << *desktop;
        else if (!why.isEmpty())
            leaveOut(why);
    }
    for (qsizetype i = 0; i <= tried.size(); ++i) {
        if (i == tried.size()) {
            if (given)
                break;
            QString why;
            const auto own = RuntimeFolder::own(&why);
            if (!own) {
                leaveOut(why);
                break;
            }
            if (tried.contains(*own))
                break;
            tried << *own;
        }
        const QString folder = tried.at(i);
        if (const RuntimeFolder::Check found = RuntimeFolder::check(folder); !found.isFine()) {
            leaveOut(quoted(folder) + QLatin1Char(' ') + RuntimeFolder::describe(found));
            continue;
        }
        FileLock lock = FileLock::onFile(lockPath(session, folder));
        if (lock.outcome() != FileLock::Outcome::held && lock.outcome() != FileLock::Outcome::busy) {
            leaveOut(QCoreApplication::translate("SessionInstance", "%1 takes no lock (%2)")
                         .arg(quoted(folder), qt_error_string(lock.error())));
            continue;
        }
        // A lock of another user's (whoever holds it) says nothing of this user's Brevano.
        if (!lock.isOwnedByUser()) {
            leaveOut(QCoreApplication::translate("SessionInstance", "%1 holds another user's lock").arg(quoted(folder)));
            continue;
        }
        if (lock.outcome() == FileLock::Outcome::busy) {
            attempt.claim = Claim::held;
            attempt.folder = folder;
            return attempt;
        }
        // The socket is made now, while the lock is held: a folder that cannot take it is known at
        // once and left for the next, as every later start leaves it.
        auto server = std::make_unique<ComeForwardServer>(socketPath(session, folder), session);
        int error = 0;
        if (!server->bind(&error)) {
            leaveOut(QCoreApplication::translate("SessionInstance", "%1 can't take a socket (%2)")
                         .arg(quoted(folder), qt_error_string(error)));
            continue;
        }
        attempt.claim = Claim::taken;
        attempt.folder = folder;
        attempt.instance.reset(new SessionInstance(session, folder, std::move(lock), server.release()));
        return attempt;
    }
    return attempt;
}

void SessionInstance::answerSecondStarts()
{
    if (m_listening || !isHeld())
        return;
    m_listening = m_server->listen();
}

void SessionInstance::answerQuitting()
{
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
    if (RuntimeFolder::current() == m_folder)
        RuntimeFolder::setCurrent(QString());
}

SessionInstance::Answer SessionInstance::askToComeForward(const QString &session, std::chrono::milliseconds patience,
    const std::function<void()> &waiting, const QString &folder)
{
    // The session's own socket: asked as from that session, so it always brings its window forward.
    return ComeForwardServer::ask(socketPath(session, folder), session, patience, waiting);
}
