#pragma once

#include "app/core/FileLock.h"


#include <QHash>
#include <QList>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <mutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

class Clock;

// The application's settings: one JSON object kept in "defaults.json" and rewritten atomically on
// every change. Values keep their JSON type, and a reader that asks for another type gets nothing
// (a Boolean stored as the text "true" is not a Boolean), so a stray value never turns into a
// surprising setting. Two running Brevanos (other profiles, or a second start while one quits)
// share the file: a read sees what the other wrote since, and a write changes only its own key,
// taking turns with the other writer, so neither ever erases what the other stored.
//
// Beside the keys, the file records when each key was last written or removed (one more key,
// `writeOrderKey`), so whoever reads it can tell which of two values of a key is the later one.
// A file that turns out damaged (a hand edit with a slip, a sync tool that puts a partial file in
// place) costs no process the values it holds: a process that holds good values writes them back
// in its place, and any other one that holds some adds back each key it wrote later than the file
// says. A process with no good values of its own (a start) never removes or replaces a damaged
// file while another process holds good values: it keeps a copy aside and waits, its own changes
// kept in memory, for that holder to mend the file. Only when nobody holds any values does it
// start the settings afresh over the damaged file (a reset, which is told). Damaged copies are
// kept as "<file>.damaged", "<file>.damaged-2" and so on, never overwritten: at most the newest
// three, a damaged file met again (by this or another process) keeping its one copy.
class UserDefaults : public QObject
{
    Q_OBJECT
public:
    // The per-user store in the application's configuration folder. The folder is looked up again
    // on every access, so a changed XDG_CONFIG_HOME (as tests do per test) gets its own file.
    static UserDefaults &standard();

    // A store over a given file (tests, tools).
    explicit UserDefaults(QString filePath, QObject *parent = nullptr);
    ~UserDefaults() override;

    // How a damaged file was met.
    enum class Damage {
        mended, // the values this program held were written back in its place
        reset, // nobody held any values: the settings start afresh
        waiting, // another running Brevano holds the values: this one waits for it to mend the file
    };
    Q_ENUM(Damage)

    // How many copies of damaged files are kept beside the settings file.
    static constexpr int keptDamagedCopies = 3;
    // The largest settings file read: far more than any settings hold, so a file past it (or a
    // pipe or device at its name) is not one, and is met as a damaged file.
    static constexpr qint64 largestFile = 16LL * 1024 * 1024;

    // The key under which the file records each key's last write; never a setting of its own.
    static QString writeOrderKey() { return QStringLiteral("UserDefaults.writeOrder"); }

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
    // The clock of the write order and of the retries (the system clock unless a test sets one).
    void setClock(std::shared_ptr<Clock> clock);
    // How long a change held back (behind another writer, on a full disk, by a damaged file
    // another Brevano holds) waits before it is tried again by itself.
    static constexpr std::chrono::seconds retryInterval {10};

    // The damaged file this process met before it held any values (a start on a damaged file): what
    // `damagedFileReplaced` said of it, for a listener that comes after that first look.
    struct DamageNotice
    {
        QString message;
        Damage damage = Damage::reset;
    };
    std::optional<DamageNotice> startDamage() const;

