/*
 * Builds ordering and search on one lookup: the display name of a code, or the raw code where that
 * name is empty. Sorting and searching therefore work on the same text that systemLanguageName
 * returns for display. The search also tries the raw code, so "de" can find a language whose name
 * does not contain it.
 */
#include "app/model/LanguageNames.h"

#include <QCollator>
#include <algorithm>

namespace LanguageNames {

QString systemLanguageName(const LocaleCode &code)
{
    const QString name = LocaleCode::displayName(code);
    return name.isEmpty() ? code.rawValue : name;
}

void sortLocaleCodesByName(QList<LocaleCode> &codes)
{
    if (codes.size() < 2)
        return;
    QCollator collator; // the user's locale; case and accents count, numbers are text
    collator.setNumericMode(false);
    collator.setCaseSensitivity(Qt::CaseSensitive);
    struct Named
    {
        LocaleCode code;
        QString name;
    };
    // Each name is looked up once, before sorting, rather than twice in each comparison; the code
    // travels with its name so the sorted order can be copied back.
    QList<Named> named;
    named.reserve(codes.size());
    for (const LocaleCode &code : codes)
        named.append({code, systemLanguageName(code)});
    std::stable_sort(named.begin(), named.end(),
        [&](const Named &a, const Named &b) { return collator.compare(a.name, b.name) < 0; });
    for (qsizetype i = 0; i < codes.size(); ++i)
        codes[i] = named[i].code;
}

QString trimmedQuery(const QString &query)
{
    const auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype start = 0, end = query.size();
    while (start < end && blank(query.at(start)))
        ++start;
    while (end > start && blank(query.at(end - 1)))
        --end;
    return query.mid(start, end - start);
}

bool matchesLanguageSearch(const LocaleCode &code, const QString &query)
{
    const QString needle = trimmedQuery(query);
    if (needle.isEmpty())
        return true;
    return systemLanguageName(code).contains(needle, Qt::CaseInsensitive)
        || code.rawValue.contains(needle, Qt::CaseInsensitive);
}

} // namespace LanguageNames
