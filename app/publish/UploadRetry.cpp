/*
 * Holds the retry as a hash from row to id set: exact-row questions take one lookup, while those
 * by kind or across rows walk the whole hash and merge what matches.
 */
#include "app/publish/UploadRetry.h"

void UploadRetry::insert(UploadBoard::Store store, const UploadBoard::Job &job, const QString &id)
{
    // Rows enter only here, together with an id, so a row that exists is never empty; a repeated
    // id changes nothing.
    m_cells[Row {store, job}].insert(id);
}

bool UploadRetry::hasRow(UploadBoard::Store store, const UploadBoard::Job &job) const
{
    return m_cells.contains(Row {store, job});
}

bool UploadRetry::hasRowOfKind(UploadBoard::Store store, UploadBoard::Job::Kind kind) const
{
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        if (it.key().store == store && it.key().job.kind == kind)
            return true;
    }
    return false;
}

QSet<QString> UploadRetry::ids(UploadBoard::Store store, const UploadBoard::Job &job) const
{
    // Unlike operator[], value() adds no row when the key is absent.
    return m_cells.value(Row {store, job});
}

bool UploadRetry::lists(UploadBoard::Store store, const UploadBoard::Job &job, const QString &id) const
{
    const auto it = m_cells.constFind(Row {store, job});
    return it != m_cells.cend() && it->contains(id);
}

QSet<QString> UploadRetry::idsOfKind(UploadBoard::Job::Kind kind) const
{
    QSet<QString> result;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        // Rows holding {de, en} and {de, fr} give three ids, not four.
        if (it.key().job.kind == kind)
            result.unite(it.value());
    }
    return result;
}

QSet<QString> UploadRetry::allIds() const
{
    QSet<QString> result;
    for (const QSet<QString> &ids : m_cells)
        result.unite(ids);
    return result;
}

QSet<TargetPlatform> UploadRetry::screenshotPlatforms() const
{
    QSet<TargetPlatform> result;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        // The platform is tested before it is dereferenced; a screenshots row without one is
        // skipped.
        if (it.key().job.kind == UploadBoard::Job::Kind::screenshots && it.key().job.platform)
            result.insert(*it.key().job.platform);
    }
    return result;
}
