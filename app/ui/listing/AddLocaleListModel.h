#pragma once

#include "app/model/LocaleCode.h"
#include "app/ui/listing/KeyedListModel.h"

#include <QPointer>

class AddLocaleSheet;

struct AddLocaleEntry
{
    enum class Kind { header, message, language };
    Kind kind;
    QString id;
    QString text;
    QString icon;
    LocaleCode locale;
    bool added = false; // a language row kept in place after its language was added
    bool operator==(const AddLocaleEntry &) const = default;
};

// The add-language sheet's sections as one flat list for a view: a header, a message or a
// language per row. It follows the sheet changing only what changed, so a view keeps its current
// row and scroll position when a language is added.
class AddLocaleListModel : public KeyedListModel<AddLocaleEntry>
{
    Q_OBJECT
public:
    using Kind = AddLocaleEntry::Kind;
    enum Role {
        KindRole = Qt::UserRole + 1,
        IdRole, // unique per row: "popular-<code>", "all-<code>", "header:<title>", "message:<text>"
        IconRole, // a header's symbol
        LocaleRole, // a language row's code
        AddedRole, // a language row whose language was just added (it cannot be added again)
    };

    explicit AddLocaleListModel(AddLocaleSheet *sheet, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    Kind kind(int row) const { return m_rows.at(row).kind; }

    // Adds the row's language to the selection; nothing for other rows.
    void add(const QModelIndex &index);

private:
    using Entry = AddLocaleEntry;
    QList<Entry> entries() const;

    QPointer<AddLocaleSheet> m_sheet;
};
