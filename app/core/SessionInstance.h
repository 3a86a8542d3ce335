#pragma once

#include "app/core/ComeForward.h"
#include "app/core/FileLock.h"
#include "app/core/GraphicalSession.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// One Brevano a user's desktop session, whatever profile it has open. The first start of the
// session holds an advisory lock named for the user and the session's display in a runtime folder
// of the user's own (RuntimeFolder), and makes a local socket beside it, where a later start of the
// same session asks it to bring its window forward. The system drops the lock the moment its holder
// ends, however it ends, so a socket left by a crash never blocks the next start: the next holder
// of the lock removes it. The profiles' own locks stay what keeps two processes off one profile's
// data.
//
// Every start tries the same folders in the same order: the desktop's runtime folder, then
// Brevano's own. A folder where the lock or the socket cannot be made (read-only, full, too long a
// path) is left at once for the next, by the first start and every later one alike, so they all
// meet in the same folder and none waits for a socket that never comes.
class SessionInstance : public QObject
{
    Q_OBJECT
public:
    ~SessionInstance() override;

    // What names the session: the display its windows go to (the desktop's menu and a terminal of
    // one session name the same one), written as the display server knows it ("wayland:wayland-0",
    // "x11::0"); empty with no display at all.
    static QString sessionOf(const GraphicalSession::Environment &environment);
    // This process's session.
    static QString current();
    // The display of a session as its user knows it (":0", "wayland-0").
    static QString displayOf(const QString &session);
    // The socket and the lock of a session in a runtime folder (this process's by default).
    static QString socketPath(const QString &session, const QString &folder = QString());
    static QString lockPath(const QString &session, const QString &folder = QString());

    enum class Claim {
        taken, // this process is the session's Brevano
        held, // another process of the session holds it
        unavailable, // no folder takes the lock and the socket: `refusals` says why
    };
    struct Attempt
    {
        std::unique_ptr<SessionInstance> instance; // set when taken
        Claim claim = Claim::held;
        QString folder; // where the session is held (by this process or the other)
        QStringList refusals; // each folder left out and why, one line each
    };
    // Takes the session's lock without waiting, in the first of `folders` that takes both the lock
    // and the socket (the desktop's runtime folder, then Brevano's own, when not given).
    static Attempt claim(const QString &session, std::optional<QStringList> folders = std::nullopt);

    // Second starts are answered from now on (the window they bring forward is there); until then
    // they find nobody listening and wait: this one is still starting.
    void answerSecondStarts();
    // Shutting down: a second start hears so, and goes on once this one has let go.
    void answerQuitting();
    // Stops listening, then lets go of the lock. Safe to call more than once.
    void release();
    bool isHeld() const { return m_lock.isHeld(); }
    QString folder() const { return m_folder; }

    using Answer = ComeForwardServer::Answer;
    // Asks the session's Brevano (in `folder`) to bring its window forward.
    static Answer askToComeForward(const QString &session, std::chrono::milliseconds patience,
        const std::function<void()> &waiting = {}, const QString &folder = QString());

Q_SIGNALS:
    // A second start of the session asked for this one's window.
    void comeForwardRequested();

private:
    SessionInstance(QString session, QString folder, FileLock lock, ComeForwardServer *server);

    QString m_session;
    QString m_folder;
    FileLock m_lock;
    ComeForwardServer *m_server = nullptr;
    bool m_listening = false;
};
