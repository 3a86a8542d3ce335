#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

class QLocalServer;
class QLocalSocket;

// The local socket where a running Brevano answers a second start. The second start writes one
// line first, the session it runs in (its display); then only a byte written back counts, since
// the system takes a connection even for a process that is stopped or hung: "1" when the window
// comes forward, "q" when it is quitting (the connection then stays open until it has let go of
// what it holds, which is when the second start can go on), "e" and its own session when it runs
// on another display than the asker (its window stays where it is: the asker says where it runs).
// Either side obeys only a peer of its own user.
class ComeForwardServer : public QObject
{
    Q_OBJECT
public:
    // `session`: where this process's windows are; empty when it cannot tell (then every asker
    // is taken to be where its windows are).
    explicit ComeForwardServer(QString socketPath, QString session = QString(), QObject *parent = nullptr);
    ~ComeForwardServer() override;

    // Makes the socket's file now, before listening: until `listen` a second start's connection is
    // refused at once, as where nobody listens. Whatever is left there (the socket of a holder that
    // crashed) is removed first: only the holder of the lock that names the path may call this.
    // False, with the system's error number, where the folder cannot take the socket.
    bool bind(int *error = nullptr);
    // Listens at the path (binding it first where `bind` was not called).
    bool listen();
    bool isListening() const;
    // From now on a second start hears that this one is quitting.
    void answerQuitting();
    // Stops listening, closes the connections of waiting second starts and removes the socket.
    void close();

    // What the holder said when a second start asked it to come forward.
    enum class Answer {
        cameForward,
        quitting, // it is shutting down; returned once it has let go, or after `patience`
        notListening, // nobody listens (a holder still starting, or one that has just let go)
        silent, // it took the connection but never answered: stopped or hung
        elsewhere, // it runs in another session (another display): `where` names it
        notOurs, // another user's program answers there: never obeyed
    };
    // Asks whoever listens at the path, from `session`. `waiting` is called once a quitting holder
    // has answered and the wait for it begins, so the asker can say what it waits for.
    static Answer ask(const QString &socketPath, const QString &session, std::chrono::milliseconds patience,
        const std::function<void()> &waiting = {}, QString *where = nullptr);

Q_SIGNALS:
    // A second start asked for this one's window.
    void comeForwardRequested();

private:
    void answer(QLocalSocket *socket);

    QString m_path;
    QString m_session;
    QLocalServer *m_server = nullptr;
    int m_bound = -1; // the socket made by `bind`, until it listens
    bool m_quitting = false;
};

// A second start that was told the holder does not answer keeps its question open: a holder that
// was only stopped (or busy) answers it once it runs again, and then its window comes forward.
class ComeForwardWatch : public QObject
{
    Q_OBJECT
public:
    ComeForwardWatch(const QString &socketPath, const QString &session, QObject *parent = nullptr);
    ~ComeForwardWatch() override;

Q_SIGNALS:
    // The holder answered at last and brought its window forward.
    void cameForward();

private:
    QLocalSocket *m_socket = nullptr;
};
