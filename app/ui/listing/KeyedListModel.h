#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>

// A flat list model whose rows each carry a unique `id`. `follow` brings the rows to a new list
// with the least the view must redo: rows that went are removed, rows that came inserted, a row that
// moved is moved and a row whose content changed reports it; never a reset. A view thus keeps its
// current row, selection and scroll position across changes. `Entry` has a QString `id` and ==.
template <typename Entry>
class KeyedListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }

    int rowOf(const QString &id) const
    {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].id == id)
                return i;
        }
        return -1;
    }

protected:
    const Entry *entryAt(const QModelIndex &index) const
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return nullptr;
        return &m_rows.at(index.row());
    }

    void follow(const QList<Entry> &next)
    {
        QSet<QString> nextIds;
        for (const Entry &entry : next)
            nextIds.insert(entry.id);

        // Rows that went, bottom up in runs.
        for (int i = int(m_rows.size()) - 1; i >= 0;) {
            if (nextIds.contains(m_rows[i].id)) {
                --i;
                continue;
            }
            int first = i;
            while (first > 0 && !nextIds.contains(m_rows[first - 1].id))
                --first;
            beginRemoveRows({}, first, i);
            m_rows.remove(first, i - first + 1);
            endRemoveRows();
            i = first - 1;
        }

        QSet<QString> present;
        for (const Entry &entry : std::as_const(m_rows))
            present.insert(entry.id);
        // Then row by row in the new order, rows before `i` being final: a row that stays is moved
        // up to its place, rows that came are inserted in runs.
        for (int i = 0; i < next.size();) {
            int at = i;
            while (at < m_rows.size() && m_rows[at].id != next[i].id)
                ++at;
            if (at < m_rows.size()) {
                if (at != i) {
                    beginMoveRows({}, at, at, {}, i);
                    m_rows.move(at, i);
                    endMoveRows();
                }
                if (!(m_rows[i] == next[i])) {
                    m_rows[i] = next[i];
                    Q_EMIT dataChanged(index(i), index(i));
                }
                ++i;
                continue;
            }
            int end = i + 1;
            while (end < next.size() && !present.contains(next[end].id))
                ++end;
            beginInsertRows({}, i, end - 1);
            for (int k = i; k < end; ++k)
                m_rows.insert(k, next[k]);
            endInsertRows();
            i = end;
        }
    }

    QList<Entry> m_rows;
};
