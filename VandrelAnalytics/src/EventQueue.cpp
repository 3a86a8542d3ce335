#include "EventQueue.h"

#include "Json.h"

namespace vandrel {

EventQueue::EventQueue(QString storageKey, std::shared_ptr<Defaults> defaults, qint64 capacity)
    : m_storageKey(std::move(storageKey))
    , m_defaults(std::move(defaults))
    , m_capacity(std::max<qint64>(capacity, 1))
{
    m_persistQueue.setMaxThreadCount(1);
    m_persistQueue.setObjectName(QStringLiteral("com.vandrelstudio.vandrelanalytics.queue.") + m_storageKey);

    // A stored value that is not an array of objects gives an empty queue; it stays untouched until
    // the next persist replaces it.
    const auto stored = m_defaults->data(m_storageKey);
    if (!stored)
        return;
    const auto objects = json::parseArrayOfObjects(*stored);
    if (!objects)
        return;
    QList<QByteArray> rows;
    rows.reserve(objects->size());
    for (const QVariantMap &object : *objects) {
        if (auto bytes = json::write(QVariant(object)))
            rows.append(std::move(*bytes));
    }
    const qsizetype skip = std::max<qsizetype>(0, rows.size() - m_capacity);
    for (qsizetype i = skip; i < rows.size(); ++i)
        m_entries.push_back({m_nextSequence++, rows[i]});
}

EventQueue::~EventQueue()
{
    m_persistQueue.waitForDone();
}

qint64 EventQueue::enqueue(const QByteArray &row)
{
    QMutexLocker lock(&m_mutex);
    m_entries.push_back({m_nextSequence++, row});
    qint64 over = qint64(m_entries.size()) - m_capacity;
    for (qint64 i = 0; i < over; ++i)
        m_entries.pop_front();
    schedulePersistLocked();
    return std::max<qint64>(over, 0);
}

std::optional<EventQueue::Batch> EventQueue::peek(qint64 limit) const
{
    QMutexLocker lock(&m_mutex);
    if (m_entries.empty())
        return std::nullopt;
    const qint64 n = std::min<qint64>(qint64(m_entries.size()), std::max<qint64>(limit, 1));
    Batch batch;
    batch.rows.reserve(n);
    for (qint64 i = 0; i < n; ++i)
        batch.rows.append(m_entries[size_t(i)].data);
    batch.lastSequence = m_entries[size_t(n - 1)].sequence;
    return batch;
}

void EventQueue::removeUpTo(quint64 sequence)
{
    QMutexLocker lock(&m_mutex);
    const size_t before = m_entries.size();
    std::erase_if(m_entries, [&](const Entry &e) { return e.sequence <= sequence; });
    if (m_entries.size() != before)
        schedulePersistLocked();
}

void EventQueue::removeAll()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
    schedulePersistLocked();
}

qint64 EventQueue::count() const
{
    QMutexLocker lock(&m_mutex);
    return qint64(m_entries.size());
}

void EventQueue::schedulePersistLocked()
{
    if (m_persistScheduled)
        return;
    m_persistScheduled = true;
    m_persistQueue.start([this] { persist(); });
}

bool EventQueue::persist()
{
    QMutexLocker writeLock(&m_writeMutex);
    QList<QByteArray> rows;
    qsizetype total = 2;
    {
        QMutexLocker lock(&m_mutex);
        m_persistScheduled = false;
        rows.reserve(qsizetype(m_entries.size()));
        for (const Entry &e : m_entries) {
            rows.append(e.data);
            total += e.data.size() + 1;
        }
    }
    if (rows.isEmpty()) {
        m_defaults->remove(m_storageKey);
        return true;
    }
    QByteArray bytes;
    bytes.reserve(total);
    bytes.append('[');
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0)
            bytes.append(',');
        bytes.append(rows[i]);
    }
    bytes.append(']');
    return m_defaults->setValue(m_storageKey, bytes);
}

bool EventQueue::persistNow()
{
    return persist();
}

void EventQueue::waitForPersist()
{
    m_persistQueue.waitForDone();
}

} // namespace vandrel
