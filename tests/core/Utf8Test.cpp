#include "app/core/Utf8.h"

#include <QList>

#include <gtest/gtest.h>

// Secrets and files are text only when every byte is: a stray byte or a character cut at the end
// (a truncated key file) gives nothing rather than the text before it.
TEST(StrictUtf8, TextOnlyWhenEveryByteIsUtf8)
{
    struct Row
    {
        QByteArray bytes;
        std::optional<QString> text;
    };
    const QList<Row> rows {
        {QByteArray(), QString()},
        {QByteArray("-----BEGIN PRIVATE KEY-----\n"), QStringLiteral("-----BEGIN PRIVATE KEY-----\n")},
        {QByteArray("Caf\xC3\xA9"), QStringLiteral("Caf\u00E9")},
        {QByteArray("Caf\xC3"), std::nullopt},
        {QByteArray("a\xFF" "b"), std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.bytes.toHex().toStdString());
        EXPECT_EQ(strictUtf8(row.bytes), row.text);
    }
}
