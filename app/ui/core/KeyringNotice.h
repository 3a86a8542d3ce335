#pragma once

#include "app/core/KeyringPromises.h"
#include "app/core/SecretStore.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class CredentialSet;
class ProfileStore;
class WaitingProfileGate;

// Keeps the user told while the keyring keeps Brevano from its profiles or its secrets: the profile
// in use that waits for the keyring (which one, why, and that the main profile is open meanwhile),
// a keyring that cannot give the profile list, or one that a read could not tell from after a good
// start (locked, not answering, or none made yet). Its button reads again and, for a locked
// keyring, asks the desktop for the unlock (or, with none yet, to create one). Once the keyring
// lists the waiting profile while the user is in the middle of something (`gate`), the notice says
// it is ready and Open opens it. Once the keyring answers, a change it had not confirmed and then
// turned out not to have made is told here as well (OK puts it away), since the screen that made
// it may be closed by then. Follows the store, `KeyringAnswers` and `KeyringPromises`; main thread.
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
    // "Open" for a profile ready to open, "OK" for changes not made, else what the keyring waits
    // for: Unlock, Create Keyring or Try Again.
    QString actionTitle() const;
    // The waiting profile can be opened now: good news, not a warning.
    bool isReady() const { return ready(); }
    // Only news that went well is told (a waiting save made, a change of the last run that landed).
    bool isGoodNews() const;

    // How the waiting profile is named in a sentence: its name once the keyring has given it, else
    // "the profile you used last" (the name lives in the keyring item).
    static QString waitingProfileName(const ProfileStore &profiles);
    // What a change the keyring did not make was, in words ("saving the AI token", "deleting the
    // App Store Connect key “Main”"); empty for changes the user is told of elsewhere or that
    // hold nothing of the user's.
    QString changeName(const KeyringPromises::Change &change) const;
    // Where the change can be made again ("Settings → AI").
    QString redoPlace(const KeyringPromises::Change &change) const;

    void retry();

Q_SIGNALS:
    void changed();

private:
    // The keyring keeps something from the user now (a waiting profile, a doubt).
    bool keyringShown() const;
    // What is told once the keyring answered: changes not made, the changes an earlier run left
    // unconfirmed at its quit, a waiting token save made.
    struct Told
    {
        // `notMade`: named in one sentence with the others; the rest are sentences of their own.
        // `unsure`: a change of the last run whose item is there, which may be an older one.
        enum class Kind { notMade, notMadeOwn, unsure, atQuit, good };
        QString sentence;
        Kind kind = Kind::notMade;
    };
    bool tellsNotMade() const { return !keyringShown() && !m_told.isEmpty(); }
    void tell(const QString &sentence, Told::Kind kind);
    void settled(const KeyringPromises::Settled &settled);
    // The credential row a secret's change belongs to, in the profile open now.
    std::shared_ptr<CredentialSet> credentialOf(const KeyringPromises::Change &change) const;
    QString keyringDoubtMessage() const;
    QString mainProfileName() const;
    bool ready() const;
    // Why the keyring cannot tell: the list's status while the list is not whole, else the last
    // doubt of any read.
    SecretStore::Status keyringStatus() const;
    QString doubtMessage() const;

    ProfileStore &m_profiles;
    WaitingProfileGate *m_gate;
    QList<Told> m_told;
};
