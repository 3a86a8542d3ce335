#pragma once

#include "app/model/LocaleCode.h"

#include <QList>
#include <QString>

// How store language codes are named, ordered and searched on the language screens.
namespace LanguageNames {

// The code's name in the user's language; the code itself when there is none. Never empty.
QString systemLanguageName(const LocaleCode &code);

// Orders codes by name with the user's locale-aware comparison (no case, accent or numeric
// folding); codes of equal name keep their order.
void sortLocaleCodesByName(QList<LocaleCode> &codes);

// The search text without the blanks around it (space separators and tabs; line breaks stay).
QString trimmedQuery(const QString &query);

// Whether a code matches a search text: everything matches an empty (trimmed) query; otherwise
// the name or the code contains it, case-insensitively, accents not folded.
bool matchesLanguageSearch(const LocaleCode &code, const QString &query);

} // namespace LanguageNames