    // Tries once more, with the usual bounded wait, to write every change held back; the keys
    // still not written (none when all are on file).
    QStringList writeHeld();

Q_SIGNALS:
    void changed(const QString &key);
    // The file could not be written: what the user reads (the cause when the place tells it). Sent
    // by the first failed write only, and again after a write has succeeded; from the writing
    // thread. The values stay in memory and go to the file with the next write that succeeds.
    void writeFailed(const QString &message);
    // The file was found damaged and its copy kept beside it: what the user reads, and what was
    // done. Sent once for each damaged file found (and once more should a wait for another holder
    // end in a reset), from the thread that found it.
    void damagedFileReplaced(const QString &message, UserDefaults::Damage damage);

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
        std::optional<Damage> damage; // else a failed write
        QString message;
    };

    // All expect m_mutex held.
    void syncPathLocked() const;
    // Reads the file again when it changed, mends it when it is damaged, and writes back what it
    // lost of this process's values.
    void refreshLocked() const;
    void loadLocked() const;
    // This process's turn among the writers of the file's folder; `timedOut` when another writer
    // kept it for the whole wait. A lock that cannot be had at all (a folder that takes none)
    // lets the write go ahead alone.
    FileLock takeTurnLocked(bool &timedOut, std::optional<std::chrono::milliseconds> wait = std::nullopt) const;
    // Under the writers' turn: the damaged file is kept aside, and replaced by the values held
    // here, or by a fresh start when nobody holds any; left alone while another holder may mend it.
    void repairLocked() const;
    // The same, the turn already taken and the file read.
    void mendLocked() const;
    // Keeps a copy of the damaged file aside (a link to the same bytes where the file system has
    // them), numbered after the newest copy, once per damaged file (a copy of the same bytes is
    // named again instead); its path. Then only the newest copies stay.
    QString keepDamagedCopyLocked() const;
    // Under the writers' turn: removes all but the newest `keptDamagedCopies` copies with bytes of
    // their own; `keep` stays whatever its age.
    void pruneDamagedCopiesLocked(const QString &keep) const;
    // Another process (or another store over this file) holds good values of it.
    bool othersHoldValuesLocked() const;
    // Takes, or keeps, this process's place among the holders of good values.
    void holdValuesLocked() const;
    // Under the writers' turn: writes the values and their write order as a whole.
    std::optional<QString> saveLocked() const;
    // After a write: a success forgets what was held back; a failure keeps it (told once).
    void afterWriteLocked(const std::optional<QString> &failure) const;
    // Sets (or, with nothing, removes) one key and writes the file.
    void changeLocked(const QString &key, const std::optional<QJsonValue> &value);
    // Waits `wait` (the usual, when none) for the writers' turn and writes what is held back.
    void writeHeldLocked(std::optional<std::chrono::milliseconds> wait) const;
    qint64 nextStampLocked() const;
    QString busyMessageLocked() const;
    // Sends what was found under the lock, once it is let go (receivers may read the settings),
    // and starts the retry of what is held back.
    void finish(std::unique_lock<QMutex> &lock) const;
    void retryHeld();

    mutable QMutex m_mutex;
    const bool m_followsStandardPath = false;
    mutable QString m_path;
    mutable QJsonObject m_values;
    // When each key was last written or removed, as far as this process knows (microseconds of
    // the clock, never less than one more than any stamp seen): the later stamp wins a key.
    mutable QHash<QString, qint64> m_order;
    mutable bool m_loaded = false;
    mutable bool m_writeFailing = false;
    mutable FileStamp m_stamp;
    // Changes not yet on file (a failed or held-back write): they stay over a reload of the file,
    // unless the file holds a later write of their key.
    mutable QHash<QString, std::optional<QJsonValue>> m_unwritten;
    // The values are the file's as last read in good state, or as last written: worth keeping.
    mutable bool m_valuesGood = false;
    // A lock shared by every process holding good values of the file, so one without can tell.
    mutable FileLock m_holder;
    // Some values held here are newer than the file's: written back at the next look.
    mutable bool m_writeBack = false;
    // A damaged file read at this stamp, not yet mended.
    mutable std::optional<FileStamp> m_damaged;
    // The damaged file at this stamp is copied aside (and waits for another holder).
    mutable std::optional<FileStamp> m_damageKept;
    mutable QString m_damagedCopy;
    // The old copies were pruned since this file was first written here.
    mutable bool m_copiesPruned = false;
    mutable std::chrono::milliseconds m_writerWait {2000};
    // The last wait for a turn ran out: the next writes look once without waiting.
    mutable bool m_turnStuck = false;
    mutable QList<Notice> m_notices;
    mutable std::shared_ptr<Clock> m_clock;
    mutable bool m_retrying = false;
    mutable std::optional<DamageNotice> m_startDamage;
};

// A peer's base URL from the standard defaults: the stored text when it is an acceptable base for
// credentials (https, or http on loopback; see PeerAddress), else the fallback (the public address).
QUrl urlSetting(const QString &key, const QString &fallback);
