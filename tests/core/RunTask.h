/*
 * Lets plain test code run a coroutine to its end and get its value or its exception. The task is
 * awaited in a wrapper that catches everything, so the wait itself sees no throw; the exception is
 * rethrown afterwards.
 */
#pragma once

#include <QCoroTask>
#include <exception>
#include <optional>

namespace coretest {

// Waits for a task and rethrows what it threw (QCoro's own waitFor never returns when the task
// throws).
template <typename T> T runTask(QCoro::Task<T> task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        auto wrapper = [](QCoro::Task<T> inner, std::exception_ptr *caught) -> QCoro::Task<void> {
            try {
                co_await std::move(inner);
            } catch (...) {
                *caught = std::current_exception();
            }
        };
        QCoro::waitFor(wrapper(std::move(task), &error));
        if (error)
            std::rethrow_exception(error);
    } else {
        // Optional, so T needs no default constructor. Without an error it has been filled, which
        // makes the dereference below valid.
        std::optional<T> value;
        auto wrapper
            = [](QCoro::Task<T> inner, std::exception_ptr *caught, std::optional<T> *out) -> QCoro::Task<void> {
            try {
                out->emplace(co_await std::move(inner));
            } catch (...) {
                *caught = std::current_exception();
            }
        };
        // The wrapper writes through pointers to these locals, which outlive it because waitFor
        // blocks until it ends.
        QCoro::waitFor(wrapper(std::move(task), &error, &value));
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
}

} // namespace coretest
