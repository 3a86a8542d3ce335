/*
 * Builds a release's Play notes language by language: the project's languages are sorted by code,
 * then each is mapped to its Play code, checked with isPlayCode and given a text that is trimmed
 * and cut to the limit.
 */
#include "app/release/PlayReleaseNotes.h"

#include "app/model/LocaleCode.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/release/ReleaseSwitch.h"

#include <algorithm>

namespace PlayReleaseNotes {

QString truncateAtWords(const QString &text, qsizetype limit)
{
    return clipAtWord(text, limit);
}

bool isPlayCode(const QString &code)
{
    if (LocaleCode::playLocaleSet().contains(LocaleCode(code)))
        return true;
    for (const LocaleCode &play : LocaleCode::playLocaleSet()) {
        if (LocaleCode::playEquivalent(play) == code)
            return true;
    }
    return false;
}

QMap<QString, QString> notes(const Project &project, const Release &release)
{
    const LocaleTexts texts = release.whatsNewText(PlatformFamily::google);
    QList<LocaleCode> locales = project.locales();
    std::sort(locales.begin(), locales.end(), [](const LocaleCode &a, const LocaleCode &b) { return a.rawValue < b.rawValue; });
    QMap<QString, QString> out;
    for (const LocaleCode &locale : locales) {
        const QString play = LocaleCode::playEquivalent(locale);
        if (!isPlayCode(play) || out.contains(play))
            continue;
        // A language that has an entry keeps it even when it is blank, and is then left out; only
        // a missing entry takes the default language's text.
        QString text = texts.contains(locale) ? texts.value(locale) : texts.value(project.defaultLocale());
        text = text.trimmed();
        // Nothing is inserted for a blank text, so the Play code stays free for a later language
        // that maps to it.
        if (text.isEmpty())
            continue;
        out.insert(play, truncateAtWords(text, limit));
    }
    return out;
}

} // namespace PlayReleaseNotes
