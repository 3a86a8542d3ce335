#pragma once

#include "app/core/SecretStore.h"
#include "app/model/Profile.h"

#include <QList>

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUuid>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class ProfileStore;

// The profile store's side of a keyring that cannot tell: the profile in use that waits for it, how
// the keyring last answered the list, the desktop's unlock prompt, and a quiet check now and then
// for as long as the list is not whole, a profile waits or any read could not tell
// (`KeyringAnswers`). A check that finds the keyring answering says so to `KeyringAnswers`, so every
// screen that could not tell reads again. Belongs to one ProfileStore; main thread.
class KeyringWait : public QObject
{
    Q_OBJECT
public:
    // The profile that was in use when Brevano last ran and could not be opened at start because
    // the keyring could not give the profile list (locked, not answering, none running).
    struct WaitingProfile
    {
        QUuid id;
        // Known once the keyring has listed it (a switch to it failed); none before.
        std::optional<QString> name;
        // Why the list could not be read: locked, notAnswering or unavailable; success once it was
        // read and the switch to the profile failed (`failure` says why).
        SecretStore::Status reason = SecretStore::Status::locked;
        std::optional<QString> failure;

        friend bool operator==(const WaitingProfile &, const WaitingProfile &) = default;
    };

    // Between two quiet checks of the keyring while it has not given the list.
    static constexpr std::chrono::seconds recheckInterval {5};

    // How the store's first reading of the list stands: `pending` while it has not answered (it
    // answers through `takeFirstListing`); `state` the keyring's state when that reading asked it
    // already (else it is asked here).
    struct Start
    {
        bool pending = false;
        std::optional<SecretStore::Status> state;
    };

    // `listStatus` is how the keyring answered the store's first reading of the list; `waiting` the
    // profile that could not be opened then. Begins watching when either asks for it.
    KeyringWait(ProfileStore &profiles, std::shared_ptr<SecretStore> secrets, std::shared_ptr<Clock> clock,
        SecretStore::Status listStatus, std::optional<WaitingProfile> waiting, Start start);
    ~KeyringWait() override;

    const std::optional<WaitingProfile> &waitingProfile() const { return m_waiting; }
    SecretStore::Status listStatus() const { return m_listStatus; }
    // The first reading of the list has not answered: nothing is known of the keyring yet, and
    // nothing asks it meanwhile (the reading is bounded by the store).
    bool isListPending() const { return m_listPending; }
    // The first reading's answer, made off the main thread: taken as `readList` takes its own,
    // and the profile that waited for it opens as after an unlock.
    void takeFirstListing(
        SecretStore::Status listStatus, std::optional<QList<Profile>> profiles, SecretStore::Status state);
    bool isUnlocking() const { return m_unlockers > 0; }
    // The Secret Service has no keyring yet to keep secrets in (reads find nothing kept, writes are
    // refused): the user may create one (`unlock`).
    // Whoever learnt it (a check, the prompt, a refused write) told `KeyringAnswers`.
    bool hasNoKeyring() const;
    // The user was asked to create a keyring and did not (cancelled the desktop's prompt).
    bool creationDeclined() const { return m_creationDeclined; }

    // Asks the keyring to unlock (the desktop's own prompt, which the secret store shares among its
    // askers) and reads the list again once it is. With no keyring yet, asks the desktop to create
    // one. The keyring's answer: success when unlocked (or created), locked when the prompt was
    // cancelled, noKeyring when none was created. An unlock made elsewhere meanwhile, seen by a
    // check, ends the wait too.
    QCoro::Task<SecretStore::Status> unlock();
    // Makes sure the keyring can be written: asks for the unlock when it is locked, or to create
    // one when there is none yet.
    QCoro::Task<SecretStore::Status> open();
    // Reads the list again, asking for the unlock when the keyring is locked (or to create one when
    // there is none), and opens the waiting profile once it is listed.
    QCoro::Task<void> retry();

    // Reads the list; takes it when the keyring answered, else keeps the one there is. Forgets the
    // waiting profile when the keyring answered without it. True when the keyring gave the list.
    bool readList();
    // Whether the keyring waits for the user (a password to unlock it, or one to create it).
    static bool asksUser(SecretStore::Status status);
    // Opens the waiting profile once it is listed (from the event loop), when `opensNow` lets it.
    void startOpeningWaitingProfile();
    // Whether the waiting profile may open by itself now (`ProfileStore::setOpensWaitingProfileNow`).
    void setOpensNow(std::function<bool()> now) { m_opensNow = std::move(now); }
    // The profile in use was chosen (a switch): nothing waits any longer.
    void endWaiting();

Q_SIGNALS:
    // `waitingProfile`, `listStatus` or `isUnlocking` changed.
    void changed();

private:
    void setListStatus(SecretStore::Status status);
    // `readList`'s work on a list read (a ProfileStore::Listing).
    bool takeList(SecretStore::Status status, std::optional<QList<Profile>> profiles);
    void setWaiting(std::optional<WaitingProfile> waiting);
    // `byItself`: nobody asked for it right now, so `m_opensNow` has its say until the switch is made.
    QCoro::Task<void> openListedWaitingProfile(bool byItself);
    bool opensNow() const { return !m_opensNow || m_opensNow(); }
    // Checks quietly now and then while the keyring has not given the list or a profile waits.
    void watch();
    bool needsWatching() const;
    void recheck();
    // What a check or the prompt found out about the keyring, for `KeyringAnswers` and
    // `hasNoKeyring`.
    void heard(SecretStore::Status status);

    ProfileStore &m_profiles;
    std::shared_ptr<SecretStore> m_secrets;
    std::shared_ptr<Clock> m_clock;
    std::optional<WaitingProfile> m_waiting;
    SecretStore::Status m_listStatus = SecretStore::Status::success;
    // Askers waiting for the prompt's answer.
    int m_unlockers = 0;
    bool m_creationDeclined = false;
    bool m_watching = false;
    bool m_listPending = false;
    bool m_openingWaiting = false;
    std::function<bool()> m_opensNow;
};
