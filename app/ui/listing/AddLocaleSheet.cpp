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
        if (!m_selection->selection().contains(code))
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

bool AddLocaleSheet::isSearching() const
{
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
    const QList<LocaleCode> available = availableLocales();
    if (available.isEmpty())
        return {{{}, {}, tr("All store-supported languages are already added."), {}}};
    const auto rowsOf = [](const QList<LocaleCode> &codes, bool popular) {
        QList<Row> rows;
        for (const LocaleCode &code : codes)
            rows.append({popular ? code.popularListID() : code.allListID(), code});
        return rows;
    };
    if (!isSearching()) {
        QList<Section> out;
        if (const QList<LocaleCode> popular = popularAvailable(); !popular.isEmpty())
            out.append({QStringLiteral("star.fill"), tr("Popular"), {}, rowsOf(popular, true)});
        out.append({QStringLiteral("globe"), tr("All Languages"), {}, rowsOf(available, false)});
        return out;
    }
    const QList<LocaleCode> found = filteredAvailable();
    return {{{}, {}, found.isEmpty() ? tr("No matches for \"%1\"").arg(m_search) : QString(), rowsOf(found, false)}};
}

QString AddLocaleSheet::countText() const
{
    return tr("%1 selected").arg(m_selection->selection().size());
}

void AddLocaleSheet::add(const LocaleCode &code)
{
    QSet<LocaleCode> chosen = m_selection->selection();
    chosen.insert(code);
    m_selection->setSelection(chosen);
}
