#pragma once

#include "app/core/CancelToken.h"
#include "app/core/Clock.h"

#include <functional>
#include <memory>

// What every Google Play operation runs with besides its own arguments: the clock its waits and
// token times come from, the cancellation of the run it belongs to, and the jitter source of its
// back-off. Tests replace each of them.
// Operations take it without a default: a left-out `= {}` argument in a `co_await` statement is
// destroyed twice by GCC 12, so every caller names the context it passes.
struct PlayContext
{
    std::shared_ptr<Clock> clock = Clock::system();
    std::shared_ptr<CancelToken> cancel;
    // Seconds added to a back-off wait, 0 to 0.5; random when empty.
    std::function<double()> jitter;
    // Lets a key file's token_uri name a loopback host. Only tests set it: a key file must never
    // be able to send a signed assertion anywhere but Google.
    bool allowLoopbackTokenEndpoint = false;

    double nextJitter() const;
};
