/*
 * Runs firstGraphemes over a table of texts and counts, comparing each result with the expected
 * prefix. The count is in user-perceived characters, so a prefix can hold many more UTF-16 units
 * than n.
 */
#include "app/core/Graphemes.h"

#include <QList>

#include <gtest/gtest.h>

// What the first n user-perceived characters of a text are, whatever UTF-16 units make them up.
TEST(Graphemes, FirstGraphemesNeverSplitACharacter)
{
    struct Row
    {
        const char *name;
        QString text;
        // Zero and negative counts both give an empty text, and a count past the end gives the
        // whole text.
        qsizetype n;
        QString first;
    };
    // Three surrogate pairs and two joiners make 8 UTF-16 units but one character, so the first
    // two characters of this text followed by "ab" take 9 units.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // joined by ZWJ
    const QString wave = QStringLiteral("\U0001F44B\U0001F3FD"); // with a skin tone
    const QList<Row> rows {
        {"plain letters", QStringLiteral("abcdef"), 3, QStringLiteral("abc")},
        {"a letter with its combining marks", QStringLiteral("e\u0301\u0323xy"), 2, QStringLiteral("e\u0301\u0323x")},
        {"a ZWJ family is one character", family + QStringLiteral("ab"), 2, family + QStringLiteral("a")},
        {"a skin tone stays with its hand", wave + wave + wave, 2, wave + wave},
        {"a surrogate pair is one character", QStringLiteral("\U0001F600\U0001F600x"), 1, QStringLiteral("\U0001F600")},
        {"a cut inside a character takes all of it", QStringLiteral("ae\u0301b"), 2, QStringLiteral("ae\u0301")},
        {"exactly the text", QStringLiteral("ab"), 2, QStringLiteral("ab")},
        {"more than the text", QStringLiteral("a") + family, 10, QStringLiteral("a") + family},
        {"none", QStringLiteral("abc"), 0, QString()},
        {"fewer than none", QStringLiteral("abc"), -1, QString()},
        {"empty text", QString(), 3, QString()},
    };
    for (const Row &row : rows)
        EXPECT_EQ(firstGraphemes(row.text, row.n), row.first) << row.name;
}
