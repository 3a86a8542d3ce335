#pragma once

#include "app/core/SecretStore.h"

#include <QObject>
#include <QString>

class ProfileStore;
class WaitingProfileGate;

// Keeps the user told while the keyring keeps Brevano from its profiles or its secrets: the profile
// in use that waits for the keyring (which one, why, and that the main profile is open meanwhile),
// a keyring that cannot give the profile list, or one that a read could not tell from after a good
// start (locked, not answering, or none made yet). Its button reads again and, for a locked
// keyring, asks the desktop for the unlock (or, with none yet, to create one). Once the keyring
// lists the waiting profile while the user is in the middle of something (`gate`), the notice says
// it is ready and Open opens it. Follows the store and `KeyringAnswers`; main thread.
class KeyringNotice : public QObject
{
    Q_OBJECT
public:
    explicit KeyringNotice(ProfileStore &profiles, WaitingProfileGate *gate = nullptr, QObject *parent = nullptr);

    bool shown() const;
    QString title() const;
    // What waits, why, and what the user can do; empty while not shown.
    QString message() const;
    // Not while the desktop's unlock prompt is open (its answer comes by itself), nor Open while a
    // publish or release runs (no switch can happen then).
    bool canRetry() const;
    static QString retryTitle();
    // "Open" for a profile ready to open, else what the keyring waits for: Unlock, Create Keyring
    // or Try Again.
    QString actionTitle() const;
    // The waiting profile can be opened now: good news, not a warning.
    bool isReady() const { return ready(); }

    // How the waiting profile is named in a sentence: its name once the keyring has given it, else
    // "the profile you used last" (the name lives in the keyring item).
    static QString waitingProfileName(const ProfileStore &profiles);

    void retry();

Q_SIGNALS:
    void changed();

private:
    QString mainProfileName() const;
    bool ready() const;
    // Why the keyring cannot tell: the list's status while the list is not whole, else the last
    // doubt of any read.
    SecretStore::Status keyringStatus() const;
    QString doubtMessage() const;

    ProfileStore &m_profiles;
    WaitingProfileGate *m_gate;
};
