/*
 * Keeps the store's objects in memory by kind, reads a kind's rows on first access and writes the
 * differences back in one SQLite transaction. An edit, insertion or deletion takes effect in
 * memory first, leaves an undo step and restarts the autosave timer. A save works out what to
 * write from m_persisted, m_dirty and m_deleted, and resets them only after the commit, so a
 * failed save loses nothing. Undo and redo go through the same paths with m_replaying set, which
 * keeps them from recording steps of their own.
 */
#include "app/model/ModelContext.h"

#include "app/model/CredentialSet.h"
#include "app/model/LocalReleaseSource.h"
#include "app/model/ModelContainer.h"
#include "app/model/PersistenceError.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/model/ReleaseTarget.h"

#include <QJsonDocument>
#include <algorithm>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUndoCommand>
#include <QPointer>
#include <QUndoStack>

Q_LOGGING_CATEGORY(lcStore, "brevano.store")

namespace {

// One recorded change. Its first redo is the change the caller already made.
class Step final : public QUndoCommand
{
public:
    // The flag belongs to the context and is shared by its steps, so a step must not run after the
    // context is gone.
    Step(bool *replaying, const QString &text, std::function<void()> undo, std::function<void()> redo)
        : QUndoCommand(text)
        , m_replaying(replaying)
        , m_undo(std::move(undo))
        , m_redo(std::move(redo))
    { }

    void undo() override { replay(m_undo); }
    void redo() override
    {
        // QUndoStack::push calls redo at once; without this skip the change would be applied a
        // second time.
        if (m_first) {
            m_first = false;
            return;
        }
        replay(m_redo);
    }

private:
    void replay(const std::function<void()> &action)
    {
        // The earlier value is put back rather than false, so a replay started inside another one
        // does not end the outer one's suppression of new steps.
        const bool previous = *m_replaying;
        *m_replaying = true;
        action();
        *m_replaying = previous;
    }

    bool *m_replaying;
    std::function<void()> m_undo;
    std::function<void()> m_redo;
    bool m_first = true;
};

// A missing id becomes a null of string type, which is bound as SQL NULL. NULL means no owning
// project and is not held against the foreign key, where an empty text would be.
QVariant nullableUuid(const std::optional<QUuid> &id)
{
    return id ? QVariant(id->toString(QUuid::WithoutBraces)) : QVariant(QMetaType(QMetaType::QString));
}

// Zero is a value here and is stored as 0; just an absent value becomes NULL.
QVariant nullableInteger(const std::optional<qint64> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::LongLong));
}

// Runs a query that is already prepared and bound, and turns failure into an exception so that
// write can leave its transaction from one place. Both texts go into a single arg call, so a
// percent sign in the database's message is not taken for a placeholder.
void exec(QSqlQuery &query, const QString &what, const QString &storePath)
{
    if (!query.exec())
        throw PersistenceError(QStringLiteral("%1 failed: %2").arg(what, query.lastError().text()),
            PersistenceError::causeOf(query.lastError()), storePath);
}

QString deletedElsewhere(const PersistentObject &object)
{
    return QStringLiteral("The %1 %2 is no longer in the store; it was deleted elsewhere.")
        .arg(entityName(object.entityKind()), object.id().toString(QUuid::WithoutBraces));
}

} // namespace

// A new kind needs a case here, since ensureLoaded uses the returned object without a null check.
std::shared_ptr<PersistentObject> ModelContext::makeForLoading(EntityKind kind, const QUuid &id)
{
    switch (kind) {
    case EntityKind::project:
        return Project::makeForLoading(id);
    case EntityKind::release:
        return Release::makeForLoading(id);
    case EntityKind::credentialSet:
        return CredentialSet::makeForLoading(id);
    case EntityKind::releaseTarget:
        return ReleaseTarget::makeForLoading(id);
    case EntityKind::localReleaseSource:
        return LocalReleaseSource::makeForLoading(id);
    }
    return {};
}

// Both timers are single-shot and end in autosave: one counts from the last change, the other from
// the last failed save. The undo stack is a child of the context and is deleted with it.
ModelContext::ModelContext(ModelContainer *container, QString connectionName)
    : m_container(container)
    , m_connectionName(std::move(connectionName))
    , m_undoStack(new QUndoStack(this))
{
    m_autosaveTimer.setSingleShot(true);
    m_autosaveTimer.setInterval(std::chrono::milliseconds(1000));
    connect(&m_autosaveTimer, &QTimer::timeout, this, &ModelContext::autosave);
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(defaultRetryDelay);
    connect(&m_retryTimer, &QTimer::timeout, this, &ModelContext::autosave);
}

