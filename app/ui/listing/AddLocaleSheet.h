#pragma once

#include "app/model/LocaleCode.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include "app/ui/listing/LocaleSelection.h"

// The add-language sheet: every store-supported language not chosen yet, popular ones first,
// with search. Each addition goes straight into the picker's selection; closing applies nothing.
class AddLocaleSheet : public QObject
{
    Q_OBJECT
public:
    struct Row
    {
        QString id; // "popular-<code>" or "all-<code>"
        LocaleCode locale;
        bool added = false; // chosen while the rows were held in place
    };
    struct Section
    {
        QString icon; // empty: no header
        QString title;
        QString message; // a line before the rows (nothing left, no match)
        QList<Row> rows;
    };

    explicit AddLocaleSheet(LocaleSelection &selection, QObject *parent = nullptr);

    const QString &search() const { return m_search; }
    void setSearch(const QString &search);
    bool showsClearSearch() const { return !m_search.isEmpty(); }

    QList<LocaleCode> availableLocales() const;
    QList<LocaleCode> popularAvailable() const;
    bool isSearching() const;
    QList<LocaleCode> filteredAvailable() const;
    QList<Section> sections() const;
    // "3 selected".
    QString countText() const;

    void add(const LocaleCode &code);
    // While held (the pointer rests on the list), a language added keeps its rows, marked added,
    // so no row moves under the pointer and the next click lands on the row the user sees; they
    // go when the hold ends.
    void setHoldsAdded(bool hold);
    bool holdsAdded() const { return m_holdsAdded; }

Q_SIGNALS:
    void changed();

private:
    // The languages listed: those not chosen yet and those added during the hold.
    QList<LocaleCode> listedLocales() const;
    // The owner's selection; none once the screen it belongs to is gone (the sheet may outlive it
    // for a moment).
    QSet<LocaleCode> chosen() const;

    QPointer<LocaleSelection> m_selection;
    QString m_search;
    bool m_holdsAdded = false;
    QSet<LocaleCode> m_heldAdded;
};
