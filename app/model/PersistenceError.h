#pragma once

#include <QString>
#include <exception>

class QSqlError;

// A failure of the persistent store (opening, schema, saving). The model sits below the service
// errors, so this is its own type; the profile store turns it into an error with user text.
class PersistenceError : public std::exception
{
public:
    // What stands behind the failure. Only `damaged` says the file itself is bad (not a database,
    // corrupt, not a store of this schema); the others are conditions of the disk or of other
    // programs that pass, and the file must then be left as it is.
    enum class Cause {
        other,
        damaged,
        diskFull,
        notWritable, // a read-only or permission refusal, or a file that cannot be opened
        inUse, // locked or busy: another connection holds the store
        ioFailure,
        rowMissing, // the saved object's row was deleted by another writer
        newerVersion, // a store of a later schema, written by a newer Brevano: left as it is
    };

    explicit PersistenceError(QString message, Cause cause = Cause::other, QString storePath = {})
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
        , m_cause(cause)
        , m_storePath(std::move(storePath))
    { }

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }
    Cause cause() const noexcept { return m_cause; }
    // The store file concerned, when known.
    const QString &storePath() const noexcept { return m_storePath; }

    // The cause SQLite's result code stands for (extended codes fold onto their primary code).
    static Cause causeOf(const QSqlError &error);

private:
    QString m_message;
    QByteArray m_what;
    Cause m_cause;
    QString m_storePath;
};