ModelContext::~ModelContext()
{
    m_autosaveTimer.stop();
    // With autosave turned off, unsaved changes are discarded here. The exception is caught
    // because one leaving a destructor would end the program.
    if (m_autosave && hasChanges()) {
        try {
            save();
        } catch (const PersistenceError &error) {
            qCWarning(lcStore) << "final save failed:" << error.message();
        }
    }
    // The timer is stopped after the save above because a failure there starts it again.
    m_retryTimer.stop();
    // Commands hold the objects; drop them before the tables so nothing outlives its context
    // half-way.
    m_undoStack->clear();
}

// The kind's integer value is the index, so the values must run from zero and stay below the size
// of allEntityKinds.
ModelContext::Table &ModelContext::table(EntityKind kind)
{
    return m_tables[static_cast<int>(kind)];
}

// Reads all rows of a kind once. A failed read is logged and kept in readError instead of thrown,
// so callers see just what is in memory; ensureReadable is the variant that reports it.
void ModelContext::ensureLoaded(EntityKind kind)
{
    Q_ASSERT(QThread::currentThread() == thread());
    Table &t = table(kind);
    if (t.loaded)
        return;
    // Releases link to their projects, so projects come first.
    if (kind == EntityKind::release)
        ensureLoaded(EntityKind::project);
    // Set before the rows are read, so a nested request for the same kind returns at once instead
    // of reading again.
    t.loaded = true;

    // The false keeps Qt from opening a closed connection here; the query then fails and takes the
    // error path below.
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT id, project_id, data FROM \"%1\" ORDER BY created_at, rowid")
                        .arg(entityName(kind)))) {
        qCWarning(lcStore) << "reading" << entityName(kind) << "failed:" << query.lastError().text();
        // Not loaded: the next access tries again rather than taking the store as empty for good.
        t.loaded = false;
        t.readError = query.lastError().text();
        return;
    }
    t.readError.clear();
    while (query.next()) {
        const QUuid id = QUuid::fromString(query.value(0).toString());
        if (id.isNull()) {
            qCWarning(lcStore) << "skipping a" << entityName(kind) << "row without a valid id";
            continue;
        }
        // The object in memory wins over its row. This can happen when an earlier read failed and
        // an object was inserted before this one succeeded.
        if (t.byID.contains(id))
            continue;
        // A row deleted in memory (not yet saved) stays deleted.
        const bool deletedHere = std::any_of(m_deleted.begin(), m_deleted.end(), [&](const auto &object) {
            return object->entityKind() == kind && object->id() == id && object->m_persisted;
        });
        if (deletedHere)
            continue;

        // The object is filled in directly instead of through makeLive, because loading is no
        // change: it sends no objectInserted, records no undo step and starts no autosave.
        std::shared_ptr<PersistentObject> object = makeForLoading(kind, id);
        const QByteArray text = query.value(2).toString().toUtf8();
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
        if (document.isObject()) {
            object->loadRow(document.object());
        } else {
            // Nothing readable: the object loads empty and, unless edited, its row stays as stored.
            qCWarning(lcStore) << "a" << entityName(kind) << "row holds unreadable data:" << parseError.errorString();
        }
        object->m_context = this;
        object->m_live = true;
        object->m_persisted = true;
        // Cleared after loadRow, so a row that was just read is not written back by the next save.
        object->m_dirty = false;
        t.live.push_back(object);
        t.byID.insert(id, object);

        // The project table was loaded before this loop, so a lookup is enough. A release whose
        // project is not found there still becomes live, but without a link.
        if (kind == EntityKind::release && !query.value(1).isNull()) {
            const QUuid projectID = QUuid::fromString(query.value(1).toString());
            if (auto project = std::static_pointer_cast<Project>(table(EntityKind::project).byID.value(projectID)))
                std::static_pointer_cast<Release>(object)->attachLoaded(project);
        }
    }
}

// Returns a copy of the list, so a caller can insert or remove objects while walking through it.
QList<std::shared_ptr<PersistentObject>> ModelContext::fetchKind(EntityKind kind)
{
    ensureLoaded(kind);
    const Table &t = table(kind);
    return QList<std::shared_ptr<PersistentObject>>(t.live.begin(), t.live.end());
}

