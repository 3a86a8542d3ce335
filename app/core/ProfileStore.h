#pragma once

#include "app/core/BrevanoError.h"
#include "app/core/KeyringWait.h"
#include "app/core/PendingDeletions.h"
#include "app/core/ProfileLock.h"
#include "app/core/ProfileSwitchQueue.h"
#include "app/core/SecretStore.h"
#include "app/model/Profile.h"
#include "app/model/ProfileSpace.h"

#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class ModelContainer;
class PersistenceError;
class Project;
class UserDefaults;

// A failure of the profile store the user should hear about: a profile that could not be saved to
// the keyring, or a profile's data store that could not be opened even afresh.
class ProfileStoreError : public BrevanoError
{
public:
    using BrevanoError::BrevanoError;
};

// The profile is open in another running Brevano: only one process writes a profile's store.
class ProfileInUseError : public ProfileStoreError
{
public:
    ProfileInUseError(QString userMessage, ProfileSpace space)
        : ProfileStoreError(std::move(userMessage), QStringLiteral("profile lock held by another process"))
        , m_space(space)
    { }
    const ProfileSpace &space() const { return m_space; }

private:
    ProfileSpace m_space;
};

// A deleted profile left data behind: its keyring item and list entry are gone (it does not come
// back), but what the message names could not be removed.
class ProfileLeftoversError : public ProfileStoreError
{
public:
    using ProfileStoreError::ProfileStoreError;
};

// The keyring did not confirm the delete of the profile's own item (it did not answer in time; the
// delete may still land). Nothing else was removed: the profile stays listed, and once the keyring
// answers the deletion either finishes or the profile stays as it was (`deletionSettled`).
class ProfileDeletionUnconfirmedError : public ProfileStoreError
{
public:
    using ProfileStoreError::ProfileStoreError;
};

// The active profile's changes could not be saved, so it was not switched away from (they would be
// lost with its store); the message says why. Switching with `UnsavedChanges::discard` goes anyway.
class UnsavedChangesError : public ProfileStoreError
{
public:
    using ProfileStoreError::ProfileStoreError;
};

// The profile workspaces: the list of profiles (one keyring item each, so the list travels with
// the user's keyring), the active profile (its id in the user defaults) and the open store of the
// active profile. A busy count, raised by publish and release runs, blocks switching. One
// instance for the process (`shared`); tests make their own with an in-memory keyring.
// Main thread only.
class ProfileStore : public QObject
{
    Q_OBJECT
public:
    // Keyring service of the profile list (never scoped to a profile) and the defaults key of the
    // active profile.
    static QString profilesService();
    static QString activeIDKey();

    // Takes the active profile's lock and opens its store; throws ProfileInUseError when another
    // running Brevano holds the profile, ProfileStoreError when the store cannot be opened. When the
    // keyring cannot give the list, the saved profile waits for it (`waitingProfile`) and the main
    // profile opens meanwhile; `clock` paces the quiet checks for the keyring's answer.
    explicit ProfileStore(std::shared_ptr<SecretStore> secrets, UserDefaults &defaults, QObject *parent = nullptr);
    ProfileStore(std::shared_ptr<SecretStore> secrets, UserDefaults &defaults, std::shared_ptr<Clock> clock,
        QObject *parent = nullptr);

    // The first reading of the list, made off the main thread (`readFirstListing`).
    struct FirstListing;
    // Opens on a first reading of the list that may not have answered yet. Answered already, it is
    // taken as the other constructors take their own reading. Not yet: the main profile opens at
    // once, a saved other profile waits for the answer (`isListPending`), and nothing is told of
    // the keyring until it answers; then the list is taken, and the profile that waited opens as
    // after an unlock.
    ProfileStore(std::shared_ptr<SecretStore> secrets, UserDefaults &defaults, std::shared_ptr<Clock> clock,
        QFuture<FirstListing> firstListing, QObject *parent = nullptr);
    // The program's start begins its first reading of the list here (before the window is made);
    // `shared` then opens on it. Without it, `shared` reads the list itself.
    static void beginStartListing();
    ~ProfileStore() override;
    static ProfileStore &shared();

