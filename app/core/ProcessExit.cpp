#include "app/core/ProcessExit.h"

#include "app/core/OwnedThread.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QSocketNotifier>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
// Set on the main thread, read by the handler on whichever thread the signal lands: only a
// lock-free atomic is both safe in a handler and seen across threads.
std::atomic<bool> released {false};
static_assert(std::atomic<bool>::is_always_lock_free);

void onTerminationSignal(int)
{
    // Only what is safe in a handler; errno belongs to the code the signal interrupted.
    if (released.load(std::memory_order_acquire))
        ::_exit(0);
    const int saved = errno;
    const char byte = 1;
    // The pipe does not block: should it be full, requests are waiting anyway.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

// The bound of `endWithin`: a thread that ends the process unless `finish` stops it first.
struct Watchdog
{
    std::mutex mutex;
    std::condition_variable stop;
    bool stopping = false;
    std::thread thread;
};

Watchdog &watchdog()
{
    static auto *const instance = new Watchdog;
    return *instance;
}

struct AtEnd
{
    std::mutex mutex;
    std::vector<QThreadPool *> pools;
    std::vector<QProcess *> children;
};

AtEnd &atEnd()
{
    static auto *const instance = new AtEnd;
    return *instance;
}

// Set once, by the quit, on the main thread; read on whichever thread ends the process.
struct EndDeadline
{
    std::mutex mutex;
    QDeadlineTimer deadline {QDeadlineTimer::Forever};
};

EndDeadline &endDeadlineState()
{
    static auto *const instance = new EndDeadline;
    return *instance;
}

// The earlier of `bound` from now and the end's deadline.
QDeadlineTimer within(std::chrono::milliseconds bound)
{
    const QDeadlineTimer own(bound);
    const QDeadlineTimer end = ProcessExit::endDeadline();
    return end.isForever() || own.deadlineNSecs() < end.deadlineNSecs() ? own : end;
}

} // namespace

Q_LOGGING_CATEGORY(lcExit, "brevano.quit.end")

void ProcessExit::quitOnTerminationSignals(QObject *context, std::function<void()> quit)
{
    if (signalPipe[0] >= 0)
        return;
    // Not handed down to the programs started from here (git), whose signals are their own.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [quit = std::move(quit)] {
        char bytes[16];
        ssize_t count;
        while ((count = ::read(signalPipe[0], bytes, sizeof bytes)) > 0 || (count < 0 && errno == EINTR)) {
            // Each signal is a request of its own: a second one while shutting down ends sooner.
            for (ssize_t i = 0; i < count; ++i)
                quit();
        }
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction current = {};
        if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        sigaction(number, &action, nullptr);
    }
}

void ProcessExit::quitBegun(std::chrono::milliseconds bound)
{
    EndDeadline &e = endDeadlineState();
    std::lock_guard lock(e.mutex);
    if (e.deadline.isForever())
        e.deadline = QDeadlineTimer(bound);
}

QDeadlineTimer ProcessExit::endDeadline()
{
    EndDeadline &e = endDeadlineState();
    std::lock_guard lock(e.mutex);
    return e.deadline;
}

void ProcessExit::endWithin(std::chrono::milliseconds bound)
{
    released.store(true, std::memory_order_release);
    const QDeadlineTimer deadline = within(bound);
    Watchdog &w = watchdog();
    std::lock_guard lock(w.mutex);
    if (w.thread.joinable() || w.stopping)
        return;
    w.thread = std::thread([&w, deadline] {
        std::unique_lock lock(w.mutex);
        if (w.stop.wait_for(lock, deadline.remainingTimeAsDuration(), [&w] { return w.stopping; }))
            return;
        // Not flushed here: the main thread may hold the streams' lock where it hangs.
        std::_Exit(0);
    });
}

void ProcessExit::endNow(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}

void ProcessExit::waitAtEnd(QThreadPool *pool)
{
    AtEnd &e = atEnd();
    std::lock_guard lock(e.mutex);
    if (std::ranges::find(e.pools, pool) == e.pools.end())
        e.pools.push_back(pool);
}

ProcessExit::EndsWithProcess::EndsWithProcess(QProcess &process)
    : m_process(&process)
{
    AtEnd &e = atEnd();
    std::lock_guard lock(e.mutex);
    e.children.push_back(m_process);
}

ProcessExit::EndsWithProcess::~EndsWithProcess()
{
    AtEnd &e = atEnd();
    std::lock_guard lock(e.mutex);
    std::erase(e.children, m_process);
}

void ProcessExit::endWork(int code, std::chrono::milliseconds bound)
{
    const QDeadlineTimer deadline = within(bound);
    AtEnd &e = atEnd();
    std::vector<QThreadPool *> pools;
    std::vector<QProcess *> children;
    {
        std::lock_guard lock(e.mutex);
        pools = e.pools;
        children = e.children;
    }
    // Everything is asked at once, then waited for: the bound is for all of it together.
    for (QProcess *child : children)
        if (child->state() != QProcess::NotRunning)
            child->terminate();
    for (QProcess *child : children) {
        if (child->state() == QProcess::NotRunning)
            continue;
        if (!child->waitForFinished(int(std::max<qint64>(1, deadline.remainingTime())))) {
            child->kill();
            child->waitForFinished(1000);
        }
    }
    bool ended = OwnedThread::stopAndJoinAll(deadline);
    pools.insert(pools.begin(), QThreadPool::globalInstance());
    for (QThreadPool *pool : pools) {
        // Waiting for a pool also ends its idle threads.
        if (!pool->waitForDone(int(std::max<qint64>(0, deadline.remainingTime())))) {
            qCWarning(lcExit) << "work on the thread pool" << pool->objectName() << "did not end in time";
            ended = false;
        }
    }
    // Threads the pools' last work started.
    ended = OwnedThread::stopAndJoinAll(QDeadlineTimer(std::max<qint64>(0, deadline.remainingTime()))) && ended;
    if (!ended) {
        qCWarning(lcExit) << "work still runs at the end; the process ends without waiting for it";
        endNow(code);
    }
}

int ProcessExit::finish(int code, std::chrono::milliseconds bound)
{
    Watchdog &w = watchdog();
    {
        std::lock_guard lock(w.mutex);
        w.stopping = true;
    }
    w.stop.notify_all();
    if (w.thread.joinable())
        w.thread.join();
    if (!OwnedThread::stopAndJoinAll(within(bound)))
        endNow(code);
    return code;
}
