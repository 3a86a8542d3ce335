#include "app/core/SessionHandOver.h"

#include "app/core/ProfileLock.h"
#include "app/core/ProfileStore.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <algorithm>
#include <utility>

namespace SessionHandOver {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SessionHandOver", text);
}

using std::chrono::milliseconds;

// A wait with a bound, on the given clock (the system's by default).
class Patience
{
public:
    Patience(std::shared_ptr<Clock> clock, std::optional<milliseconds> patience)
        : m_clock(clock ? std::move(clock) : Clock::system())
        , m_start(m_clock->elapsed())
        , m_patience(patience.value_or(std::chrono::minutes(1)))
    { }
    milliseconds waited() const
    {
        return std::chrono::duration_cast<milliseconds>(m_clock->elapsed() - m_start);
    }
    milliseconds left() const { return std::max(milliseconds(0), m_patience - waited()); }
    bool hasExpired() const { return left() == milliseconds(0); }
    // A holder still starting is waited for without a word at first: most are ready at once.
    bool quietOver() const { return waited() >= std::chrono::seconds(3); }
    // A moment before the next look.
    void pause(milliseconds moment) const { QCoro::waitFor(m_clock->sleep(std::min(moment, left()))); }

private:
    std::shared_ptr<Clock> m_clock;
    std::chrono::nanoseconds m_start;
    milliseconds m_patience;
};

// Says one thing at a time, for as long as the wait is for the same thing.
class Saying
{
public:
    explicit Saying(const Telling &telling)
        : m_telling(telling)
    { }
    ~Saying() { end(); }
    void say(const QString &message)
    {
        if (m_said == message)
            return;
        end();
        m_said = message;
        m_end = m_telling.tellWaiting ? m_telling.tellWaiting(message) : nullptr;
    }
    bool saysAnything() const { return !m_said.isEmpty(); }

private:
    void end()
    {
        if (m_end)
            std::exchange(m_end, nullptr)();
    }
    const Telling &m_telling;
    QString m_said;
    std::function<void()> m_end;
};

void fail(const Telling &telling, const QString &title, const QString &message)
{
    if (telling.tellStartFailure)
        telling.tellStartFailure(title, message);
}

} // namespace

SessionStart claimSession(const Telling &telling, SessionOptions options)
{
    using Answer = SessionInstance::Answer;
    const QString session = options.session.value_or(SessionInstance::current());
    const Patience patience(options.clock, options.patience);
    Saying saying(telling);
    for (;;) {
        SessionInstance::Attempt attempt = SessionInstance::claim(session, options.folders);
        if (attempt.claim == SessionInstance::Claim::taken)
            return {Launch::shown, std::shared_ptr<SessionInstance>(std::move(attempt.instance)), nullptr};
        if (attempt.claim == SessionInstance::Claim::unavailable)
            return {Launch::shown, nullptr, nullptr};
        const Answer answer = SessionInstance::askToComeForward(
            session, patience.left(), [&saying] { saying.say(waitingForQuittingSessionMessage()); }, attempt.folder);
        if (answer == Answer::cameForward)
            return {Launch::handedOver, nullptr, nullptr};
        if (answer == Answer::notOurs) {
            fail(telling, alreadyRunningTitle(), notOursMessage());
            return {Launch::refused, nullptr, nullptr};
        }
        if (answer == Answer::silent || patience.hasExpired()) {
            const bool quitting = answer == Answer::quitting;
            fail(telling, alreadyRunningTitle(), quitting ? quittingSessionMessage() : unansweredSessionMessage());
            SessionStart refused {Launch::refused, nullptr, nullptr};
            if (!quitting)
                refused.lateAnswer = std::make_shared<ComeForwardWatch>(
                    SessionInstance::socketPath(session, attempt.folder), session);
            return refused;
        }
        // Quitting and now gone: the session is looked at again at once. Nobody listening: the
        // Brevano holding the session is still starting (or has just let go); a moment, then again.
        if (answer == Answer::notListening) {
            if (!saying.saysAnything() && patience.quietOver())
                saying.say(waitingForStartingSessionMessage());
            patience.pause(milliseconds(100));
        }
    }
}

