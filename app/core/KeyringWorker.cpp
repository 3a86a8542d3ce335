#include "app/core/KeyringWorker.h"

#include <QLoggingCategory>
#include <condition_variable>
#include <deque>
#include <gio/gio.h>
#include <mutex>

Q_DECLARE_LOGGING_CATEGORY(lcKeyring)

namespace {

// Cancelled when the worker ends, so no call of its threads holds the program's exit: each thread
// sets the worker's own before its first call.
thread_local GCancellable *endingNow = nullptr;

} // namespace

struct KeyringWorker::State
{
    struct Job
    {
        std::function<void()> run;
        bool done = false;
        bool abandoned = false;
    };

    std::chrono::milliseconds bound;
    std::chrono::milliseconds recheck;
    Check check;
    Told told;
    std::mutex mutex;
    std::condition_variable wake; // for the worker's thread: a job, a check or the end
    std::condition_variable finished; // for callers: a job is done
    std::deque<std::shared_ptr<Job>> queue;
    bool notAnswering = false;
    bool busy = false;
    bool stopping = false;
    // The Secret Service's name has another owner (or none) since it was last looked at.
    bool moved = false;
    GCancellable *const cancel = g_cancellable_new();
    OwnedThread thread;

    ~State() { g_object_unref(cancel); }

    // The worker's end, or the process's: the thread stops, its call in flight is cancelled, and
    // callers still waiting hear at once.
    void stop()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            wake.notify_all();
            finished.notify_all();
        }
        g_cancellable_cancel(cancel);
    }

    // Remembers a keyring that did not answer (the caller holds `mutex`).
    void markNotAnswering()
    {
        if (notAnswering)
            return;
        qCWarning(lcKeyring) << "the keyring did not answer; keyring calls answer at once until it answers again";
        notAnswering = true;
        wake.notify_all();
        finished.notify_all();
    }

    // Asks the keyring's state with the callers' bound, off the lock (the caller holds it).
    Status checkNow(std::unique_lock<std::mutex> &lock)
    {
        busy = true;
        const int timeoutMs = static_cast<int>(bound.count());
        lock.unlock();
        const Status now = check(timeoutMs);
        lock.lock();
        busy = false;
        return now;
    }

    // The Secret Service is another process now (or none): a fresh connection, and its state told,
    // so the window and the screens settle without anyone asking (the caller holds `mutex`, which
    // is released meanwhile).
    void followMove(std::unique_lock<std::mutex> &lock)
    {
        moved = false;
        const Status now = checkNow(lock);
        if (stopping)
            return;
        if (now == Status::notAnswering)
            markNotAnswering();
        else
            notAnswering = false;
        lock.unlock();
        told(now);
        lock.lock();
    }

    void loop(GMainContext *own)
    {
        // libsecret's objects made on this thread deliver their signals here, not on whatever
        // thread runs the process's default main context; drained after each call.
        const auto drain = [own] {
            while (g_main_context_iteration(own, FALSE)) { }
        };
        std::unique_lock lock(mutex);
        // A first check as soon as the worker exists: a keyring that does not answer is then known
        // by the time the first call comes, or that call's wait ends with this check's.
        if (checkNow(lock) == Status::notAnswering)
            markNotAnswering();
        for (;;) {
            wake.wait(lock, [&] { return stopping || !queue.empty() || notAnswering || moved; });
            if (stopping)
                return;
            if (moved) {
                followMove(lock);
                drain();
                if (stopping)
                    return;
                continue;
            }
            if (!queue.empty()) {
                const std::shared_ptr<Job> job = queue.front();
                queue.pop_front();
                if (job->abandoned)
                    continue;
                busy = true;
                lock.unlock();
                job->run();
                drain();
                lock.lock();
                busy = false;
                job->done = true;
                finished.notify_all();
                continue;
            }
            // Not answering and nothing to do: see whether it answers again (a check is cancelled
            // when the worker ends).
            const Status now = checkNow(lock);
            if (stopping)
                return;
            if (now != Status::notAnswering) {
                qCInfo(lcKeyring) << "the keyring answers again";
                notAnswering = false;
                continue;
            }
            wake.wait_for(lock, recheck, [&] { return stopping || !queue.empty() || moved; });
        }
    }

    void main()
    {
        endingNow = cancel;
        GMainContext *const own = g_main_context_new();
        g_main_context_push_thread_default(own);
        loop(own);
        g_main_context_pop_thread_default(own);
        g_main_context_unref(own);
    }
};

KeyringWorker::KeyringWorker(std::chrono::milliseconds bound, std::chrono::milliseconds recheck, Check check, Told told)
    : m_state(std::make_shared<State>())
{
    m_state->bound = bound;
    m_state->recheck = recheck;
    m_state->check = std::move(check);
    m_state->told = std::move(told);
    const std::weak_ptr<State> stopped = m_state;
    m_state->thread = OwnedThread([state = m_state] { state->main(); }, [stopped] {
        if (const auto state = stopped.lock())
            state->stop();
    });
}

KeyringWorker::~KeyringWorker()
{
    bool busy = false;
    {
        std::lock_guard lock(m_state->mutex);
        busy = m_state->busy;
    }
    m_state->stop();
    if (busy)
        m_state->thread.release();
    else
        m_state->thread.join();
}

bool KeyringWorker::run(std::function<void()> work)
{
    auto job = std::make_shared<State::Job>();
    job->run = std::move(work);
    State &s = *m_state;
    std::unique_lock lock(s.mutex);
    if (s.notAnswering || s.stopping)
        return false;
    s.queue.push_back(job);
    s.wake.notify_all();
    // A keyring found not answering meanwhile (by another call or the first check) ends the wait
    // at once.
    if (!s.finished.wait_for(lock, s.bound, [&] { return job->done || s.notAnswering || s.stopping; }) || !job->done) {
        job->abandoned = true;
        // A worker (or process) that is ending is no sign of a keyring that does not answer.
        if (!s.stopping)
            s.markNotAnswering();
        return false;
    }
    return true;
}

SecretStore::Status KeyringWorker::answer(std::optional<Status> status)
{
    if (status && *status != Status::notAnswering)
        return *status;
    std::lock_guard lock(m_state->mutex);
    m_state->markNotAnswering();
    return Status::notAnswering;
}

bool KeyringWorker::givenUp() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->notAnswering;
}

void KeyringWorker::tryAgain()
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->notAnswering)
        qCInfo(lcKeyring) << "asked to try the keyring again";
    m_state->notAnswering = false;
}

void KeyringWorker::serviceMoved()
{
    std::lock_guard lock(m_state->mutex);
    m_state->moved = true;
    m_state->wake.notify_all();
}

void KeyringWorker::setBound(std::chrono::milliseconds bound)
{
    std::lock_guard lock(m_state->mutex);
    m_state->bound = bound;
}

GCancellable *KeyringWorker::ending()
{
    return endingNow;
}

KeyringWorker::Share KeyringWorker::share() const
{
    Share share;
    share.m_state = m_state;
    return share;
}

void KeyringWorker::Share::enter() const
{
    endingNow = m_state->cancel;
}

void KeyringWorker::Share::markNotAnswering() const
{
    std::lock_guard lock(m_state->mutex);
    m_state->markNotAnswering();
}

void KeyringWorker::Share::cancel() const
{
    g_cancellable_cancel(m_state->cancel);
}
