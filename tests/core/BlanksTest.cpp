#include "app/core/Blanks.h"

#include <QList>

#include <gtest/gtest.h>

// What each trim takes off the ends of a typed or pasted field, and what it leaves.
TEST(Blanks, EachTrimTakesItsBlanksFromTheEndsOnly)
{
    struct Row
    {
        QString text;
        QString blanks;     // trimBlanks: spaces and tabs
        QString separators; // trimSpaceSeparators: tabs and every space separator
    };
    const QString nbsp = QStringLiteral("\u00A0");
    const QString thin = QStringLiteral("\u2009");
    const QList<Row> rows {
        {QStringLiteral(" \tcom.example.app \t"), QStringLiteral("com.example.app"), QStringLiteral("com.example.app")},
        {nbsp + QStringLiteral("Orbit") + thin, nbsp + QStringLiteral("Orbit") + thin, QStringLiteral("Orbit")},
        {QStringLiteral("\nOrbit\n"), QStringLiteral("\nOrbit\n"), QStringLiteral("\nOrbit\n")},
        {QStringLiteral("a b\tc"), QStringLiteral("a b\tc"), QStringLiteral("a b\tc")},
        {QStringLiteral(" \t ") + nbsp, nbsp, QString()},
        {QString(), QString(), QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(trimBlanks(row.text), row.blanks);
        EXPECT_EQ(trimSpaceSeparators(row.text), row.separators);
    }
}
