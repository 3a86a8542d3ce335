#pragma once

#include <QObject>
#include <QString>

class ProfileStore;

// Keeps the user told while the keyring keeps Brevano from its profiles: the profile in use that
// waits for the keyring (which one, why, and that the main profile is open meanwhile), or a
// keyring that cannot give the profile list and the secrets at all. Try Again reads again and, for
// a locked keyring, asks the desktop for the unlock. Follows the store; main thread.
class KeyringNotice : public QObject
{
    Q_OBJECT
public:
    explicit KeyringNotice(ProfileStore &profiles, QObject *parent = nullptr);

    bool shown() const;
    QString title() const;
    // What waits, why, and what the user can do; empty while not shown.
    QString message() const;
    // Not while the desktop's unlock prompt is open (its answer comes by itself).
    bool canRetry() const;
    static QString retryTitle();

    // How the waiting profile is named in a sentence: its name once the keyring has given it, else
    // "the profile you used last" (the name lives in the keyring item).
    static QString waitingProfileName(const ProfileStore &profiles);

    void retry();

Q_SIGNALS:
    void changed();

private:
    QString mainProfileName() const;

    ProfileStore &m_profiles;
};
