#include "app/core/OwnedThread.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

struct OwnedThread::State
{
    std::thread thread;
    std::function<void()> stop;
    bool ended = false; // under the registry's mutex
    bool joined = false; // under the registry's mutex
};

namespace {

struct Registry
{
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<std::shared_ptr<OwnedThread::State>> threads;
};

// Never destroyed: threads let go may still end while the program's statics go.
Registry &registry()
{
    static auto *const instance = new Registry;
    return *instance;
}

// Takes the ended threads nobody holds any longer out of the registry (the caller holds its
// mutex); they are joined once it is let go, since what the work leaves behind may take it too.
std::vector<std::shared_ptr<OwnedThread::State>> sweep(Registry &r)
{
    std::vector<std::shared_ptr<OwnedThread::State>> done;
    std::erase_if(r.threads, [&done](const std::shared_ptr<OwnedThread::State> &state) {
        if (!state->ended || state.use_count() > 1)
            return false;
        state->joined = true;
        done.push_back(state);
        return true;
    });
    return done;
}

void joinAll(const std::vector<std::shared_ptr<OwnedThread::State>> &done)
{
    for (const auto &state : done)
        state->thread.join();
}

} // namespace

OwnedThread::OwnedThread(std::function<void()> work, std::function<void()> stop)
    : m_state(std::make_shared<State>())
{
    m_state->stop = std::move(stop);
    Registry &r = registry();
    std::vector<std::shared_ptr<State>> done;
    {
        std::lock_guard lock(r.mutex);
        done = sweep(r);
        r.threads.push_back(m_state);
        m_state->thread = std::thread([state = m_state.get(), work = std::move(work)] {
            work();
            Registry &r = registry();
            std::lock_guard lock(r.mutex);
            state->ended = true;
            r.ended.notify_all();
        });
    }
    joinAll(done);
}

OwnedThread::OwnedThread(OwnedThread &&other) noexcept
    : m_state(std::move(other.m_state))
{ }

OwnedThread &OwnedThread::operator=(OwnedThread &&other) noexcept
{
    if (this != &other) {
        join();
        m_state = std::move(other.m_state);
    }
    return *this;
}

OwnedThread::~OwnedThread()
{
    join();
}

bool OwnedThread::isRunning() const
{
    if (!m_state)
        return false;
    std::lock_guard lock(registry().mutex);
    return !m_state->ended;
}

void OwnedThread::join()
{
    if (!m_state)
        return;
    const std::shared_ptr<State> state = std::move(m_state);
    Registry &r = registry();
    // Its own last owner going on the thread itself (the work held it): the process's end joins it.
    if (state->thread.get_id() == std::this_thread::get_id())
        return;
    {
        std::unique_lock lock(r.mutex);
        r.ended.wait(lock, [&state] { return state->ended; });
        if (state->joined)
            return;
        state->joined = true;
        std::erase(r.threads, state);
    }
    state->thread.join();
}

void OwnedThread::release()
{
    m_state.reset();
    Registry &r = registry();
    std::vector<std::shared_ptr<State>> done;
    {
        std::lock_guard lock(r.mutex);
        done = sweep(r);
    }
    joinAll(done);
}

bool OwnedThread::stopAndJoinAll(QDeadlineTimer deadline)
{
    Registry &r = registry();
    std::vector<std::shared_ptr<State>> threads;
    {
        std::lock_guard lock(r.mutex);
        threads = r.threads;
    }
    // Outside the lock: a stop may wait for its thread's own lock.
    for (const auto &state : threads)
        if (state->stop)
            state->stop();
    std::unique_lock lock(r.mutex);
    const auto allEnded
        = [&r] { return std::ranges::all_of(r.threads, [](const auto &state) { return state->ended; }); };
    while (!allEnded()) {
        if (deadline.hasExpired())
            break;
        r.ended.wait_for(lock, std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime())));
    }
    std::vector<std::shared_ptr<State>> done;
    std::erase_if(r.threads, [&done](const std::shared_ptr<State> &state) {
        if (!state->ended)
            return false;
        state->joined = true;
        done.push_back(state);
        return true;
    });
    const bool none = r.threads.empty();
    lock.unlock();
    joinAll(done);
    return none;
}

int OwnedThread::running()
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    return int(std::ranges::count_if(r.threads, [](const auto &state) { return !state->ended; }));
}
