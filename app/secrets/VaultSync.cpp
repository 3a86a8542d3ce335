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
#include <QJsonObject>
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
    bool started = false; // its upload has begun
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

std::chrono::milliseconds VaultSync::retryDelay(int failures)
{
    std::chrono::milliseconds wait = firstRetry;
    for (int i = 1; i < failures && wait < longestRetry; ++i)
        wait *= 2;
    return std::min(wait, longestRetry);
}

void VaultSync::schedule(const std::shared_ptr<Project> &project)
{
    if (!project || !isEnabled())
        return;
    arm(project);
}

void VaultSync::arm(const std::shared_ptr<Project> &project, std::chrono::milliseconds wait)
{
    const QUuid id = project->id();
    m_awaitingSave.remove(id);
    if (const auto earlier = m_tasks.value(id))
        earlier->cancelled = true;
    m_pending.insert(id, project);
    // On the list before anything else happens: from here on a quit or a crash cannot lose it.
    // Without a folder there is nowhere to copy to; choosing one copies every project.
    const QString key = ProfileSpace::currentScopedKey(leftOverKey());
    m_listKeys.insert(id, key);
    if (VaultFolder::containerLocation(QString(), m_defaults))
        listAdd(key, id);
    auto scheduled = std::make_shared<Scheduled>();
    m_tasks.insert(id, scheduled);
    std::shared_ptr<Clock> clock = m_clock ? m_clock : Clock::system();
    // Runs on by itself; the entry in m_tasks is how it is cancelled and awaited.
    runScheduled(QPointer<VaultSync>(this), scheduled, project, id, std::move(clock), wait);
}

void VaultSync::startOver(const QList<std::shared_ptr<Project>> &projects)
{
    clearFailure();
    m_attempts.clear();
    for (const auto &project : projects)
        schedule(project);
}

void VaultSync::stop()
{
    const QString key = ProfileSpace::currentScopedKey(leftOverKey());
    dropWaiting();
    m_attempts.clear();
    m_listKeys.clear();
    defaults().remove(key);
    clearFailure();
}

void VaultSync::retryFailed()
{
    if (!isEnabled())
        return;
    const QList<Failure> failed = m_failures;
    for (const Failure &failure : failed) {
        // Already being copied: its end tells.
        if (m_running.contains(failure.id))
            continue;
        if (const auto project = m_pending.value(failure.id))
            arm(project, std::chrono::milliseconds(0));
    }
}

void VaultSync::cancel(const QUuid &projectID)
{
    m_pending.remove(projectID);
    m_awaitingSave.remove(projectID);
    m_attempts.remove(projectID);
    if (const auto scheduled = m_tasks.value(projectID)) {
        scheduled->cancelled = true;
        m_tasks.remove(projectID);
    }
    listRemove(m_listKeys.take(projectID), projectID);
    listRemove(ProfileSpace::currentScopedKey(leftOverKey()), projectID);
    setFailure(projectID, std::nullopt);
}