// Tries the read again if it failed before, and throws if it fails now. Releases also require
// readable projects, as they would otherwise appear without their links.
void ModelContext::ensureReadable(EntityKind kind)
{
    ensureLoaded(kind);
    if (kind == EntityKind::release)
        ensureReadable(EntityKind::project);
    const Table &t = table(kind);
    if (!t.loaded)
        throw PersistenceError(
            QStringLiteral("The stored %1 rows could not be read: %2").arg(entityName(kind), t.readError));
}

// QHash::value gives a null pointer for an unknown id, and so does a kind whose rows could not be
// read.
std::shared_ptr<PersistentObject> ModelContext::findKind(EntityKind kind, const QUuid &id)
{
    ensureLoaded(kind);
    return table(kind).byID.value(id);
}

// An object removed from this context may be inserted again: it still points to the context but is
// no longer live. One that is already live is left alone without an undo step.
void ModelContext::insert(const std::shared_ptr<PersistentObject> &object)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!object)
        return;
    if (object->m_context && object->m_context != this)
        throw PersistenceError(QStringLiteral("The object belongs to another store."));
    if (object->m_context == this && object->m_live)
        return;
    // Stored rows must be loaded before the check below, or an identifier that exists only in the
    // file would be missed. An id whose object was deleted here passes, because write deletes old
    // rows before it inserts new ones.
    const EntityKind kind = object->entityKind();
    ensureLoaded(kind);
    if (table(kind).byID.contains(object->id()))
        throw PersistenceError(QStringLiteral("A %1 with the identifier %2 is already stored.")
                                   .arg(entityName(kind), object->id().toString(QUuid::WithoutBraces)));

    // The nested insert calls below open groups inside this one, so a project and all its releases
    // are undone in one step.
    UndoGroup group(this, QStringLiteral("Insert"));
    object->m_dirty = true;
    makeLive(object);
    // The step keeps the object alive: undoing and redoing must bring back this very object.
    pushStep(
        QStringLiteral("Insert"), [this, object]() { makeDeleted(object); }, [this, object]() { makeLive(object); });

    // Related objects come along, as the store keeps the relationship from both ends.
    if (kind == EntityKind::project) {
        // The recursion ends because makeLive has already marked this object. Take project P with
        // releases R and S: inserting R makes R live and inserts P, P skips R and inserts S, and S
        // finds P live.
        const auto project = std::static_pointer_cast<Project>(object);
        for (const auto &release : project->m_releases) {
            if (!release->m_live || release->m_context != this)
                insert(release);
        }
    } else if (kind == EntityKind::release) {
        if (auto project = std::static_pointer_cast<Release>(object)->m_project.lock();
            project && (!project->m_live || project->m_context != this))
            insert(project);
    }
    changed();
}

void ModelContext::remove(PersistentObject *raw)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!raw || raw->m_context != this || !raw->m_live)
        return;
    // Holds the object for the rest of the call, since makeDeleted takes it out of the table and
    // the caller passed only a raw pointer.
    const std::shared_ptr<PersistentObject> object = raw->shared_from_this();
    UndoGroup group(this, QStringLiteral("Delete"));
    // Releases are removed before their project. Undo runs the steps backwards, so the project is
    // live again by the time its releases return.
    if (object->entityKind() == EntityKind::project) {
        const auto project = std::static_pointer_cast<Project>(object);
        for (const auto &release : project->releases())
            remove(release.get());
    } else if (object->entityKind() == EntityKind::release) {
        std::static_pointer_cast<Release>(object)->setProject(nullptr);
    }
    makeDeleted(object);
    pushStep(
        QStringLiteral("Delete"),
        [this, object]() {
            // Bringing the object back would leave two live objects with one id, and byID can hold
            // only one of them.
            if (table(object->entityKind()).byID.contains(object->id())) {
                qCWarning(lcStore) << "undo of a deletion skipped: the identifier is in use again";
                return;
            }
            makeLive(object);
        },
        [this, object]() { makeDeleted(object); });
    changed();
}

// Shared by insertion, undo of a deletion and redo of an insertion. Whether the next save must
// write the object depends on m_persisted: if the deletion was saved in between, the flag is false
// and the row is inserted anew; if not, the row is still there. The object goes to the end of the
// list, not to its former place.
void ModelContext::makeLive(const std::shared_ptr<PersistentObject> &object)
{
    Table &t = table(object->entityKind());
    object->m_context = this;
    object->m_live = true;
    t.live.push_back(object);
    t.byID.insert(object->id(), object);
    std::erase(m_deleted, object);
    Q_EMIT objectInserted(object.get());
    changed();
}

