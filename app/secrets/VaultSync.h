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
// edits costs one upload. The profile store flushes what waits before it switches profiles, so
// every upload goes to the vault folder of the profile it belongs to. Only saved work is copied:
// while the project's store holds changes that are not saved (which the user may still choose to
// drop), its upload waits for the next save. A failing upload is kept as `failure` for the screens
// to show until an upload succeeds. Main thread only.
class VaultSync : public QObject
{
    Q_OBJECT
public:
    using Upload = std::function<QCoro::Task<void>(std::shared_ptr<Project>)>;
    using Reporter = std::function<void(const std::exception &error, const QString &context)>;
    using Printer = std::function<void(const QString &line)>;

    static constexpr std::chrono::milliseconds debounce {3000};
    // How long the quit waits for the copies still to be written; the rest go at the next start.
    static constexpr std::chrono::milliseconds quitLimit {4000};

    // The profile-scoped user-defaults switch; missing (or not a Boolean) means on.
    static QString enabledKey() { return QStringLiteral("iCloudBackupEnabled"); }
    // The profile-scoped list of projects whose copy a flush left unwritten, for the next start.
    static QString leftOverKey() { return QStringLiteral("vaultCopiesLeft"); }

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
    // Drops the project's waiting upload (a deleted project must not come back from the vault).
    // An upload that has already begun runs to its end.
    void cancel(const QUuid &projectID);
    // The backup was switched on or pointed at another folder: an earlier failure says nothing
    // about it any more, and every given project is scheduled for a first copy there.
    void startOver(const QList<std::shared_ptr<Project>> &projects);
    // Uploads every waiting project at once, then waits for the uploads still running. Never fails.
    // With a limit, returns once that much time has passed on the clock, whatever still runs. The
    // projects not copied by then (and those waiting for a save) are remembered for the current
    // profile, and `resume` schedules them again when its store is next open.
    QCoro::Task<void> flushPending(std::optional<std::chrono::milliseconds> limit = std::nullopt);
    // The store of the current profile is open: schedules the copies a flush left for it.
    void resume(ModelContext &context);
    // Follows the profiles: now and whenever another profile's store opens, `resume` for it (and an
    // earlier failure, the previous profile's, is forgotten). Following again replaces.
    void follow(ProfileStore &profiles);
    // Uploads the project now, unless it has left its store meanwhile or its store holds unsaved
    // changes (then it waits for the next save). Never fails: an unavailable vault without a
    // chosen folder is dropped silently, any other failure printed once, reported and kept as
    // `failure`.
    QCoro::Task<void> uploadNow(std::shared_ptr<Project> project, QUuid id);

    // Why the latest upload failed, in the user's words; none once one succeeds, and after
    // `clearFailure` (the backup switched off, another folder or profile).
    const std::optional<QString> &failure() const { return m_failure; }
    void clearFailure();

    bool hasPending(const QUuid &projectID) const { return m_pending.contains(projectID); }
    bool waitsForSave(const QUuid &projectID) const { return m_awaitingSave.contains(projectID); }
    bool hasTask(const QUuid &projectID) const { return m_tasks.contains(projectID); }
    qsizetype pendingCount() const { return m_pending.size(); }
    qsizetype taskCount() const { return m_tasks.size(); }

    // Seams for tests; an empty value restores the default (system clock, ICloudVault::upload,
    // the standard defaults, Telemetry::reportError, standard output).
    void setClock(std::shared_ptr<Clock> clock);
    void setUpload(Upload upload);
    void setDefaults(UserDefaults *defaults);
    void setReporter(Reporter reporter);
    void setPrinter(Printer printer);

Q_SIGNALS:
    void failureChanged();

private:
    struct Scheduled;

    // Starts the project's debounce, without asking the switch.
    void arm(const std::shared_ptr<Project> &project);
    QCoro::Task<void> flushAll();
    // Keeps the project waiting for its store's next save.
    void awaitSave(const std::shared_ptr<Project> &project);
    void contextSaved();
    void setFailure(std::optional<QString> failure);
    // Moves what is pending or still being written into the current profile's left-over list.
    void recordLeftOver();
    static QCoro::Task<void> runScheduled(QPointer<VaultSync> self, std::shared_ptr<Scheduled> scheduled,
        std::shared_ptr<Project> project, QUuid id, std::shared_ptr<Clock> clock);
    QCoro::Task<void> upload(std::shared_ptr<Project> project, QUuid id, std::shared_ptr<Scheduled> caller);
    void report(const std::exception &error, const QUuid &id);
    UserDefaults &defaults() const;

    QHash<QUuid, std::shared_ptr<Scheduled>> m_tasks;
    QHash<QUuid, std::shared_ptr<Project>> m_pending;
    QSet<QUuid> m_awaitingSave;
    QHash<QUuid, int> m_running; // uploads under way, by project
    std::optional<QString> m_failure;
    QPointer<ProfileStore> m_followed;
    std::shared_ptr<Clock> m_clock;
    Upload m_upload;
    UserDefaults *m_defaults = nullptr;
    Reporter m_reporter;
    Printer m_printer;
};
