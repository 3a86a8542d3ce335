#include "app/secrets/VaultSync.h"

#include "app/core/BrevanoError.h"
#include "app/core/Clock.h"
#include "app/core/ProfileStore.h"
#include "app/core/Telemetry.h"
#include "app/core/UserDefaults.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/ProfileSpace.h"
#include "app/model/Project.h"
#include "app/secrets/ICloudVault.h"
#include "app/secrets/VaultFolder.h"

#include <QCoroSignal>
#include <QJsonArray>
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
    arm(project);
}

void VaultSync::arm(const std::shared_ptr<Project> &project)
{
    const QUuid id = project->id();
    m_awaitingSave.remove(id);
    if (const auto earlier = m_tasks.value(id))
        earlier->cancelled = true;
    m_pending.insert(id, project);
    auto scheduled = std::make_shared<Scheduled>();
    m_tasks.insert(id, scheduled);
    std::shared_ptr<Clock> clock = m_clock ? m_clock : Clock::system();
    // Runs on by itself; the entry in m_tasks is how it is cancelled and awaited.
    runScheduled(QPointer<VaultSync>(this), scheduled, project, id, std::move(clock));
}

void VaultSync::startOver(const QList<std::shared_ptr<Project>> &projects)
{
    clearFailure();
    for (const auto &project : projects)
        schedule(project);
}

void VaultSync::cancel(const QUuid &projectID)
{
    m_pending.remove(projectID);
    m_awaitingSave.remove(projectID);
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
    const auto endTask = [this, &id, &caller] {
        // A newer schedule that is still waiting keeps its entry.
        const auto it = m_tasks.constFind(id);
        if (it != m_tasks.constEnd() && (it.value() == caller || it.value()->cancelled))
            m_tasks.remove(id);
    };
    ModelContext *context = project ? project->modelContext() : nullptr;
    if (context && context->hasChanges()) {
        // Copied from memory, these could be changes the user then chooses to drop: the copy
        // waits until they are saved.
        awaitSave(project);
        endTask();
        co_return;
    }
    m_pending.remove(id);
    m_awaitingSave.remove(id);

    std::exception_ptr failure;
    bool uploaded = false;
    // A project deleted since its change (or whose store has closed) must not come back.
    if (context) {
        const Upload run = m_upload
            ? m_upload
            : Upload([](std::shared_ptr<Project> p) { return ICloudVault::upload(std::move(p)); });
        ++m_running[id];
        try {
            auto uploading = run(project);
            co_await std::move(uploading);
            uploaded = true;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (--m_running[id] <= 0)
            m_running.remove(id);
    }
    if (!self)
        co_return;

    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ICloudVault::VaultError &error) {
            // No folder chosen: nothing is backed up, which the Backup setting says already; the
            // next change tries again. Any other cause is told.
            const bool noFolder = error.kind() == ICloudVault::VaultError::Kind::unavailable
                && !VaultFolder::containerLocation(QString(), m_defaults).has_value();
            if (!noFolder)
                report(error, id);
        } catch (const std::exception &error) {
            report(error, id);
        } catch (...) {
            report(std::runtime_error("unknown error"), id);
        }
    } else if (uploaded) {
        setFailure(std::nullopt);
    }
    endTask();
}

void VaultSync::awaitSave(const std::shared_ptr<Project> &project)
{
    m_pending.insert(project->id(), project);
    m_awaitingSave.insert(project->id());
    connect(project->modelContext(), &ModelContext::saved, this, &VaultSync::contextSaved, Qt::UniqueConnection);
}

void VaultSync::contextSaved()
{
    const auto *context = qobject_cast<ModelContext *>(sender());
    const QSet<QUuid> waiting = m_awaitingSave;
    for (const QUuid &id : waiting) {
        const std::shared_ptr<Project> project = m_pending.value(id);
        if (!project) {
            m_awaitingSave.remove(id);
            continue;
        }
        // Scheduled while the switch was on: it goes now that the changes are saved.
        if (project->modelContext() == context)
            arm(project);
    }
}

