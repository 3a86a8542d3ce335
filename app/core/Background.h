#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// Runs blocking work (file copies, key derivation, large parses) on the shared thread pool and
// resumes the awaiting coroutine on its own thread when it is done. An exception thrown by the
// work is rethrown to the awaiting coroutine unchanged, so callers catch the same typed errors
// they would catch from a direct call. The work must not touch model objects: hand it plain values.
// `pool` is another pool for work that must not hold the program's exit (which waits for the shared
// pool), such as copies into a folder that may hang.
template <typename Work>
auto runInBackground(Work work, QThreadPool *pool = nullptr) -> QCoro::Task<std::invoke_result_t<Work>>
{
    using Result = std::invoke_result_t<Work>;
    struct Outcome
    {
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value {};
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    (pool ? pool : QThreadPool::globalInstance())->start([outcome, promise, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                outcome->value = true;
            } else {
                outcome->value.emplace(work());
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
        promise->finish();
    });
    co_await future;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(*outcome->value);
}
