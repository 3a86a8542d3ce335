#include "app/core/ComeForward.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcComeForward, "brevano.start.handover")

namespace {

// A local answer: the holder's event loop may be busy for a moment, never for long.
constexpr int askTimeoutMs = 3000;

} // namespace

ComeForwardServer::ComeForwardServer(QString socketPath, QObject *parent)
    : QObject(parent)
    , m_path(std::move(socketPath))
{ }

ComeForwardServer::~ComeForwardServer()
{
    close();
}

bool ComeForwardServer::listen()
{
    if (m_server)
        return m_server->isListening();
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(m_path);
    if (!m_server->listen(m_path)) {
        qCWarning(lcComeForward) << "cannot listen for a second start:" << m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (m_quitting) {
                // Said at once; the connection (the server's child) closes with the server.
                socket->write("q", 1);
                socket->flush();
                continue;
            }
            socket->write("1", 1);
            socket->flush();
            socket->disconnectFromServer();
            Q_EMIT comeForwardRequested();
        }
    });
    return true;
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
    if (!m_server)
        return;
    m_server->close();
    delete m_server;
    m_server = nullptr;
}

ComeForwardServer::Answer ComeForwardServer::ask(
    const QString &socketPath, std::chrono::milliseconds patience, const std::function<void()> &waiting)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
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
    socket.abort();
    return Answer::cameForward;
}
