/*
 * Checks the device list against a table: its order, raw values and titles, and the way back from
 * raw value to device.
 */
#include "app/model/AppleDevice.h"

#include <gtest/gtest.h>

TEST(AppleDevice, CasesRawValuesAndTitlesInOrder)
{
    struct Row
    {
        AppleDevice device;
        QString raw;
        QString title;
    };
    const QList<Row> rows {
        {AppleDevice::iphone, "iphone", "iPhone and iPad"},
        {AppleDevice::mac, "mac", "Mac"},
        {AppleDevice::tv, "tv", "Apple TV"},
        {AppleDevice::vision, "vision", "Vision Pro"},
    };
    // Stops on a different count, so the loop can't index past the shorter list.
    ASSERT_EQ(allCases<AppleDevice>().size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(allCases<AppleDevice>()[i], rows[i].device);
        EXPECT_EQ(rawValue(rows[i].device), rows[i].raw);
        EXPECT_EQ(fromRaw<AppleDevice>(rows[i].raw), rows[i].device);
        EXPECT_EQ(title(rows[i].device), rows[i].title);
    }
    // Raw values are case-sensitive, and iPad has none of its own.
    EXPECT_FALSE(fromRaw<AppleDevice>(u"iPhone"));
    EXPECT_FALSE(fromRaw<AppleDevice>(u"ipad"));
}
