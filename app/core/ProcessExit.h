#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <chrono>
#include <functional>

class QProcess;
class QThreadPool;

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
    // From the quit to the process's end, whatever a pool or a thread still waits on.
    static constexpr std::chrono::milliseconds endBound {3000};
    // Of that, what is kept for closing the store and the windows and ending the threads once the
    // quit's own waits (the vault copies still to write) are over: those get the rest.
    static constexpr std::chrono::milliseconds closing {1000};
    static constexpr std::chrono::milliseconds quitWaits = endBound - closing;
    // The quit has begun: the process ends within `endBound` from now (or `bound`), however long
    // anything after it waits. Only the first call counts.
    static void quitBegun(std::chrono::milliseconds bound = endBound);
    // When the process ends at the latest: `endBound` after the quit began; never before it did.
    static QDeadlineTimer endDeadline();
    // The store is closed and the profile's lock is free: from now on a termination signal ends
    // the process at once, and the process ends within `bound` (or by the end's deadline, when
    // that comes first) whatever still runs (a worker that ~QCoreApplication waits for, a
    // destructor that hangs).
    static void endWithin(std::chrono::milliseconds bound);
    // Ends the process now, without running destructors; standard output and error are flushed.
    [[noreturn]] static void endNow(int code = 0);

    // A pool of the program's own, beside Qt's shared one, that the end waits for.
    static void waitAtEnd(QThreadPool *pool);
    // Registers a child process for as long as it lives: the end asks it to terminate and kills
    // it when it does not end promptly. Main thread only.
    class EndsWithProcess
    {
    public:
        explicit EndsWithProcess(QProcess &process);
        ~EndsWithProcess();
        EndsWithProcess(const EndsWithProcess &) = delete;
        EndsWithProcess &operator=(const EndsWithProcess &) = delete;

    private:
        QProcess *m_process;
    };
    // The application's end, before its object goes: every thread of the program's own
    // (`OwnedThread`) is asked to stop and every child to terminate, and they, Qt's shared pool and
    // the pools given to `waitAtEnd` are waited for, for `bound` at most and never past the end's
    // deadline (a child still running then is killed). Should anything still run after that, the
    // process ends at once with `code`, before any destructor can free what it touches.
    static void endWork(int code, std::chrono::milliseconds bound = endBound);
    // The last step of main, once the application object is gone: the bound of `endWithin` is no
    // longer needed, and threads started since `endWork` are waited for as there (also within the
    // end's deadline). Returns `code`.
    static int finish(int code, std::chrono::milliseconds bound = std::chrono::seconds(1));
};
