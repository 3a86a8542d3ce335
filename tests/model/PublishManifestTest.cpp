/*
 * Pins down the exact bytes of the JSON writer and, built on them, the publish manifest: how it is
 * encoded, what its decoder refuses, how keys match, and how load, save and mark act on a project
 * folder. The in-memory tests build manifests through `entry` and `manifestWith`; the later ones
 * work in a temporary directory and compare raw file bytes before and after a call. Marks already
 * done are remembered within the process, so the order of save, load and mark calls in those tests
 * is part of what they check.
 */
#include "app/model/PublishManifest.h"

#include "app/model/JsonWriter.h"
#include "app/model/MediaFileError.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Takes any offset and moves it to UTC. A text that does not parse gives an invalid date rather
// than a failure here, so a typo shows up only in a later comparison.
QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// The upload time is fixed, so two calls with the same arguments give equal entries. The defaults
// serve tests that care only about keys.
PublishManifest::Entry entry(qint64 count = 3, PublishManifest::Source source = PublishManifest::Source::upload)
{
    return {utc("2024-05-01T10:00:00Z"), count, source};
}

// Keys go in exactly as given, not through `entryKey`, which lets tests plant malformed ones.
PublishManifest manifestWith(const QStringList &keys)
{
    PublishManifest manifest;
    for (const QString &key : keys)
        manifest.entries.insert(key, entry());
    return manifest;
}

// A missing file and an empty one both read as an empty array, so tests for absence ask
// `QFile::exists` instead.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERT returns from this helper only; the calling test runs on after a failed open. The
// bytes are flushed when `file` is destroyed at the end.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // Opening for writing does not create folders, and the project folder often does not exist yet
    // when this is called.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(JsonWriter, SortsMembersAndLaysOutLikeThePrettyStoreFiles)
{
    QJsonObject inner {{"b", 2}, {"a", QJsonArray {1, 2.5, true}}, {"empty", QJsonObject {}}};
    // Members are given as z, m, list and must come out as list, m, z. Empty arrays and objects
    // stay on one line even in the pretty layout, and the colon has a space on both sides.
    QJsonObject root {{"z", QJsonValue::Null}, {"m", inner}, {"list", QJsonArray {}}};
    JsonWriter::Options pretty;
    pretty.pretty = true;
    EXPECT_EQ(JsonWriter::write(root, pretty),
        QByteArray("{\n"
                   "  \"list\" : [],\n"
                   "  \"m\" : {\n"
                   "    \"a\" : [\n"
                   "      1,\n"
                   "      2.5,\n"
                   "      true\n"
                   "    ],\n"
                   "    \"b\" : 2,\n"
                   "    \"empty\" : {}\n"
                   "  },\n"
                   "  \"z\" : null\n"
                   "}"));
    EXPECT_EQ(JsonWriter::write(root), QByteArray(R"({"list":[],"m":{"a":[1,2.5,true],"b":2,"empty":{}},"z":null})"));
}

TEST(JsonWriter, EscapesControlsQuotesAndOptionallySlashes)
{
    const QJsonValue text(QStringLiteral("a/b \"q\" \\ \n\t\x01 é"));
    EXPECT_EQ(JsonWriter::write(text), QByteArray("\"a/b \\\"q\\\" \\\\ \\n\\t\\u0001 \xc3\xa9\""));
    JsonWriter::Options slashes;
    slashes.escapeSlashes = true;
    EXPECT_EQ(JsonWriter::write(QJsonValue(QStringLiteral("a/b")), slashes), QByteArray("\"a\\/b\""));
    // Large integers stay exact; whole doubles print without a fraction.
    EXPECT_EQ(JsonWriter::write(QJsonValue(qint64(9007199254740993))), QByteArray("9007199254740993"));
    // The integer above is 2^53 + 1, the first whole number a double cannot hold: passing through
    // a double would print it ending in 992.
    EXPECT_EQ(JsonWriter::write(QJsonValue(3.0)), QByteArray("3"));
}

