#pragma once

#include <QCoroTask>
#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace testsupport {

// Runs the task to its end in a nested event loop and returns its value or throws its error
// (QCoro's own waitFor never returns from a task that throws).
template <typename T> T runTask(QCoro::Task<T> &&task)
{
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        auto runner = [&failure](QCoro::Task<T> inner) -> QCoro::Task<void> {
            try {
                co_await std::move(inner);
            } catch (...) {
                failure = std::current_exception();
            }
        };
        QCoro::waitFor(runner(std::move(task)));
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<T> value;
        auto runner = [&failure, &value](QCoro::Task<T> inner) -> QCoro::Task<void> {
            try {
                value.emplace(co_await std::move(inner));
            } catch (...) {
                failure = std::current_exception();
            }
        };
        QCoro::waitFor(runner(std::move(task)));
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*value);
    }
}

// The error of type E that the task ends with; fails the test when it ends otherwise.
template <typename E, typename T> E errorOf(QCoro::Task<T> &&task)
{
    try {
        runTask(std::move(task));
    } catch (const E &error) {
        return error;
    } catch (const std::exception &other) {
        ADD_FAILURE() << "ended with another error: " << other.what();
        throw;
    }
    ADD_FAILURE() << "ended without an error";
    throw std::runtime_error("no error");
}

} // namespace testsupport
