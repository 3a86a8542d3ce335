/*
 * Opens the SQLite store and returns a container that owns one named connection and the
 * ModelContext working on it. open() first probes a non-empty file through a read-only connection,
 * then opens the writing one, which creates the schema when the database has no tables. The
 * helpers report failures as PersistenceError, and open() throws them again with the store's path
 * added. Qt wants no QSqlDatabase handle left when a connection is removed, which explains the
 * inner blocks here.
 */
#include "app/model/ModelContainer.h"

#include "app/model/ModelContext.h"
#include "app/model/PersistenceError.h"
#include "app/model/PersistentObject.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <atomic>
#include <optional>

namespace {

QString nextConnectionName()
{
    // Qt keeps connections in a registry by name, and adding a name again replaces the earlier
    // connection. The atomic counter gives each open() in this process its own name.
    static std::atomic<int> counter {0};
    return QStringLiteral("brevano.store.%1").arg(++counter);
}

void run(QSqlDatabase &db, const QString &statement)
{
    QSqlQuery query(db);
    // The error message quotes the statement up to its first parenthesis, so a failed CREATE TABLE
    // names its table without the column list.
    if (!query.exec(statement))
        throw PersistenceError(QStringLiteral("%1: %2").arg(statement.section(QLatin1Char('('), 0, 0).trimmed(),
                                   query.lastError().text()),
            PersistenceError::causeOf(query.lastError()));
}

QString tableStatement(EntityKind kind)
{
    // Releases belong to a project (cascade); targets and local sources only store its id.
    const QString projectColumn = kind == EntityKind::release
        ? QStringLiteral("project_id TEXT REFERENCES \"Project\"(id) ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED")
        : QStringLiteral("project_id TEXT");
    return QStringLiteral("CREATE TABLE \"%1\" (id TEXT PRIMARY KEY NOT NULL, %2, created_at INTEGER, "
                          "updated_at INTEGER, data TEXT NOT NULL)")
        .arg(entityName(kind), projectColumn);
}

QStringList existingTables(QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        throw PersistenceError(QStringLiteral("The store cannot be read: %1").arg(query.lastError().text()),
            PersistenceError::causeOf(query.lastError()));
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

void createSchema(QSqlDatabase &db)
{
    // SQLite can roll back table creation. With everything in one transaction, a failure half-way
    // leaves no tables, and the next open() finds an empty database and can start again.
    if (!db.transaction())
        throw PersistenceError(QStringLiteral("The store cannot be written: %1").arg(db.lastError().text()),
            PersistenceError::causeOf(db.lastError()));
    try {
        run(db, QStringLiteral("CREATE TABLE brevano_meta (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)"));
        for (EntityKind kind : allEntityKinds)
            run(db, tableStatement(kind));
        // SQLite does not index a referencing column by itself; without this index, each deleted
        // project would scan the whole Release table for its cascade.
        run(db, QStringLiteral("CREATE INDEX \"Release_project_id\" ON \"Release\"(project_id)"));
        run(db, QStringLiteral("CREATE INDEX \"ReleaseTarget_project_id\" ON \"ReleaseTarget\"(project_id)"));
        run(db, QStringLiteral("CREATE INDEX \"LocalReleaseSource_project_id\" ON \"LocalReleaseSource\"(project_id)"));
        run(db, QStringLiteral("CREATE INDEX \"Project_updated_at\" ON \"Project\"(updated_at)"));
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO brevano_meta (key, value) VALUES ('schemaVersion', ?)"));
        insert.addBindValue(ModelContainer::schemaVersion());
        if (!insert.exec())
            throw PersistenceError(QStringLiteral("The store cannot be written: %1").arg(insert.lastError().text()),
                PersistenceError::causeOf(insert.lastError()));
        if (!db.commit())
            throw PersistenceError(QStringLiteral("The store cannot be written: %1").arg(db.lastError().text()),
                PersistenceError::causeOf(db.lastError()));
    } catch (...) {
        // Also reached when the commit fails. The rethrow keeps the original exception, cause
        // included.
        db.rollback();
        throw;
    }
}

// Whether `stored` is a later version than `current`, both dotted numbers ("1.2.0"); a text that is
// no such number is never later.
bool isLaterVersion(const QString &stored, const QString &current)
{
    const auto numbers = [](const QString &text) -> std::optional<QList<int>> {
        QList<int> parts;
        // Compared as numbers, "1.10.0" is later than "1.9.0", which a comparison of the texts
        // would get wrong.
        for (const QString &piece : text.split(QLatin1Char('.'))) {
            bool ok = false;
            const int n = piece.toInt(&ok);
            // toInt alone would accept a sign, as in "+1"; the test of the first character rules
            // that out.
            if (!ok || n < 0 || piece.isEmpty() || !piece.at(0).isDigit())
                return std::nullopt;
            parts << n;
        }
        return parts;
    };
    auto later = numbers(stored);
    auto now = numbers(current);
    if (!later || !now)
        return false;
    // The shorter list is filled with zeros, since otherwise "1.2.0" would count as later than
    // "1.2" merely for being longer.
    while (later->size() < now->size())
        later->append(0);
    while (now->size() < later->size())
        now->append(0);
    return *later > *now;
}

// Checks that the database is a readable store of this schema (with an integrity check when
// `verify` is set); an empty database gets the schema when `create` is set. A file shown to be
// no store of this schema fails as damaged; a failure to read it keeps the cause SQLite gives.
void checkStore(QSqlDatabase &db, bool create, bool verify)
{
    constexpr auto damaged = PersistenceError::Cause::damaged;
    if (verify) {
        QSqlQuery check(db);
        // SQLite does not read a file's contents on opening it, so a file that is no database
        // fails only at the first statement that needs them, here or in existingTables.
        if (!check.exec(QStringLiteral("PRAGMA quick_check")) || !check.next())
            throw PersistenceError(QStringLiteral("The store cannot be read: %1").arg(check.lastError().text()),
                PersistenceError::causeOf(check.lastError()));
        // A sound database gives the single row "ok"; otherwise the rows describe problems, and
        // the first one goes into the message.
        if (check.value(0).toString() != QStringLiteral("ok"))
            throw PersistenceError(QStringLiteral("The store is damaged: %1").arg(check.value(0).toString()), damaged);
    }
    const QStringList tables = existingTables(db);
    // Without `create` an empty database passes silently. The read-only probe thus accepts a file
    // that has no tables yet, and the writing connection then gives it the schema.
    if (tables.isEmpty()) {
        if (create)
            createSchema(db);
        return;
    }
    // Tables without this one mean the database belongs to something else, so nothing is created
    // in it.
    if (!tables.contains(QStringLiteral("brevano_meta")))
        throw PersistenceError(QStringLiteral("The file is not a Brevano store."), damaged);
    QSqlQuery version(db);
    if (!version.exec(QStringLiteral("SELECT value FROM brevano_meta WHERE key = 'schemaVersion'")))
        throw PersistenceError(QStringLiteral("The store cannot be read: %1").arg(version.lastError().text()),
            PersistenceError::causeOf(version.lastError()));
    if (!version.next())
        throw PersistenceError(QStringLiteral("The store has no schema version."), damaged);
    const QString stored = version.value(0).toString();
    // The texts must match exactly; no store is converted. Against "1.0.0", a stored "1.1.0" is
    // reported as newer, while "0.9.0" or an unreadable version is reported as damaged.
    if (stored != ModelContainer::schemaVersion())
        throw PersistenceError(
            QStringLiteral("The store has schema version %1, not %2.").arg(stored, ModelContainer::schemaVersion()),
            isLaterVersion(stored, ModelContainer::schemaVersion()) ? PersistenceError::Cause::newerVersion : damaged);
    for (EntityKind kind : allEntityKinds) {
        if (!tables.contains(entityName(kind)))
            throw PersistenceError(QStringLiteral("The store lacks the table %1.").arg(entityName(kind)), damaged);
    }
}

} // namespace

QString ModelContainer::schemaVersion()
{
    // createSchema writes this value and checkStore demands it, so changing it makes open() refuse
    // every store written before the change.
    return QStringLiteral("1.0.0");
}

ModelContainer::ModelContainer(QString storePath, QString connectionName)
    : m_storePath(std::move(storePath))
    , m_connectionName(std::move(connectionName))
{ }

std::unique_ptr<ModelContainer> ModelContainer::open(const QString &storePath)
{
    const QString name = nextConnectionName();
    // An existing file is first checked through a read-only connection: when it turns out not to
    // be a readable store, neither it nor its write-ahead log has been touched (a writing
    // connection would tidy the log away on closing).
    const bool existing = QFileInfo(storePath).size() > 0;
    if (existing) {
        const QString probe = name + QStringLiteral(".probe");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), probe);
            db.setDatabaseName(storePath);
            // Read-only mode also keeps SQLite from creating the file. The timeout waits up to
            // 3000 milliseconds for another connection's lock before failing.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=3000"));
            try {
                if (!db.open())
                    throw PersistenceError(QStringLiteral("The store cannot be opened: %1").arg(db.lastError().text()),
                        PersistenceError::causeOf(db.lastError()));
                checkStore(db, false, true);
            } catch (const PersistenceError &error) {
                db.close();
                // The handle is still in scope inside the catch block, so it is emptied by hand
                // before the connection is removed.
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(probe);
                throw PersistenceError(error.message(), error.cause(), storePath);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(probe);
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(storePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
        try {
            if (!db.open())
                throw PersistenceError(QStringLiteral("The store cannot be opened: %1").arg(db.lastError().text()),
                    PersistenceError::causeOf(db.lastError()));
            // This setting is off by default in SQLite, holds for one connection and has no effect
            // inside a transaction, so it comes before createSchema begins one.
            run(db, QStringLiteral("PRAGMA foreign_keys = ON"));
            // The probe has already checked an existing file's integrity.
            checkStore(db, true, !existing);
            // A write-ahead log keeps the file readable if the program stops half-way through a save.
            run(db, QStringLiteral("PRAGMA journal_mode = WAL"));
        } catch (const PersistenceError &error) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw PersistenceError(error.message(), error.cause(), storePath);
        }
    }
    std::unique_ptr<ModelContainer> container(new ModelContainer(storePath, name));
    // The context receives the connection's name, not a handle, so open() leaves no handle of its
    // own behind.
    container->m_context = new ModelContext(container.get(), name);
    container->m_context->setParent(container.get());
    return container;
}

ModelContainer::~ModelContainer()
{
    // As a child object the context would otherwise be deleted by the base class destructor, after
    // the connection is gone. Deleting it here lets it finish while the connection still exists,
    // and takes it off the parent's list, so it is not deleted twice.
    delete m_context;
    m_context = nullptr;
    {
        // `false` stops Qt from opening a closed connection just to close it again. The block ends
        // the handle's life before removeDatabase.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}
