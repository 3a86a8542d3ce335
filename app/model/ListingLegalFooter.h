#pragma once

#include "app/model/LocaleCode.h"

#include <QSet>
#include <QString>

struct Listing;

// The block of localised "Label: link" lines (privacy policy, terms, support, website) that is
// appended to the full description sent to a store and removed from descriptions read back.
namespace ListingLegalFooter {

struct Labels
{
    QString privacy;
    QString terms;
    QString support;
    QString website;

    friend bool operator==(const Labels &, const Labels &) = default;
};

// The labels of a language code ("pt-BR" → Portuguese, "zh-TW" → Traditional Chinese); English
// when the language has none.
Labels labels(const LocaleCode &language);

// Lower-cased labels that mark a footer line when followed by a link: every label of every
// language plus "privacy", "terms", "terms of service", "eula" and "contact".
const QSet<QString> &knownLabels();

// The footer of a language: one line per non-blank link, joined with "\n"; "" without links.
QString text(const Listing &listing, const LocaleCode &language);

bool isFooterLine(QStringView line);

// Removes trailing footer lines (and blank lines among them); unchanged when there is none.
QString strip(const QString &description);

// The description with its old footer replaced by the current one.
QString apply(const QString &description, const Listing &listing, const LocaleCode &language);

} // namespace ListingLegalFooter
