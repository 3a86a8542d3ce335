#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

class QLocalServer;

// The local socket where a running Brevano answers a second start. The system takes a connection
// even for a process that is stopped or hung, so only a byte written back counts: "1" when the
// window comes forward, "q" when it is quitting (the connection then stays open until it has let go
// of what it holds, which is when the second start can go on).
class ComeForwardServer : public QObject
{
    Q_OBJECT
public:
    explicit ComeForwardServer(QString socketPath, QObject *parent = nullptr);
    ~ComeForwardServer() override;

    // Listens at the path. Whatever is left there (the socket of a holder that crashed) is removed
    // first: only the holder of the lock that names the path may call this.
    bool listen();
    bool isListening() const;
    // From now on a second start hears that this one is quitting.
    void answerQuitting();
    // Stops listening and closes the connections of waiting second starts.
    void close();

    // What the holder said when a second start asked it to come forward.
    enum class Answer {
        cameForward,
        quitting, // it is shutting down; returned once it has let go, or after `patience`
        notListening, // nobody listens (a holder still starting, or one that has just let go)
        silent, // it took the connection but never answered: stopped or hung
    };
    // Asks whoever listens at the path. `waiting` is called once a quitting holder has answered and
    // the wait for it begins, so the asker can say what it waits for.
    static Answer ask(
        const QString &socketPath, std::chrono::milliseconds patience, const std::function<void()> &waiting = {});

Q_SIGNALS:
    // A second start asked for this one's window.
    void comeForwardRequested();

private:
    QString m_path;
    QLocalServer *m_server = nullptr;
    bool m_quitting = false;
};
