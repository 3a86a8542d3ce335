#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class ModelContext;
class ProfileStore;
class Project;
class UserDefaults;

// Keeps the vault up to date without the user asking: a change schedules an upload of the
// project, which starts once the project has been left alone for the debounce, so a burst of
// edits costs one upload. Every saved change of a project schedules one, wherever it was made (the
// store tells which projects a save wrote). The profile store flushes what waits before it
// switches profiles, so every upload goes to the vault folder of the profile it belongs to. Only
// saved work is copied: while the project's store holds changes that are not saved (which the user
// may still choose to drop), its upload waits for the next save.
//
// Nothing scheduled is lost: a project goes on its profile's list of copies still to make (a
// setting) when its upload is scheduled and leaves it only when a copy succeeds, so a quit, a
// crash, a cut flush or a store closed before its copy ran leaves it for the profile's next
// opening. A failed copy is kept per project for the screens (in the profile's settings too, so
// the next start tells it before its first try), and the project is tried again by itself, later
// each time, and at once when another copy gets through. A flush tries nothing again: what failed
// in it waits for its profile's next opening, or for `resume` when the switch it ran for did not
// go on. Main thread only.
class VaultSync : public QObject
{
    Q_OBJECT
public:
    using Upload = std::function<QCoro::Task<void>(std::shared_ptr<Project>)>;
    using Reporter = std::function<void(const std::exception &error, const QString &context)>;
    using Printer = std::function<void(const QString &line)>;

    static constexpr std::chrono::milliseconds debounce {3000};
    // How long a quit or a profile switch waits for the copies still to be written; the rest go
    // when the profile is next open.
    static constexpr std::chrono::milliseconds quitLimit {4000};
    // A failed copy is tried again after this, twice as long after each further failure, at most
    // the longest wait.
    static constexpr std::chrono::milliseconds firstRetry {30000};
    static constexpr std::chrono::milliseconds longestRetry {600000};

    // The profile-scoped user-defaults switch; missing (or not a Boolean) means on.
    static QString enabledKey() { return QStringLiteral("iCloudBackupEnabled"); }
    // The profile-scoped list of projects whose copy is still to be made.
    static QString leftOverKey() { return QStringLiteral("vaultCopiesLeft"); }
    // The profile-scoped failures of those copies: objects with "id", "name" and "message" (and
    // "asksForFolder" when only choosing the folder again goes on).
    static QString failedKey() { return QStringLiteral("vaultCopiesFailed"); }

    // A project whose latest copy failed.
    struct Failure
    {
        QUuid id;
        QString name;
        QString message; // why, in the user's words
        // Only choosing the vault folder again goes on (the folder at its place is not the vault,
        // or not known to be).
        bool asksForFolder = false;
        // Trying again can help (a drive may come back); false for a folder not known to be the
        // vault, which only choosing it again confirms, and for a damaged mark or an item at the
        // mark's name, which only choosing the folder again (or moving the item) settles.
        bool retryHelps = true;
        friend bool operator==(const Failure &, const Failure &) = default;
    };

    explicit VaultSync(QObject *parent = nullptr);
    ~VaultSync() override;
    static VaultSync &shared();

    // The switch of the current profile.
    bool isEnabled() const;

    // Records the project and (re)starts its debounce; does nothing while the switch is off.
    void schedule(const std::shared_ptr<Project> &project);
    // `schedule` on the shared instance: the default a screen model's services take for a project
    // that changed.
    static void scheduleShared(const std::shared_ptr<Project> &project) { shared().schedule(project); }
    // Drops the project's waiting upload, its failure and its place on the list (a deleted project
    // must not come back from the vault). An upload that has already begun runs to its end.
    void cancel(const QUuid &projectID);
    // The backup was switched on or pointed at another folder: earlier failures say nothing about
    // it any more, and every given project is scheduled for a first copy there.
    void startOver(const QList<std::shared_ptr<Project>> &projects);
    // The backup was switched off: nothing waiting is copied any more, retries end, failures and
    // the current profile's list are dropped. An upload that has already begun runs to its end.
    void stop();
    // Tries every failed project again now: those this profile has taken up (after a flush, only
    // once `resume` has scheduled them again).
    void retryFailed();
    // Uploads every waiting project at once, then waits for the uploads still running. Never fails.
    // With a limit, returns once that much time has passed on the clock, whatever still runs.
    // Failures are kept but not tried again by themselves. Afterwards nothing waits here any more:
    // what was not copied stays on the list of its profile, and `resume` schedules it again when
    // that profile's store is next open (or still is: a switch that did not go on).
    QCoro::Task<void> flushPending(std::optional<std::chrono::milliseconds> limit = std::nullopt);
    // The store of the current profile is open: schedules the copies its list holds, and tells
    // again of those whose last copy failed.
    void resume(ModelContext &context);
    // Follows the profiles: now and whenever another profile's store opens, `resume` for it (the
    // previous profile's failures are no longer shown; its settings keep them), leftovers of cut
    // copies are swept, and every save of its store schedules the projects it wrote; a switch that
    // did not go on resumes the profile that stays. Following again replaces.
    void follow(ProfileStore &profiles);
    // Every successful save of the store schedules the projects it wrote (`follow` does this for
    // each profile's store). Following another store replaces.
    void followSaves(ModelContext &context);
    // Uploads the project now, unless it was deleted meanwhile (it leaves the list), its store has
    // closed (it stays on its profile's list) or its store holds unsaved changes (then it waits for
    // the next save). Never fails: an unavailable vault without a chosen folder is dropped
    // silently, any other failure printed once, reported, kept for the project and, outside a
    // flush, tried again later.
    QCoro::Task<void> uploadNow(std::shared_ptr<Project> project, QUuid id);

