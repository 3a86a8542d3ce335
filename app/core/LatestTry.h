#pragma once

#include "app/core/CancelToken.h"

#include <memory>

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

private:
    std::shared_ptr<CancelToken> m_current;
};