    const QList<Profile> &profiles() const { return m_profiles; }
    const QUuid &activeID() const { return m_activeID; }
    ModelContainer *container() const { return m_container.get(); }
    int busyCount() const { return m_busyCount; }

    // What a switch does with changes of the old profile that cannot be saved.
    using UnsavedChanges = ProfileSwitchQueue::UnsavedChanges;
    // Makes the profile active; does nothing when it already is, while a run is busy, or for an
    // id that is neither listed nor the default. Throws ProfileStoreError (the old profile stays
    // active) when the new profile's store cannot be opened, ProfileInUseError when another
    // running Brevano holds it, UnsavedChangesError when the old profile's changes cannot be
    // saved (unless they are to be discarded). The old profile's lock goes once the new one is
    // active. Begins only once the caller has returned to the event loop, so what asked for it
    // (the content the switch rebuilds) is never torn down under its own call.
    // One switch at a time: asked for while one runs (it waits for the old profile's work), a
    // switch to the same profile joins it and hears its outcome; one to another profile takes its
    // place (the latest choice wins) and the earlier caller returns without a word.
    QCoro::Task<void> switchTo(QUuid id, UnsavedChanges unsaved = UnsavedChanges::keep);
    // A switch is under way (from its request until the new profile is active or it gave up).
    bool isSwitching() const { return m_switches->isSwitching(); }
    // Adds a profile (not switching to it), under `id` when one is given. Throws SecretStoreError
    // when the keyring refuses the write, SecretWriteUnconfirmed when it did not confirm it (the
    // profile may be kept all the same: the list read once the keyring answers tells); the list
    // is then unchanged. A second call with the same id rewrites the same item.
    Profile createProfile(const QString &name, std::optional<QByteArray> imageData, QUuid id = {});
    // Renames and re-pictures a listed profile; throws SecretStoreError (list unchanged) when the
    // keyring refuses the write, SecretWriteUnconfirmed when it did not confirm it.
    void updateProfile(const QUuid &id, const QString &name, std::optional<QByteArray> imageData);
    // Removes a profile with its folder, store, keyring items and scoped settings. Refused for the
    // default profile, and for the active one while a run is busy. Throws ProfileInUseError
    // (nothing removed) when another running Brevano holds the profile, SecretStoreError (nothing
    // removed) when the keyring is locked or cannot answer (`openKeyring` first asks for the unlock)
    // or refuses to remove the profile's own item, which goes first. Once that item is gone every
    // other removal is tried and checked; ProfileLeftoversError names what could not be removed.
    // When the keyring does not confirm that item's delete, throws ProfileDeletionUnconfirmedError
    // and keeps the profile listed, its data and lock held, until the keyring answers again: then
    // the item is looked for, and the deletion finishes whole if it is gone or is dropped if it is
    // still there (`deletionSettled` either way). Every deletion is written down in the settings
    // before the keyring is asked, so one that has not ended when Brevano quits is looked at the
    // same way at the next start, once the keyring answers.
    QCoro::Task<void> deleteProfile(Profile profile);
    // A deletion of this profile waits for the keyring to confirm it (also one an earlier run
    // wrote down and the keyring has not told of yet).
    bool deletionUnconfirmed(const QUuid &id) const;
    // What a switch to a profile whose deletion waits is told instead.
    static QString deletionWaitsMessage(const QString &profileName);
    // What a deletion that waited for the keyring is told as once it settled: finished (in this
    // run, or at a start after the keyring made it with Brevano gone), or not made at all.
    static QString deletionFinishedMessage(const QString &profileName, bool afterQuit);
    static QString deletionNotMadeMessage(const QString &profileName);
    // What became of the deletions that waited for the keyring (the last one's, or one line each
    // when several ended before it was told), for the profile sheets or the window to tell
    // (until `clearDeletionNews`).
    const std::optional<QString> &deletionNews() const { return m_deletionNews; }
    void clearDeletionNews();
    // Reloads the list from the keyring; falls back to the default profile when the active one
    // has vanished (deleted on another computer). A keyring that cannot answer keeps the list as it
    // is; one that answers with the waiting profile opens it. Never asks for the keyring's password.
    void refresh();

