#include "app/core/ProcessExit.h"

#include <QSocketNotifier>
#include <atomic>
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

} // namespace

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

void ProcessExit::endWithin(std::chrono::milliseconds bound)
{
    released.store(true, std::memory_order_release);
    static std::atomic_flag armed = ATOMIC_FLAG_INIT;
    if (armed.test_and_set())
        return;
    std::thread([bound] {
        std::this_thread::sleep_for(bound);
        // Not flushed here: the main thread may hold the streams' lock where it hangs.
        std::_Exit(0);
    }).detach();
}

void ProcessExit::endNow()
{
    std::fflush(nullptr);
    std::_Exit(0);
}