TEST(PublishManifest, WritesTheExactFileLayout)
{
    PublishManifest manifest;
    // This entry goes in first but is written second, because "asc" sorts before "play". Its 750
    // milliseconds are cut, not rounded: the file says 08:09:10, where rounding would give
    // 08:09:11.
    manifest.entries.insert(
        PublishManifest::entryKey(PublishStore::play, TargetPlatform::androidTablet, LocaleCode("pt-BR")),
        PublishManifest::Entry {utc("2024-06-02T08:09:10.750Z"), 0, PublishManifest::Source::manual});
    manifest.entries.insert(
        PublishManifest::entryKey(PublishStore::asc, TargetPlatform::iphoneDuo, LocaleCode("de-DE")), entry(5));
    EXPECT_EQ(encodePublishManifest(manifest),
        QByteArray("{\n"
                   "  \"entries\" : {\n"
                   "    \"asc|iphoneDuo|de-DE\" : {\n"
                   "      \"screenshotCount\" : 5,\n"
                   "      \"source\" : \"upload\",\n"
                   "      \"uploadedAt\" : \"2024-05-01T10:00:00Z\"\n"
                   "    },\n"
                   "    \"play|androidTablet|pt-BR\" : {\n"
                   "      \"screenshotCount\" : 0,\n"
                   "      \"source\" : \"manual\",\n"
                   "      \"uploadedAt\" : \"2024-06-02T08:09:10Z\"\n"
                   "    }\n"
                   "  },\n"
                   "  \"version\" : 1\n"
                   "}"));
    // Even an empty manifest writes both members, and a new one starts at version 1.
    EXPECT_EQ(encodePublishManifest(PublishManifest {}), QByteArray("{\n  \"entries\" : {},\n  \"version\" : 1\n}"));
}

TEST(PublishManifest, ReadsAnyLayoutButRefusesDamagedFiles)
{
    // Members may come in any order and unknown ones are ignored. The time 12:00 at +02:00 is the
    // same instant as 10:00 UTC, so the entry equals one built with the UTC text.
    const auto good = decodePublishManifest(R"({"version":7,"extra":1,"entries":{"asc|ios|en-US":
        {"uploadedAt":"2024-05-01T12:00:00+02:00","screenshotCount":2,"source":"manual","note":"x"}}})");
    ASSERT_TRUE(good.has_value());
    // The version is kept as read, even when it is higher than the one a new manifest gets.
    EXPECT_EQ(good->version, 7);
    EXPECT_EQ(good->entries.value("asc|ios|en-US"),
        (PublishManifest::Entry {utc("2024-05-01T10:00:00Z"), 2, PublishManifest::Source::manual}));

    // A faulty entry makes the decoder return no value at all rather than a manifest without that
    // entry. Fractional seconds are refused on reading although entries may hold them: the encoder
    // cuts them, so its own output still reads back.
    const char *damaged[] = {
        "not json",
        R"({"entries":{}})",
        R"({"version":"1","entries":{}})",
        R"({"version":1,"entries":[]})",
        R"({"version":1,"entries":{"k":{"uploadedAt":"2024-05-01T10:00:00.5Z","screenshotCount":1,"source":"upload"}}})",
        R"({"version":1,"entries":{"k":{"uploadedAt":"2024-05-01T10:00:00","screenshotCount":1,"source":"upload"}}})",
        R"({"version":1,"entries":{"k":{"uploadedAt":"2024-05-01T10:00:00Z","source":"upload"}}})",
        R"({"version":1,"entries":{"k":{"uploadedAt":"2024-05-01T10:00:00Z","screenshotCount":1,"source":"api"}}})",
        R"({"version":1,"entries":{"k":{"uploadedAt":"2024-05-01T10:00:00Z","screenshotCount":1.5,"source":"upload"}}})",
    };
    for (const char *bytes : damaged)
        EXPECT_FALSE(decodePublishManifest(bytes).has_value()) << bytes;
}

