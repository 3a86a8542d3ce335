#pragma once

#include "app/core/CancelToken.h"
#include "app/core/Clock.h"

#include <QCoroTask>
#include <QString>
#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// Prompt and request conventions shared by the AI writers. Stateless.
namespace AIWriting {

// The English name of a store locale code as prompts write it ("English (United States)"); the
// code itself when no name is known.
QString languageName(const QString &localeCode);
// The name of the locale in its own language, or an empty text when none is known.
QString nativeLanguageName(const QString &localeCode);

// The clock the writers pause on: the given one, else the real one.
inline std::shared_ptr<Clock> clockOr(const std::shared_ptr<Clock> &clock)
{
    return clock ? clock : Clock::system();
}

// Runs `attempt` up to max(1, attempts) times and returns the first success. After failure k
// (not the last) it pauses k × 0.6 s on the clock. Cancellation (the token, checked before each
// attempt, or an attempt that throws Cancelled) ends the loop with Cancelled at once; otherwise
// the last attempt's error is thrown unchanged.
template <typename T>
QCoro::Task<T> retrying(int attempts, std::function<QCoro::Task<T>()> attempt, std::shared_ptr<Clock> clock,
    std::shared_ptr<CancelToken> cancel)
{
    const int n = std::max(1, attempts);
    const std::shared_ptr<Clock> pauses = clockOr(clock);
    std::exception_ptr last;
    for (int number = 1; number <= n; ++number) {
        CancelToken::check(cancel);
        try {
            auto task = attempt();
            co_return co_await std::move(task);
        } catch (const Cancelled &) {
            throw;
        } catch (...) {
            last = std::current_exception();
        }
        if (number < n) {
            const std::chrono::milliseconds pause(600 * number);
            auto sleep = pauses->sleep(pause);
            co_await std::move(sleep);
        }
    }
    std::rethrow_exception(last);
}

// One request through the router with a system text and no picture unless given. Ends with
// Cancelled when the token was cancelled while the request ran.
QCoro::Task<QString> ask(QString prompt, std::optional<QByteArray> image, int maxTokens, QString system,
    std::shared_ptr<CancelToken> cancel);

// One attempt of a writer: the request and the reading of its answer (which may throw).
template <typename T>
QCoro::Task<T> askAndRead(QString prompt, std::optional<QByteArray> image, int maxTokens, QString system,
    std::function<T(const QString &)> read, std::shared_ptr<CancelToken> cancel)
{
    auto request = ask(prompt, image, maxTokens, system, cancel);
    const QString answer = co_await std::move(request);
    co_return read(answer);
}

// The attempt loop around `askAndRead`.
template <typename T>
QCoro::Task<T> askRetrying(int attempts, QString prompt, std::optional<QByteArray> image, int maxTokens,
    QString system, std::function<T(const QString &)> read, std::shared_ptr<CancelToken> cancel,
    std::shared_ptr<Clock> clock)
{
    std::function<QCoro::Task<T>()> attempt = [prompt, image, maxTokens, system, read, cancel] {
        return askAndRead<T>(prompt, image, maxTokens, system, read, cancel);
    };
    auto loop = retrying<T>(attempts, attempt, clock, cancel);
    co_return co_await std::move(loop);
}

} // namespace AIWriting
