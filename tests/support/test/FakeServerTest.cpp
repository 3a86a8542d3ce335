/*
 * Checks the fake HTTP server by sending it requests through Qt's network classes, and the
 * temporary user folders by watching the environment. A request case sets its answers on a server
 * of its own, calls send, which blocks until the reply is finished, and compares the copied reply
 * or what the server recorded.
 */
#include "tests/support/FakeServer.h"
#include "tests/support/TempProfile.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Plain copies, so they stay valid after the network reply and its manager are gone.
struct Reply
{
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray retryAfter;
};

Reply send(const QString &method, const QUrl &url, const QByteArray &body = {})
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer abc");
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = manager.sendCustomRequest(request, method.toLatin1(), body);
    // Waits in a nested event loop, so other events of this thread are still handled meanwhile.
    QCoro::waitFor(qCoro(reply).waitForFinished());
    Reply out;
    // With no HTTP answer the attribute is missing and the status becomes 0.
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    out.error = reply->error();
    out.retryAfter = reply->rawHeader("Retry-After");
    reply->deleteLater();
    return out;
}

} // namespace

TEST(FakeServer, RecordsRequestsAndAnswersByRoute)
{
    FakeServer server;
    // The path is a pattern: [^/]+ stands for one segment, here com.x. The query of the request
    // below takes no part in the match.
    server.on("POST", "/v1/apps/[^/]+/edits", FakeResponse::json(201, R"({"id":"e1"})"));

    const Reply reply = send("POST", QUrl(server.baseUrl().toString() + "/v1/apps/com.x/edits?fields=id"), "{\"a\":1}");
    EXPECT_EQ(reply.status, 201);
    EXPECT_EQ(reply.body, R"({"id":"e1"})");

    const auto recorded = server.requests("POST", "/v1/apps/.*");
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded[0].path, "/v1/apps/com.x/edits");
    EXPECT_EQ(recorded[0].query.queryItemValue("fields"), "id");
    // Sent as "Authorization" and looked up in lower case, so this also checks that the case of a
    // header name does not matter.
    EXPECT_EQ(recorded[0].header("authorization"), "Bearer abc");
    EXPECT_EQ(recorded[0].body, "{\"a\":1}");
}

TEST(FakeServer, QueuedAnswersComeFirstThenTheRouteAndUnknownPathsAre404)
{
    FakeServer server;
    server.on("GET", "/status", FakeResponse::json(200, "ok"));
    // Queued after the route was set, yet it must be served first and only once: the first GET
    // gets 429, the second falls back to the route's 200.
    server.enqueue("GET", "/status", FakeResponse::json(429, "slow down").withHeader("Retry-After", "3"));

    const Reply first = send("GET", QUrl(server.baseUrl().toString() + "/status"));
    EXPECT_EQ(first.status, 429);
    EXPECT_EQ(first.retryAfter, "3");
    EXPECT_EQ(send("GET", QUrl(server.baseUrl().toString() + "/status")).status, 200);
    EXPECT_EQ(send("GET", QUrl(server.baseUrl().toString() + "/nothing")).status, 404);
    // The path is known but only for GET, so the method has to match too.
    EXPECT_EQ(send("DELETE", QUrl(server.baseUrl().toString() + "/status")).status, 404);
}

TEST(FakeServer, DroppedConnectionIsATransportError)
{
    FakeServer server;
    server.on("GET", "/flaky", FakeResponse::dropped());
    const Reply reply = send("GET", QUrl(server.baseUrl().toString() + "/flaky"));
    // Which error it is stays open; a dropped connection must just not look like a success.
    EXPECT_NE(reply.error, QNetworkReply::NoError);
}

TEST(FakeServer, HandlerSeesTheRequest)
{
    FakeServer server;
    server.on("PUT", "/echo", [](const RecordedRequest &r) { return FakeResponse::text(200, r.body + "!"); });
    EXPECT_EQ(send("PUT", QUrl(server.baseUrl().toString() + "/echo"), "hi").body, "hi!");
}

TEST(TempUserFolders, RedirectsAndRestoresTheUserFolders)
{
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    {
        // The inner block ends this object's life, so its destructor has put the variable back
        // before the last check.
        TempUserFolders folders;
        EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).startsWith(folders.root()));
        EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).startsWith(folders.root()));
    }
    EXPECT_EQ(qgetenv("XDG_DATA_HOME"), before);
}

TEST(FakeServer, AnUnusedServerShutsDown)
{
    // Each server is destroyed at the end of its round without having had a request; a crash or
    // hang in shutting down would show here.
    for (int i = 0; i < 20; ++i)
        FakeServer server;
    SUCCEED();
}
