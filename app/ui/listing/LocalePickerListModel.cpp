#include "app/ui/listing/LocalePickerListModel.h"

#include "app/model/LanguageNames.h"
#include "app/ui/listing/LocalePickerView.h"

#include <QSet>

LocalePickerListModel::LocalePickerListModel(LocalePickerView *picker, QObject *parent)
    : QAbstractListModel(parent)
    , m_picker(picker)
    , m_rows(entries())
{
    connect(picker, &LocalePickerView::changed, this, &LocalePickerListModel::follow);
}

QList<LocalePickerListModel::Entry> LocalePickerListModel::entries() const
{
    QList<Entry> out;
    if (!m_picker)
        return out;
    const QString empty = m_picker->emptyText();
    if (!empty.isEmpty()) {
        out.append({Kind::message, QStringLiteral("message:") + empty, empty, {}});
        return out;
    }
    for (const LocalePickerView::Row &row : m_picker->rows()) {
        out.append({Kind::language, row.id(), LanguageNames::systemLanguageName(row.locale), row.locale, row.isDefault,
            row.canDelete});
    }
    return out;
}

void LocalePickerListModel::follow()
{
    const QList<Entry> next = entries();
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
    // Then row by row in the new order: a row that stays is moved up to its place, rows that came
    // are inserted in runs; rows before `i` are final.
    for (int i = 0; i < next.size();) {
        if (present.contains(next[i].id)) {
            int at = i;
            while (m_rows[at].id != next[i].id)
                ++at;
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
        int end = i;
        while (end < next.size() && !present.contains(next[end].id))
            ++end;
        beginInsertRows({}, i, end - 1);
        for (int k = i; k < end; ++k)
            m_rows.insert(k, next[k]);
        endInsertRows();
        i = end;
    }
}

int LocalePickerListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LocalePickerListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry &entry = m_rows.at(index.row());
    const bool isLanguage = entry.kind == Kind::language;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return entry.text;
    case KindRole:
        return int(entry.kind);
    case IdRole:
        return entry.id;
    case LocaleRole:
        return isLanguage ? QVariant(entry.locale.rawValue) : QVariant();
    case DefaultRole:
        return isLanguage ? QVariant(entry.isDefault) : QVariant();
    case CanDeleteRole:
        return isLanguage ? QVariant(entry.canDelete) : QVariant();
    case StarTipRole:
        if (!isLanguage)
            return {};
        return entry.isDefault ? tr("Default locale") : tr("Set as default locale");
    case TrashTipRole:
        if (!isLanguage)
            return {};
        return entry.canDelete ? tr("Remove language") : tr("At least one language is required");
    default:
        return {};
    }
}

Qt::ItemFlags LocalePickerListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The message is read, not picked.
    if (m_rows.at(index.row()).kind != Kind::language)
        return Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

int LocalePickerListModel::rowOf(const QString &id) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id == id)
            return i;
    }
    return -1;
}

const LocalePickerListModel::Entry *LocalePickerListModel::language(const QModelIndex &index) const
{
    if (!m_picker || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return nullptr;
    const Entry &entry = m_rows.at(index.row());
    return entry.kind == Kind::language ? &entry : nullptr;
}

void LocalePickerListModel::star(const QModelIndex &index)
{
    if (const Entry *entry = language(index))
        m_picker->star(entry->locale);
}

void LocalePickerListModel::askDelete(const QModelIndex &index)
{
    const Entry *entry = language(index);
    if (entry && entry->canDelete)
        m_picker->askDelete(entry->locale);
}