Launch handOverProfile(const Telling &telling, const ProfileOptions &options)
{
    using Answer = ProfileLock::Answer;
    const Patience patience(options.clock, options.patience);
    // Said once, for as long as this start waits for a Brevano that is starting or quitting.
    Saying saying(telling);
    // Looks in a row that found the holder where it cannot be asked from here.
    int looksOutOfReach = 0;
    for (;;) {
        try {
            options.open();
            return Launch::shown;
        } catch (const ProfileInUseError &error) {
            QString where;
            const Answer answer = ProfileLock::askHolderToComeForward(
                error.space(), patience.left(), [&saying] { saying.say(ProfileStore::waitingForQuittingHolderMessage()); },
                &where);
            if (answer == Answer::cameForward)
                return Launch::handedOver;
            // A termination request while waiting ends this start.
            if (options.stopped && options.stopped())
                return Launch::refused;
            if (answer == Answer::elsewhere) {
                fail(telling, alreadyRunningTitle(), elsewhereMessage(SessionInstance::displayOf(where)));
                return Launch::refused;
            }
            if (answer == Answer::notOurs) {
                fail(telling, alreadyRunningTitle(), notOursMessage());
                return Launch::refused;
            }
            // Nobody listens where this start asks. A holder in another session (another login, su,
            // ssh) or one whose runtime folder takes no lock never will: said at once rather than
            // after the patience, and never as a holder that hangs. Two looks in a row, since a
            // holder takes that lock a moment after the profile's.
            if (answer == Answer::notListening && ProfileLock::holderReach(error.space()) != ProfileLock::Reach::here)
                ++looksOutOfReach;
            else
                looksOutOfReach = 0;
            if (looksOutOfReach >= 2 || (looksOutOfReach > 0 && patience.hasExpired())) {
                fail(telling, alreadyRunningTitle(), ProfileStore::unreachableHolderMessage(error.space()));
                return Launch::refused;
            }
            if (answer == Answer::silent || patience.hasExpired()) {
                fail(telling, alreadyRunningTitle(),
                    answer == Answer::quitting ? ProfileStore::quittingHolderMessage(error.space())
                                               : ProfileStore::unansweredHolderMessage(error.space()));
                return Launch::refused;
            }
            // Still starting (not listening yet), or it has just let go: a moment, then again.
            if (answer == Answer::notListening) {
                if (looksOutOfReach == 0 && !saying.saysAnything() && patience.quietOver())
                    saying.say(ProfileStore::waitingForStartingHolderMessage());
                patience.pause(milliseconds(250));
            }
        } catch (const ProfileStoreError &error) {
            // The store could not be opened: nothing can work without it.
            fail(telling, tr("Brevano can't open your projects"), error.userMessage());
            return Launch::refused;
        }
    }
}

QString waitingForStartingSessionMessage()
{
    return tr("Brevano is already starting. This start waits for it and brings its window forward once it is ready.");
}

QString waitingForQuittingSessionMessage()
{
    return tr("Brevano is still quitting. This start waits for it and goes on once it has quit.");
}

QString unansweredSessionMessage()
{
    return tr("The Brevano already running in this session does not answer. Quit it (or end it if it hangs), then "
              "start Brevano again.");
}

QString quittingSessionMessage()
{
    return tr("Brevano is still quitting. Start Brevano again once it has quit.");
}

QString elsewhereMessage(const QString &display)
{
    return tr("Brevano is already running with this profile on display \u201C%1\u201D, so its window is there, not "
              "here. Use it on that display, or quit it there, then start Brevano again here.")
        .arg(display);
}

QString notOursMessage()
{
    return tr("A program of another user answers where Brevano meets its own second start, so Brevano did not "
              "obey it. Start Brevano again; if this stays, tell whoever looks after this computer.");
}

QString alreadyRunningTitle()
{
    return tr("Brevano is already running");
}

} // namespace SessionHandOver
