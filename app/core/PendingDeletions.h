#pragma once

#include "app/core/OwnFolder.h"
#include "app/core/ProfileLock.h"
#include "app/model/Profile.h"

#include <QJsonArray>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>
#include <vector>

class SecretStore;
class UserDefaults;

// The profile deletions under way whose keyring delete of the profile's own item is not known to
// have been made. Each is written down in the settings (the profile's id, name and folder) before
// the keyring is asked, so a delete the keyring makes after Brevano has quit is finished at the
// next start rather than leaving the profile's data on disk, named nowhere. A deletion that ends
// (done, refused, settled) is crossed out. Main thread.
class PendingDeletions
{
public:
    // The settings key of the written-down deletions; the same in every profile.
    static QString recordKey();

    // What a record says of the profile's folder as it stood when the deletion was written down.
    // Only the very folder recorded is ever removed: one put at its place since (a link to the
    // user's files, another folder) stays, and so does whatever stands there for a record of an
    // older version, which did not record it.
    struct Folder
    {
        enum class Kind {
            unknown, // recorded by an older version: nothing of the folder is removed
            none, // the profile had no folder
            recorded, // `identity`
        };
        Kind kind = Kind::unknown;
        OwnFolder::Identity identity;
    };
    // The profile's folder as it stands now; nothing when what stands at its place is not a folder
    // of this user's (a link, a file, another user's folder).
    static std::optional<Folder> folderOf(const QUuid &id);
    // Where the profile's folder is looked at: its profile root and the names below it.
    static OwnFolder openFolder(const QUuid &id);

    // Takes up the deletions an earlier run wrote down and did not end. A record whose folder is
    // not its profile's own folder under the profiles' root (a settings file edited or copied from
    // another place) is crossed out at once, and nothing of it is ever removed.
    explicit PendingDeletions(UserDefaults &defaults);

    // Writes the deletion down, before the keyring is asked to delete the profile's item, with the
    // folder it may remove.
    void record(const Profile &profile, const Folder &folder);
    // The deletion ended: its record goes (and a waiting one with it).
    void forget(const QUuid &id);
    // The keyring did not confirm the delete: the deletion waits for its answer, holding the
    // profile's lock meanwhile (no other Brevano opens it).
    void wait(const Profile &profile, const Folder &folder, std::unique_ptr<ProfileLock> lock);
    // A deletion of the profile waits (this run's, or one an earlier run wrote down).
    bool contains(const QUuid &id) const;
    bool isEmpty() const { return m_entries.empty(); }
    // Takes a waiting deletion out, to be made again; its record stays. The lock it holds (none
    // when none is held yet) and its folder; nothing when no such deletion waits.
    struct Retry
    {
        std::unique_ptr<ProfileLock> lock;
        Folder folder;
    };
    std::optional<Retry> takeForRetry(const QUuid &id);

    struct Settled
    {
        Profile profile;
        // Held while the rest is removed; none when the profile has no folder here (or not the
        // one recorded).
        std::unique_ptr<ProfileLock> lock;
        Folder folder;
        // The keyring no longer holds the profile's item: the deletion finishes. Else it was not
        // made, and the profile stays (its record is crossed out already).
        bool gone = false;
        // Written down by an earlier run of Brevano.
        bool earlierRun = false;
    };
    // Asks the keyring about each waiting deletion. Those it tells about are taken out: a profile
    // whose item is still there is crossed out; one whose item is gone stays written down until
    // its data is removed (`forget`). A deletion the keyring cannot tell about waits on, and so
    // does one of an earlier run whose profile another running Brevano holds.
    std::vector<Settled> settle(SecretStore &secrets);

    // Whether `folder` is the profile's own folder under the profiles' root, as written in a
    // record. Never for the main profile, which has no folder of its own.
    static bool isProfileFolder(const QUuid &id, const QString &folder);

private:
    struct Entry
    {
        Profile profile;
        std::unique_ptr<ProfileLock> lock;
        bool earlierRun = false;
        Folder folder;
    };
    QJsonArray records() const;
    void writeRecords(const QJsonArray &records);
    void dropRecord(const QUuid &id);

    UserDefaults &m_defaults;
    std::vector<Entry> m_entries;
};
