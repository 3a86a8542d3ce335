#pragma once

#include <QObject>
#include <chrono>
#include <functional>

// How the process ends. A termination signal asks to quit through the event loop, as Quit does,
// so the shutdown saves and closes everything first; once the profile has been let go nothing may
// keep the process alive any longer.
class ProcessExit
{
public:
    // SIGTERM, SIGINT and SIGHUP (logout, Ctrl+C, a closed terminal) call `quit` on `context`'s
    // thread, once per signal. A signal ignored when the program started (`nohup`, a background
    // job) stays ignored. Installed once per process; a second call does nothing.
    static void quitOnTerminationSignals(QObject *context, std::function<void()> quit);
    // The store is closed and the profile's lock is free: from now on a termination signal ends
    // the process at once, and the process ends within `bound` whatever still runs (a worker that
    // ~QCoreApplication waits for, a destructor that hangs).
    static void endWithin(std::chrono::milliseconds bound);
    // Ends the process now, without running destructors; standard output and error are flushed.
    [[noreturn]] static void endNow();
};