    // The profile that was in use when Brevano last ran and could not be opened at start because
    // the keyring could not give the profile list (locked, not answering, none running). The main
    // profile is open meanwhile; the waiting one opens as soon as the keyring answers with it, and
    // nothing of it (its keyring item, folder, settings, "profile.activeID") is touched meanwhile.
    using WaitingProfile = KeyringWait::WaitingProfile;
    const std::optional<WaitingProfile> &waitingProfile() const { return m_keyring->waitingProfile(); }
    // How the keyring answered the last reading of the profile list: success when it gave the list,
    // so `profiles` is whole; otherwise the list may lack profiles that the keyring holds.
    SecretStore::Status listStatus() const { return m_keyring->listStatus(); }
    // The desktop's unlock prompt, asked for by this store, is open.
    bool isUnlocking() const { return m_keyring->isUnlocking(); }
    // The wait for the keyring itself, for what the window tells about it.
    const KeyringWait &keyring() const { return *m_keyring; }
    // The first reading of the list has not answered yet: the list holds the main profile only,
    // and the keyring has told nothing yet.
    bool isListPending() const { return m_keyring->isListPending(); }
    // Asks the keyring to unlock (the desktop's own prompt; one prompt for every caller while it is
    // open, also ended by an unlock made elsewhere) and reads the list again once it is. With no
    // keyring yet, asks the desktop to create one. The keyring's answer: success when unlocked.
    QCoro::Task<SecretStore::Status> unlockKeyring();
    // Makes sure the keyring can be written before a change of the profiles: asks for the unlock
    // when it is locked (or, with no keyring yet, for one to be created). success when it can;
    // otherwise why not (the change should not be made).
    QCoro::Task<SecretStore::Status> openKeyring();
    // Try Again: reads the list again, asking for the unlock when the keyring is locked, and opens
    // the waiting profile once it is listed. Failures stay in `waitingProfile` and `listStatus`.
    QCoro::Task<void> retryKeyring();
    // Asked whenever the waiting profile could open by itself, the keyring having listed it (a
    // quiet check, a refresh, the answer of an unlock prompt), and again once the old profile's
    // work before the switch is done: false leaves it waiting, listed, until the user opens it
    // with Try Again (`retryKeyring`). Without one it opens at once. The window installs it.
    void setOpensWaitingProfileNow(std::function<bool()> now);
    // Between two quiet checks of the keyring while it has not given the list.
    static constexpr std::chrono::seconds recheckInterval = KeyringWait::recheckInterval;
    void beginBusy();
    void endBusy();
    // Closes the active profile's store (what is still pending is saved) and gives up the
    // profile's lock: the last step of the application's shutdown, once nothing uses the store.
    // Afterwards `container()` is null.
    void close();

    // Second starts of the profile are answered from now on (the window they bring forward is
    // there); until then they find the holder still starting and wait for it.
    void answerSecondStarts();
    // The application is shutting down: a second start is told so and waits for the lock to go,
    // rather than bringing a window back.
    void answerQuitting();

    // Work that must finish while the old profile is still current (pending vault uploads); the
    // vault installs it. Awaited by every switch before the new store opens, after the old
    // profile's open changes are saved (so what they schedule is part of it). A switch that does
    // not go on after it (a run started meanwhile, the new profile cannot be opened) tells with
    // `switchAbandoned`.
    void setBeforeSwitch(std::function<QCoro::Task<void>()> flush);
    // Removes a deleted profile's vault folder; the vault installs it. Its failure is ignored.
    void setRemoveVaultFolder(std::function<QCoro::Task<void>(ProfileSpace)> remove);

