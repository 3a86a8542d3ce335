#pragma once

#include "app/core/SecretStore.h"

#include <QCoroTask>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QUuid>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class ProfileStore;

// The profile store's side of a keyring that cannot give the profile list: the profile in use that
// waits for it, how the keyring last answered the list, the desktop's unlock prompt, and a quiet
// check now and then until the keyring answers. Belongs to one ProfileStore; main thread.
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
    };

    // Between two quiet checks of the keyring while it has not given the list.
    static constexpr std::chrono::seconds recheckInterval {5};

    // `listStatus` is how the keyring answered the store's first reading of the list; `waiting` the
    // profile that could not be opened then. Begins watching when either asks for it.
    KeyringWait(ProfileStore &profiles, std::shared_ptr<SecretStore> secrets, std::shared_ptr<Clock> clock,
        SecretStore::Status listStatus, std::optional<WaitingProfile> waiting);
    ~KeyringWait() override;

    const std::optional<WaitingProfile> &waitingProfile() const { return m_waiting; }
    SecretStore::Status listStatus() const { return m_listStatus; }
    bool isUnlocking() const { return m_unlocking; }

    // Asks the keyring to unlock (the desktop's own prompt; one prompt for every caller while it is
    // open) and reads the list again once it is. The keyring's answer: success when unlocked.
    QCoro::Task<SecretStore::Status> unlock();
    // Makes sure the keyring can be written: asks for the unlock when it is locked.
    QCoro::Task<SecretStore::Status> open();
    // Reads the list again, asking for the unlock when the keyring is locked, and opens the waiting
    // profile once it is listed.
    QCoro::Task<void> retry();

    // Reads the list; takes it when the keyring answered, else keeps the one there is. Forgets the
    // waiting profile when the keyring answered without it. True when the keyring gave the list.
    bool readList();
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
    void setWaiting(std::optional<WaitingProfile> waiting);
    // `byItself`: nobody asked for it right now, so `m_opensNow` has its say until the switch is made.
    QCoro::Task<void> openListedWaitingProfile(bool byItself);
    bool opensNow() const { return !m_opensNow || m_opensNow(); }
    // Checks quietly now and then while the keyring has not given the list or a profile waits.
    void watch();
    bool needsWatching() const;
    void recheck();

    ProfileStore &m_profiles;
    std::shared_ptr<SecretStore> m_secrets;
    std::shared_ptr<Clock> m_clock;
    std::optional<WaitingProfile> m_waiting;
    SecretStore::Status m_listStatus = SecretStore::Status::success;
    bool m_unlocking = false;
    // The open prompt's answer, for every caller that asks while it is open.
    std::shared_ptr<QPromise<SecretStore::Status>> m_unlockAnswer;
    bool m_watching = false;
    bool m_openingWaiting = false;
    std::function<bool()> m_opensNow;
};
