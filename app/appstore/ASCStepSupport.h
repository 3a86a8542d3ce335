#pragma once

#include "app/appstore/ASCUploader.h"
#include "app/core/CancelToken.h"
#include "app/core/Clock.h"

#include <QCoroTask>
#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <stdexcept>

// Shared plumbing of the publish steps. A coroutine may not await inside a catch handler, so the
// steps catch into an exception_ptr and look at it afterwards with these helpers.
// Build braced values (`Progress {…}`, `QJsonObject {{…}}`) before the statement that awaits:
// GCC 12 destroys such a temporary twice when it shares a full-expression with co_await.
namespace ASCUploader::StepSupport {

// Calls `use` with the exception held by `error`.
template <typename F> auto inspect(const std::exception_ptr &error, F &&use)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &caught) {
        return use(caught);
    } catch (...) {
        return use(std::runtime_error("unknown error"));
    }
}

inline bool isCancellation(const std::exception_ptr &error)
{
    return error
        && inspect(error, [](const std::exception &e) { return dynamic_cast<const Cancelled *>(&e) != nullptr; });
}

inline QCoro::Task<void> tell(const ProgressHandler &progress, Progress report)
{
    if (progress)
        co_await progress(std::move(report));
}

inline std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// The red apple and the cross that start the steps' progress and failure lines.
inline QString apple()
{
    return QStringLiteral("\U0001F34E ");
}

inline QString cross()
{
    return QStringLiteral("\u274C ");
}

// A group step that failed: a cancellation ends the run; anything else becomes the group's
// failure and a failed progress line "<flag> <code> <device><separator><message>".
inline QCoro::Task<void> groupFailed(const std::exception_ptr &failure, const TargetPlatform &platform,
    const LocaleCode &locale, const QString &separator, QList<GroupFailure> &failures, const ProgressHandler &progress)
{
    if (isCancellation(failure))
        throw Cancelled();
    const QString text
        = inspect(failure, [&platform](const std::exception &error) { return failureMessage(error, platform); });
    failures.append({platform, locale, text});
    const Progress line {cross() + LocaleCode::flag(locale) + QLatin1Char(' ') + locale.rawValue + QLatin1Char(' ')
            + displayName(platform) + separator + text,
        platform, locale, UploadMark::failed(text)};
    co_await tell(progress, line);
}

// Sleeps on the clock in short slices, so a cancel ends a long wait promptly.
inline QCoro::Task<void> pause(
    std::shared_ptr<Clock> clock, std::chrono::milliseconds duration, std::shared_ptr<CancelToken> cancel)
{
    constexpr std::chrono::milliseconds slice(250);
    while (duration.count() > 0) {
        CancelToken::check(cancel);
        const auto step = std::min(duration, slice);
        co_await clock->sleep(step);
        duration -= step;
    }
    CancelToken::check(cancel);
}

} // namespace ASCUploader::StepSupport
