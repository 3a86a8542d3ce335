/*
 * Flattens the sheet's sections into one list of header, message and language rows. Each time the
 * sheet reports a change the whole list is built anew and passed to `follow`. Picking a row goes
 * to the sheet alone, so the rows here change only when the sheet signals.
 */
#include "app/ui/listing/AddLocaleListModel.h"

#include "app/model/LanguageNames.h"
#include "app/ui/listing/AddLocaleSheet.h"

AddLocaleListModel::AddLocaleListModel(AddLocaleSheet *sheet, QObject *parent)
    : KeyedListModel(parent)
    , m_sheet(sheet)
{
    // Set directly, since no view can be attached during construction and nobody needs telling.
    m_rows = entries();
    connect(sheet, &AddLocaleSheet::changed, this, [this] { follow(entries()); });
}

QList<AddLocaleListModel::Entry> AddLocaleListModel::entries() const
{
    QList<Entry> out;
    if (!m_sheet)
        return out;
    for (const AddLocaleSheet::Section &section : m_sheet->sections()) {
        // A section without an icon gets no header row, even if it has a title. The prefixes keep
        // a header and a message with the same text apart by id.
        if (!section.icon.isEmpty())
            out.append({Kind::header, QStringLiteral("header:") + section.title, section.title, section.icon, {}});
        if (!section.message.isEmpty())
            out.append({Kind::message, QStringLiteral("message:") + section.message, section.message, {}, {}});
        for (const AddLocaleSheet::Row &row : section.rows)
            out.append({Kind::language, row.id, LanguageNames::systemLanguageName(row.locale), {}, row.locale, row.added});
    }
    return out;
}

QVariant AddLocaleListModel::data(const QModelIndex &index, int role) const
{
    const Entry *at = entryAt(index);
    if (!at)
        return {};
    const Entry &entry = *at;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return entry.text;
    case Qt::ToolTipRole:
        // The hint appears just on rows that can still be added.
        return entry.kind == Kind::language && !entry.added ? tr("Add language") : QVariant();
    case KindRole:
        return int(entry.kind);
    case IdRole:
        return entry.id;
    case IconRole:
        return entry.icon;
    case LocaleRole:
        return entry.kind == Kind::language ? QVariant(entry.locale.rawValue) : QVariant();
    case AddedRole:
        return entry.added;
    default:
        return {};
    }
}

Qt::ItemFlags AddLocaleListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Headers, messages and languages just added are read, not picked: the arrow keys pass over them.
    if (m_rows.at(index.row()).kind != Kind::language || m_rows.at(index.row()).added)
        return Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void AddLocaleListModel::add(const QModelIndex &index)
{
    // Repeats the test in `flags`, because a caller can pass an index the view would not let the
    // user pick. Validity is tested before the row number is used on `m_rows`.
    if (!m_sheet || !index.isValid() || m_rows.at(index.row()).kind != Kind::language || m_rows.at(index.row()).added)
        return;
    m_sheet->add(m_rows.at(index.row()).locale);
}
