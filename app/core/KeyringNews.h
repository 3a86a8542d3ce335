#pragma once

#include "app/core/SecretStore.h"

#include "app/core/KeyringUnlock.h"

// What the keyring store learns without being asked, told on: a Secret Service that moved (a
// daemon started again, one back after none, or none any more) and how it answers now go to
// `KeyringAnswers`, so the window and the screens settle without anyone asking; a keyring found
// open (by a move or by any call) answers whoever waits on the unlock prompt.
class KeyringNews
{
public:
    // Copies tell the same askers.
    explicit KeyringNews(KeyringUnlock unlock);

    // The Secret Service is another one now, and answers `now` (the keyring's state).
    void serviceChanged(SecretStore::Status now);
    // A call found the default collection there and unlocked while a prompt may be open: it was
    // unlocked (or made) elsewhere.
    void seenOpen();

private:
    KeyringUnlock m_unlock;
};