    // The list in the keyring: the default profile first (its stored copy, else the built-in one),
    // then the others oldest first. Nothing when the keyring cannot be read.
    static std::optional<QList<Profile>> loadProfiles(SecretStore &secrets);
    // The same with the keyring's answer: `profiles` is set only when it gave the list (`status`
    // success); otherwise `status` says why not (locked, not answering, none running, a failure).
    struct Listing
    {
        SecretStore::Status status = SecretStore::Status::success;
        std::optional<QList<Profile>> profiles;
    };
    static Listing readProfiles(SecretStore &secrets);
    // The list and, when the keyring gave it, the keyring's state (whether there is a keyring yet).
    struct FirstListing
    {
        Listing listing;
        SecretStore::Status state = SecretStore::Status::success;
    };
    // Reads the list on a thread of its own, so that a keyring that does not answer never holds
    // the caller; begun as early in the start as the keyring can be asked.
    static QFuture<FirstListing> readFirstListing(std::shared_ptr<SecretStore> secrets);
    // Writes the profile's item (add or update; an earlier item is replaced only once the new one
    // is stored). Throws SecretStoreError when refused, SecretWriteUnconfirmed when not confirmed.
    static void saveProfile(SecretStore &secrets, const Profile &profile);

    // Why a store was set aside and opened afresh, and where the old files went.
    struct StoreRecovery
    {
        QString reason;
        QStringList movedFiles;
    };
    struct OpenedStore
    {
        std::unique_ptr<ModelContainer> container;
        std::optional<StoreRecovery> recovery;
    };
    // Opens the space's store, creating its folder first. A store shown to be damaged is moved
    // aside (never deleted) and a fresh one is opened; if that fails too, throws ProfileStoreError.
    // Any other failure (a full disk, a folder that cannot be written, a lock) throws
    // ProfileStoreError naming the cause and leaves the files as they are.
    static OpenedStore makeContainer(const ProfileSpace &space);
    // What the user reads when the store at `storePath` could not be opened and was left alone.
    static QString openFailureMessage(const PersistenceError &error, const QString &storePath);
    // Renames the store file and its companion files (-wal, -shm, -journal) beside it with a
    // timestamp ("<name>.unreadable-<yyyyMMdd-HHmmss>"); returns the new paths. Other entries of
    // the folder stay.
    static QStringList moveStoreFilesAside(const QString &storePath);
    // Deletes a non-default profile's folder (only the very folder `folder` records: anything else
    // at its place stays), its profile-scoped keyring items and settings, going on past a removal
    // that fails. What could not be removed, in words for the user; empty when everything went.
    static QStringList eraseProfileData(SecretStore &secrets, UserDefaults &defaults, const ProfileSpace &space,
        const PendingDeletions::Folder &folder);
    // The name to store: trimmed; "Untitled profile" when nothing is left.
    static QString displayName(const QString &name);
    // A JPEG (quality 0.85) of the image file, at most 256 px on its longer side, orientation
    // applied; nothing when the file is not a readable image.
    static std::optional<QByteArray> pictureData(const QString &imagePath);

    // The active profile's library folder and a project's folder in it (composed, not created).
    static QString libraryFolder();
    static QString projectFolder(const Project &project);
    static QString projectFolder(const QUuid &projectID);
    // Old device-size folder name to the device-family folder name used now.
    static const QMap<QString, QString> &deviceFolderMap();
    // Folds the device folders of earlier layouts into the current ones; never fails.
    static void migrateDeviceFolders(const Project &project);
    static void migrateDeviceFolders(const QString &projectFolder);
    // Moves what the family folder lacks from the old folder's locale folders into it.
    static void mergeFolder(const QString &oldFolder, const QString &familyFolder);

    // How the active profile's store was set aside when it was opened, for the screens to tell
    // the user; nothing when it opened as it was.
    const std::optional<StoreRecovery> &lastRecovery() const { return m_lastRecovery; }

