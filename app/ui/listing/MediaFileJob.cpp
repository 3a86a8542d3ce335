/*
 * Runs file work in a coroutine and folds its outcome into a card's state, `finish` taking the
 * optional text that `run` returns.
 */
#include "app/ui/listing/MediaFileJob.h"

#include "app/core/Background.h"
#include "app/core/UserFacing.h"

void MediaFileState::finish(const std::optional<QString> &failure)
{
    if (failure) {
        lastError = failure;
        return;
    }
    // Moves on success alone, so a failed job gives the picture views no new key.
    ++refreshToken;
    lastError.reset();
}

namespace MediaFileJob {

QCoro::Task<std::optional<QString>> run(std::function<void()> work)
{
    try {
        auto job = runInBackground(std::move(work));
        co_await std::move(job);
    } catch (const std::exception &error) {
        co_return UserFacing::report(error, UserFacing::Activity::file);
    }
    co_return std::nullopt;
}

} // namespace MediaFileJob
