#include "VandrelAnalytics/src/Uploader.h"

#include "AnalyticsTestSupport.h"
#include "tests/support/FakeServer.h"

#include <gtest/gtest.h>

using namespace analyticstest;
using testsupport::FakeResponse;
using testsupport::FakeServer;
using vandrel::IngestStream;
using vandrel::Uploader;
using vandrel::UploadOutcome;

namespace {

UploadOutcome uploadAndWait(const Uploader &uploader, IngestStream stream, const QList<QByteArray> &rows)
{
    std::optional<UploadOutcome> outcome;
    uploader.upload(stream, rows, [&](UploadOutcome o) { outcome = o; });
    EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    return outcome.value_or(UploadOutcome {});
}

} // namespace

TEST(Uploader, BodyIsByteExactAndRowsAreNeverReencoded)
{
    const QList<QByteArray> rows {R"({"b":2,"a":"x\/y"})", R"({"z":true})"};
    EXPECT_EQ(Uploader::body(QStringLiteral(R"(k"e\y/1)"), IngestStream::networkRequests, rows),
        QByteArray(R"({"p_key":"k\"e\\y\/1","p_stream":"network_requests","p_rows":[{"b":2,"a":"x\/y"},{"z":true}]})"));
    EXPECT_EQ(Uploader::body(QStringLiteral("pk"), IngestStream::events, {}),
        QByteArray(R"({"p_key":"pk","p_stream":"events","p_rows":[]})"));
}

TEST(Uploader, PostsToTheIngestProcedureWithTheApiKey)
{
    FakeServer server;
    server.on("POST", "/base/rest/v1/rpc/ingest", FakeResponse::json(204, {}));
    QUrl base = server.baseUrl();
    base.setPath(QStringLiteral("/base"));
    Uploader uploader(
        base, QStringLiteral("anon-key"), QStringLiteral("proj"), std::make_shared<vandrel::NetworkTransport>());
    EXPECT_EQ(uploadAndWait(uploader, IngestStream::crashes, {R"({"a":1})"}).kind, UploadOutcome::Kind::delivered);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].header("apikey"), QByteArray("anon-key"));
    EXPECT_EQ(requests[0].header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(requests[0].body, QByteArray(R"({"p_key":"proj","p_stream":"crashes","p_rows":[{"a":1}]})"));
}

TEST(Uploader, EmptyBatchIsDeliveredWithoutARequest)
{
    struct CountingTransport final : vandrel::HttpTransport
    {
        int sends = 0;
        void send(const QNetworkRequest &, const QByteArray &, std::function<void(vandrel::TransportResult)>) override
        {
            ++sends;
        }
    };
    auto transport = std::make_shared<CountingTransport>();
    Uploader uploader(
        QUrl(QStringLiteral("https://ingest.example.com")), QStringLiteral("k"), QStringLiteral("p"), transport);
    EXPECT_EQ(uploadAndWait(uploader, IngestStream::events, {}).kind, UploadOutcome::Kind::delivered);
    EXPECT_EQ(transport->sends, 0);
}

TEST(Uploader, StatusDecidesDeliveredRejectedOrRetry)
{
    using K = UploadOutcome::Kind;
    const QList<QPair<std::optional<int>, K>> cases {
        {200, K::delivered},
        {299, K::delivered},
        {100, K::retry},
        {302, K::retry},
        {300, K::retry},
        {400, K::rejected},
        {401, K::rejected},
        {403, K::rejected},
        {404, K::rejected},
        {499, K::rejected},
        {408, K::retry},
        {429, K::retry},
        {500, K::retry},
        {503, K::retry},
        {600, K::retry},
        {std::nullopt, K::retry},
    };
    for (const auto &[status, kind] : cases) {
        const UploadOutcome outcome = UploadOutcome::forStatus(status);
        EXPECT_EQ(outcome.kind, kind) << status.value_or(-1);
        EXPECT_EQ(outcome.httpStatus, status);
    }

    // Over the wire: a server error and a connection that drops without an answer.
    FakeServer server;
    server.enqueue("POST", ".*", FakeResponse::json(503, R"({"message":"busy"})"));
    server.enqueue("POST", ".*", FakeResponse::dropped());
    Uploader uploader(
        server.baseUrl(), QStringLiteral("k"), QStringLiteral("p"), std::make_shared<vandrel::NetworkTransport>());
    EXPECT_EQ(uploadAndWait(uploader, IngestStream::events, {"{}"}), (UploadOutcome {K::retry, 503}));
    EXPECT_EQ(uploadAndWait(uploader, IngestStream::events, {"{}"}).kind, K::retry);
}

TEST(Uploader, OnlyHttpsOrLoopbackAddressesAreAccepted)
{
    const QList<QPair<QString, bool>> cases {
        {"https://ingest.example.com", true},
        {"https://ingest.example.com/base", true},
        {"http://127.0.0.1:8080", true},
        {"http://localhost:3000", true},
        {"http://[::1]:9000", true},
        {"http://ingest.example.com", false},
        {"http://10.0.0.2", false},
        {"ftp://127.0.0.1", false},
        {"not a url", false},
    };
    for (const auto &[url, accepted] : cases)
        EXPECT_EQ(Uploader::isAcceptableServerUrl(QUrl(url)), accepted) << url.toStdString();
}
