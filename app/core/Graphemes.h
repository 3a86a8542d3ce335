#pragma once

#include <QString>

// The first `n` user-perceived characters (extended grapheme clusters) of a text: an emoji
// sequence or a letter with its combining marks is never split. All of the text when it has
// fewer; empty when `n` is 0 or less.
QString firstGraphemes(const QString &text, qsizetype n);
