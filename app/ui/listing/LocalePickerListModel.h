#pragma once

#include "app/model/LocaleCode.h"
#include "app/ui/listing/KeyedListModel.h"

#include <QPointer>

class LocalePickerView;

struct LocalePickerEntry
{
    enum class Kind { language, message };
    Kind kind;
    QString id;
    QString text;
    LocaleCode locale;
    bool isDefault = false;
    bool canDelete = false;
    bool operator==(const LocalePickerEntry &) const = default;
};

// The language picker's rows for a view: one per chosen language matching the search, or a single
// message row when there is none to show. It follows the picker changing only what changed (a new
// default moves on top; a row whose star or trash changed reports its data changed), so a view
// keeps its current row, selection and scroll position.
class LocalePickerListModel : public KeyedListModel<LocalePickerEntry>
{
    Q_OBJECT
public:
    using Kind = LocalePickerEntry::Kind;
    enum Role {
        KindRole = Qt::UserRole + 1,
        IdRole, // unique per row: the language's list id, or "message:<text>"
        LocaleRole, // a language row's code
        DefaultRole, // the row is the default language (a filled star)
        CanDeleteRole, // the row's trash can be used
        StarTipRole,
        TrashTipRole,
    };

    explicit LocalePickerListModel(LocalePickerView *picker, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    Kind kind(int row) const { return m_rows.at(row).kind; }

    // The star's action: makes the row's language the default.
    void star(const QModelIndex &index);
    // The trash's action: asks to remove the row's language, unless it is the last one.
    void askDelete(const QModelIndex &index);

private:
    using Entry = LocalePickerEntry;
    QList<Entry> entries() const;
    const Entry *language(const QModelIndex &index) const;

    QPointer<LocalePickerView> m_picker;
};