void VaultSync::setFailure(std::optional<QString> failure)
{
    if (failure == m_failure)
        return;
    m_failure = std::move(failure);
    Q_EMIT failureChanged();
}

void VaultSync::clearFailure()
{
    setFailure(std::nullopt);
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
    setFailure(descriptionOf(error));
    const QString context = QStringLiteral("vault.upload");
    if (m_reporter)
        m_reporter(error, context);
    else
        Telemetry::reportError(error, context, std::nullopt, true);
}

QCoro::Task<void> VaultSync::flushPending(std::optional<std::chrono::milliseconds> limit)
{
    QPointer<VaultSync> self(this);
    if (!limit) {
        co_await flushAll();
        if (self)
            recordLeftOver();
        co_return;
    }
    // Whichever ends first, the flush or the limit, ends the wait; the other runs on by itself
    // (an upload past the limit may still finish, or be ended with the program).
    struct Race
    {
        bool over = false;
        ScheduledEnd end;
        void finish()
        {
            if (std::exchange(over, true))
                return;
            Q_EMIT end.ended();
        }
    };
    auto race = std::make_shared<Race>();
    [](QPointer<VaultSync> sync, std::shared_ptr<Race> r) -> QCoro::Task<void> {
        if (sync)
            co_await sync->flushAll();
        r->finish();
    }(self, race);
    [](std::shared_ptr<Clock> clock, std::chrono::milliseconds wait, std::shared_ptr<Race> r) -> QCoro::Task<void> {
        co_await clock->sleep(wait);
        r->finish();
    }(m_clock ? m_clock : Clock::system(), *limit, race);
    if (!race->over)
        co_await qCoro(&race->end, &ScheduledEnd::ended);
    if (self)
        recordLeftOver();
}

QCoro::Task<void> VaultSync::flushAll()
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

void VaultSync::recordLeftOver()
{
    QSet<QUuid> left;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        // A project whose store has closed is gone from this profile; it cannot be found again.
        if (it.value() && it.value()->modelContext())
            left.insert(it.key());
    }
    for (auto it = m_tasks.cbegin(); it != m_tasks.cend(); ++it) {
        if (!it.value()->ended && !it.value()->cancelled)
            left.insert(it.key());
    }
    // An upload still under way may never end (a hung folder): it is done again.
    for (auto it = m_running.cbegin(); it != m_running.cend(); ++it)
        left.insert(it.key());
    // Those waiting go with the list: their profile copies them when it is next open.
    for (const QUuid &id : std::as_const(m_pending).keys()) {
        if (const auto scheduled = m_tasks.value(id))
            scheduled->cancelled = true;
    }
    m_pending.clear();
    m_awaitingSave.clear();
    if (left.isEmpty())
        return;
    const QString key = ProfileSpace::currentScopedKey(leftOverKey());
    QStringList ids = defaults().stringListValue(key).value_or(QStringList());
    for (const QUuid &id : std::as_const(left)) {
        const QString text = id.toString(QUuid::WithoutBraces);
        if (!ids.contains(text))
            ids.append(text);
    }
    defaults().setValue(key, QJsonArray::fromStringList(ids));
}

void VaultSync::follow(ProfileStore &profiles)
{
    if (m_followed == &profiles)
        return;
    if (m_followed)
        disconnect(m_followed.data(), nullptr, this, nullptr);
    m_followed = &profiles;
    const auto resumeOpen = [this] {
        if (ModelContainer *container = m_followed ? m_followed->container() : nullptr)
            resume(*container->mainContext());
    };
    connect(&profiles, &ProfileStore::containerChanged, this, [this, resumeOpen] {
        clearFailure();
        resumeOpen();
    });
    resumeOpen();
}

void VaultSync::resume(ModelContext &context)
{
    const QString key = ProfileSpace::currentScopedKey(leftOverKey());
    const std::optional<QStringList> ids = defaults().stringListValue(key);
    if (!ids)
        return;
    defaults().remove(key);
    for (const QString &text : *ids) {
        const QUuid id(text);
        if (id.isNull())
            continue;
        if (const auto project = context.find<Project>(id))
            schedule(project);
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
