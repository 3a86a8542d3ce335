#pragma once

#include "app/core/OwnFolder.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

class ProfileStore;
class QFile;
class QSocketNotifier;
class UserDefaults;

// Erases of vault copies that the user asked for with a project's deletion. Each is written down in
// the settings before it is tried, with the vault folder and what tells the vault's own drive (its
// mark, and the mount that held it), and stays there until it is made: an erase that finds the
// drive away, another drive at its place or a folder that refuses waits, and is made once the
// vault's own drive is back: at the next start, whenever a drive is mounted or unmounted, and after
// a copy into the vault went through. Meanwhile the vault's listing and restore pass over the copy.
// An erase removes only the copy it recorded: in the folder that carries the vault's own mark,
// reached through no link, the same folder (device and inode) as when it was asked for where it
// was there then, and never while its project is in the library. A record that fails a check (a
// settings file edited by hand or copied from elsewhere) is dropped and nothing of it is removed.
// Main thread, but for the static reads.
class VaultErasures : public QObject
{
    Q_OBJECT
public:
    // The settings key, for every profile (an erase outlives a switch): an array of
    // {"project", "profile", "folder", "mark", "mount", "copy": {"device", "inode"}}.
    static QString settingKey() { return QStringLiteral("vaultErasesWaiting"); }

    struct Entry
    {
        QUuid project;
        QUuid profile;
        QString folder; // the vault folder the copy lies in
        QString mark; // the vault's mark when the erase was asked for; empty when none was known
        QString mount; // the mount that held the folder; empty when not known
        // The copy as it stood when the erase was asked for; none when it could not be looked at
        // then (the drive away), or in the records of earlier versions.
        std::optional<OwnFolder::Identity> copy;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    enum class Outcome {
        erased, // or there was nothing left to erase
        driveAway, // the vault folder's drive isn't connected
        notTheVault, // the folder at its place isn't the vault: another drive's mark, none, a damaged one
        failed, // the folder refused (another writer, no permission, a full disk)
        // Whether the project is in its profile's library can't be told here (that profile isn't
        // the open one): the erase waits for it.
        libraryClosed,
        // The record fails a check (no vault mark to prove the folder, a link or another user's
        // folder at the copy's place, another copy than the one recorded, a project still in the
        // library): dropped, nothing removed.
        dropped,
    };
    struct Attempt
    {
        Outcome outcome = Outcome::erased;
        // For notTheVault: whether the folder carries another vault's mark (else none that reads).
        bool anotherMark = false;
        QString reason; // for failed: why, in the user's words
    };

    explicit VaultErasures(QObject *parent = nullptr);
    ~VaultErasures() override;
    static VaultErasures &shared();

    // Writes down the erase of the project's copy in the current profile's vault folder, then tries
    // it. Answers what to tell the user when the erase has to wait; nothing when it is done, or when
    // no vault folder is chosen (nothing was copied anywhere).
    QCoro::Task<std::optional<QString>> erase(QUuid projectID, QString projectName);

    // Tries every erase that waits; what still cannot be made keeps waiting. Never fails. A call
    // while a run is under way makes that run look once more.
    QCoro::Task<void> finishWaiting();
    // From now on, `finishWaiting` whenever the mount table changes (a drive comes or goes).
    void watchMounts();
    bool watchesMounts() const { return m_notifier != nullptr; }

    // The erases written down, in the given settings (the standard ones by default). Any thread.
    static QList<Entry> waiting(UserDefaults *defaults = nullptr);
    // The projects of the profile whose copy waits to be erased. Any thread.
    static QSet<QUuid> heldFor(const QUuid &profile, UserDefaults *defaults = nullptr);
    // The project is in the library again and its copy is being made anew: that copy is not the
    // one to erase. Any thread.
    static void supersede(const QUuid &profile, const QUuid &project, UserDefaults *defaults = nullptr);
    // Blocking: one try of an erase; removes nothing from the list. `inLibrary` tells whether the
    // project is in its profile's library (nothing: not known here). Any thread.
    static Attempt attempt(const Entry &entry, UserDefaults *defaults, std::optional<bool> inLibrary);
    // Blocking: the copy an erase would remove, where it stands in the vault's own folder now.
    static std::optional<OwnFolder::Identity> copyIdentity(const Entry &entry, UserDefaults *defaults = nullptr);

    // Whether a profile's library holds a project; nothing where that library isn't open here.
    // Main thread. Until one is set nothing is known, and no erase that waits is made.
    using LibraryCheck = std::function<std::optional<bool>(const QUuid &profile, const QUuid &project)>;
    static void setLibraryCheck(LibraryCheck check);
    // The check over the library the profile store has open.
    static void followLibrary(ProfileStore &profiles);
    // What the user reads of an erase that waits.
    static QString waitingText(const Attempt &attempt, const QString &projectName);

    // Tests: other settings than the standard ones.
    void setDefaults(UserDefaults *defaults);

Q_SIGNALS:
    // A waiting erase was made.
    void erased(const QUuid &project);

private:
    UserDefaults &defaults() const;
    static std::optional<bool> inLibrary(const Entry &entry);
    // The checks before an erase removes anything, on `copy` (the copy's place below the entry's
    // folder): the outcome when it cannot go on now, else nothing, with the copy as it stands.
    static std::optional<Attempt> check(
        const Entry &entry, UserDefaults *defaults, const OwnFolder &copy, OwnFolder::Look &look);
    static void store(UserDefaults &defaults, const QList<Entry> &entries);
    void add(const Entry &entry);
    void drop(const Entry &entry);

    UserDefaults *m_defaults = nullptr;
    bool m_running = false;
    bool m_again = false;
    QFile *m_mounts = nullptr;
    QSocketNotifier *m_notifier = nullptr;
};
