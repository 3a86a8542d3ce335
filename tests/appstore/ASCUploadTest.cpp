// Reserve, send the parts, commit: the asset upload shared by screenshots, previews and images.
#include "app/appstore/UploadFile.h"
#include "tests/appstore/ASCTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace asctest;
using ASCUploader::UploadError;
using testsupport::FakeResponse;

namespace {

// The id is fixed, so a test that gets "res-1" back knows it came from this answer.
QByteArray reservation(const QString &type, const QJsonArray &operations)
{
    return QJsonDocument(QJsonObject {{"data",
                             QJsonObject {{"type", type}, {"id", "res-1"},
                                 {"attributes", QJsonObject {{"uploadOperations", operations}}}}}})
        .toJson(QJsonDocument::Compact);
}

// The index becomes the path, such as /part/1, so a test can answer or count one part on its own.
QJsonObject operation(const QUrl &base, int index, qint64 offset, qint64 length, const QJsonArray &headers = {})
{
    QUrl url = base;
    url.setPath(QStringLiteral("/part/%1").arg(index));
    return QJsonObject {{"url", url.toString()}, {"method", "PUT"}, {"offset", offset}, {"length", length},
        {"requestHeaders", headers}};
}

} // namespace

class ASCUpload : public ASCTest
{
protected:
    QByteArray bytes = QByteArray("0123456789abcdefghij"); // 20 bytes
    // Must stay below `bytes`: members are initialised in order of declaration, and this one
    // writes those bytes to disk.
    QUrl file = writeFile("shot.png", bytes);

    QString reserve(const QJsonArray &operations)
    {
        fake.server().enqueue(
            "POST", "/v1/appScreenshots", FakeResponse::json(201, reservation("appScreenshots", operations)));
        fake.server().on("PUT", "/part/.*", FakeResponse::text(200, ""));
        UploadFile upload(file);
        // The task runs to its end inside this call, while `upload` is still alive.
        return run(api()->reserveAndUpload("appScreenshots", QJsonObject {{"fileSize", 20}}, QJsonObject(), upload));
    }
};

TEST_F(ASCUpload, PartsCarryTheirRangesAndHeadersButNoToken)
{
    const QUrl base = fake.baseUrl();
    // Two edge cases in one list: a repeated name, where the later value is the one sent, and an
    // entry without a value, which is left out of the request.
    const QJsonArray headers {QJsonObject {{"name", "X-Kind"}, {"value", "first"}}, QJsonObject {{"name", "X-Skipped"}},
        QJsonObject {{"name", "X-Kind"}, {"value", "second"}}};
    // The second part asks for bytes 8 to 108 of a 20-byte file, so 12 bytes are sent.
    EXPECT_EQ(reserve({operation(base, 0, 0, 8, headers), operation(base, 1, 8, 100)}), "res-1");
    const auto parts = fake.server().requests("PUT", "/part/.*");
    // An assertion that ends the test, since the lines below index into the list.
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].body, bytes.left(8));
    EXPECT_EQ(parts[0].header("X-Kind"), "second");
    EXPECT_FALSE(parts[0].hasHeader("X-Skipped"));
    EXPECT_EQ(parts[1].body, bytes.mid(8)) << "a length past the end sends up to the end";
    // Parts go to the URLs given in the reservation, and the client's token must not travel with
    // them.
    for (const auto &part : parts)
        EXPECT_FALSE(part.hasHeader("Authorization"));
    const auto reservationRequest = fake.server().requests("POST", ".*").first();
    EXPECT_EQ(QJsonDocument::fromJson(reservationRequest.body).object().value("data").toObject().value("type"),
        "appScreenshots");
}

TEST_F(ASCUpload, EmptyOperationsSendNothing)
{
    // An empty list is a valid reservation and still returns its id; a missing list is an error,
    // as BadOperationsFailTheUpload checks.
    EXPECT_EQ(reserve({}), "res-1");
    EXPECT_TRUE(fake.server().requests("PUT", ".*").isEmpty());
}

