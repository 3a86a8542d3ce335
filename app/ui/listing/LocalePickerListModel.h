#pragma once

#include "app/model/LocaleCode.h"

#include <QAbstractListModel>
#include <QPointer>

class LocalePickerView;

// The language picker's rows for a view: one per chosen language matching the search, or a single
// message row when there is none to show. It follows the picker and changes only what changed:
// rows that went are removed, rows that came inserted, a row that moved (a new default goes on top)
// is moved, and a row whose star or trash changed reports its data changed; so a view keeps its
// current row, selection and scroll position.
class LocalePickerListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class Kind { language, message };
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

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    Kind kind(int row) const { return m_rows.at(row).kind; }
    int rowOf(const QString &id) const;

    // The star's action: makes the row's language the default.
    void star(const QModelIndex &index);
    // The trash's action: asks to remove the row's language, unless it is the last one.
    void askDelete(const QModelIndex &index);

private:
    struct Entry
    {
        Kind kind;
        QString id;
        QString text;
        LocaleCode locale;
        bool isDefault = false;
        bool canDelete = false;
        bool operator==(const Entry &) const = default;
    };
    QList<Entry> entries() const;
    void follow();
    const Entry *language(const QModelIndex &index) const;

    QPointer<LocalePickerView> m_picker;
    QList<Entry> m_rows;
};
