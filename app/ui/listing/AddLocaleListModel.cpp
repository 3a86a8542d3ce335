#include "app/ui/listing/AddLocaleListModel.h"

#include "app/model/LanguageNames.h"
#include "app/ui/listing/AddLocaleSheet.h"

AddLocaleListModel::AddLocaleListModel(AddLocaleSheet *sheet, QObject *parent)
    : QAbstractListModel(parent)
    , m_sheet(sheet)
    , m_rows(entries())
{
    connect(sheet, &AddLocaleSheet::changed, this, &AddLocaleListModel::follow);
}

QList<AddLocaleListModel::Entry> AddLocaleListModel::entries() const
{
    QList<Entry> out;
    if (!m_sheet)
        return out;
    for (const AddLocaleSheet::Section &section : m_sheet->sections()) {
        if (!section.icon.isEmpty())
            out.append({Kind::header, QStringLiteral("header:") + section.title, section.title, section.icon, {}});
        if (!section.message.isEmpty())
            out.append({Kind::message, QStringLiteral("message:") + section.message, section.message, {}, {}});
        for (const AddLocaleSheet::Row &row : section.rows)
            out.append({Kind::language, row.id, LanguageNames::systemLanguageName(row.locale), {}, row.locale});
    }
    return out;
}

void AddLocaleListModel::follow()
{
    const QList<Entry> next = entries();
    QHash<QString, int> nextRows;
    for (int i = 0; i < next.size(); ++i)
        nextRows.insert(next[i].id, i);

    // Rows that went, bottom up in runs.
    for (int i = int(m_rows.size()) - 1; i >= 0;) {
        if (nextRows.contains(m_rows[i].id)) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !nextRows.contains(m_rows[first - 1].id))
            --first;
        beginRemoveRows({}, first, i);
        m_rows.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }
    // What stays keeps its order in every list the sheet makes; should it not, start over.
    int last = -1;
    for (const Entry &entry : std::as_const(m_rows)) {
        const int at = nextRows.value(entry.id);
        if (at <= last) {
            beginResetModel();
            m_rows = next;
            endResetModel();
            return;
        }
        last = at;
    }
    // Rows that came, in place.
    for (int i = 0; i < next.size();) {
        if (i < m_rows.size() && m_rows[i].id == next[i].id) {
            if (m_rows[i].text != next[i].text) {
                m_rows[i] = next[i];
                Q_EMIT dataChanged(index(i), index(i));
            }
            ++i;
            continue;
        }
        // Up to the next row that stays (m_rows is in next's order by now).
        int end = i;
        while (end < next.size() && !(i < m_rows.size() && m_rows[i].id == next[end].id))
            ++end;
        beginInsertRows({}, i, end - 1);
        for (int k = i; k < end; ++k)
            m_rows.insert(k, next[k]);
        endInsertRows();
        i = end;
    }
}

int AddLocaleListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant AddLocaleListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry &entry = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return entry.text;
    case Qt::ToolTipRole:
        return entry.kind == Kind::language ? tr("Add language") : QVariant();
    case KindRole:
        return int(entry.kind);
    case IdRole:
        return entry.id;
    case IconRole:
        return entry.icon;
    case LocaleRole:
        return entry.kind == Kind::language ? QVariant(entry.locale.rawValue) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags AddLocaleListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Headers and messages are read, not picked: the arrow keys pass over them.
    if (m_rows.at(index.row()).kind != Kind::language)
        return Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

int AddLocaleListModel::rowOf(const QString &id) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id == id)
            return i;
    }
    return -1;
}

void AddLocaleListModel::add(const QModelIndex &index)
{
    if (!m_sheet || !index.isValid() || m_rows.at(index.row()).kind != Kind::language)
        return;
    m_sheet->add(m_rows.at(index.row()).locale);
}