QCoro::Task<void> VaultSync::runScheduled(QPointer<VaultSync> self, std::shared_ptr<Scheduled> scheduled,
    std::shared_ptr<Project> project, QUuid id, std::shared_ptr<Clock> clock, std::chrono::milliseconds wait)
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
    co_await clock->sleep(wait);
    if (!self || scheduled->cancelled)
        co_return;
    scheduled->started = true;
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
    // Switched off since it was scheduled: nothing more goes.
    if (!isEnabled()) {
        m_pending.remove(id);
        m_awaitingSave.remove(id);
        endTask();
        co_return;
    }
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
    // This copy takes the place of one still waiting (a retry, a debounce cut short by a flush).
    if (const auto waiting = m_tasks.value(id); waiting && waiting != caller && !waiting->started) {
        waiting->cancelled = true;
        m_tasks.remove(id);
    }
    // The list the project went on when it was scheduled (its profile's), else the current one.
    const QString listKey = m_listKeys.value(id, ProfileSpace::currentScopedKey(leftOverKey()));
    const quint64 generation = m_generation;

    std::exception_ptr failure;
    bool uploaded = false;
    // A project deleted since its change (or whose store has closed) must not come back.
    if (context) {
        const Upload run = m_upload
            ? m_upload
            : Upload([](std::shared_ptr<Project> p) { return ICloudVault::upload(std::move(p)); });
        ++m_running[id];
        setRunning(id, project->name());
        try {
            auto uploading = run(project);
            co_await std::move(uploading);
            uploaded = true;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (--m_running[id] <= 0) {
            m_running.remove(id);
            setRunning(id, std::nullopt);
        }
    }
    if (!self)
        co_return;
    // Dropped while it ran (another profile may be open now): only its own list is brought up to
    // date; nothing is shown or tried again here.
    if (generation != m_generation) {
        if (uploaded) {
            // Its profile may still be open (a switch that did not go on): a newer copy waiting
            // there keeps the project on the list, and the failure it had is over.
            const bool sameProfile = listKey == ProfileSpace::currentScopedKey(leftOverKey());
            if (!sameProfile || !m_pending.contains(id))
                listRemove(listKey, id);
            if (sameProfile)
                setFailure(id, std::nullopt);
        }
        endTask();
        co_return;
    }

    if (!context) {
        // Deleted since its change: it must not come back from the vault. Its store closed (a
        // profile switch, the quit): the list keeps it for that profile's next opening, which
        // tells a deleted project by its absence.
        if (!project || project->isDeleted()) {
            listRemove(listKey, id);
            setFailure(id, std::nullopt);
        }
    } else if (failure) {
        bool retry = true;
        try {
            std::rethrow_exception(failure);
        } catch (const ICloudVault::VaultError &error) {
            // No folder chosen: nothing is backed up, which the Backup setting says already;
            // choosing one copies every project. Any other cause is told and tried again.
            const bool noFolder = error.kind() == ICloudVault::VaultError::Kind::unavailable
                && !VaultFolder::containerLocation(QString(), m_defaults).has_value();
            if (noFolder) {
                retry = false;
                listRemove(listKey, id);
            } else {
                report(error, project, id);
            }
        } catch (const std::exception &error) {
            report(error, project, id);
        } catch (...) {
            report(std::runtime_error("unknown error"), project, id);
        }
        // Tried again by itself, unless a newer change has scheduled it already or a flush is
        // on its way (its list takes it to the profile's next opening).
        const bool newer = m_tasks.contains(id) && m_tasks.value(id) != caller && !m_tasks.value(id)->cancelled;
        if (retry && !newer && m_flushing == 0 && isEnabled()) {
            const int failures = ++m_attempts[id];
            endTask();
            arm(project, retryDelay(failures));
            co_return;
        }
    } else if (uploaded) {
        m_attempts.remove(id);
        // A newer change waiting for its own copy keeps the project on the list.
        if (!m_pending.contains(id))
            listRemove(listKey, id);
        setFailure(id, std::nullopt);
        // The folder answers again: the projects that failed need not wait out their back-off.
        if (m_flushing == 0)
            retryFailed();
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

void VaultSync::projectsSaved(const QList<QUuid> &projectIDs)
{
    auto *context = qobject_cast<ModelContext *>(sender());
    if (!context)
        return;
    for (const QUuid &id : projectIDs) {
        if (const auto project = context->find<Project>(id))
            schedule(project);
    }
}

void VaultSync::setFailure(const QUuid &id, std::optional<Failure> failure)
{
    const auto it = std::find_if(m_failures.begin(), m_failures.end(), [&id](const Failure &f) { return f.id == id; });
    if (!failure) {
        if (it == m_failures.end())
            return;
        m_failures.erase(it);
    } else if (it != m_failures.end()) {
        if (*it == *failure)
            return;
        *it = std::move(*failure);
    } else {
        m_failures.append(std::move(*failure));
    }
    storeFailures();
    Q_EMIT failureChanged();
}

void VaultSync::storeFailures()
{
    const QString key = ProfileSpace::currentScopedKey(failedKey());
    if (m_failures.isEmpty()) {
        if (defaults().contains(key))
            defaults().remove(key);
        return;
    }
    QJsonArray stored;
    for (const Failure &failure : std::as_const(m_failures)) {
        QJsonObject entry {{QStringLiteral("id"), failure.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("name"), failure.name}, {QStringLiteral("message"), failure.message}};
        if (failure.asksForFolder)
            entry.insert(QStringLiteral("asksForFolder"), true);
        if (!failure.retryHelps)
            entry.insert(QStringLiteral("retryFails"), true);
        stored.append(entry);
    }
    defaults().setValue(key, stored);
}

void VaultSync::restoreFailures(ModelContext &context, const QSet<QUuid> &listed)
{
    const std::optional<QJsonValue> stored = defaults().value(ProfileSpace::currentScopedKey(failedKey()));
    if (!stored)
        return;
    bool shown = false;
    bool dropped = !stored->isArray();
    const QJsonArray entries = stored->toArray();
    for (const QJsonValue &entry : entries) {
        const QJsonObject object = entry.toObject();
        const QUuid id(object.value(QStringLiteral("id")).toString());
        const QString message = object.value(QStringLiteral("message")).toString();
        // Copied since (by another run), deleted, or not a failure this program wrote.
        const auto project = id.isNull() || !listed.contains(id) ? nullptr : context.find<Project>(id);
        if (!project || message.isEmpty()) {
            dropped = true;
            continue;
        }
        if (std::any_of(m_failures.cbegin(), m_failures.cend(), [&id](const Failure &f) { return f.id == id; }))
            continue;
        const QString name = project->name().trimmed().isEmpty() ? tr("Untitled Project") : project->name();
        m_failures.append(Failure {id, name, message, object.value(QStringLiteral("asksForFolder")).toBool(false),
            !object.value(QStringLiteral("retryFails")).toBool(false)});
        shown = true;
    }
    if (dropped)
        storeFailures();
    if (shown)
        Q_EMIT failureChanged();
}

std::optional<QString> VaultSync::failure() const
{
    if (m_failures.isEmpty())
        return std::nullopt;
    QStringList names;
    for (const Failure &failure : m_failures)
        names.append(QStringLiteral("\u201C%1\u201D").arg(failure.name));
    QString who;
    if (names.size() == 1)
        who = names.first();
    else if (names.size() <= 3)
        who = tr("%1 and %2").arg(names.mid(0, names.size() - 1).join(QStringLiteral(", ")), names.last());
    else
        who = tr("%1, %2 and %n other projects", nullptr, int(names.size() - 2)).arg(names.at(0), names.at(1));
    // The latest cause: the one most likely to hold for the others too.
    return tr("%1 couldn't be copied to your vault folder. %2").arg(who, m_failures.last().message);
}

bool VaultSync::failureAsksForFolder() const
{
    return !m_failures.isEmpty() && m_failures.last().asksForFolder;
}

bool VaultSync::failureRetryHelps() const
{
    return m_failures.isEmpty() || m_failures.last().retryHelps;
}

bool VaultSync::isRetrying() const
{
    return std::any_of(
        m_failures.cbegin(), m_failures.cend(), [this](const Failure &failure) { return m_running.contains(failure.id); });
}

void VaultSync::clearFailure()
{
    if (m_failures.isEmpty())
        return;
    m_failures.clear();
    storeFailures();
    Q_EMIT failureChanged();
}

std::optional<QString> VaultSync::flushStatus() const
{
    if (m_flushing == 0 || m_runningNames.isEmpty())
        return std::nullopt;
    QStringList names = m_runningNames.values();
    names.sort(Qt::CaseInsensitive);
    if (names.size() == 1)
        return tr("Backing up \u201C%1\u201D to your vault folder\u2026").arg(names.first());
    return tr("Backing up \u201C%1\u201D and %n more to your vault folder\u2026", nullptr, int(names.size() - 1))
        .arg(names.first());
}

void VaultSync::setRunning(const QUuid &id, std::optional<QString> name)
{
    if (name) {
        const QString shown = name->trimmed().isEmpty() ? tr("Untitled Project") : *name;
        if (m_runningNames.value(id) == shown)
            return;
        m_runningNames.insert(id, shown);
    } else if (!m_runningNames.remove(id)) {
        return;
    }
    if (m_flushing > 0)
        Q_EMIT flushStatusChanged();
    if (std::any_of(m_failures.cbegin(), m_failures.cend(), [&id](const Failure &failure) { return failure.id == id; }))
        Q_EMIT failureChanged();
}

void VaultSync::setFlushing(int delta)
{
    m_flushing += delta;
    Q_EMIT flushStatusChanged();
}

void VaultSync::report(const std::exception &error, const std::shared_ptr<Project> &project, const QUuid &id)
{
    const QString line = QStringLiteral("⚠️ iCloud vault upload failed for %1: %2")
                             .arg(id.toString(QUuid::WithoutBraces).toUpper(), descriptionOf(error));
    if (m_printer) {
        m_printer(line);
    } else {
        std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
        std::fflush(stdout);
    }
    const QString name = project && !project->name().trimmed().isEmpty() ? project->name() : tr("Untitled Project");
    const auto *folderError = dynamic_cast<const VaultFolder::Error *>(&error);
    setFailure(id, Failure {id, name, descriptionOf(error), folderError && folderError->asksForFolder(),
        !folderError || folderError->retryHelps()});
    const QString context = QStringLiteral("vault.upload");
    if (m_reporter)
        m_reporter(error, context);
    else
        Telemetry::reportError(error, context, std::nullopt, true);
}

QCoro::Task<void> VaultSync::flushPending(std::optional<std::chrono::milliseconds> limit)
{
    QPointer<VaultSync> self(this);
    setFlushing(+1);
    if (!limit) {
        co_await flushAll();
        if (self) {
            setFlushing(-1);
            dropWaiting();
        }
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
    if (self) {
        setFlushing(-1);
        dropWaiting();
    }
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

void VaultSync::dropWaiting()
{
    ++m_generation;
    // The lists keep every project not copied yet: its profile copies it when it is next open.
    for (auto it = m_tasks.cbegin(); it != m_tasks.cend(); ++it)
        it.value()->cancelled = true;
    for (const QUuid &id : m_pending.keys()) {
        if (const auto scheduled = m_tasks.value(id); scheduled && !m_running.contains(id))
            m_tasks.remove(id);
    }
    m_pending.clear();
    m_awaitingSave.clear();
    m_attempts.clear();
}

void VaultSync::listAdd(const QString &key, const QUuid &id)
{
    QStringList ids = defaults().stringListValue(key).value_or(QStringList());
    const QString text = id.toString(QUuid::WithoutBraces);
    if (ids.contains(text))
        return;
    ids.append(text);
    defaults().setValue(key, QJsonArray::fromStringList(ids));
}

void VaultSync::listRemove(const QString &key, const QUuid &id)
{
    if (key.isEmpty())
        return;
    const std::optional<QStringList> stored = defaults().stringListValue(key);
    if (!stored)
        return;
    QStringList ids = *stored;
    if (ids.removeAll(id.toString(QUuid::WithoutBraces)) == 0)
        return;
    if (ids.isEmpty())
        defaults().remove(key);
    else
        defaults().setValue(key, QJsonArray::fromStringList(ids));
}

void VaultSync::follow(ProfileStore &profiles)
{
    if (m_followed == &profiles)
        return;
    if (m_followed)
        disconnect(m_followed.data(), nullptr, this, nullptr);
    m_followed = &profiles;
    const auto openedStore = [this] {
        disconnect(m_savesFollowed);
        ModelContainer *container = m_followed ? m_followed->container() : nullptr;
        if (!container)
            return;
        followSaves(*container->mainContext());
        resume(*container->mainContext());
        // Copies cut by an earlier end (a quit past its limit, a crash) leave their staging behind.
        auto sweeping = m_sweep ? m_sweep() : ICloudVault::sweepLeftovers();
        Q_UNUSED(sweeping)
    };
    connect(&profiles, &ProfileStore::containerChanged, this, [this, openedStore] {
        // The failures belong to the profile that closed; its settings keep them.
        if (!m_failures.isEmpty()) {
            m_failures.clear();
            Q_EMIT failureChanged();
        }
        openedStore();
    });
    // The profile stays: what the switch's flush set aside is taken up again, retries included.
    connect(&profiles, &ProfileStore::switchAbandoned, this, [this] {
        if (ModelContainer *container = m_followed ? m_followed->container() : nullptr)
            resume(*container->mainContext());
    });
    openedStore();
}

void VaultSync::followSaves(ModelContext &context)
{
    disconnect(m_savesFollowed);
    m_savesFollowed = connect(&context, &ModelContext::projectsSaved, this, &VaultSync::projectsSaved);
}

void VaultSync::resume(ModelContext &context)
{
    const QString key = ProfileSpace::currentScopedKey(leftOverKey());
    const std::optional<QStringList> ids = defaults().stringListValue(key);
    // Each stays on the list until its copy succeeds; only those deleted meanwhile leave it now.
    QStringList gone;
    QSet<QUuid> listed;
    for (const QString &text : ids.value_or(QStringList())) {
        const QUuid id(text);
        if (const auto project = id.isNull() ? nullptr : context.find<Project>(id)) {
            listed.insert(id);
            schedule(project);
        } else {
            gone.append(text);
        }
    }
    // What failed before is told from the start, not only once its next try has failed too.
    restoreFailures(context, listed);
    if (gone.isEmpty())
        return;
    QStringList kept = defaults().stringListValue(key).value_or(QStringList());
    for (const QString &text : std::as_const(gone))
        kept.removeAll(text);
    if (kept.isEmpty())
        defaults().remove(key);
    else
        defaults().setValue(key, QJsonArray::fromStringList(kept));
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

void VaultSync::setSweep(std::function<QCoro::Task<void>()> sweep)
{
    m_sweep = std::move(sweep);
}

#include "VaultSync.moc"