TEST_F(ASCUpload, AFailedPartStopsTheRest)
{
    const QUrl base = fake.baseUrl();
    // Three parts of 7, 7 and 6 bytes cover the whole file, so only the refusal of the middle one
    // can end the upload early.
    fake.server().enqueue("POST", "/v1/appScreenshots",
        FakeResponse::json(201,
            reservation(
                "appScreenshots", {operation(base, 0, 0, 7), operation(base, 1, 7, 7), operation(base, 2, 14, 6)})));
    fake.server().on("PUT", "/part/.*", FakeResponse::text(200, ""));
    // Overlaps the general route above; the 403 expected below depends on this one answering for
    // part 1.
    fake.server().on("PUT", "/part/1", FakeResponse::text(403, "denied"));
    UploadFile upload(file);
    const auto error = uploadErrorOf(api()->reserveAndUpload("appScreenshots", {}, {}, upload));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 403);
    EXPECT_EQ(error->text(), "chunk PUT failed");
    // Parts 0 and 1 only: part 2 is never sent, and a retry of the refused part would make the
    // count 3.
    EXPECT_EQ(fake.server().requests("PUT", ".*").size(), 2);
}

TEST_F(ASCUpload, BadOperationsFailTheUpload)
{
    const QUrl base = fake.baseUrl();
    struct Case
    {
        QJsonArray operations;
        QString text;
    };
    QJsonObject noURL = operation(base, 0, 0, 5);
    noURL.remove("url");
    QJsonObject fractional = operation(base, 0, 0, 5);
    // A length that is not a whole number is reported with the same text as an absent field.
    fractional.insert("length", 2.5);
    // The file has 20 bytes, so offset 21 lies past its end and -1 before its start. The last
    // length is below 2^53, so it stays exact even as a double. An empty text marks the case that
    // must succeed.
    const QList<Case> cases {
        {{noURL}, "uploadOperations: missing url/method/length/offset"},
        {{fractional}, "uploadOperations: missing url/method/length/offset"},
        {{operation(base, 0, 21, 5)}, "uploadOperations: part outside the file"},
        {{operation(base, 0, -1, 5)}, "uploadOperations: part outside the file"},
        {{operation(base, 0, 0, 9'007'199'254'740'000)}, ""},
    };
    fake.server().on("PUT", "/part/.*", FakeResponse::text(200, ""));
    for (const Case &c : cases) {
        // One answer is queued for each case and used up by that case's upload, so the cases do
        // not mix.
        fake.server().enqueue(
            "POST", "/v1/appScreenshots", FakeResponse::json(201, reservation("appScreenshots", c.operations)));
        UploadFile upload(file);
        if (c.text.isEmpty()) {
            // A huge length is cut at the end of the file.
            EXPECT_NO_THROW(run(api()->reserveAndUpload("appScreenshots", {}, {}, upload)));
            continue;
        }
        const auto error = uploadErrorOf(api()->reserveAndUpload("appScreenshots", {}, {}, upload));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->text(), c.text);
    }
    // The id is present but the operations are not, which is enough to reject the whole answer.
    fake.server().enqueue(
        "POST", "/v1/appScreenshots", FakeResponse::json(201, R"({"data":{"id":"x","attributes":{}}})"));
    UploadFile upload(file);
    EXPECT_EQ(uploadErrorOf(api()->reserveAndUpload("appScreenshots", {}, {}, upload))->errorDescription(),
        "ASC API response shape: reserve appScreenshots: missing data.id or uploadOperations");
}

TEST_F(ASCUpload, ChecksumCoversEveryByteWhicheverPartsWereRead)
{
    // The size is 3 MiB and 21 bytes, so the data does not end on a round block. The different
    // last bytes make a hash that stops early come out wrong.
    const QByteArray big = QByteArray(3 * 1024 * 1024 + 17, 'z') + "tail";
    const QUrl url = writeFile("big.mov", big);
    {
        UploadFile upload(url);
        upload.read(0, 1000);
        // Bytes 1000 to 4999 have not been read at this point, yet the checksum must include them.
        upload.read(5000, 10); // out of order: not part of the running hash
        const QString hex = ASCUploader::md5Hex(upload.md5());
        EXPECT_EQ(hex, md5Of(big));
        EXPECT_EQ(hex.size(), 32);
    }
    // Leading zeros are kept and letters are lower case.
    EXPECT_EQ(ASCUploader::md5Hex(QByteArray::fromHex("00ff10")), "00ff10");

    // The constructor itself throws, before there is a task to run, so uploadErrorOf cannot be
    // used here.
    try {
        UploadFile upload(QUrl::fromLocalFile(files.path() + "/nope/missing.png"));
        FAIL() << "a missing file opened";
    } catch (const UploadError &error) {
        EXPECT_EQ(error.kind(), UploadError::Kind::readFailed);
        EXPECT_TRUE(error.errorDescription().startsWith("Couldn't read missing.png: "));
        // The message names the file but not the folder it was looked for in.
        EXPECT_FALSE(error.errorDescription().contains("nope"));
    }
}
