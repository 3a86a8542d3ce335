#pragma once

#include "app/core/BrevanoError.h"

#include <QObject>

#include <atomic>
#include <memory>

// The one cancellation error: long runs throw it when their token is cancelled, and callers tell
// it apart from real failures (a cancel is never reported as an error to the user).
class Cancelled : public BrevanoError
{
public:
    Cancelled()
        : BrevanoError(QStringLiteral("Cancelled."))
    {
    }
};

// Shared flag that a long run checks between steps. Cancelling emits `cancelled()` so an
// in-flight network reply can be aborted at once. Copy the shared pointer, not the object.
class CancelToken : public QObject
{
    Q_OBJECT
public:
    static std::shared_ptr<CancelToken> make() { return std::make_shared<CancelToken>(); }

    bool isCancelled() const noexcept { return m_cancelled.load(); }

    void cancel()
    {
        if (!m_cancelled.exchange(true))
            Q_EMIT cancelled();
    }

    // Throws `Cancelled` when the token is cancelled; a null token never cancels.
    static void check(const std::shared_ptr<CancelToken> &token)
    {
        if (token && token->isCancelled())
            throw Cancelled();
    }

Q_SIGNALS:
    void cancelled();

private:
    std::atomic<bool> m_cancelled{false};
};
