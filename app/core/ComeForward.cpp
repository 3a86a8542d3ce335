#include "app/core/ComeForward.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

Q_LOGGING_CATEGORY(lcComeForward, "brevano.start.handover")

namespace {

// A local answer: the holder's event loop may be busy for a moment, never for long.
constexpr int askTimeoutMs = 3000;
// The asker's line names a display: anything longer is not a second start of Brevano's.
constexpr qint64 maxLineBytes = 512;

// The program at the other end of a local connection runs as this process's user.
bool peerIsUser(qintptr descriptor)
{
    struct ucred peer = {};
    socklen_t size = sizeof(peer);
    return descriptor >= 0 && ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0
        && peer.uid == ::geteuid();
}

QByteArray lineOf(const QString &session)
{
    QByteArray line = session.toUtf8();
    line.replace('\n', ' ');
    return line + '\n';
}

// Connected, to a peer of this user, with the asker's line written; false otherwise (`notOurs`
// where someone else answers).
bool openQuestion(QLocalSocket &socket, const QString &session, bool *notOurs)
{
    if (socket.state() != QLocalSocket::ConnectedState)
        return false;
    if (!peerIsUser(socket.socketDescriptor())) {
        qCWarning(lcComeForward) << "another user's program answers at" << socket.fullServerName() << "- not obeyed";
        socket.abort();
        if (notOurs)
            *notOurs = true;
        return false;
    }
    socket.write(lineOf(session));
    socket.flush();
    return true;
}

} // namespace

ComeForwardServer::ComeForwardServer(QString socketPath, QString session, QObject *parent)
    : QObject(parent)
    , m_path(std::move(socketPath))
    , m_session(std::move(session))
{ }

ComeForwardServer::~ComeForwardServer()
{
    close();
}

bool ComeForwardServer::bind(int *error)
{
    const auto fail = [error](int number) {
        if (error)
            *error = number;
        return false;
    };
    if (m_bound >= 0 || m_server)
        return true;
    const QByteArray native = QFile::encodeName(m_path);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (native.isEmpty() || size_t(native.size()) >= sizeof(address.sun_path))
        return fail(ENAMETOOLONG);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(errno);
    ::unlink(native.constData());
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), socklen_t(sizeof(address))) != 0) {
        const int number = errno;
        ::close(fd);
        return fail(number);
    }
    // For this user alone, whatever the umask (the folder is the user's alone too).
    ::chmod(native.constData(), S_IRWXU);
    m_bound = fd;
    return true;
}

bool ComeForwardServer::listen()
{
    if (m_server)
        return m_server->isListening();
    int error = 0;
    if (!bind(&error)) {
        qCWarning(lcComeForward) << "cannot listen for a second start:" << qt_error_string(error);
        return false;
    }
    if (::listen(m_bound, 16) != 0) {
        qCWarning(lcComeForward) << "cannot listen for a second start:" << qt_error_string(errno);
        return false;
    }
    m_server = new QLocalServer(this);
    if (!m_server->listen(qintptr(std::exchange(m_bound, -1)))) {
        qCWarning(lcComeForward) << "cannot listen for a second start:" << m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!peerIsUser(socket->socketDescriptor())) {
                socket->abort();
                continue;
            }
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
            answer(socket);
        }
    });
    return true;
}

void ComeForwardServer::answer(QLocalSocket *socket)
{
    if (socket->property("answered").toBool() || !socket->canReadLine()) {
        if (socket->bytesAvailable() > maxLineBytes)
            socket->abort();
        return;
    }
    socket->setProperty("answered", true);
    const QString asker = QString::fromUtf8(socket->readLine(maxLineBytes + 1)).trimmed();
    if (m_quitting) {
        // Said at once; the connection (the server's child) closes with the server.
        socket->write("q", 1);
        socket->flush();
        return;
    }
    if (!asker.isEmpty() && !m_session.isEmpty() && asker != m_session) {
        // No window comes forward on a display the asker is not at: it says where this one runs.
        socket->write("e" + lineOf(m_session));
        socket->flush();
        socket->disconnectFromServer();
        return;
    }
    socket->write("1", 1);
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT comeForwardRequested();
}

bool ComeForwardServer::isListening() const
{
    return m_server && m_server->isListening();
}

void ComeForwardServer::answerQuitting()
{
    m_quitting = true;
}

void ComeForwardServer::close()
{
    if (!m_server && m_bound < 0)
        return;
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_bound >= 0)
        ::close(std::exchange(m_bound, -1));
    // Whoever holds the lock that names the path made this socket: it goes before the lock does.
    ::unlink(QFile::encodeName(m_path).constData());
}

ComeForwardServer::Answer ComeForwardServer::ask(const QString &socketPath, const QString &session,
    std::chrono::milliseconds patience, const std::function<void()> &waiting, QString *where)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(askTimeoutMs))
        return Answer::notListening;
    bool notOurs = false;
    if (!openQuestion(socket, session, &notOurs))
        return notOurs ? Answer::notOurs : Answer::notListening;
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
        // Gone without a word: a holder that has just let go, which the next try of its lock shows.
        const bool connected = socket.state() == QLocalSocket::ConnectedState;
        socket.abort();
        return connected ? Answer::silent : Answer::notListening;
    }
    if (answer == 'q') {
        // The holder keeps the connection until it has let go.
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
    if (answer == 'e') {
        const QDeadlineTimer deadline(askTimeoutMs);
        while (!socket.canReadLine() && socket.bytesAvailable() <= maxLineBytes && !deadline.hasExpired()
            && socket.state() == QLocalSocket::ConnectedState)
            waitUpTo(std::chrono::milliseconds(deadline.remainingTime()), true);
        const QString session = QString::fromUtf8(socket.read(maxLineBytes)).trimmed();
        if (where)
            *where = session;
        socket.abort();
        return Answer::elsewhere;
    }
    socket.abort();
    return Answer::cameForward;
}

ComeForwardWatch::ComeForwardWatch(const QString &socketPath, const QString &session, QObject *parent)
    : QObject(parent)
    , m_socket(new QLocalSocket(this))
{
    connect(m_socket, &QLocalSocket::connected, this, [this, session] { openQuestion(*m_socket, session, nullptr); });
    connect(m_socket, &QLocalSocket::readyRead, this, [this] {
        const QByteArray said = m_socket->read(1);
        m_socket->abort();
        if (said == "1")
            Q_EMIT cameForward();
    });
    m_socket->connectToServer(socketPath);
}

ComeForwardWatch::~ComeForwardWatch() = default;
