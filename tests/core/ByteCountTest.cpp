/*
 * Checks the text shown for file sizes in decimal units, above all where rounding moves to the
 * next unit: 999'500 bytes is 999.5 KB, which rounds to 1000 and shows as 1 MB.
 */
#include "app/core/ByteCount.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(ByteCount, DecimalUnitsRoundedLikeAFileSize)
{
    // The default locale is shared by the whole process, so it is saved here and put back at the
    // end.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct
    {
        qint64 bytes;
        const char *text;
    } cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"},
        {500'000'001, "500 MB"},
        {500'100'000, "500.1 MB"},
        {999'960'000, "1 GB"},
        {1'234'567'890, "1.23 GB"},
        {2'000'000'000'000, "2 TB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ByteCount::fileText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
    QLocale::setDefault(previous);
}
