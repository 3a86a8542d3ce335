/*
 * Compares the output of json::write byte for byte and checks that it refuses values JSON cannot
 * carry. The result is optional: the bytes, or nothing when a value is invalid, even a nested one.
 * Row differs from QVariantMap in order, since the map sorts its keys and a Row keeps them as
 * first set.
 */
#include "VandrelAnalytics/src/Json.h"

#include <QDateTime>
#include <QUrl>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using vandrel::Row;
namespace json = vandrel::json;

TEST(AnalyticsJson, WritesTheBytesThePlatformWriterWould)
{
    struct Case
    {
        QVariant value;
        QByteArray expected;
    };
    // The map goes in as b, a and comes out sorted; 5.0 loses its fraction. 18446744073709551615
    // is 2^64 - 1, which neither a signed 64-bit integer nor a double can hold exactly.
    const QList<Case> cases {
        {QStringLiteral("a/b"), R"("a\/b")"},
        {QStringLiteral("quote\" back\\ tab\t nl\n cr\r"), R"("quote\" back\\ tab\t nl\n cr\r")"},
        {QString(QChar(0x01)) + QChar(0x1f) + QChar(0x7f), QByteArray("\"\\u0001\\u001f\x7f\"")},
        {QStringLiteral("Grüße ✓"), QByteArray("\"Grüße ✓\"")},
        {true, "true"},
        {qint64(-42), "-42"},
        {quint64(18446744073709551615ULL), "18446744073709551615"},
        {2.5, "2.5"},
        {5.0, "5"},
        {QVariant(), "null"},
        {QVariant::fromValue(nullptr), "null"},
        {QVariantList {1, QStringLiteral("x"), false}, R"([1,"x",false])"},
        {QVariantMap {{QStringLiteral("b"), 1}, {QStringLiteral("a"), QVariantMap {{QStringLiteral("c"), 2}}}},
            R"({"a":{"c":2},"b":1})"},
    };
    for (const Case &c : cases) {
        const auto bytes = json::write(c.value);
        ASSERT_TRUE(bytes.has_value()) << c.expected.constData();
        EXPECT_EQ(*bytes, c.expected);
    }
}

TEST(AnalyticsJson, RefusesValuesThatAreNotJson)
{
    // The last entry hides a date in a list inside a map, so a check of the outer type alone would
    // let it pass.
    const QList<QVariant> invalid {
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        QDateTime::currentDateTimeUtc(),
        QUrl(QStringLiteral("https://example.com")),
        QByteArray("raw"),
        QVariantMap {{QStringLiteral("deep"), QVariantList {1, QDateTime::currentDateTimeUtc()}}},
    };
    for (const QVariant &value : invalid) {
        EXPECT_FALSE(json::isValid(value)) << value.typeName();
        EXPECT_FALSE(json::write(value).has_value());
    }
}

TEST(AnalyticsJson, RowKeepsTheOrderItWasBuiltIn)
{
    Row row;
    row.set(QStringLiteral("z"), 1);
    row.set(QStringLiteral("a"), QStringLiteral("x"));
    row.set(QStringLiteral("m"), true);
    row.set(QStringLiteral("z"), 2); // replaced in place
    EXPECT_EQ(json::write(row).value(), QByteArray(R"({"z":2,"a":"x","m":true})"));
    // One invalid value makes the whole row fail instead of being left out or written as null.
    row.set(QStringLiteral("bad"), std::nan(""));
    EXPECT_FALSE(json::write(row).has_value());
}
