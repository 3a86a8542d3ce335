#pragma once

#include "Defaults.h"
#include "Internal.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThreadPool>
#include <deque>
#include <memory>
#include <optional>

namespace vandrel {

// The bounded, persisted first-in-first-out store of one stream's rows, each held as the bytes of
// a finished JSON object. Rows are removed only once the back end has answered for them. It
// persists itself, off the caller's thread and coalesced, as one JSON array under its key.
// Safe to use from any thread.
class VANDREL_INTERNAL EventQueue
{
public:
    struct Entry
    {
        quint64 sequence = 0;
        QByteArray data;
    };
    struct Batch
    {
        QList<QByteArray> rows;
        quint64 lastSequence = 0;
    };

    EventQueue(QString storageKey, std::shared_ptr<Defaults> defaults, qint64 capacity);
    ~EventQueue();
    EventQueue(const EventQueue &) = delete;
    EventQueue &operator=(const EventQueue &) = delete;

    // Appends a row; returns how many of the oldest rows were dropped to stay within capacity.
    qint64 enqueue(const QByteArray &row);
    // Up to `limit` oldest rows (at least 1) and the sequence of the last; nothing when empty.
    std::optional<Batch> peek(qint64 limit) const;
    void removeUpTo(quint64 sequence);
    void removeAll();

    qint64 count() const;
    QString storageKey() const { return m_storageKey; }
    qint64 capacity() const { return m_capacity; }

    // Writes the current rows at once on the calling thread; false when they could not be stored.
    bool persistNow();
    // Waits for a scheduled persist to finish.
    void waitForPersist();

private:
    void schedulePersistLocked();
    bool persist();

    const QString m_storageKey;
    const std::shared_ptr<Defaults> m_defaults;
    const qint64 m_capacity;
    mutable QMutex m_mutex;
    std::deque<Entry> m_entries;
    quint64 m_nextSequence = 0;
    bool m_persistScheduled = false;
    QThreadPool m_persistQueue;
    QMutex m_writeMutex; // keeps an explicit persist and a scheduled one from writing at once
};

} // namespace vandrel
