#pragma once

#include "app/model/Profile.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

class ProfileStore;

// Lists every profile to rename, re-picture or delete it, with a way to a new profile. Deleting
// goes through the store, which switches away from the active profile first. Idle, editing (the
// editor open), confirming (the alert open) or deleting (everything disabled).
class ManageProfilesSheet : public QObject
{
    Q_OBJECT
public:
    ManageProfilesSheet(ProfileStore &store, std::function<void()> onClose, std::function<void()> onNewProfile,
        QObject *parent = nullptr);

    ProfileStore &store() const { return m_store; }
    const QList<Profile> &profiles() const;
    const std::optional<Profile> &editing() const { return m_editing; }
    const std::optional<Profile> &pendingDelete() const { return m_pendingDelete; }
    bool deleting() const { return m_deleting; }
    // Why the last delete did not happen.
    const std::optional<QString> &deleteError() const { return m_deleteError; }
    // What is known of a delete the keyring did not confirm: that it waits for the keyring, then
    // what became of it once the keyring answered (also when that was while the sheet was closed).
    const std::optional<QString> &deleteNote() const { return m_deleteNote; }
    // The profile's deletion waits for the keyring to confirm it: listed, not deletable meanwhile.
    bool deletionUnconfirmed(const Profile &profile) const;
    static QString unconfirmedCaption();
    // A delete waits for the keyring to be unlocked (the desktop's prompt is open); the sheet stays
    // usable meanwhile.
    bool waitingForKeyring() const;
    static QString waitingForKeyringText();

    // The profile in use when Brevano last ran, still waiting for the keyring, as its row shows it
    // after the others (its name once known, else "Profile you used last"); it can be neither
    // edited nor deleted until it is open. None while no profile waits.
    std::optional<Profile> waitingProfile() const;
    static QString waitingCaption();
    // While the keyring has not given the list: that the list may lack profiles, and why.
    std::optional<QString> keyringNote() const;

    QString mainProfileName() const;
    bool isActive(const Profile &profile) const;
    static bool isMain(const Profile &profile);
    bool canDelete(const Profile &profile) const;
    QString deleteTooltip(const Profile &profile) const;
    QString deleteTitle() const;
    QString deleteMessage() const;
    QString mainProfileNote() const;
    static QString intro();

    void close();
    void newProfile();
    void edit(const Profile &profile);
    void finishEditing();
    void requestDelete(const Profile &profile);
    void cancelDelete();
    QCoro::Task<void> deleteConfirmed();
    void clearDeleteError();

Q_SIGNALS:
    void changed();

private:
    ProfileStore &m_store;
    std::function<void()> m_onClose;
    std::function<void()> m_onNewProfile;
    std::optional<Profile> m_editing;
    std::optional<Profile> m_pendingDelete;
    bool m_deleting = false;
    bool m_waitingForKeyring = false;
    std::optional<QString> m_deleteError;
    std::optional<QString> m_deleteNote;
};
