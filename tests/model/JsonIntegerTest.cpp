/*
 * Checks that JSON numbers become integers only when they are whole and fit the requested type,
 * and that a project file relies on this for its version. Values that do not qualify come back as
 * nullopt instead of being rounded, clamped or converted from text.
 */
#include "app/model/JsonInteger.h"
#include "app/model/PublishedScreens.h"

#include <QJsonValue>
#include <QString>
#include <gtest/gtest.h>
#include <limits>

TEST(JsonInteger, OnlyWholeNumbersInRangeAreIntegers)
{
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        QJsonValue value;
        std::optional<qint64> wide;
        std::optional<int> narrow;
    };
    // The 64-bit range is lopsided: -9223372036854775808 fits, but the same number without the
    // sign is one above the maximum. 3e9 fits qint64 but not int, so the two readers differ there.
    // Converting an out-of-range double to an integer is undefined in C++, so the range has to be
    // checked before the cast.
    const Case cases[] = {
        {QJsonValue(42), 42, 42},
        {QJsonValue(-7.0), -7, -7},
        {QJsonValue(1.5), std::nullopt, std::nullopt},
        {QJsonValue(3e9), qint64(3'000'000'000), std::nullopt},
        {QJsonValue(-9223372036854775808.0), std::numeric_limits<qint64>::min(), std::nullopt},
        {QJsonValue(9223372036854775808.0), std::nullopt, std::nullopt},
        {QJsonValue(1e300), std::nullopt, std::nullopt},
        {QJsonValue(-1e300), std::nullopt, std::nullopt},
        {QJsonValue(infinity), std::nullopt, std::nullopt},
        {QJsonValue(QStringLiteral("42")), std::nullopt, std::nullopt},
        {QJsonValue(true), std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toVariant().toString().toStdString());
        EXPECT_EQ(JsonInteger::read(c.value), c.wide);
        EXPECT_EQ(JsonInteger::readInt(c.value), c.narrow);
    }
}

TEST(JsonInteger, AProjectFileWithAnEnormousVersionIsRefused)
{
    const QByteArray good = R"({"version":1,"sentAt":"2026-01-02T03:04:05Z","shots":[]})";
    // Shows that the text decodes as it stands, so the refusal below can only come from the
    // changed version.
    EXPECT_TRUE(PublishedScreens::decodeFile(good).has_value());
    QByteArray huge = good;
    huge.replace(R"("version":1)", R"("version":1e300)");
    EXPECT_FALSE(PublishedScreens::decodeFile(huge).has_value());
}