// m_context stays set, so undo can restore the object and another context refuses it. Objects that
// were never stored also enter m_deleted, but write and hasChanges pass over them.
void ModelContext::makeDeleted(const std::shared_ptr<PersistentObject> &object)
{
    Table &t = table(object->entityKind());
    std::erase(t.live, object);
    t.byID.remove(object->id());
    object->m_live = false;
    if (std::find(m_deleted.begin(), m_deleted.end(), object) == m_deleted.end())
        m_deleted.push_back(object);
    Q_EMIT objectRemoved(object.get());
    changed();
}

// Records an edit the caller has already made; undo and redo must carry just the value change, as
// the replay wrapper adds the dirty mark, the signal and the autosave. During a replay no step is
// recorded, but autosave is still restarted.
void ModelContext::recordChange(
    PersistentObject *object, const QString &property, std::function<void()> undo, std::function<void()> redo)
{
    if (!m_replaying) {
        // Held weakly, so an edit on the stack does not keep its object alive; once the object is
        // gone the step does nothing. The context is watched as well, because a slot connected to
        // the object's signal may delete it.
        std::weak_ptr<PersistentObject> weak = object->weak_from_this();
        QPointer<ModelContext> context(this);
        auto replay = [weak, property, context](const std::function<void()> &action) {
            if (auto o = weak.lock()) {
                action();
                // A save between the edit and its undo clears the mark; without setting it again,
                // the restored value would stay in memory and never reach the file.
                o->m_dirty = true;
                Q_EMIT o->changed(property);
                // Undo and redo are edits too: they are written like any other.
                if (context)
                    context->changed();
            }
        };
        // A property's own name is no words for the Edit menu: a step without a group's name
        // reads as plain "Undo" there.
        pushStep(
            QString(), [replay, undo]() { replay(undo); }, [replay, redo]() { replay(redo); });
    }
    changed();
}

// Pushing while the stack is running an undo or redo would alter it in the middle of its own walk,
// so steps are dropped then. The stack owns the new command, and the push throws away steps that
// could still be redone.
void ModelContext::pushStep(const QString &text, std::function<void()> undo, std::function<void()> redo)
{
    if (m_replaying)
        return;
    m_undoStack->push(new Step(&m_replaying, text, std::move(undo), std::move(redo)));
}

ModelContext::UndoGroup::UndoGroup(ModelContext *context, const QString &text)
    : m_context(context)
{
    if (m_context)
        m_context->beginUndoGroup(text);
}

// The context is watched through a QPointer, so a group that outlives it ends without effect, just
// as one created with null does.
ModelContext::UndoGroup::~UndoGroup()
{
    if (m_context)
        m_context->endUndoGroup();
}

// Calls must pair up with endUndoGroup, and m_replaying must be the same at both, or the stack is
// left with an open macro.
void ModelContext::beginUndoGroup(const QString &text)
{
    if (!m_replaying)
        m_undoStack->beginMacro(text);
}

void ModelContext::endUndoGroup()
{
    if (!m_replaying)
        m_undoStack->endMacro();
}

// Without a delay, both timers stop and the destructor no longer saves, so changes reach the file
// only through save. Turning autosave on starts no timer by itself; the next change does.
void ModelContext::setAutosaveDelay(std::optional<std::chrono::milliseconds> delay)
{
    m_autosave = delay.has_value();
    if (delay) {
        m_autosaveTimer.setInterval(*delay);
    } else {
        m_autosaveTimer.stop();
        m_retryTimer.stop();
    }
}

void ModelContext::setRetryDelay(std::chrono::milliseconds delay)
{
    m_retryTimer.setInterval(delay);
}

// Starting a running timer sets it back to its full interval. With 1000 ms, changes at 0, 600 and
// 900 ms lead to one save at 1900 ms.
void ModelContext::changed()
{
    if (m_autosave)
        m_autosaveTimer.start();
}

// Target of both timers. The exception must end here, as Qt does not support exceptions passing
// through its event loop.
void ModelContext::autosave()
{
    try {
        save();
    } catch (const PersistenceError &) {
        // Told through saveFailed and saveFailure; the retry is already set.
    }
}

