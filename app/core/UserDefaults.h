#pragma once

#include "app/core/FileLock.h"

#include <QHash>
#include <QList>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <optional>

// The application's settings: one JSON object kept in "defaults.json" and rewritten atomically on
// every change. Values keep their JSON type, and a reader that asks for another type gets nothing
// (a Boolean stored as the text "true" is not a Boolean), so a stray value never turns into a
// surprising setting. Two running Brevanos (other profiles, or a second start while one quits)
// share the file: a read sees what the other wrote since, and a write changes only its own key,
// taking turns with the other writer, so neither ever erases what the other stored. A file that
// turns out damaged under a running program (a hand edit with a slip, a sync tool that puts a
// partial file in place) costs nothing the program holds: the damaged file is set aside and the
// last good values are written back in its place.
class UserDefaults : public QObject
{
    Q_OBJECT
public:
    // The per-user store in the application's configuration folder. The folder is looked up again
    // on every access, so a changed XDG_CONFIG_HOME (as tests do per test) gets its own file.
    static UserDefaults &standard();

    // A store over a given file (tests, tools).
    explicit UserDefaults(QString filePath, QObject *parent = nullptr);

    QString filePath() const;

    std::optional<bool> boolValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    // Integral JSON numbers only; 2.5 is not an integer.
    std::optional<qint64> intValue(const QString &key) const;
    std::optional<double> doubleValue(const QString &key) const;
    // An array whose every element is text.
    std::optional<QStringList> stringListValue(const QString &key) const;
    std::optional<QJsonValue> value(const QString &key) const;
    bool contains(const QString &key) const;

    // Stores the value and writes the file. A null or undefined value removes the key.
    void setValue(const QString &key, const QJsonValue &value);
    void remove(const QString &key);

    // How long a write waits for another writer's turn (tests). A writer that keeps its turn
    // longer (a stopped or hung process) costs one such wait: the write stays in memory, and the
    // writes after it look once without waiting until one gets through.
    void setWriterWait(std::chrono::milliseconds wait);

Q_SIGNALS:
    void changed(const QString &key);
    // The file could not be written: what the user reads (the cause when the place tells it). Sent
    // by the first failed write only, and again after a write has succeeded; from the writing
    // thread. The values stay in memory and go to the file with the next write that succeeds.
    void writeFailed(const QString &message);
    // The file was found damaged and the values this program held were written back in its place,
    // the damaged file kept beside it: what the user reads. Sent once for each damaged file found,
    // from the thread that found it.
    void damagedFileReplaced(const QString &message);

private:
    UserDefaults(QObject *parent, bool followsStandardPath);

    // The file as last read or written: another process's write replaces it.
    struct FileStamp
    {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        friend bool operator==(const FileStamp &, const FileStamp &) = default;
    };
    FileStamp stampLocked() const;

    struct Notice
    {
        bool damaged = false; // else a failed write
        QString message;
    };

    // All expect m_mutex held.
    void syncPathLocked() const;
    // Reads the file again when it changed, and mends it when it is damaged.
    void refreshLocked() const;
    void loadLocked() const;
    // This process's turn among the writers of the file's folder; `timedOut` when another writer
    // kept it for the whole wait. A lock that cannot be had at all (a folder that takes none)
    // lets the write go ahead alone.
    FileLock takeTurnLocked(bool &timedOut) const;
    // Under the writers' turn: the damaged file goes aside, and the last good values (when there
    // are any) go back in its place.
    void repairLocked() const;
    // Keeps the damaged file as "<file>.damaged"; moved there, or (`keepInPlace`, when a whole
    // write replaces it next) linked there.
    void setAsideLocked(bool keepInPlace) const;
    // After a whole write that put back values lost to damage, or one that failed.
    void afterWholeWriteLocked(bool restoring, const std::optional<QString> &failure) const;
    // Sets (or, with nothing, removes) one key and writes the file; the message to send when this
    // write is the first to fail, else nothing.
    std::optional<QString> changeLocked(const QString &key, const std::optional<QJsonValue> &value);
    std::optional<QString> saveLocked() const;
    QString busyMessageLocked() const;
    // Sends what was found under the lock, once it is let go (receivers may read the settings).
    void tell(const QList<Notice> &notices) const;

    mutable QMutex m_mutex;
    const bool m_followsStandardPath = false;
    mutable QString m_path;
    mutable QJsonObject m_values;
    mutable bool m_loaded = false;
    mutable bool m_writeFailing = false;
    mutable FileStamp m_stamp;
    // Changes a failed write kept only in memory: they stay over a reload of the file.
    mutable QHash<QString, std::optional<QJsonValue>> m_unwritten;
    // The values are the file's as last read in good state, or as last written: worth keeping.
    mutable bool m_valuesGood = false;
    // A damaged file read at this stamp, not yet set aside.
    mutable std::optional<FileStamp> m_damaged;
    mutable std::chrono::milliseconds m_writerWait {2000};
    // The last wait for a turn ran out: the next writes look once without waiting.
    mutable bool m_turnStuck = false;
    mutable QList<Notice> m_notices;
};

// A peer's base URL from the standard defaults: the stored text when it is an acceptable base for
// credentials (https, or http on loopback; see PeerAddress), else the fallback (the public address).
QUrl urlSetting(const QString &key, const QString &fallback);
