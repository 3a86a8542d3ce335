/*
 * Checks that runInBackground runs its callable on another thread, resumes the awaiting coroutine
 * on the caller's thread, and passes on an exception the callable throws.
 */
#include "app/core/Background.h"

#include "tests/core/RunTask.h"

#include <QThread>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(Background, RunsOffTheCallingThreadAndResumesOnIt)
{
    QThread *caller = QThread::currentThread();
    QThread *worker = nullptr;
    QThread *resumed = nullptr;
    // The closure is a named local that outlives the run, because the coroutine still uses its
    // captures after it resumes.
    auto task = [&]() -> QCoro::Task<int> {
        const int value = co_await runInBackground([&worker] {
            worker = QThread::currentThread();
            return 42;
        });
        resumed = QThread::currentThread();
        co_return value;
    };
    EXPECT_EQ(coretest::runTask(task()), 42);
    EXPECT_NE(worker, caller);
    EXPECT_EQ(resumed, caller);
}

TEST(Background, PassesTheWorkersExceptionThrough)
{
    auto task = []() -> QCoro::Task<void> { co_await runInBackground([] { throw std::runtime_error("disk full"); }); };
    try {
        coretest::runTask(task());
        FAIL() << "expected the worker's error";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "disk full");
    }
}