// Compares causes, not messages. A first failure is logged and sends saveFailureChanged and
// saveFailed; a repeat with the same cause sends saveFailed alone; a success after it stops the
// retries and sends saveFailureChanged.
void ModelContext::setSaveFailure(std::optional<PersistenceError> failure)
{
    const std::optional<PersistenceError::Cause> before
        = m_saveFailure ? std::optional(m_saveFailure->cause()) : std::nullopt;
    m_saveFailure = std::move(failure);
    const std::optional<PersistenceError::Cause> now
        = m_saveFailure ? std::optional(m_saveFailure->cause()) : std::nullopt;
    if (m_saveFailure) {
        // The same failure again on every retry is logged once.
        if (now != before)
            qCWarning(lcStore) << "saving failed:" << m_saveFailure->message();
        if (m_autosave)
            m_retryTimer.start();
    } else {
        m_retryTimer.stop();
        if (before)
            qCInfo(lcStore) << "saving works again";
    }
    if (now != before)
        Q_EMIT saveFailureChanged();
    if (m_saveFailure)
        Q_EMIT saveFailed(m_saveFailure->message());
}

// Looks only at loaded objects and reads nothing from the file. An object inserted and removed
// between two saves leaves nothing to write.
bool ModelContext::hasChanges() const
{
    for (const Table &t : m_tables) {
        for (const auto &object : t.live) {
            if (!object->m_persisted || object->m_dirty)
                return true;
        }
    }
    return std::any_of(m_deleted.begin(), m_deleted.end(), [](const auto &object) { return object->m_persisted; });
}

void ModelContext::save()
{
    Q_ASSERT(QThread::currentThread() == thread());
    m_autosaveTimer.stop();
    // An undo may have taken back the change that could not be saved, so an earlier failure is
    // cleared here too.
    if (!hasChanges()) {
        setSaveFailure(std::nullopt);
        return;
    }
    QList<QUuid> projects;
    try {
        projects = write();
    } catch (const PersistenceError &error) {
        setSaveFailure(error);
        throw;
    }
    // Cleared before the signal, so a slot of saved already sees the new state. The slot may also
    // delete the context, hence the check through self before the second signal.
    setSaveFailure(std::nullopt);
    QPointer<ModelContext> self(this);
    Q_EMIT saved();
    if (self && !projects.isEmpty())
        Q_EMIT projectsSaved(projects);
}

