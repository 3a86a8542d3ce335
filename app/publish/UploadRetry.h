#pragma once

#include "app/publish/UploadBoard.h"

#include <QHash>
#include <QSet>
#include <QString>

// What "Retry failed" sends again: per board row (store and job), the ids (locale codes) of the
// cells to send. With a retry a thing is sent only when the retry lists it; without one the
// user's choices alone decide. Never stored.
class UploadRetry
{
public:
    struct Row
    {
        UploadBoard::Store store = UploadBoard::Store::apple;
        UploadBoard::Job job;
        friend bool operator==(const Row &, const Row &) = default;
    };

    // Adds the id under the row, creating the row's entry first.
    void insert(UploadBoard::Store store, const UploadBoard::Job &job, const QString &id);

    const QHash<Row, QSet<QString>> &cells() const { return m_cells; }
    bool isEmpty() const { return m_cells.isEmpty(); }
    bool hasRow(UploadBoard::Store store, const UploadBoard::Job &job) const;
    // Whether some row of the store has a job of that kind (screenshots or previews of any platform).
    bool hasRowOfKind(UploadBoard::Store store, UploadBoard::Job::Kind kind) const;
    // The ids under the row; empty when the row is absent.
    QSet<QString> ids(UploadBoard::Store store, const UploadBoard::Job &job) const;
    bool lists(UploadBoard::Store store, const UploadBoard::Job &job, const QString &id) const;
    // The union of the ids of every row of that kind, of either store.
    QSet<QString> idsOfKind(UploadBoard::Job::Kind kind) const;
    QSet<QString> allIds() const;
    // The platforms of the screenshot rows, of either store.
    QSet<TargetPlatform> screenshotPlatforms() const;

    friend bool operator==(const UploadRetry &, const UploadRetry &) = default;

private:
    QHash<Row, QSet<QString>> m_cells;
};

inline size_t qHash(const UploadRetry::Row &row, size_t seed = 0) noexcept
{
    return qHashMulti(seed, static_cast<int>(row.store), row.job);
}
