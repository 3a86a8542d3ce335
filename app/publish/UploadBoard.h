#pragma once

#include "app/model/LocaleCode.h"
#include "app/model/TargetPlatform.h"
#include "app/model/UploadMark.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <optional>

class UploadRetry;

// The live record of one store upload: a row per job of each store (listing text, iPhone
// screenshots, Play feature graphic, ...) and in each row a cell per locale the user can follow.
// The run adds every row before its first store call and moves cells as the stores report; the
// cells that did not end as done are what "Retry failed" sends again. Main thread only; holds no
// network or file work of its own.
class UploadBoard : public QObject
{
    Q_OBJECT
public:
    enum class Store { apple, google };

    struct Job
    {
        enum class Kind { previews, screenshots, listing, privacy, notes, creatives, featureGraphic, icon };
        Kind kind = Kind::listing;
        std::optional<TargetPlatform> platform; // previews and screenshots only

        static Job previews(TargetPlatform p) { return {Kind::previews, p}; }
        static Job screenshots(TargetPlatform p) { return {Kind::screenshots, p}; }
        static Job listing() { return {Kind::listing, std::nullopt}; }
        static Job privacy() { return {Kind::privacy, std::nullopt}; }
        static Job notes() { return {Kind::notes, std::nullopt}; }
        static Job creatives() { return {Kind::creatives, std::nullopt}; }
        static Job featureGraphic() { return {Kind::featureGraphic, std::nullopt}; }
        static Job icon() { return {Kind::icon, std::nullopt}; }

        // The row's heading and the symbol shown before it.
        QString title() const;
        QString symbolName() const;
        // Stable text of the job ("screenshots.ios", "listing").
        QString key() const;

        friend bool operator==(const Job &, const Job &) = default;
    };

    struct State
    {
        enum class Kind { waiting, working, done, notSent, failed };
        Kind kind = Kind::waiting;
        QString message; // failed only

        static State waiting() { return {Kind::waiting, {}}; }
        static State working() { return {Kind::working, {}}; }
        static State done() { return {Kind::done, {}}; }
        static State notSent() { return {Kind::notSent, {}}; }
        static State failed(QString message) { return {Kind::failed, std::move(message)}; }

        bool is(Kind k) const { return kind == k; }
        friend bool operator==(const State &a, const State &b)
        {
            return a.kind == b.kind && (a.kind != Kind::failed || a.message == b.message);
        }
    };

    struct Cell
    {
        QString id; // the store locale code
        QString label;
        std::optional<QString> flag;
        qint64 units = 0;
        qint64 sent = 0;
        State state;

        friend bool operator==(const Cell &, const Cell &) = default;
    };

    struct Row
    {
        Store store = Store::apple;
        Job job;
        QList<Cell> cells;

        // "apple-screenshots.ios": one text per store and job.
        QString id() const;
        State overallState() const;
        int doneCount() const;
        qint64 completedUnits() const;
        qint64 totalUnits() const;
    };

    explicit UploadBoard(QObject *parent = nullptr);

    const QList<Row> &rows() const { return m_rows; }
    const Row *row(Store store, const Job &job) const;
    qint64 totalUnits() const;
    qint64 completedUnits() const;
    // The stores that have a row, apple first.
    QList<Store> stores() const;

    // One cell per (locale code, units) pair with units above 0; nothing when none is left. A row
    // of the same store and job keeps its place and gets the new cells.
    void addRow(Store store, const Job &job, const QList<QPair<QString, qint64>> &locales);
    // A store's progress report for one cell: no mark means work on it began.
    void setCellState(Store store, const Job &job, const QString &id, const std::optional<UploadMark> &mark);
    // After a store step returned: listed cells fail with their (first) message, the rest that
    // have not failed are done.
    void finishRow(Store store, const Job &job, const QList<QPair<QString, QString>> &failures);
    // A whole store step threw: every cell of the store's rows of these jobs fails.
    void failRow(Store store, const QList<Job> &jobs, const QString &message);
    // The run was cancelled: waiting cells are not sent, working ones fail with the message.
    void abort(const QString &message);
    // The ids of the cells that are not done, per row.
    UploadRetry unfinishedCells() const;

Q_SIGNALS:
    void changed();

private:
    Row *findRow(Store store, const Job &job);
    void putRow(Store store, const Job &job, QList<Cell> cells);

    QList<Row> m_rows;
};

QString rawValue(UploadBoard::Store store);
// The store a platform's rows belong to.
UploadBoard::Store storeOf(TargetPlatform platform);

inline size_t qHash(const UploadBoard::Job &job, size_t seed = 0) noexcept
{
    return qHashMulti(seed, static_cast<int>(job.kind), job.platform ? static_cast<int>(*job.platform) + 1 : 0);
}
