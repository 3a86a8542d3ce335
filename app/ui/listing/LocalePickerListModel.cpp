/*
 * Turns the picker's state into list rows and passes row actions back to the picker. Each time the
 * picker reports a change, entries() builds the full list anew and follow() brings the model's
 * rows in line with it. star() and askDelete() do not touch the rows themselves; they call the
 * picker, and the rows change when its signal comes back.
 */
#include "app/ui/listing/LocalePickerListModel.h"

#include "app/model/LanguageNames.h"
#include "app/ui/listing/LocalePickerView.h"

LocalePickerListModel::LocalePickerListModel(LocalePickerView *picker, QObject *parent)
    : KeyedListModel(parent)
    , m_picker(picker)
{
    // Filled directly, without row signals, since no view can be attached during construction.
    m_rows = entries();
    connect(picker, &LocalePickerView::changed, this, [this] { follow(entries()); });
}

// Gives either language rows or one message row, never both, and nothing once the picker is gone.
QList<LocalePickerListModel::Entry> LocalePickerListModel::entries() const
{
    QList<Entry> out;
    if (!m_picker)
        return out;
    const QString empty = m_picker->emptyText();
    if (!empty.isEmpty()) {
        // The text is part of the id, so a message with other wording counts as a different row.
        out.append({Kind::message, QStringLiteral("message:") + empty, empty, {}});
        return out;
    }
    for (const LocalePickerView::Row &row : m_picker->rows()) {
        out.append({Kind::language, row.id(), LanguageNames::systemLanguageName(row.locale), row.locale, row.isDefault,
            row.canDelete});
    }
    return out;
}

QVariant LocalePickerListModel::data(const QModelIndex &index, int role) const
{
    const Entry *at = entryAt(index);
    if (!at)
        return {};
    const Entry &entry = *at;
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
    // Must come first: an invalid index has row -1, which at() does not accept.
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The message is read, not picked.
    if (m_rows.at(index.row()).kind != Kind::language)
        return Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// Null for a message row, an index without an entry, or a picker that has been destroyed. star()
// and askDelete() use m_picker unchecked on the strength of this.
const LocalePickerListModel::Entry *LocalePickerListModel::language(const QModelIndex &index) const
{
    const Entry *entry = m_picker ? entryAt(index) : nullptr;
    return entry && entry->kind == Kind::language ? entry : nullptr;
}

void LocalePickerListModel::star(const QModelIndex &index)
{
    if (const Entry *entry = language(index))
        m_picker->star(entry->locale);
}

void LocalePickerListModel::askDelete(const QModelIndex &index)
{
    const Entry *entry = language(index);
    // Checked here too, so a view that calls this for a row with its trash off opens no question.
    if (entry && entry->canDelete)
        m_picker->askDelete(entry->locale);
}
