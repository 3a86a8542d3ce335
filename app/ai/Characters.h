#pragma once

#include <QString>
#include <QStringView>

// User-perceived characters (extended grapheme clusters): what prompts, answers and dictation
// count as one character, so an emoji or a letter with combining marks is never split.
namespace Characters {

qsizetype count(QStringView text);
// The first `n` characters (the whole text when it has fewer), as firstGraphemes cuts them.
QString prefix(const QString &text, qsizetype n);
// The text without its last character (empty stays empty).
QString dropLast(const QString &text);

} // namespace Characters
