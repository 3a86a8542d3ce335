#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>

class Clock;
class Project;
class UserDefaults;

// Keeps the vault up to date without the user asking: a change schedules an upload of the
// project, which starts once the project has been left alone for the debounce, so a burst of
// edits costs one upload. The profile store flushes what waits before it switches profiles, so
// every upload goes to the vault folder of the profile it belongs to. Main thread only.
class VaultSync : public QObject
{
    Q_OBJECT
public:
    using Upload = std::function<QCoro::Task<void>(std::shared_ptr<Project>)>;
    using Reporter = std::function<void(const std::exception &error, const QString &context)>;
    using Printer = std::function<void(const QString &line)>;

    static constexpr std::chrono::milliseconds debounce {3000};

    // The profile-scoped user-defaults switch; missing (or not a Boolean) means on.
    static QString enabledKey() { return QStringLiteral("iCloudBackupEnabled"); }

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
    // Uploads every waiting project at once, then waits for the uploads still running. Never fails.
    QCoro::Task<void> flushPending();
    // Uploads the project now, unless it has left its store meanwhile. Never fails: an
    // unavailable vault is dropped silently, any other failure printed once and reported.
    QCoro::Task<void> uploadNow(std::shared_ptr<Project> project, QUuid id);

    bool hasPending(const QUuid &projectID) const { return m_pending.contains(projectID); }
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

private:
    struct Scheduled;

    static QCoro::Task<void> runScheduled(QPointer<VaultSync> self, std::shared_ptr<Scheduled> scheduled,
        std::shared_ptr<Project> project, QUuid id, std::shared_ptr<Clock> clock);
    QCoro::Task<void> upload(std::shared_ptr<Project> project, QUuid id, std::shared_ptr<Scheduled> caller);
    void report(const std::exception &error, const QUuid &id);
    UserDefaults &defaults() const;

    QHash<QUuid, std::shared_ptr<Scheduled>> m_tasks;
    QHash<QUuid, std::shared_ptr<Project>> m_pending;
    std::shared_ptr<Clock> m_clock;
    Upload m_upload;
    UserDefaults *m_defaults = nullptr;
    Reporter m_reporter;
    Printer m_printer;
};