    // What a second start tells when the Brevano holding the profile does not answer it, and when
    // it is still quitting after the start has waited for it.
    static QString unansweredHolderMessage(const ProfileSpace &space);
    static QString quittingHolderMessage(const ProfileSpace &space);
    // What a second start tells when the Brevano holding the profile runs where it cannot be
    // asked from here (another session, or a runtime folder that cannot be used).
    static QString unreachableHolderMessage(const ProfileSpace &space);
    // What a second start tells while it waits for the Brevano that is quitting with the profile,
    // and while it waits for one that is still starting.
    static QString waitingForQuittingHolderMessage();
    static QString waitingForStartingHolderMessage();

Q_SIGNALS:
    void profilesChanged();
    void activeIDChanged();
    void containerChanged();
    void busyCountChanged();
    // `waitingProfile`, `listStatus` or `isUnlocking` changed.
    void keyringChanged();
    void storeRecovered(const ProfileStore::StoreRecovery &recovery);
    // A switch gave up after the work before it (`setBeforeSwitch`) had run: the old profile is
    // still active, and what that work set aside for the switch takes up again.
    void switchAbandoned();
    // A second start of the active profile asked for this process's window.
    void comeForwardRequested();
    // The first reading of the list answered (only for a store opened before it did).
    void firstListingHeard();
    // A deletion that waited for the keyring ended: `deleted` when the profile went (`deletionNews`
    // says so, or what it left behind), else it is listed and can be deleted again.
    void deletionSettled(const Profile &profile, bool deleted);
    // `isSwitching` changed.
    void switchingChanged();

private:
    friend class KeyringWait;

    // Who asked for a switch: the user (a menu, a sheet, Open), or the store by itself (the
    // waiting profile's quiet opening, the fall-back to the main profile).
    using Origin = ProfileSwitchQueue::Origin;
    // `switchTo` for either origin. One by itself never takes the place of the user's, and gives
    // up, as a run starting would make it, when `goesOn` says no after the work before the switch.
    QCoro::Task<void> switchTo(QUuid id, UnsavedChanges unsaved, Origin origin, std::function<bool()> goesOn = {});
    // The switch under way, to whichever profile it is asked for last (the queue's runner).
    QCoro::Task<void> runSwitch();
    // Whether the switch, as asked for now, is not (or no longer) to be made.
    bool refuses(const ProfileSwitchQueue::Request &request) const;
    void setProfiles(QList<Profile> profiles);
    // The space's lock, wired to `comeForwardRequested`; throws ProfileInUseError when another
    // process holds it, ProfileStoreError when it cannot be taken at all.
    std::unique_ptr<ProfileLock> takeLock(const ProfileSpace &space, const QString &profileName);
    // The constructors' work: the saved profile opened on the list's first reading (none yet
    // while it is pending).
    void open(std::optional<Listing> listing, std::optional<SecretStore::Status> state);
    // The error of a lock that was not taken for want of a file or a writable place.
    static ProfileStoreError lockRefusal(const ProfileLock::Attempt &attempt, const ProfileSpace &space);
    // The refusal of a deletion whose folder is not a folder of the profile's own (a link, a file,
    // another user's folder at its place).
    static ProfileStoreError notOwnFolderRefusal(const Profile &profile);
    // Everything of a profile whose own item is gone: its list entry, data, settings and vault
    // folder. Throws ProfileLeftoversError naming what could not be removed.
    QCoro::Task<void> finishDeletion(
        Profile profile, std::unique_ptr<ProfileLock> erasing, PendingDeletions::Folder folder);
    // Looks again at the deletions the keyring did not confirm, once it answers.
    void settleUnconfirmedDeletions();
    // The same from the event loop, once the keyring has given the list at start (the vault's
    // hooks are installed by then).
    void settleUnconfirmedDeletionsLater();
    QCoro::Task<void> settleDeletion(PendingDeletions::Settled settled);
    void addDeletionNews(const QString &news);

    std::shared_ptr<SecretStore> m_secrets;
    UserDefaults &m_defaults;
    std::shared_ptr<Clock> m_clock;
    QList<Profile> m_profiles;
    QUuid m_activeID;
    std::unique_ptr<ProfileLock> m_lock; // before the container: released after it closes
    std::unique_ptr<ModelContainer> m_container;
    int m_busyCount = 0;
    std::optional<StoreRecovery> m_lastRecovery;
    std::function<QCoro::Task<void>()> m_beforeSwitch;
    std::function<QCoro::Task<void>(ProfileSpace)> m_removeVaultFolder;
    ProfileSwitchQueue *m_switches = nullptr;
    bool m_answering = false;
    bool m_quitting = false;
    std::unique_ptr<KeyringWait> m_keyring;
    PendingDeletions m_deletions;
    std::optional<QString> m_deletionNews;
};
