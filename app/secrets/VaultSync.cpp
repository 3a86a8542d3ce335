#include "app/secrets/VaultSync.h"

#include "app/core/BrevanoError.h"
#include "app/core/Clock.h"
#include "app/core/Telemetry.h"
#include "app/core/UserDefaults.h"
#include "app/model/ModelContext.h"
#include "app/model/ProfileSpace.h"
#include "app/model/Project.h"
#include "app/secrets/ICloudVault.h"

#include <QCoroSignal>
#include <QList>
#include <cstdio>
#include <stdexcept>

namespace {

// Tells the flush that a scheduled upload has ended.
class ScheduledEnd : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void ended();
};

QString descriptionOf(const std::exception &error)
{
    if (const auto *brevano = dynamic_cast<const BrevanoError *>(&error))
        return brevano->userMessage();
    return QString::fromUtf8(error.what());
}

} // namespace

// One scheduled upload: cancelled when a newer change, a flush or `cancel` takes its place.
struct VaultSync::Scheduled
{
    bool cancelled = false;
    bool ended = false;
    ScheduledEnd end;

    void finish()
    {
        ended = true;
        Q_EMIT end.ended();
    }
};

VaultSync::VaultSync(QObject *parent)
    : QObject(parent)
{ }

VaultSync::~VaultSync() = default;

VaultSync &VaultSync::shared()
{
    static VaultSync *sync = new VaultSync();
    return *sync;
}

UserDefaults &VaultSync::defaults() const
{
    return m_defaults ? *m_defaults : UserDefaults::standard();
}

bool VaultSync::isEnabled() const
{
    return defaults().boolValue(ProfileSpace::currentScopedKey(enabledKey())).value_or(true);
}

void VaultSync::schedule(const std::shared_ptr<Project> &project)
{
    if (!project || !isEnabled())
        return;
    const QUuid id = project->id();
    if (const auto earlier = m_tasks.value(id))
        earlier->cancelled = true;
    m_pending.insert(id, project);
    auto scheduled = std::make_shared<Scheduled>();
    m_tasks.insert(id, scheduled);
    std::shared_ptr<Clock> clock = m_clock ? m_clock : Clock::system();
    // Runs on by itself; the entry in m_tasks is how it is cancelled and awaited.
    runScheduled(QPointer<VaultSync>(this), scheduled, project, id, std::move(clock));
}

void VaultSync::cancel(const QUuid &projectID)
{
    m_pending.remove(projectID);
    if (const auto scheduled = m_tasks.value(projectID)) {
        scheduled->cancelled = true;
        m_tasks.remove(projectID);
    }
}

QCoro::Task<void> VaultSync::runScheduled(QPointer<VaultSync> self, std::shared_ptr<Scheduled> scheduled,
    std::shared_ptr<Project> project, QUuid id, std::shared_ptr<Clock> clock)
{
    struct EndGuard
    {
        explicit EndGuard(Scheduled &s)
            : scheduled(s)
        { }
        ~EndGuard() { scheduled.finish(); }
        Scheduled &scheduled;
    };
    const EndGuard guard(*scheduled);
    if (!self)
        co_return;
    co_await clock->sleep(debounce);
    if (!self || scheduled->cancelled)
        co_return;
    auto uploading = self->upload(std::move(project), id, scheduled);
    co_await std::move(uploading);
}

QCoro::Task<void> VaultSync::uploadNow(std::shared_ptr<Project> project, QUuid id)
{
    auto uploading = upload(std::move(project), id, nullptr);
    co_await std::move(uploading);
}

QCoro::Task<void> VaultSync::upload(std::shared_ptr<Project> project, QUuid id, std::shared_ptr<Scheduled> caller)
{
    QPointer<VaultSync> self(this);
    m_pending.remove(id);

    std::exception_ptr failure;
    // A project deleted since its change (or whose store has closed) must not come back.
    if (project && project->modelContext()) {
        const Upload run = m_upload
            ? m_upload
            : Upload([](std::shared_ptr<Project> p) { return ICloudVault::upload(std::move(p)); });
        try {
            auto uploading = run(project);
            co_await std::move(uploading);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self)
        co_return;

    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ICloudVault::VaultError &error) {
            // No container: nothing to say, the next change tries again.
            if (error.kind() != ICloudVault::VaultError::Kind::unavailable)
                report(error, id);
        } catch (const std::exception &error) {
            report(error, id);
        } catch (...) {
            report(std::runtime_error("unknown error"), id);
        }
    }

    // A newer schedule that is still waiting keeps its entry.
    const auto it = m_tasks.constFind(id);
    if (it != m_tasks.constEnd() && (it.value() == caller || it.value()->cancelled))
        m_tasks.remove(id);
}

void VaultSync::report(const std::exception &error, const QUuid &id)
{
    const QString line = QStringLiteral("⚠️ iCloud vault upload failed for %1: %2")
                             .arg(id.toString(QUuid::WithoutBraces).toUpper(), descriptionOf(error));
    if (m_printer) {
        m_printer(line);
    } else {
        std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
        std::fflush(stdout);
    }
    const QString context = QStringLiteral("vault.upload");
    if (m_reporter)
        m_reporter(error, context);
    else
        Telemetry::reportError(error, context, std::nullopt, true);
}

QCoro::Task<void> VaultSync::flushPending()
{
    QPointer<VaultSync> self(this);
    const QHash<QUuid, std::shared_ptr<Project>> snapshot = m_pending;
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
        if (const auto scheduled = m_tasks.value(it.key()))
            scheduled->cancelled = true;
    }
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
        if (!self)
            co_return;
        // Cancelled meanwhile (its project deleted), or already being uploaded by someone else.
        if (!m_pending.contains(it.key()))
            continue;
        auto uploading = upload(it.value(), it.key(), nullptr);
        co_await std::move(uploading);
    }
    if (!self)
        co_return;
    const QList<std::shared_ptr<Scheduled>> running = m_tasks.values();
    for (const auto &scheduled : running) {
        if (!scheduled->ended)
            co_await qCoro(&scheduled->end, &ScheduledEnd::ended);
    }
}

void VaultSync::setClock(std::shared_ptr<Clock> clock)
{
    m_clock = std::move(clock);
}

void VaultSync::setUpload(Upload upload)
{
    m_upload = std::move(upload);
}

void VaultSync::setDefaults(UserDefaults *defaults)
{
    m_defaults = defaults;
}

void VaultSync::setReporter(Reporter reporter)
{
    m_reporter = std::move(reporter);
}

void VaultSync::setPrinter(Printer printer)
{
    m_printer = std::move(printer);
}

#include "VaultSync.moc"
