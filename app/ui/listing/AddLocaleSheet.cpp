/*
 * Works out which languages the add-language sheet shows and how they fall into sections, from the
 * owner's selection, the search text and the languages held in place. Rows are built afresh at
 * each sections() call, so a view has to ask again after changed(). An addition is written to the
 * selection, whose own changed signal is passed on from here. Once the selection object is gone it
 * counts as empty and add() does nothing.
 */
#include "app/ui/listing/AddLocaleSheet.h"

#include "app/model/LanguageNames.h"
#include "app/ui/listing/LocaleSelection.h"

#include <QCoreApplication>

AddLocaleSheet::AddLocaleSheet(LocaleSelection &selection, QObject *parent)
    : QObject(parent)
    , m_selection(&selection)
{
    connect(&selection, &LocaleSelection::changed, this, &AddLocaleSheet::changed);
}

void AddLocaleSheet::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    Q_EMIT changed();
}

QList<LocaleCode> AddLocaleSheet::availableLocales() const
{
    QList<LocaleCode> out;
    for (const LocaleCode &code : LocaleCode::allLocales()) {
        if (!chosen().contains(code))
            out.append(code);
    }
    return out;
}

QList<LocaleCode> AddLocaleSheet::popularAvailable() const
{
    const QList<LocaleCode> available = availableLocales();
    QList<LocaleCode> out;
    for (const LocaleCode &code : LocaleCode::popularLocales()) {
        if (available.contains(code))
            out.append(code);
    }
    return out;
}

QList<LocaleCode> AddLocaleSheet::listedLocales() const
{
    QList<LocaleCode> out;
    for (const LocaleCode &code : LocaleCode::allLocales()) {
        // A held language is listed although it is chosen. Walking allLocales() keeps it in its
        // old place, so no row shifts.
        if (!chosen().contains(code) || m_heldAdded.contains(code))
            out.append(code);
    }
    return out;
}

bool AddLocaleSheet::isSearching() const
{
    // A query that trims to nothing is no search, so the normal sections stay.
    return !LanguageNames::trimmedQuery(m_search).isEmpty();
}

QList<LocaleCode> AddLocaleSheet::filteredAvailable() const
{
    QList<LocaleCode> out;
    for (const LocaleCode &code : availableLocales()) {
        if (LanguageNames::matchesLanguageSearch(code, m_search))
            out.append(code);
    }
    return out;
}

QList<AddLocaleSheet::Section> AddLocaleSheet::sections() const
{
    const QList<LocaleCode> listed = listedLocales();
    if (listed.isEmpty())
        return {{{}, {}, tr("All store-supported languages are already added."), {}}};
    const auto rowsOf = [this](const QList<LocaleCode> &codes, bool popular) {
        QList<Row> rows;
        // A held language that was taken out of the selection again shows as an ordinary row, not
        // as added.
        for (const LocaleCode &code : codes)
            rows.append({popular ? code.popularListID() : code.allListID(), code,
                m_heldAdded.contains(code) && chosen().contains(code)});
        return rows;
    };
    if (!isSearching()) {
        QList<Section> out;
        QList<LocaleCode> popular;
        for (const LocaleCode &code : LocaleCode::popularLocales()) {
            if (listed.contains(code))
                popular.append(code);
        }
        if (!popular.isEmpty())
            out.append({QStringLiteral("star.fill"), tr("Popular"), {}, rowsOf(popular, true)});
        // A popular language appears here as well; the different ID prefixes keep its two rows
        // apart.
        out.append({QStringLiteral("globe"), tr("All Languages"), {}, rowsOf(listed, false)});
        return out;
    }
    QList<LocaleCode> found;
    for (const LocaleCode &code : listed) {
        if (LanguageNames::matchesLanguageSearch(code, m_search))
            found.append(code);
    }
    return {{{}, {}, found.isEmpty() ? tr("No matches for \"%1\"").arg(m_search) : QString(), rowsOf(found, false)}};
}

QString AddLocaleSheet::countText() const
{
    return tr("%1 selected").arg(chosen().size());
}

QSet<LocaleCode> AddLocaleSheet::chosen() const
{
    return m_selection ? m_selection->selection() : QSet<LocaleCode>();
}

void AddLocaleSheet::add(const LocaleCode &code)
{
    if (!m_selection)
        return;
    QSet<LocaleCode> chosen = m_selection->selection();
    // Held before the selection changes, so that a rebuild run by its signal already finds the row
    // kept.
    if (m_holdsAdded && !chosen.contains(code))
        m_heldAdded.insert(code);
    chosen.insert(code);
    m_selection->setSelection(chosen);
}

void AddLocaleSheet::setHoldsAdded(bool hold)
{
    if (hold == m_holdsAdded)
        return;
    m_holdsAdded = hold;
    // Starting a hold, or ending one that held nothing, changes no row and needs no signal.
    if (hold || m_heldAdded.isEmpty())
        return;
    m_heldAdded.clear();
    Q_EMIT changed();
}