TEST(PublishManifest, RemovesOnlyWellFormedMatchingKeys)
{
    // Beside ordinary keys the list holds one with an empty middle part, one with four parts, an
    // empty one and one wrapped in bars.
    const QStringList keys {"asc|ios|en-US", "asc|ios|fr-FR", "asc|iphoneDuo|en-US", "play|android|de-DE",
        "asc|ipados|de-DE", "asc||en-US", "asc|ios|en-US|x", "", "|asc|ios|en-US|"};
    struct Case
    {
        // An unset platform or locale matches every value; when both are set, a key must match
        // both.
        std::optional<TargetPlatform> platform;
        std::optional<LocaleCode> locale;
        QStringList removed;
    };
    // Parts are compared whole and with case: asking for ios leaves "asc|iphoneDuo|en-US" alone,
    // and the locale "en-us" removes nothing although three keys contain "en-US" in a well-formed
    // position.
    const Case cases[] = {
        {TargetPlatform::ios, std::nullopt, {"asc|ios|en-US", "asc|ios|fr-FR", "|asc|ios|en-US|"}},
        {std::nullopt, LocaleCode("de-DE"), {"play|android|de-DE", "asc|ipados|de-DE"}},
        {TargetPlatform::ios, LocaleCode("fr-FR"), {"asc|ios|fr-FR"}},
        {std::nullopt, std::nullopt,
            {"asc|ios|en-US", "asc|ios|fr-FR", "asc|iphoneDuo|en-US", "play|android|de-DE", "asc|ipados|de-DE",
                "|asc|ios|en-US|"}},
        {std::nullopt, LocaleCode("en-us"), {}},
    };
    for (const Case &c : cases) {
        // `removeEntries` changes the manifest in place, so each case needs a fresh one.
        PublishManifest manifest = manifestWith(keys);
        EXPECT_EQ(manifest.removeEntries(c.platform, c.locale), c.removed.size());
        QStringList left = keys;
        for (const QString &key : c.removed)
            left.removeAll(key);
        // The map returns its keys sorted, while `keys` is in free order; without this sort the
        // comparison would fail on order alone.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(manifest.entries.keys(), left);
    }
    // The key with a leading and trailing bar has three non-empty parts: it matches like the
    // plain key. Keys with an empty middle part or four parts are never removed.
}

TEST(PublishManifest, QueriesLookOnlyAtThePlatformsOwnStore)
{
    // "asc|android|en-US" pairs a platform with a store that is not its own, so the queries for
    // android must pass over it.
    const PublishManifest manifest = manifestWith({"asc|android|en-US", "play|android|fr-FR", "asc|ios|de-DE"});
    EXPECT_FALSE(manifest.hasEntry(TargetPlatform::android, {LocaleCode("en-US")}));
    // One hit in the list is enough: en-US is found only under the wrong store, but fr-FR matches.
    EXPECT_TRUE(manifest.hasEntry(TargetPlatform::android, {LocaleCode("en-US"), LocaleCode("fr-FR")}));
    // An empty list means nothing to look for and gives false. This differs from `removeEntries`,
    // where an unset argument matches everything.
    EXPECT_FALSE(manifest.hasEntry(TargetPlatform::android, {}));
    EXPECT_TRUE(manifest.hasEntry(LocaleCode("de-DE"), {TargetPlatform::android, TargetPlatform::ios}));
    EXPECT_FALSE(manifest.hasEntry(LocaleCode("de-DE"), {}));
}

