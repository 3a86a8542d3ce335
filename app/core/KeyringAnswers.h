#pragma once

#include "app/core/SecretStore.h"

#include <QObject>
#include <atomic>

// Where the program hears how the keyring answers its reads. A read that the keyring could not
// answer (locked, not answering, unavailable, failed) is noted here, so the window can say so and
// watch for the keyring to answer again whatever screen made the read; when a later call answers,
// every screen that could not tell reads again (`answeredAgain`).
//
// `note` may be called from any thread and never calls back into the caller: the signals are
// always delivered later, from the event loop of the thread the object lives in (the main one).
class KeyringAnswers : public QObject
{
    Q_OBJECT

public:
    static KeyringAnswers &shared();

    // The answer of one keyring call: `success` or `itemNotFound` say the keyring answered; any
    // other status is a doubt. `noKeyring` is an answer too (nothing is kept, truly), and also
    // tells that there is no keyring yet (`noKeyring()`).
    void note(SecretStore::Status status);
    // The keyring service is another one now (a daemon started again, one back after none, or
    // none any more), and `state` is how it answers (`SecretStore::state`): noted as an answer,
    // and a keyring that is there (open or locked) ends "no keyring yet".
    void serviceChanged(SecretStore::Status state);

    // The Secret Service answers but has no keyring to keep secrets in yet: reads that found
    // nothing found nothing because of that, so screens name the keyring rather than a missing
    // secret, and offer to create one. Told by whoever learns it (a write refused, the keyring's
    // state); ended once a keyring is there.
    bool noKeyring() const { return m_noKeyring.load(); }
    void setNoKeyring(bool none);

    // The last doubt noted and not answered since; `success` while the keyring answers.
    SecretStore::Status doubt() const { return m_doubt.load(); }
    bool inDoubt() const { return doubt() != SecretStore::Status::success; }

Q_SIGNALS:
    // A doubt began, changed its kind (locked → not answering) or ended.
    void doubtChanged();
    // The keyring answered after a doubt: whatever could not be told can be read again now.
    void answeredAgain();
    // `noKeyring` changed (a keyring made since also brings `answeredAgain`).
    void noKeyringChanged();

private:
    explicit KeyringAnswers(QObject *parent = nullptr);

    std::atomic<SecretStore::Status> m_doubt {SecretStore::Status::success};
    std::atomic<bool> m_noKeyring {false};
};
