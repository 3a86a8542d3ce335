#pragma once

#include "app/core/Background.h"
#include "app/core/CancelToken.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <type_traits>

// A check that runs again on every keystroke, whose answer counts only while it is the latest one
// started: starting another (or `cancel`) cancels the one running, and the answer of a try that is
// no longer the latest is dropped. The owner cancels it when it goes.
class LatestTry
{
public:
    LatestTry() = default;
    LatestTry(const LatestTry &) = delete;
    LatestTry &operator=(const LatestTry &) = delete;
    ~LatestTry() { cancel(); }

    // The token of a new try; the one running before is cancelled.
    std::shared_ptr<CancelToken> begin()
    {
        cancel();
        m_current = CancelToken::make();
        return m_current;
    }
    // Whether the try of `token` is still the latest; if so it is over now and its answer counts.
    bool finish(const std::shared_ptr<CancelToken> &token)
    {
        if (!token || token != m_current)
            return false;
        m_current.reset();
        return true;
    }
    // Cancels the running try, if any; none is latest then.
    void cancel()
    {
        if (m_current)
            m_current->cancel();
        m_current.reset();
    }
    bool running() const { return m_current != nullptr; }

    // Runs `work(token)` off the window's thread as a new try (`owner` owns this object). Answers
    // what the work gave when its try is still the latest once it is done and the owner is still
    // there; none when a newer try, `cancel` or the owner's end came first, or the work stopped at
    // its cancelled token. Any other error of the work passes on.
    template <typename Work>
    auto run(QObject *owner, Work work)
        -> QCoro::Task<std::optional<std::invoke_result_t<Work, std::shared_ptr<CancelToken>>>>
    {
        using Answer = std::invoke_result_t<Work, std::shared_ptr<CancelToken>>;
        const QPointer<QObject> alive(owner);
        const std::shared_ptr<CancelToken> token = begin();
        std::optional<Answer> answer;
        try {
            answer.emplace(co_await runInBackground([work = std::move(work), token] { return work(token); }));
        } catch (const Cancelled &) {
            co_return std::nullopt;
        }
        // Gone with its owner: not looked at again.
        if (!alive || !finish(token))
            co_return std::nullopt;
        co_return answer;
    }

private:
    std::shared_ptr<CancelToken> m_current;
};