TEST(PublishManifest, MarkingWritesOnlyWhenSomethingWasDropped)
{
    QTemporaryDir dir;
    // This only builds a path. The folder itself does not exist yet, so the first checks also
    // cover a missing folder.
    const QString folder = dir.filePath("project");
    const QString file = QDir(folder).filePath("publish-manifest.json");

    // No file: nothing found, nothing created.
    EXPECT_EQ(PublishManifest::load(folder), PublishManifest {});
    EXPECT_EQ(PublishManifest::mark(folder, TargetPlatform::ios, std::nullopt), 0);
    EXPECT_FALSE(QFile::exists(file));

    // A damaged file reads as empty and stays as it is when nothing is dropped.
    writeFile(file, "{ damaged");
    // With both arguments unset this mark would drop every entry, yet a file that cannot be
    // decoded offers none, so the count is 0 and no write follows.
    EXPECT_EQ(PublishManifest::mark(folder, std::nullopt, std::nullopt), 0);
    EXPECT_EQ(readFile(file), QByteArray("{ damaged"));

    PublishManifest manifest = manifestWith({"asc|ios|en-US", "asc|ipados|en-US"});
    // A version other than the default 1 shows whether the rewrite after a mark carries the old
    // version over.
    manifest.version = 7;
    PublishManifest::save(manifest, folder);
    const QByteArray before = readFile(file);
    EXPECT_EQ(PublishManifest::mark(folder, TargetPlatform::macos, std::nullopt), 0);
    EXPECT_EQ(readFile(file), before);

    // One entry matches, so this time the file is rewritten with the rest: the ipados entry and
    // version 7.
    EXPECT_EQ(PublishManifest::mark(folder, TargetPlatform::ios, std::nullopt), 1);
    const PublishManifest after = PublishManifest::load(folder);
    EXPECT_EQ(after.version, 7);
    EXPECT_EQ(after.entries.keys(), QStringList {"asc|ipados|en-US"});
    // Written whole and renamed into place: no stray temporary files beside it.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList {"publish-manifest.json"});
}

// An editor marks on every slider step: once a mark has dropped what it drops, repeating it (or a
// narrower one) touches no file until entries are saved or read back.
TEST(PublishManifest, RepeatedMarksNeedNoFile)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("project");
    const QString file = QDir(folder).filePath("publish-manifest.json");
    PublishManifest::save(manifestWith({"asc|ios|en-US", "asc|ios|de-DE", "play|android|en-US"}), folder);
    EXPECT_EQ(PublishManifest::mark(folder, TargetPlatform::ios, std::nullopt), 2);

    // Written behind the process's back: the repeats do not look.
    const QByteArray outside = encodePublishManifest(manifestWith({"asc|ios|en-US", "play|android|en-US"}));
    // This bypasses `save`, so the remembered mark for ios still stands even though the file holds
    // an ios entry again.
    writeFile(file, outside);
    EXPECT_EQ(PublishManifest::mark(folder, TargetPlatform::ios, std::nullopt), 0);
    // ios with one locale is covered by the earlier mark of ios with all locales, so it is
    // answered from memory too.
    EXPECT_EQ(PublishManifest::mark(folder, TargetPlatform::ios, LocaleCode("en-US")), 0);
    EXPECT_EQ(readFile(file), outside);
    // Another platform is another mark.
    EXPECT_EQ(PublishManifest::mark(folder, TargetPlatform::android, std::nullopt), 1);

    // Entries read back or saved count again.
    writeFile(file, outside);
    // The call to `load` is needed for its side effect as well: it makes the process forget
    // earlier marks, and without it the next mark would return 0.
    EXPECT_EQ(PublishManifest::load(folder).entries.size(), 2);
    EXPECT_EQ(PublishManifest::mark(folder, TargetPlatform::ios, LocaleCode("en-US")), 1);
    PublishManifest::save(manifestWith({"asc|ios|de-DE"}), folder);
    EXPECT_EQ(PublishManifest::mark(folder, TargetPlatform::ios, std::nullopt), 1);
    // `save` replaces the whole content and merges nothing, so the play entry from the outside
    // file is gone and dropping the single ios entry leaves none.
    EXPECT_TRUE(PublishManifest::load(folder).entries.isEmpty());
}

TEST(PublishManifest, SaveFailsWhenTheFolderCannotBeMade)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("blocker"), "a file where the folder should be");
    // A plain file stands where a parent folder is needed, so the project folder cannot be
    // created. `save` reports this by throwing, whereas `mark` returns 0, the same result as when
    // nothing matched.
    EXPECT_THROW(PublishManifest::save(PublishManifest {}, dir.filePath("blocker/project")), MediaFileError);
    // Marking swallows the failure.
    EXPECT_EQ(PublishManifest::mark(dir.filePath("blocker/project"), std::nullopt, std::nullopt), 0);
}