// Collects and encodes the rows, writes them in one transaction, and updates the objects' marks
// after the commit. An exception from any point up to the commit leaves the marks alone, so the
// next save gathers the same changes again.
QList<QUuid> ModelContext::write()
{

    // The encoded row is kept beside its object because it becomes the object's m_stored once the
    // commit has succeeded.
    struct Write
    {
        std::shared_ptr<PersistentObject> object;
        QJsonObject row;
    };
    std::vector<Write> updates, inserts;
    std::vector<std::shared_ptr<PersistentObject>> dropped;
    // Encoding is finished before the transaction begins, so an exception from it leaves no
    // transaction open.
    for (EntityKind kind : allEntityKinds) {
        for (const auto &object : table(kind).live) {
            if (object->m_persisted && object->m_dirty)
                updates.push_back({object, object->encodeRow()});
            else if (!object->m_persisted)
                inserts.push_back({object, object->encodeRow()});
        }
    }

    const QString storePath = m_container ? m_container->storePath() : QString();
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isOpen())
        throw PersistenceError(QStringLiteral("The store is not open."), PersistenceError::Cause::other, storePath);
    if (!db.transaction())
        throw PersistenceError(QStringLiteral("Could not start saving: %1").arg(db.lastError().text()),
            PersistenceError::causeOf(db.lastError()), storePath);

    try {
        // Updates first (a release moving away from a deleted project), then deletions, then new
        // rows (an identifier deleted and used again in the same save). Foreign keys are checked
        // at commit.
        for (const Write &write : updates) {
            const auto keys = write.object->rowKeys();
            QSqlQuery query(db);
            query.prepare(QStringLiteral("UPDATE \"%1\" SET project_id = ?, created_at = ?, updated_at = ?, data = ? "
                                         "WHERE id = ?")
                              .arg(entityName(write.object->entityKind())));
            query.addBindValue(nullableUuid(keys.projectID));
            query.addBindValue(nullableInteger(keys.createdAt));
            query.addBindValue(nullableInteger(keys.updatedAt));
            query.addBindValue(QString::fromUtf8(QJsonDocument(write.row).toJson(QJsonDocument::Compact)));
            query.addBindValue(write.object->id().toString(QUuid::WithoutBraces));
            // SQLite counts a matched row as affected even if its values stay the same, so a count
            // of zero below means the id was not found.
            exec(query, QStringLiteral("Updating a %1").arg(entityName(write.object->entityKind())), storePath);
            // No row: another writer deleted the object since it was read. Making the row again
            // would bring back what was deleted, and keeping the change would hold back every
            // later save, so the change is dropped and told.
            if (query.numRowsAffected() <= 0)
                dropped.push_back(write.object);
        }
        // Releases go before projects: a project's deletion takes its release rows with it, and a
        // release deleted afterwards would then meet no row.
        std::vector<std::shared_ptr<PersistentObject>> deletions = m_deleted;
        std::stable_partition(deletions.begin(), deletions.end(),
            [](const auto &object) { return object->entityKind() == EntityKind::release; });
        for (const auto &object : deletions) {
            // Never stored, or its deletion was already saved: there is no row to delete.
            if (!object->m_persisted)
                continue;
            QSqlQuery query(db);
            query.prepare(QStringLiteral("DELETE FROM \"%1\" WHERE id = ?").arg(entityName(object->entityKind())));
            query.addBindValue(object->id().toString(QUuid::WithoutBraces));
            // A row already gone is as deleted as this deletion would make it.
            exec(query, QStringLiteral("Deleting a %1").arg(entityName(object->entityKind())), storePath);
        }
        for (const Write &write : inserts) {
            const auto keys = write.object->rowKeys();
            QSqlQuery query(db);
            query.prepare(QStringLiteral("INSERT INTO \"%1\" (id, project_id, created_at, updated_at, data) "
                                         "VALUES (?, ?, ?, ?, ?)")
                              .arg(entityName(write.object->entityKind())));
            query.addBindValue(write.object->id().toString(QUuid::WithoutBraces));
            query.addBindValue(nullableUuid(keys.projectID));
            query.addBindValue(nullableInteger(keys.createdAt));
            query.addBindValue(nullableInteger(keys.updatedAt));
            query.addBindValue(QString::fromUtf8(QJsonDocument(write.row).toJson(QJsonDocument::Compact)));
            exec(query, QStringLiteral("Inserting a %1").arg(entityName(write.object->entityKind())), storePath);
        }
        if (!db.commit())
            throw PersistenceError(QStringLiteral("Saving failed: %1").arg(db.lastError().text()),
                PersistenceError::causeOf(db.lastError()), storePath);
    } catch (...) {
        // Also reached when the commit itself fails, for instance on a foreign key; the
        // transaction has to be closed before another save can begin one.
        db.rollback();
        throw;
    }

    QList<QUuid> projects;
    // A project counts under its own id, other objects under the project they belong to. Each id
    // is listed once, however many rows were written for it.
    const auto touched = [&projects](const PersistentObject &object) {
        const std::optional<QUuid> id
            = object.entityKind() == EntityKind::project ? std::optional<QUuid>(object.id()) : object.rowKeys().projectID;
        if (id && !id->isNull() && !projects.contains(*id))
            projects.append(*id);
    };
    // Dropped changes are in updates too and are marked clean here, which is what keeps them from
    // being tried again on every save.
    for (auto *writes : {&updates, &inserts}) {
        for (Write &write : *writes) {
            touched(*write.object);
            write.object->m_persisted = true;
            write.object->m_dirty = false;
            write.object->m_stored = std::move(write.row);
        }
    }
    for (const auto &object : m_deleted) {
        if (object->entityKind() != EntityKind::project)
            touched(*object);
        // Undo may still bring the object back; with the flag false, the next save inserts a new
        // row instead of updating one that is gone.
        object->m_persisted = false;
    }
    m_deleted.clear();
    // A deleted project has no data left to follow.
    projects.removeIf([this](const QUuid &id) { return !findKind(EntityKind::project, id); });
    if (!dropped.empty()) {
        QStringList lines;
        for (const auto &object : dropped)
            lines << deletedElsewhere(*object);
        // Passed on by signal instead of thrown, since the transaction has succeeded. It goes out
        // before save sends saved.
        const PersistenceError error(lines.join(QLatin1Char(' ')), PersistenceError::Cause::rowMissing, storePath);
        qCWarning(lcStore) << "dropped changes:" << error.message();
        Q_EMIT changesDropped(error);
    }
    return projects;
}
