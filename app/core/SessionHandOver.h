#pragma once

#include "app/core/Clock.h"
#include "app/core/ComeForward.h"
#include "app/core/SessionInstance.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// How a start meets the Brevano already running: it claims the desktop session, or asks the one
// holding it (or holding the profile) to bring its window forward and ends; it waits for one still
// starting or quitting, and says why where it cannot go on. No widgets: what it says goes through
// the two functions the application gives it.
namespace SessionHandOver {

// How a start ended: the main window shown, the window of the Brevano already running brought
// forward, or a start that cannot go on (the user has been told why).
enum class Launch { shown, handedOver, refused };

// What a start says. `tellStartFailure` tells why it cannot go on (no window is there to carry a
// sheet); `tellWaiting` says what it waits for while it waits, and what it returns ends the telling.
struct Telling
{
    std::function<void(const QString &title, const QString &message)> tellStartFailure;
    std::function<std::function<void()>(const QString &message)> tellWaiting;
};

struct SessionOptions
{
    std::optional<QString> session; // SessionInstance::current() by default
    // The runtime folders to try, in order (the desktop's, then Brevano's own, by default).
    std::optional<QStringList> folders;
    std::optional<std::chrono::milliseconds> patience; // a minute by default
    std::shared_ptr<Clock> clock; // the system's by default
};
struct SessionStart
{
    Launch launch = Launch::shown;
    std::shared_ptr<SessionInstance> instance;
    // A refusal for a Brevano that does not answer keeps asking it: once it answers, its window
    // comes forward and the refusal is no longer true.
    std::shared_ptr<ComeForwardWatch> lateAnswer;
};

// The first step of a start, before anything else has started: a Brevano already running in this
// desktop session, whatever profile it has open, is asked to bring its window forward, and this
// start ends there (`handedOver`). One still starting or quitting is waited for, up to the
// patience, saying so after a moment; one that takes the question but does not answer is told as
// one that hangs (`refused`). Otherwise this start is the session's Brevano (`shown`, with the
// instance), also where no folder takes the session's lock (no instance: the profile's lock alone
// keeps two starts of a profile apart then).
SessionStart claimSession(const Telling &telling, SessionOptions options = {});

struct ProfileOptions
{
    // Shows the main window over the active profile; throws ProfileInUseError where another
    // Brevano holds it, ProfileStoreError where the store cannot be opened.
    std::function<void()> open;
    // A termination request came while waiting: the start ends.
    std::function<bool()> stopped;
    std::optional<std::chrono::milliseconds> patience; // a minute by default
    std::shared_ptr<Clock> clock; // the system's by default
};
// Shows the main window over the active profile. Another running Brevano that holds the profile is
// asked to come forward instead; one that is still starting or is quitting is waited for (up to the
// patience); when it does not answer, the user is told that Brevano is already running. One that
// runs where this start cannot ask it (another login), or on another display, is told at once.
Launch handOverProfile(const Telling &telling, const ProfileOptions &options);

// What a second start says while it waits, or when it cannot hand over.
QString waitingForStartingSessionMessage();
QString waitingForQuittingSessionMessage();
QString unansweredSessionMessage();
QString quittingSessionMessage();
// The Brevano holding the profile runs on another display (`display`, as its user knows it).
QString elsewhereMessage(const QString &display);
// Another user's program answers where Brevano asks.
QString notOursMessage();
QString alreadyRunningTitle();

} // namespace SessionHandOver
