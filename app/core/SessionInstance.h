#pragma once

#include "app/core/ComeForward.h"
#include "app/core/FileLock.h"
#include "app/core/GraphicalSession.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

// One Brevano a user's desktop session, whatever profile it has open. The first start of the
// session holds an advisory lock named for the user and the session's display in the user's
// runtime folder, and listens on a local socket beside it, where a later start of the same session
// asks it to bring its window forward. The system drops the lock the moment its holder ends,
// however it ends, so a socket left by a crash never blocks the next start: the next holder of the
// lock removes it. The profiles' own locks stay what keeps two processes off one profile's data.
class SessionInstance : public QObject
{
    Q_OBJECT
public:
    ~SessionInstance() override;

    // What names the session: the display its windows go to (the desktop's menu and a terminal of
    // one session name the same one), written as the display server knows it ("wayland:wayland-0",
    // "x11::0"); empty with no display at all.
    static QString sessionOf(const GraphicalSession::Environment &environment);
    // The socket and the lock of a session, in the user's runtime folder.
    static QString socketPath(const QString &session);
    static QString lockPath(const QString &session);

    enum class Claim {
        taken, // this process is the session's Brevano
        held, // another process of the session holds it
        unavailable, // the runtime folder takes no lock (missing, read-only, not a folder)
    };
    struct Attempt
    {
        std::unique_ptr<SessionInstance> instance; // set when taken
        Claim claim = Claim::held;
    };
    // Takes the session's lock without waiting.
    static Attempt claim(const QString &session);

    // Second starts are answered from now on (the window they bring forward is there); until then
    // they find nobody listening and wait: this one is still starting.
    void answerSecondStarts();
    // Shutting down: a second start hears so, and goes on once this one has let go.
    void answerQuitting();
    // Stops listening, then lets go of the lock. Safe to call more than once.
    void release();
    bool isHeld() const { return m_lock.isHeld(); }

    using Answer = ComeForwardServer::Answer;
    // Asks the session's Brevano to bring its window forward.
    static Answer askToComeForward(
        const QString &session, std::chrono::milliseconds patience, const std::function<void()> &waiting = {});

Q_SIGNALS:
    // A second start of the session asked for this one's window.
    void comeForwardRequested();

private:
    SessionInstance(QString session, FileLock lock);

    QString m_session;
    FileLock m_lock;
    ComeForwardServer *m_server = nullptr;
    bool m_quitting = false;
};