    // The projects whose latest copy failed, oldest failure first.
    const QList<Failure> &failures() const { return m_failures; }
    // What the screens say while any copy failed, naming the projects; none when none did.
    std::optional<QString> failure() const;
    // Whether the failure `failure()` tells of is settled only by choosing the vault folder again.
    bool failureAsksForFolder() const;
    // Whether Retry can settle it: not for a folder that only choosing it again confirms.
    bool failureRetryHelps() const;
    // Forgets every failure, also in the current profile's settings.
    void clearFailure();
    // Whether a failed project's copy is being made again now (`failureChanged` tells).
    bool isRetrying() const;

    // While a flush waits for copies: what it waits for, in the user's words.
    std::optional<QString> flushStatus() const;

    bool hasPending(const QUuid &projectID) const { return m_pending.contains(projectID); }
    bool waitsForSave(const QUuid &projectID) const { return m_awaitingSave.contains(projectID); }
    bool hasTask(const QUuid &projectID) const { return m_tasks.contains(projectID); }
    qsizetype pendingCount() const { return m_pending.size(); }
    qsizetype taskCount() const { return m_tasks.size(); }
    // The wait before the next try of a project whose copy failed `failures` times in a row.
    static std::chrono::milliseconds retryDelay(int failures);

    // Seams for tests; an empty value restores the default (system clock, ICloudVault::upload,
    // the standard defaults, Telemetry::reportError, standard output, ICloudVault::sweepLeftovers).
    void setClock(std::shared_ptr<Clock> clock);
    void setUpload(Upload upload);
    void setDefaults(UserDefaults *defaults);
    void setReporter(Reporter reporter);
    void setPrinter(Printer printer);
    void setSweep(std::function<QCoro::Task<void>()> sweep);

Q_SIGNALS:
    void failureChanged();
    void flushStatusChanged();

private:
    struct Scheduled;

    // Starts the project's wait (the debounce unless said otherwise), without asking the switch,
    // and puts the project on the current profile's list.
    void arm(const std::shared_ptr<Project> &project, std::chrono::milliseconds wait = debounce);
    QCoro::Task<void> flushAll();
    // Keeps the project waiting for its store's next save.
    void awaitSave(const std::shared_ptr<Project> &project);
    void contextSaved();
    void projectsSaved(const QList<QUuid> &projectIDs);
    void setFailure(const QUuid &id, std::optional<Failure> failure);
    // Writes the failures to the current profile's settings.
    void storeFailures();
    // Shows the failures the current profile's settings keep for the projects in `listed`, and
    // drops the others from there.
    void restoreFailures(ModelContext &context, const QSet<QUuid> &listed);
    // Ends what waits here; the lists keep what was not copied.
    void dropWaiting();
    // The list under `key`, with the project added or taken off.
    void listAdd(const QString &key, const QUuid &id);
    void listRemove(const QString &key, const QUuid &id);
    static QCoro::Task<void> runScheduled(QPointer<VaultSync> self, std::shared_ptr<Scheduled> scheduled,
        std::shared_ptr<Project> project, QUuid id, std::shared_ptr<Clock> clock, std::chrono::milliseconds wait);
    QCoro::Task<void> upload(std::shared_ptr<Project> project, QUuid id, std::shared_ptr<Scheduled> caller);
    void report(const std::exception &error, const std::shared_ptr<Project> &project, const QUuid &id);
    void setRunning(const QUuid &id, std::optional<QString> name);
    void setFlushing(int delta);
    UserDefaults &defaults() const;

    QHash<QUuid, std::shared_ptr<Scheduled>> m_tasks;
    QHash<QUuid, std::shared_ptr<Project>> m_pending;
    QSet<QUuid> m_awaitingSave;
    QHash<QUuid, int> m_running; // uploads under way, by project
    QHash<QUuid, QString> m_runningNames; // their projects' names, for the flush's status
    QHash<QUuid, QString> m_listKeys; // the list each scheduled project is on (its profile's)
    QHash<QUuid, int> m_attempts; // failures in a row, by project
    QList<Failure> m_failures;
    int m_flushing = 0;
    // Moves on whenever what waits is dropped (a flush ended, the backup switched off): an upload
    // begun before then belongs to what was dropped, and its end starts nothing new here.
    quint64 m_generation = 0;
    QPointer<ProfileStore> m_followed;
    QMetaObject::Connection m_savesFollowed;
    std::shared_ptr<Clock> m_clock;
    Upload m_upload;
    UserDefaults *m_defaults = nullptr;
    Reporter m_reporter;
    Printer m_printer;
    std::function<QCoro::Task<void>()> m_sweep;
};
