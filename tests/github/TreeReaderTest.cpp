/*
 * Holds the fast tree reader to the answers of a full JSON parse. In the first test a body goes
 * through TreeReader::read and through a QJsonDocument, and both have to give the same entries and
 * the same truncated flag. The second test feeds bodies that the fast reader has to refuse by
 * returning no value. It ends with GitHubClient::parseTree, which throws for a top-level array and
 * returns the entry of a plain tree.
 */
#include "app/github/GitHubClient.h"
#include "app/github/TreeReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The general reading of a tree answer, through a JSON document.
GitTree throughDocument(const QByteArray &body)
{
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    GitTree tree;
    tree.truncated = object.value("truncated").toBool(false);
    // A list that is missing or no array gives no entries, but the flag read above is kept. A flag
    // that is no boolean, such as "yes", reads as false.
    const QJsonValue list = object.value("tree");
    if (!list.isArray())
        return tree;
    for (const QJsonValue &element : list.toArray()) {
        // One element that is no object drops the entries gathered so far: [{"path":"a",...},7]
        // gives an empty list, not the entry "a".
        if (!element.isObject())
            return GitTree {{}, tree.truncated};
        const QJsonObject entry = element.toObject();
        // Path and type have to be strings or the entry is skipped. A missing or null sha becomes
        // an empty string and the entry stays.
        if (entry.value("path").isString() && entry.value("type").isString())
            tree.entries.append({entry.value("path").toString(), entry.value("type").toString(), entry.value("sha").toString()});
    }
    return tree;
}

} // namespace

TEST(TreeReader, ReadsWhatAJsonDocumentReads)
{
    // The body with "tree" twice makes both readers choose between duplicates, and they have to
    // choose alike.
    const QList<QByteArray> bodies {
        R"({"sha":"x","tree":[{"path":"a b/\u00e9\ud83d\ude00.swift","mode":"100644","type":"blob","sha":"1","size":12,"url":"u"}],"truncated":true})",
        R"( { "tree" : [ {"path":"q\"\\\/\b\f\n\r\t","type":"tree"} , {"type":"blob"} , {"path":1,"type":"blob"} ] } )",
        R"({"tree":[{"path":"a","type":"blob"},7],"truncated":false})",
        R"({"tree":{"path":"a"},"truncated":"yes"})",
        R"({"tree":[{"path":"a","type":"blob","sha":null,"x":[1,-2.5e3,{"y":[true,false,null]}]}],"tree":[{"path":"b","type":"blob"}]})",
        "{\"tree\":[{\"path\":\"caf\xc3\xa9\",\"type\":\"blob\",\"sha\":\"s\"}]}",
        R"({})",
    };
    for (const QByteArray &body : bodies) {
        const auto fast = TreeReader::read(body);
        ASSERT_TRUE(fast.has_value()) << body.toStdString();
        const GitTree expected = throughDocument(body);
        EXPECT_EQ(fast->entries, expected.entries) << body.toStdString();
        EXPECT_EQ(fast->truncated, expected.truncated) << body.toStdString();
    }
}

TEST(TreeReader, LeavesWhatItCannotReadToTheDocument)
{
    for (const QByteArray &body : {QByteArray(R"({"tree":[)"), QByteArray(R"([1,2])"), QByteArray(R"({"tree":[]} x)"),
             QByteArray("{\"tree\":[{\"path\":\"\xff\",\"type\":\"blob\"}]}"), QByteArray(R"({"a":"\ud800"})"),
             QByteArray(R"({"a":tru})"), QByteArray(R"({"a":1.})"), QByteArray(8000, '[')}) {
        EXPECT_FALSE(TreeReader::read(body).has_value()) << body.left(40).toStdString();
    }
    // Numbers that are no JSON, or that no double holds: the document refuses them, and so does
    // the fast reader.
    for (const QByteArray &body : {QByteArray(R"({"a":000000})"), QByteArray(R"({"a":-01})"),
             QByteArray(R"({"a":1e400})"), QByteArray(R"({"a":-1e99999})")}) {
        EXPECT_TRUE(QJsonDocument::fromJson(body).isNull()) << body.toStdString();
        EXPECT_FALSE(TreeReader::read(body).has_value()) << body.toStdString();
    }
    // Zero itself, and a small exponent, are JSON.
    EXPECT_TRUE(TreeReader::read(R"({"a":0,"b":-0.5,"c":0e5,"d":10})").has_value());
    EXPECT_THROW(GitHubClient::parseTree("[1,2]"), GitHubError);
    EXPECT_TRUE(GitHubClient::parseTree(R"({"tree":[{"path":"a","type":"blob"}]})").entries.size() == 1);
}
