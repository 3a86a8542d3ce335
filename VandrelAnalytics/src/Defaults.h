#pragma once

#include "Internal.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QVariant>
#include <memory>
#include <optional>

namespace vandrel {

// The framework's typed key-value store (its "user defaults"). Values keep their type: text,
// integer, Boolean, double, date or raw bytes; a reader asking for another type gets nothing.
// Safe to use from any thread.
class VANDREL_INTERNAL Defaults
{
public:
    virtual ~Defaults();

    // The stored value with its type (QString, qint64, bool, double, QDateTime, QByteArray), or
    // an invalid QVariant.
    virtual QVariant value(const QString &key) const = 0;
    // Stores a value of one of the types above; an invalid QVariant removes the key. False when
    // raw bytes could not be written (other values are written later, see `sync`).
    virtual bool setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;
    // Writes whatever is pending; returns false when the store could not be written.
    virtual bool sync() = 0;

    std::optional<QString> string(const QString &key) const;
    std::optional<QDateTime> date(const QString &key) const;
    std::optional<QByteArray> data(const QString &key) const;
    std::optional<bool> boolean(const QString &key) const;
    // 0 when the key holds no number.
    qint64 integer(const QString &key) const;
    bool hasNumber(const QString &key) const;

    // The per-user store of this application, in its configuration folder.
    static std::shared_ptr<Defaults> standard();
};

// Kept in memory only (tests).
class VANDREL_INTERNAL MemoryDefaults final : public Defaults
{
public:
    QVariant value(const QString &key) const override;
    bool setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
    bool sync() override { return true; }

private:
    mutable QMutex m_mutex;
    QHash<QString, QVariant> m_values;
};

// Kept in a folder: small values in "defaults.json", rewritten atomically a moment after a change
// (changes in a burst cost one write); raw-byte values (the queues) each in their own file,
// written atomically at once by the caller, so a large queue never rewrites the small values.
class VANDREL_INTERNAL FileDefaults final : public Defaults
{
public:
    explicit FileDefaults(const QString &folder);
    ~FileDefaults() override;

    QVariant value(const QString &key) const override;
    bool setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
    bool sync() override;

    QString folder() const { return m_folder; }

private:
    QString dataPath(const QString &key) const;
    void load();
    void scheduleSaveLocked();
    bool save();

    const QString m_folder;
    mutable QMutex m_mutex;
    QHash<QString, QVariant> m_values;
    QSet<QString> m_dataKeys; // keys whose value is a file of its own
    bool m_saveScheduled = false;
    QThreadPool m_writer;
};

} // namespace vandrel
