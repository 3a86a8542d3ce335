#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// The application's settings: one JSON object kept in "defaults.json" and rewritten atomically on
// every change. Values keep their JSON type, and a reader that asks for another type gets nothing
// (a Boolean stored as the text "true" is not a Boolean), so a stray value never turns into a
// surprising setting. Two running Brevanos (other profiles, or a second start while one quits)
// share the file: a read sees what the other wrote since, and a write changes only its own key,
// taking turns with the other writer, so neither ever erases what the other stored.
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

Q_SIGNALS:
    void changed(const QString &key);
    // The file could not be written: what the user reads (the cause when the place tells it). Sent
    // by the first failed write only, and again after a write has succeeded; from the writing
    // thread. The values stay in memory and go to the file with the next write that succeeds.
    void writeFailed(const QString &message);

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

    // All expect m_mutex held.
    void syncPathLocked() const;
    void loadLocked() const;
    // Sets (or, with nothing, removes) one key and writes the file; the message to send when this
    // write is the first to fail, else nothing.
    std::optional<QString> changeLocked(const QString &key, const std::optional<QJsonValue> &value);
    std::optional<QString> saveLocked() const;

    mutable QMutex m_mutex;
    const bool m_followsStandardPath = false;
    mutable QString m_path;
    mutable QJsonObject m_values;
    mutable bool m_loaded = false;
    mutable bool m_writeFailing = false;
    mutable FileStamp m_stamp;
    // Changes a failed write kept only in memory: they stay over a reload of the file.
    mutable QHash<QString, std::optional<QJsonValue>> m_unwritten;
};

// A peer's base URL from the standard defaults: the stored text when it is an acceptable base for
// credentials (https, or http on loopback; see PeerAddress), else the fallback (the public address).
QUrl urlSetting(const QString &key, const QString &fallback);
