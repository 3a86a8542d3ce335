/*
 * Pins down the filters that caller-supplied maps go through before they become part of a row.
 * Redaction judges keys and walks into nested maps and lists, while the JSON filter judges each
 * top-level entry as a whole. The reserved-key check keeps callers' keys apart from the row's own
 * columns. When no entry survives, redactedForRow gives no map at all, which lets a recorder leave
 * the column out.
 */
#include "VandrelAnalytics/src/Sanitize.h"

#include <QDateTime>
#include <QUrl>
#include <gtest/gtest.h>

namespace sanitize = vandrel::sanitize;

TEST(Sanitize, SensitiveKeysAreFoundAnywhereInTheKeyInAnyCase)
{
    const QStringList sensitive {"Authorization", "AUTHORIZATION", "x-api-key", "X-Api-Key-2", "session_id", "password",
        "client_secret", "access_token", "refreshToken", "id_token", "private_key", "privateKey", "jwt",
        "client_assertion", "Cookie", "cvv", "card_number", "passphrase"};
    for (const QString &key : sensitive)
        EXPECT_TRUE(sanitize::isSensitiveKey(key)) << key.toStdString();
    // Ordinary names that must stay readable. A new sensitive fragment that is too short would
    // start to match inside words like these and fail here.
    const QStringList plain {"name", "count", "locale", "platforms", "destination", "outcome", "model"};
    for (const QString &key : plain)
        EXPECT_FALSE(sanitize::isSensitiveKey(key)) << key.toStdString();
}

TEST(Sanitize, RedactsNestedMapsAndMapsInsideLists)
{
    const QVariantMap input {
        {QStringLiteral("outer"),
            QVariantMap {{QStringLiteral("inner"), QVariantMap {{QStringLiteral("my_cookie"), QStringLiteral("c")}}}}},
        {QStringLiteral("list"),
            QVariantList {QVariantMap {{QStringLiteral("token"), QStringLiteral("t")}},
                QVariantMap {{QStringLiteral("name"), QStringLiteral("n")}}, QStringLiteral("token")}},
        {QStringLiteral("Bearer"), QVariantMap {{QStringLiteral("whole"), 1}}},
    };
    const QVariantMap out = sanitize::redactSensitive(std::optional<QVariantMap>(input)).value();
    EXPECT_EQ(out.value("outer").toMap().value("inner").toMap().value("my_cookie").toString(), "<redacted>");
    const QVariantList list = out.value("list").toList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].toMap().value("token").toString(), "<redacted>");
    EXPECT_EQ(list[1].toMap().value("name").toString(), "n");
    EXPECT_EQ(list[2].toString(), "token"); // values are never redacted by themselves
    // A sensitive key loses its whole value, even when that is a map: {"whole": 1} becomes one
    // string and is not searched further.
    EXPECT_EQ(out.value("Bearer").toString(), "<redacted>");
    // An absent map stays absent instead of turning into an empty one.
    EXPECT_FALSE(sanitize::redactSensitive(std::optional<QVariantMap>()).has_value());
}

TEST(Sanitize, JsonFilterDropsWholeTopLevelEntries)
{
    // The nested entry mixes a valid number with a QDateTime. One bad value inside costs the
    // entire entry, so "a" is lost with it and only "ok" remains.
    const QVariantMap input {
        {QStringLiteral("ok"), QStringLiteral("v")},
        {QStringLiteral("date"), QDateTime::currentDateTimeUtc()},
        {QStringLiteral("url"), QUrl(QStringLiteral("https://x"))},
        {QStringLiteral("bytes"), QByteArray("b")},
        {QStringLiteral("nested"), QVariantMap {{QStringLiteral("a"), 1}, {QStringLiteral("d"), QDateTime()}}},
    };
    EXPECT_EQ(sanitize::jsonSafeProperties(input), (QVariantMap {{QStringLiteral("ok"), QStringLiteral("v")}}));
    EXPECT_FALSE(sanitize::redactedForRow(QVariantMap {{QStringLiteral("d"), QDateTime::currentDateTimeUtc()}}));
}

TEST(Sanitize, ReservedKeysAreTheTopLevelKeysOfAnEventRow)
{
    // The count fails as soon as a key is added or removed, which the five sampled names alone
    // would not notice.
    EXPECT_EQ(sanitize::reservedRowKeys().size(), 25);
    for (const char *key : {"user_id", "screen_name", "platform", "is_debug", "person_id"})
        EXPECT_FALSE(sanitize::isUnreservedKey(QString::fromLatin1(key))) << key;
    EXPECT_TRUE(sanitize::isUnreservedKey(QStringLiteral("properties")));
    EXPECT_TRUE(sanitize::isUnreservedKey(QStringLiteral("distribution")));
}
