#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

class QFile;
class QSocketNotifier;
class UserDefaults;

// Erases of vault copies that the user asked for with a project's deletion. Each is written down in
// the settings before it is tried, with the vault folder and what tells the vault's own drive (its
// mark, and the mount that held it), and stays there until it is made: an erase that finds the
// drive away, another drive at its place or a folder that refuses waits, and is made once the
// vault's own drive is back: at the next start, whenever a drive is mounted or unmounted, and after
// a copy into the vault went through. Meanwhile the vault's listing and restore pass over the copy.
// Main thread, but for the static reads.
class VaultErasures : public QObject
{
    Q_OBJECT
public:
    // The settings key, for every profile (an erase outlives a switch): an array of
    // {"project", "profile", "folder", "mark", "mount"}.
    static QString settingKey() { return QStringLiteral("vaultErasesWaiting"); }

    struct Entry
    {
        QUuid project;
        QUuid profile;
        QString folder; // the vault folder the copy lies in
        QString mark; // the vault's mark when the erase was asked for; empty when none was known
        QString mount; // the mount that held the folder; empty when not known
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    enum class Outcome {
        erased, // or there was nothing left to erase
        driveAway, // the vault folder's drive isn't connected
        notTheVault, // the folder at its place isn't the vault: another drive's mark, none, a damaged one
        failed, // the folder refused (another writer, no permission, a full disk)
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
    // Blocking: one try of an erase; removes nothing from the list. Any thread.
    static Attempt attempt(const Entry &entry, UserDefaults *defaults = nullptr);
    // What the user reads of an erase that waits.
    static QString waitingText(const Attempt &attempt, const QString &projectName);

    // Tests: other settings than the standard ones.
    void setDefaults(UserDefaults *defaults);

Q_SIGNALS:
    // A waiting erase was made.
    void erased(const QUuid &project);

private:
    UserDefaults &defaults() const;
    static void store(UserDefaults &defaults, const QList<Entry> &entries);
    void add(const Entry &entry);
    void drop(const Entry &entry);

    UserDefaults *m_defaults = nullptr;
    bool m_running = false;
    bool m_again = false;
    QFile *m_mounts = nullptr;
    QSocketNotifier *m_notifier = nullptr;
};
