#pragma once

#include "app/model/Profile.h"
#include "app/ui/kit/AlertPresenter.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

class ProfileStore;

// The profile menu of the main window: the active profile on a capsule button, a menu of every
// profile to switch to, and entries for a new profile and for managing them. It re-reads the list
// when it comes on screen and whenever the application becomes active again.
class ProfileSwitcher : public QObject
{
    Q_OBJECT
public:
    ProfileSwitcher(ProfileStore &store, std::function<void()> onNewProfile, std::function<void()> onManageProfiles,
        QObject *parent = nullptr);

    ProfileStore &store() const { return m_store; }
    // The listed profile that is active; the built-in main profile when none is.
    Profile activeProfile() const;
    const QList<Profile> &profiles() const;
    bool isActive(const Profile &profile) const;
    bool isEnabled() const;
    double opacity() const { return isEnabled() || busyText() ? 1.0 : 0.5; }
    QString tooltip() const;
    QString accessibleName() const;
    // While a switch waits for the old profile's work (its copies to the vault folder): what it
    // waits for; none otherwise. The capsule shows it in place of the name.
    std::optional<QString> busyText() const;
    // A switch that failed (the new profile's store could not be opened, another Brevano holds
    // it); told through `switchFailed`.
    const std::optional<QString> &switchError() const { return m_switchError; }

    // Switches to the profile. When the active profile's changes cannot be saved, nothing is
    // switched and `unsavedChangesQuestionRequested` asks what to do. A profile whose deletion
    // waits for the keyring is not switched to, and `switchFailed` says why.
    QCoro::Task<void> choose(QUuid id);
    // The question asked when the changes cannot be saved before a switch; `cause` says why.
    static Alert unsavedChangesQuestion(const QString &cause);
    // Its answer (a button of the question): Switch Without Saving, or Retry (which asks again
    // while saving still fails). An answer to a question that has gone already does nothing.
    QCoro::Task<void> answerUnsavedChanges(QUuid id, int button);
    // The profile whose switch waits for an answer to the question; none while nothing is asked.
    const std::optional<QUuid> &askingFor() const { return m_askingFor; }
    // Switches the store to the profile; the text to show when the switch failed, else nothing
    // (a refused switch, while a run is busy, is no failure).
    static QCoro::Task<std::optional<QString>> switchReporting(ProfileStore &store, QUuid id);
    void newProfile();
    void manageProfiles();
    // On screen, and each time the application becomes active.
    void refresh();

    // The profile in use when Brevano last ran, still waiting for the keyring: the menu lists it
    // after the others (its name once known, else "Profile you used last") saying so, and
    // choosing it tries again. None while no profile waits.
    std::optional<QString> waitingItem() const;
    // The waiting profile is listed and waits for nothing but the user's Open.
    bool waitingIsReady() const;
    // While the keyring has not given the list and no profile waits (so the menu may lack
    // profiles): an item saying so, which tries again (asking for the unlock when it is locked).
    // With no keyring yet, an item that asks the desktop to create one.
    std::optional<QString> keyringItem() const;
    // New Profile… can work: there is a keyring to keep the profile in.
    bool canCreateProfile() const;
    // Reads the list again, asking for the unlock when the keyring is locked.
    QCoro::Task<void> retryKeyring();
    void clearSwitchError();

Q_SIGNALS:
    void changed();
    // The switch to `id` waits for an answer to `unsavedChangesQuestion(cause)`.
    void unsavedChangesQuestionRequested(QUuid id, const QString &cause);
    // The changes were saved while the question was open (the save notice's Retry, an autosave
    // once space is back): nothing would be lost any more, so the question goes and the switch
    // goes on by itself.
    void unsavedChangesQuestionResolved();
    // A switch failed; `switchError` says why.
    void switchFailed();

private:
    QCoro::Task<void> switchTo(QUuid id, bool discardUnsaved);
    void startAsking(QUuid id);
    void stopAsking();
    void savedWhileAsking();

    ProfileStore &m_store;
    std::function<void()> m_onNewProfile;
    std::function<void()> m_onManageProfiles;
    std::optional<QString> m_switchError;
    std::optional<QUuid> m_askingFor;
    QMetaObject::Connection m_savedWhileAsking;
};
