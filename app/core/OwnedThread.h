#pragma once

#include <QDeadlineTimer>
#include <functional>
#include <memory>

// A thread outside any pool that the process's end waits for, so nothing it touches is freed under
// it. Its owner joins it, or lets it go (`release`) when it cannot wait (the thread is inside a call
// that cannot be cancelled); either way `ProcessExit::endWork` asks every thread still running to
// stop (its `stop`) and waits for it, within a bound.
class OwnedThread
{
public:
    OwnedThread() = default;
    // Starts `work` on a thread of its own. `stop` asks it to end soon; it is called on the thread
    // that ends the process, while the work may still run.
    explicit OwnedThread(std::function<void()> work, std::function<void()> stop = {});
    OwnedThread(OwnedThread &&other) noexcept;
    OwnedThread &operator=(OwnedThread &&other) noexcept;
    OwnedThread(const OwnedThread &) = delete;
    OwnedThread &operator=(const OwnedThread &) = delete;
    // Joins, unless released.
    ~OwnedThread();

    bool isRunning() const;
    // Waits for the work to end.
    void join();
    // Leaves the thread to the process's end, which waits for it.
    void release();

    // For the process's end: asks every thread still running to stop, then waits until all have
    // ended or the deadline passes, and joins those that ended. True when none is left.
    static bool stopAndJoinAll(QDeadlineTimer deadline);
    // The threads started and not joined yet.
    static int running();

    struct State;

private:
    std::shared_ptr<State> m_state;
};
