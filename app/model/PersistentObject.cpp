/*
 * Tracks an object's state and carries its row between memory and the store. A change marks the
 * object dirty, is announced, and reaches the context while the object is live; loading and saving
 * go through m_stored, which keeps what the class itself cannot interpret.
 */
#include "app/model/PersistentObject.h"

#include "app/model/ModelContext.h"

QString entityName(EntityKind kind)
{
    switch (kind) {
    case EntityKind::project:
        return QStringLiteral("Project");
    case EntityKind::release:
        return QStringLiteral("Release");
    case EntityKind::credentialSet:
        return QStringLiteral("CredentialSet");
    case EntityKind::releaseTarget:
        return QStringLiteral("ReleaseTarget");
    case EntityKind::localReleaseSource:
        return QStringLiteral("LocalReleaseSource");
    }
    return {};
}

PersistentObject::PersistentObject(QUuid id)
    : m_id(id)
{ }

PersistentObject::~PersistentObject() = default;

ModelContext *PersistentObject::modelContext() const
{
    return m_live ? m_context.data() : nullptr;
}

bool PersistentObject::isDeleted() const
{
    return !m_context.isNull() && !m_live;
}

void PersistentObject::recordChange(const QString &property, std::function<void()> undo, std::function<void()> redo)
{
    m_dirty = true;
    // An edited value replaces the unreadable one, so encodeRow must no longer put the old stored
    // text back.
    m_unreadable.remove(property);
    Q_EMIT changed(property);
    if (m_context && m_live)
        m_context->recordChange(this, property, std::move(undo), std::move(redo));
}

void PersistentObject::notifyOnly(const QString &property)
{
    Q_EMIT changed(property);
}

QJsonObject PersistentObject::encodeRow() const
{
    QJsonObject row = m_stored;
    encodeProperties(row);
    // Runs after encodeProperties, which has just written the empty in-memory values of these
    // properties over their stored ones.
    for (const QString &key : m_unreadable)
        row.insert(key, m_stored.value(key));
    return row;
}

void PersistentObject::loadRow(const QJsonObject &row)
{
    m_stored = row;
    // Must come before decodeProperties, which fills the set again.
    m_unreadable.clear();
    decodeProperties(row);
}
