#pragma once

#include "app/core/SecretStore.h"

#include <QFuture>
#include <functional>
#include <memory>

template <typename T> class QPromise;

// The desktop's unlock prompt and everyone who waits on it: one prompt at a time, which a second
// asker joins, answered once, either by the prompt itself or as soon as the keyring is seen open
// meanwhile (unlocked or made elsewhere; `seenOpen`). The prompt itself is then left to the
// desktop: dismissing it from here can bring the keyring daemon down, and once the keyring is open
// whatever the user answers changes nothing.
class KeyringUnlock
{
public:
    using Status = SecretStore::Status;
    // Shows the prompt and waits for the user's answer; runs on a thread of its own.
    using Prompt = std::function<Status()>;

    // Copies share the one prompt.
    KeyringUnlock();

    // The answer of the prompt open now, or of `prompt` opened for this. The prompt may stay open
    // for minutes: it gets a thread of its own, so the store's thread keeps answering meanwhile;
    // `stop` asks it to end at the process's end (called on the thread that ends the process).
    QFuture<Status> ask(Prompt prompt, std::function<void()> stop);
    // The keyring was found open: whoever waits on the prompt hears `success` now.
    void seenOpen();

    struct State;

private:
    std::shared_ptr<State> m_state;
};
