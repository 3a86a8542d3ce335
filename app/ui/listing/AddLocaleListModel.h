#pragma once

#include "app/model/LocaleCode.h"

#include <QAbstractListModel>
#include <QPointer>

class AddLocaleSheet;

// The add-language sheet's sections as one flat list for a view: a header, a message or a
// language per row. It follows the sheet and changes only the rows that came or went, so a view
// keeps its current row and scroll position when a language is added.
class AddLocaleListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class Kind { header, message, language };
    enum Role {
        KindRole = Qt::UserRole + 1,
        IdRole, // unique per row: "popular-<code>", "all-<code>", "header:<title>", "message:<text>"
        IconRole, // a header's symbol
        LocaleRole, // a language row's code
    };

    explicit AddLocaleListModel(AddLocaleSheet *sheet, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    Kind kind(int row) const { return m_rows.at(row).kind; }
    int rowOf(const QString &id) const;

    // Adds the row's language to the selection; nothing for other rows.
    void add(const QModelIndex &index);

private:
    struct Entry
    {
        Kind kind;
        QString id;
        QString text;
        QString icon;
        LocaleCode locale;
    };
    QList<Entry> entries() const;
    void follow();

    QPointer<AddLocaleSheet> m_sheet;
    QList<Entry> m_rows;
};
