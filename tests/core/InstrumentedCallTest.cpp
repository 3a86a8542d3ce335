/*
 * Sends real HTTP requests through Telemetry::data to servers on the loopback address and checks
 * both what the caller gets and what is recorded about the call. run() waits for the call and lets
 * its exceptions through; the telemetry row comes later through the event loop, so tests call
 * deliverRows() before they look at the rows. FakeServer plays well-formed peers, while two small
 * TCP servers here hang up or send exact bytes. Tests that capture the log share two globals and
 * have to put the message handler back.
 */
#include "app/core/NetworkError.h"
#include "app/core/Telemetry.h"
#include "app/core/TelemetryScreenTracker.h"
#include "tests/core/Packing.h"
#include "tests/core/RunTask.h"
#include "tests/core/TelemetryRecorders.h"
#include "tests/support/FakeServer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace std::chrono_literals;
using testsupport::FakeResponse;
using testsupport::FakeServer;

namespace {

// Makes the asynchronous call look like a plain function: it returns the response or throws,
// NetworkError for a failed transfer and Cancelled for a cancelled one. An HTTP error status is an
// ordinary return.
HttpResponse run(HttpRequest request, std::shared_ptr<CancelToken> cancel = {})
{
    return coretest::runTask(Telemetry::data(std::move(request), std::move(cancel)));
}

// Lets the main-thread row task run.
void deliverRows()
{
    // Two passes, since work posted while the first one runs may be left for the second.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Globals, because a Qt message handler can't carry state. A null list means that nothing is being
// captured.
QStringList *capturedLines = nullptr;
QtMessageHandler previousHandler = nullptr;

// Stores each message as its category, a space and the text, then passes it on so that the usual
// output still appears.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (capturedLines)
        capturedLines->append(QString::fromUtf8(context.category ? context.category : "") + QLatin1Char(' ') + message);
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

TEST(InstrumentedCall, AnswerAndRowCarryOnlyHostPathMethodStatusAndSizes)
{
    coretest::ScopedTelemetry telemetry;
    FakeServer server;
    server.on("GET", "/v1/apps/42", FakeResponse::json(200, R"({"ok":true})"));

    QUrl url = server.baseUrl();
    url.setPath(QStringLiteral("/v1/apps/42"));
    // The query, the user name and the fragment are each set so that the row's endpoint can be
    // shown to leave them out.
    url.setQuery(QStringLiteral("key=SECRETKEY&x=1"));
    url.setUserName(QStringLiteral("user"));
    url.setFragment(QStringLiteral("frag"));
    HttpRequest request(url);
    request.setHeader("Authorization", "Bearer TOPSECRET");

    const HttpResponse response = run(request);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, R"({"ok":true})");
    EXPECT_EQ(response.header("content-type"), QByteArray("application/json"));
    ASSERT_EQ(server.requests().size(), 1);
    // The server still receives the header in full; it is only the record of the call that leaves
    // it out.
    EXPECT_EQ(server.requests().first().header("Authorization"), "Bearer TOPSECRET");

    deliverRows();
    ASSERT_EQ(telemetry.framework->rows.size(), 1);
    const auto &row = telemetry.framework->rows.first();
    // Host and path only: the scheme and the port are gone as well as the user name, query and
    // fragment.
    EXPECT_EQ(row.endpoint, QStringLiteral("127.0.0.1/v1/apps/42"));
    EXPECT_EQ(row.httpMethod, QStringLiteral("GET"));
    EXPECT_EQ(row.httpStatus, 200);
    // A request without a body has no size, which is kept apart from a size of 0.
    EXPECT_EQ(row.requestSizeBytes, std::nullopt);
    // The 11 bytes are the characters of {"ok":true}.
    EXPECT_EQ(row.responseSizeBytes, 11);
    EXPECT_EQ(row.errorMessage, std::nullopt);
    // A loopback call can take less than a millisecond, so 0 is a valid duration.
    EXPECT_GE(row.durationMs, 0);
}

TEST(InstrumentedCall, StatusesAndBodiesShapeTheRow)
{
    // The rows meet at the edges: 399 records no error and 400 does, while an empty body counts as
    // 0 bytes and an absent one as no size at all.
    struct Case
    {
        QByteArray method;
        std::optional<QByteArray> body;
        int status;
        std::optional<qint64> requestSize;
        std::optional<QString> errorMessage;
    };
    const Case cases[] = {
        {"", std::nullopt, 404, std::nullopt, QStringLiteral("HTTP 404")},
        {"POST", QByteArray(), 201, 0, std::nullopt},
        {"PATCH", QByteArray("{\"a\":1}"), 399, 7, std::nullopt},
        {"DELETE", std::nullopt, 500, std::nullopt, QStringLiteral("HTTP 500")},
        {"PUT", QByteArray("xy"), 400, 2, QStringLiteral("HTTP 400")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        // Made anew for each row, so that exactly one telemetry row is expected every time.
        coretest::ScopedTelemetry telemetry;
        FakeServer server;
        // An empty method stands for GET, both on the wire and in the recorded row.
        server.on(c.method.isEmpty() ? "GET" : QString::fromLatin1(c.method), "/thing",
            FakeResponse::json(c.status, "{\"error\":\"nope\"}"));
        HttpRequest request(server.baseUrl().resolved(QUrl(QStringLiteral("/thing"))), c.method);
        request.body = c.body;
        if (c.body)
            request.setHeader("Content-Type", "application/json");

        const HttpResponse response = run(request);
        // A status such as 404 or 500 comes back as a response with its body; nothing is thrown
        // for it.
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.body, "{\"error\":\"nope\"}");
        if (c.body) {
            EXPECT_EQ(server.requests().first().body, *c.body);
        }

        deliverRows();
        ASSERT_EQ(telemetry.framework->rows.size(), 1);
        const auto &row = telemetry.framework->rows.first();
        EXPECT_EQ(row.httpMethod, c.method.isEmpty() ? QStringLiteral("GET") : QString::fromLatin1(c.method));
        EXPECT_EQ(row.httpStatus, c.status);
        EXPECT_EQ(row.requestSizeBytes, c.requestSize);
        EXPECT_EQ(row.errorMessage, c.errorMessage);
    }
}

TEST(InstrumentedCall, TimeoutThrowsAfterLoggingAndCancelLogsNothing)
{
    coretest::ScopedTelemetry telemetry;
    FakeServer server;
    server.on("GET", "/slow", FakeResponse::json(200, "{}").withDelay(1500));
    const QUrl url = server.baseUrl().resolved(QUrl(QStringLiteral("/slow")));

    HttpRequest request(url);
    // The server waits 1500 ms, ten times this limit, so the time-out comes well before the
    // answer.
    request.timeout = 150ms;
    try {
        run(request);
        FAIL() << "expected a timeout";
    } catch (const NetworkError &error) {
        EXPECT_EQ(error.kind(), NetworkError::Kind::timedOut);
        EXPECT_EQ(error.userMessage(), QStringLiteral("That took too long to respond. Please try again."));
    }
    deliverRows();
    ASSERT_EQ(telemetry.framework->rows.size(), 1);
    // No answer came, so status and size are absent. The error text is built from Qt's error
    // number, not from the sentence shown to the user.
    EXPECT_EQ(telemetry.framework->rows.first().httpStatus, std::nullopt);
    EXPECT_EQ(telemetry.framework->rows.first().responseSizeBytes, std::nullopt);
    EXPECT_EQ(telemetry.framework->rows.first().errorMessage, QStringLiteral("QNetworkReply 4"));

    // Cancelled while in flight, and cancelled before it starts: Cancelled, no row.
    auto token = CancelToken::make();
    // Fires 100 ms into a 1500 ms wait, so the call is in flight. The token is also the timer's
    // context object, so the timer can't fire after the token is gone.
    QTimer::singleShot(100ms, token.get(), [&] { token->cancel(); });
    EXPECT_THROW(run(HttpRequest(url), token), Cancelled);
    // The same token again, already cancelled, so this call ends before it starts.
    EXPECT_THROW(run(HttpRequest(url), token), Cancelled);
    deliverRows();
    // Still the one row of the timed-out call.
    EXPECT_EQ(telemetry.framework->rows.size(), 1);
}

TEST(InstrumentedCall, TransportFailuresAreNetworkErrors)
{
    coretest::ScopedTelemetry telemetry;

    // A port that nobody listens on.
    QTcpServer probe;
    // Listening lets the system pick a free port; once the probe is closed, a connection to that
    // port is refused.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    QUrl refused(QStringLiteral("http://127.0.0.1/x"));
    refused.setPort(closedPort);
    QStringList lines;
    capturedLines = &lines;
    // Captures the log only around the refused call, because the check below is about a warning
    // that Qt would print rather than about the exception.
    previousHandler = qInstallMessageHandler(captureMessage);
    try {
        run(HttpRequest(refused));
        FAIL() << "expected a refused connection";
    } catch (const NetworkError &error) {
        EXPECT_EQ(error.kind(), NetworkError::Kind::offline);
    }
    qInstallMessageHandler(previousHandler);
    capturedLines = nullptr;
    // A reply that never opened is not read: Qt would warn that the device is not open.
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("device not open"))) << lines.join(u'\n').toStdString();

    FakeServer server;
    server.on("GET", "/drop", FakeResponse::dropped());
    EXPECT_THROW(run(HttpRequest(server.baseUrl().resolved(QUrl(QStringLiteral("/drop"))))), NetworkError);

    server.on("GET", "/big", FakeResponse::text(200, QByteArray(64 * 1024, 'x')));
    HttpRequest big(server.baseUrl().resolved(QUrl(QStringLiteral("/big"))));
    // The body of 65536 bytes is far over this limit of 1024, so the call has to stop partway.
    big.maxResponseBytes = 1024;
    try {
        run(big);
        FAIL() << "expected the size limit to stop the body";
    } catch (const NetworkError &error) {
        EXPECT_EQ(error.kind(), NetworkError::Kind::responseTooLarge);
    }

    deliverRows();
    // One row each for the refused, the dropped and the oversized call.
    ASSERT_EQ(telemetry.framework->rows.size(), 3);
    for (const auto &row : telemetry.framework->rows) {
        // True for the oversized answer too: the server sent a 200, but a call that fails in
        // transfer is recorded without a status.
        EXPECT_EQ(row.httpStatus, std::nullopt);
        ASSERT_TRUE(row.errorMessage.has_value());
        EXPECT_TRUE(row.errorMessage->startsWith(QStringLiteral("QNetworkReply ")));
    }
}

namespace {

// Takes each request in whole and closes the connection without a word, as a peer that acted on
// it and then lost the connection would.
class HangUpServer : public QTcpServer
{
public:
    HangUpServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // More than one connection can be waiting when the signal comes, so the queue is
            // emptied.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // TCP delivers a request in pieces of any size, so the bytes are gathered per
                    // socket until the request is complete.
                    QByteArray &seen = m_pending[socket];
                    seen += socket->readAll();
                    const qsizetype end = seen.indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    // Stays 0 when no Content-Length is sent, so such a request is complete at the
                    // blank line. The 15 skipped characters are the header's name and colon, and
                    // trimmed() also drops the carriage return.
                    qsizetype length = 0;
                    for (const QByteArray &line : seen.left(end).split('\n')) {
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    }
                    // The 4 is the blank line's own length. With the headers ending at byte 100
                    // and a body of 7, the request is whole at 111 bytes.
                    if (seen.size() < end + 4 + length)
                        return;
                    // The request line is noted only once the whole request is in, so the list
                    // counts requests that the peer could have acted on.
                    requests.append(seen.left(seen.indexOf("\r\n")));
                    // The reference seen points into this hash entry and must not be used after
                    // this line.
                    m_pending.remove(socket);
                    socket->close();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // No port is given, so the system picks one and url() fills it in. Whether listening
        // worked is for the test to check through isListening().
        listen(QHostAddress::LocalHost);
    }
    QUrl url(const char *path) const
    {
        QUrl address(QStringLiteral("http://127.0.0.1") + QString::fromLatin1(path));
        address.setPort(serverPort());
        return address;
    }

    QByteArrayList requests;

private:
    QHash<QTcpSocket *, QByteArray> m_pending;
};

} // namespace

TEST(InstrumentedCall, APostThePeerMayHaveTakenInIsNeverSentAgainByQt)
{
    coretest::ScopedTelemetry telemetry;
    HangUpServer server;
    ASSERT_TRUE(server.isListening());
    // Qt repeats a request whose connection closed before any answer, a POST too, unless the
    // call keeps it from doing so.
    struct Row
    {
        const char *name;
        std::optional<QByteArray> body;
    };
    const Row rows[] = {
        {"with a body", QByteArray("{\"a\":1}")}, {"without one", std::nullopt}, {"with an empty one", QByteArray()}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The server serves all three rows, so the list is emptied to count the requests of one
        // row.
        server.requests.clear();
        HttpRequest post(server.url("/commit"), "POST");
        // All three shapes are tried, since a body, an empty body and no body at all are different
        // inputs to the call.
        post.body = row.body;
        try {
            run(post);
            FAIL() << "expected the closed connection to fail the request";
        } catch (const NetworkError &error) {
            EXPECT_EQ(error.kind(), NetworkError::Kind::offline);
            EXPECT_EQ(error.code(), int(QNetworkReply::RemoteHostClosedError));
        }
        // Compares the whole list, so a second copy of the POST fails the test just as a missing
        // one does.
        EXPECT_EQ(server.requests, QByteArrayList {"POST /commit HTTP/1.1"}) << "the peer got the POST once";
    }
}

TEST(InstrumentedCall, RedirectCanDropTheAuthorizationHeader)
{
    coretest::ScopedTelemetry telemetry;
    FakeServer server;
    // The target is on the same origin, where the header would normally be kept, so it is
    // dropOnRedirect's setting on the request that removes it here.
    server.on("GET", "/logs", FakeResponse::text(302, "").withHeader("Location", "/blob?sig=abc"));
    server.on("GET", "/blob", FakeResponse::text(200, "log text"));

    HttpRequest request(server.baseUrl().resolved(QUrl(QStringLiteral("/logs"))));
    request.setHeader("Authorization", "Bearer TOKEN");
    request.dropAuthorizationOnRedirect = true;
    const HttpResponse response = run(request);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "log text");
    const auto blobRequests = server.requests("GET", "/blob");
    ASSERT_EQ(blobRequests.size(), 1);
    EXPECT_FALSE(blobRequests.first().hasHeader("Authorization"));
    EXPECT_EQ(server.requests("GET", "/logs").first().header("Authorization"), "Bearer TOKEN");

    deliverRows();
    // Two requests went out, but the call leaves one row, named after the address it was given.
    ASSERT_EQ(telemetry.framework->rows.size(), 1);
    EXPECT_EQ(telemetry.framework->rows.first().endpoint, QStringLiteral("127.0.0.1/logs"));
}

// Two loopback servers on different ports are two origins: a peer's answer must not be able to
// hand its token or key to the other.
TEST(InstrumentedCall, RedirectsToAnotherOriginCarryNoCredentials)
{
    coretest::ScopedTelemetry telemetry;
    FakeServer api;
    FakeServer other;
    const QByteArray elsewhere = other.baseUrl().toString().toLatin1() + "/landing";
    api.on("GET", "/moved", FakeResponse::text(302, "").withHeader("Location", elsewhere));
    api.on("GET", "/local", FakeResponse::text(302, "").withHeader("Location", "/here"));
    api.on("GET", "/here", FakeResponse::text(200, "same origin"));
    api.on("POST", "/token", FakeResponse::text(307, "").withHeader("Location", elsewhere));
    other.on("GET", "/landing", FakeResponse::text(200, "landed"));
    other.on("POST", "/landing", FakeResponse::text(200, "landed"));

    // Carries two kinds of credential and one harmless header, to tell "credentials dropped" from
    // "all headers dropped".
    const auto credentialed = [&](const QString &path, const QByteArray &method = {}) {
        HttpRequest request(api.baseUrl().resolved(QUrl(path)), method);
        request.setHeader("Authorization", "Bearer PLAYTOKEN");
        request.setHeader("x-api-key", "AIKEY");
        request.setHeader("Accept", "application/json");
        return request;
    };

    EXPECT_EQ(run(credentialed(QStringLiteral("/moved"))).body, "landed");
    const auto landed = other.requests("GET", "/landing");
    ASSERT_EQ(landed.size(), 1);
    EXPECT_FALSE(landed.first().hasHeader("Authorization"));
    EXPECT_FALSE(landed.first().hasHeader("x-api-key"));
    // The harmless header survives the change of origin.
    EXPECT_EQ(landed.first().header("Accept"), "application/json");

    // Within the origin the request stays whole.
    EXPECT_EQ(run(credentialed(QStringLiteral("/local"))).body, "same origin");
    EXPECT_EQ(api.requests("GET", "/here").first().header("Authorization"), "Bearer PLAYTOKEN");

    // A 307 would send a signed assertion in the body on to the other origin: refused.
    HttpRequest post = credentialed(QStringLiteral("/token"), "POST");
    // Without this header the refusal below can't be put down to a bearer token.
    post.removeHeader("Authorization");
    post.body = QByteArray("grant_type=jwt-bearer&assertion=SIGNED");
    // Unlike the usual handling of a 302, a 307 repeats the method and the body at the new
    // address.
    EXPECT_THROW(run(post), NetworkError);
    // The exception alone wouldn't show whether the body had already left, so the other server's
    // requests are checked too.
    EXPECT_TRUE(other.requests("POST", "/landing").isEmpty());
}

TEST(InstrumentedCall, LogLinesAndErrorDetailsNeverHoldSecrets)
{
    coretest::ScopedTelemetry telemetry;
    // Turns on every level of the program's own log categories, debug lines included, so that the
    // search below covers them. The empty rules further down undo this for later tests.
    QLoggingCategory::setFilterRules(QStringLiteral("brevano.*=true"));
    QStringList lines;
    capturedLines = &lines;
    previousHandler = qInstallMessageHandler(captureMessage);

    FakeServer server;
    server.on("POST", "/secret", FakeResponse::json(401, R"({"error":"bad key"})"));
    server.on("GET", "/slow", FakeResponse::json(200, "{}").withDelay(800));
    QUrl url = server.baseUrl().resolved(QUrl(QStringLiteral("/secret")));
    // Each place where a credential can travel gets its own marker word, so a leak in the output
    // tells which one it came from.
    url.setQuery(QStringLiteral("api_key=QUERYSECRET"));
    HttpRequest post(url, "POST");
    post.setHeader("Authorization", "Bearer BEARERSECRET");
    post.setHeader("Content-Type", "application/json");
    post.body = QByteArray(R"({"password":"BODYSECRET"})");
    EXPECT_EQ(run(post).status, 401);

    QUrl slow = server.baseUrl().resolved(QUrl(QStringLiteral("/slow")));
    slow.setQuery(QStringLiteral("token=QUERYSECRET"));
    HttpRequest timedOut(slow);
    timedOut.timeout = 100ms;
    QString detail;
    try {
        run(timedOut);
    } catch (const NetworkError &error) {
        detail = error.detail() + error.userMessage();
    }
    // Done while capturing is still on, so that lines logged as the rows are delivered are
    // searched too.
    deliverRows();

    qInstallMessageHandler(previousHandler);
    capturedLines = nullptr;
    QLoggingCategory::setFilterRules(QString());

    // Without lines or details the search below would pass without having checked anything.
    EXPECT_FALSE(lines.isEmpty());
    EXPECT_FALSE(detail.isEmpty());
    for (const QString &text : lines + QStringList {detail}) {
        for (const char *secret : {"QUERYSECRET", "BEARERSECRET", "BODYSECRET"})
            EXPECT_FALSE(text.contains(QLatin1String(secret))) << text.toStdString();
    }
    // The comparison minds case, so the path "/secret" itself doesn't match, while any of the
    // marker words would.
    for (const auto &row : telemetry.framework->rows)
        EXPECT_FALSE(row.endpoint.contains(QLatin1String("SECRET")));
}

TEST(InstrumentedCall, RowNamesTheScreenShownWhenItIsRecorded)
{
    coretest::ScopedTelemetry telemetry;
    FakeServer server;
    server.on("GET", "/a", FakeResponse::json(200, "{}"));
    const QUuid token = QUuid::createUuid();
    // The tracker is shared by the whole process, so the screen has to be unregistered again or
    // later tests would record it.
    TelemetryScreenTracker::shared().registerScreen(TelemetryScreen::publish, token);
    run(HttpRequest(server.baseUrl().resolved(QUrl(QStringLiteral("/a")))));
    // The row is delivered while the screen is still registered, which is when its name is looked
    // up.
    deliverRows();
    TelemetryScreenTracker::shared().unregisterScreen(token);
    deliverRows();
    ASSERT_EQ(telemetry.framework->rows.size(), 1);
    EXPECT_EQ(telemetry.framework->rows.first().screen, QStringLiteral("publish"));
}

// An answer may name any address; the call only ever goes on to http or https, so a server can
// never make it read a local file, a resource or a pipe that never ends.
TEST(InstrumentedCall, RedirectsLeaveOnlyForTheWeb)
{
    coretest::ScopedTelemetry telemetry;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString secret = folder.filePath(QStringLiteral("id_ed25519"));
    QFile key(secret);
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write("PRIVATE KEY");
    key.close();
    const QString pipe = folder.filePath(QStringLiteral("pipe"));
    // Nobody writes to this pipe, so opening it to read would block.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    // A readable file, a pipe, a Qt resource, inline data and an ftp address: schemes that are
    // neither http nor https.
    const QList<QByteArray> targets {QUrl::fromLocalFile(secret).toEncoded(), QUrl::fromLocalFile(pipe).toEncoded(),
        "qrc:/fonts/licence.txt", "data:text/plain,PRIVATE", "ftp://127.0.0.1/x"};
    for (const QByteArray &target : targets) {
        SCOPED_TRACE(target.toStdString());
        FakeServer server;
        server.on("GET", "/shot.png", FakeResponse::text(302, "").withHeader("Location", target));
        HttpRequest request(server.baseUrl().resolved(QUrl(QStringLiteral("/shot.png"))));
        request.timeout = 60s;
        try {
            const HttpResponse response = run(request);
            FAIL() << "followed to " << response.url.toString().toStdString();
        } catch (const NetworkError &error) {
            // The error may say that the redirect was refused, but it holds neither the target's
            // content nor the file's path.
            EXPECT_FALSE(error.detail().contains(QStringLiteral("PRIVATE")));
            EXPECT_FALSE(error.detail().contains(secret));
        }
    }
    deliverRows();
    // Every refused redirect still counts as one call, recorded under the address that was asked
    // for and not under the target.
    ASSERT_EQ(telemetry.framework->rows.size(), targets.size());
    for (const auto &row : telemetry.framework->rows)
        EXPECT_EQ(row.endpoint, QStringLiteral("127.0.0.1/shot.png"));
}

// Every body is bounded, also where the caller sets no limit, and the time-out covers a body that
// stops arriving halfway.
TEST(InstrumentedCall, EndlessAndStalledBodiesEndInAnError)
{
    coretest::ScopedTelemetry telemetry;
    FakeServer server;
    server.on("GET", "/endless", FakeResponse::endlessBody());
    server.on("GET", "/stalled", FakeResponse::stalled(QByteArray(4096, 'x')));

    HttpRequest endless(server.baseUrl().resolved(QUrl(QStringLiteral("/endless"))));
    // Checks that a request on which nothing is set already has a limit; the next line only lowers
    // it to 1 MiB.
    EXPECT_EQ(endless.maxResponseBytes, HttpRequest::defaultMaxResponseBytes);
    endless.maxResponseBytes = 1024 * 1024;
    try {
        run(endless);
        FAIL() << "expected the size limit to end the body";
    } catch (const NetworkError &error) {
        EXPECT_EQ(error.kind(), NetworkError::Kind::responseTooLarge);
    }

    HttpRequest stalled(server.baseUrl().resolved(QUrl(QStringLiteral("/stalled"))));
    // The first 4096 bytes arrive and then nothing more, so a time-out that only waited for the
    // start of the answer would not end this call.
    stalled.timeout = 300ms;
    try {
        run(stalled);
        FAIL() << "expected the time-out to end the stalled body";
    } catch (const NetworkError &error) {
        EXPECT_EQ(error.kind(), NetworkError::Kind::timedOut);
    }
}

// A success answer's body goes to the caller's device as it arrives, never held whole; an error
// answer stays in memory; the limit holds for what is written, and a write that fails fails the call.
TEST(InstrumentedCall, SuccessBodiesGoToTheCallersDevice)
{
    coretest::ScopedTelemetry telemetry;
    FakeServer server;
    // The 17 extra bytes keep the size off a round block boundary, so the last, partly filled
    // piece has to be written too.
    QByteArray large(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    // The pattern repeats every 251 bytes, which doesn't divide a power of two, so a lost or
    // swapped block of such a size changes the data.
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i % 251);
    server.on("GET", "/large", FakeResponse::text(200, large));
    server.on("GET", "/missing", FakeResponse::text(404, "no such file"));
    server.on("GET", "/endless", FakeResponse::endlessBody());
    const auto at = [&](const char *path) { return HttpRequest(server.baseUrl().resolved(QUrl(QString::fromLatin1(path)))); };

    QBuffer device;
    device.open(QIODevice::WriteOnly);
    HttpRequest request = at("/large");
    // The request holds a plain pointer, so the device has to outlive the call and be open for
    // writing beforehand.
    request.bodyDevice = &device;
    const HttpResponse answer = run(request);
    EXPECT_EQ(answer.status, 200);
    // A body goes to one place only: with a device set, the response's own body stays empty and
    // the byte count tells how much was written.
    EXPECT_TRUE(answer.body.isEmpty());
    EXPECT_EQ(answer.bodyBytesWritten, large.size());
    // Compared inside EXPECT_TRUE, so a failure doesn't print 3 MiB of data.
    EXPECT_TRUE(device.data() == large);

    QBuffer untouched;
    untouched.open(QIODevice::WriteOnly);
    HttpRequest missing = at("/missing");
    // The status decides where the body goes: the 404 text is kept in the response, and the
    // caller's device receives none of it.
    missing.bodyDevice = &untouched;
    const HttpResponse notFound = run(missing);
    EXPECT_EQ(notFound.status, 404);
    EXPECT_EQ(notFound.body, "no such file");
    EXPECT_TRUE(untouched.data().isEmpty());

    QBuffer bounded;
    bounded.open(QIODevice::WriteOnly);
    HttpRequest endless = at("/endless");
    endless.bodyDevice = &bounded;
    endless.maxResponseBytes = 2 * 1024 * 1024;
    try {
        run(endless);
        FAIL() << "expected the size limit to end the body";
    } catch (const NetworkError &error) {
        EXPECT_EQ(error.kind(), NetworkError::Kind::responseTooLarge);
    }
    // What arrived before the limit may remain in the device, but never more than the limit
    // itself.
    EXPECT_LE(bounded.data().size(), endless.maxResponseBytes);

    QBuffer readOnly;
    // A device open only for reading rejects every write, which stands in for a destination that
    // fails.
    readOnly.open(QIODevice::ReadOnly);
    HttpRequest unwritable = at("/large");
    unwritable.bodyDevice = &readOnly;
    EXPECT_THROW(run(unwritable), NetworkError);

    deliverRows();
    ASSERT_FALSE(telemetry.framework->rows.isEmpty());
    // The first row belongs to the large download. Its size is counted although the response's
    // body was empty.
    EXPECT_EQ(telemetry.framework->rows.first().responseSizeBytes, large.size());
}

namespace {

// Takes each request in whole, answers it with the bytes it was given and closes the connection:
// an answer whose body falls short of its Content-Length reads like a whole one on the wire up to
// the close.
class ScriptedAnswerServer : public QTcpServer
{
public:
    // Gathers a request the way HangUpServer does, but then sends the prepared bytes unchanged, so
    // a test controls every header and can announce a length that it doesn't deliver.
    ScriptedAnswerServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // As in the other server, this refers into the hash and is invalid once the
                    // entry is removed.
                    QByteArray &seen = m_pending[socket];
                    seen += socket->readAll();
                    const qsizetype end = seen.indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    qsizetype length = 0;
                    for (const QByteArray &line : seen.left(end).split('\n')) {
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    }
                    if (seen.size() < end + 4 + length)
                        return;
                    requests.append(seen.left(seen.indexOf("\r\n")));
                    heads.append(seen.left(end));
                    m_pending.remove(socket);
                    socket->write(answer);
                    // Closes only after the queued bytes have been sent, so the client gets all of
                    // the answer and then the end of the connection.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost);
    }
    QUrl url(const char *path) const
    {
        QUrl address(QStringLiteral("http://127.0.0.1") + QString::fromLatin1(path));
        address.setPort(serverPort());
        return address;
    }

    // Read when a request is complete, so it has to be set before the call is made.
    QByteArray answer;
    QByteArrayList requests; // request lines
    QByteArrayList heads; // request lines and headers

private:
    QHash<QTcpSocket *, QByteArray> m_pending;
};

} // namespace

TEST(InstrumentedCall, AnAnswerShortOfItsContentLengthIsALostConnection)
{
    coretest::ScopedTelemetry telemetry;
    ScriptedAnswerServer server;
    ASSERT_TRUE(server.isListening());
    // qCompress puts a 4-byte length before the zlib stream. Without those bytes it is what the
    // "deflate" coding carries.
    const QByteArray packed = qCompress(QByteArray("a")).mid(4); // longer than what it unpacks to
    // A Play track listing of 767 bytes, gzipped; its first half unpacks to a good part of it.
    const QByteArray gzipped = QByteArray::fromHex(
        "1f8b08000000000002038dd2bb0e83300c85e177f18c50cc1dd63e46c5108107d4905489e98278f7a6dd2a77f07a8ebeed3f81a35d1e30c1e6"
        "99a2b70e0a88e4c8264a30dd4ff076a77c63694a93bfc4968ffcc012f6a723a6358f2f8a690bfe16d62f023406e6abf8c1a8c72870a5c795c0b5"
        "1ed702377adc08dcea712b70a7c79dc0bd1ef7020f7a3c083ceaf12823d127867f12d337869fc6e6eb0d49f01bb9ff020000");
    // Has to match, byte for byte, what the gzipped sample above unpacks to, because the row with
    // the whole gzip answer compares the two.
    QByteArray trackListing = "{\"track\":\"internal\",\"releases\":[";
    for (int i = 0; i < 12; ++i) {
        trackListing += (i ? "," : "") + QByteArrayLiteral("{\"name\":\"1.0.") + QByteArray::number(i)
            + "\",\"status\":\"completed\",\"versionCodes\":[\"" + QByteArray::number(100 + i) + "\"]}";
    }
    trackListing += "]}";
    // Announces the full packed size but sends only half of it.
    const QByteArray gzipCut = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\nContent-Length: "
        + QByteArray::number(gzipped.size()) + "\r\n\r\n" + gzipped.left(gzipped.size() / 2);
    // Announces 100 bytes and sends 14.
    const QByteArray cut = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"track\":\"inte";
    // Announces 3 MiB and sends 2 MiB and 5 bytes, so a good deal of the body has been handled
    // before the loss shows.
    const QByteArray largeCut = "HTTP/1.1 200 OK\r\nContent-Length: 3145728\r\n\r\n" + QByteArray(2 * 1024 * 1024 + 5, 'x');
    struct Row
    {
        const char *name;
        QByteArray method;
        QByteArray answer;
        bool toDevice;
        std::optional<QByteArray> accepted; // the body taken, or nothing for a lost connection
    };
    // Completeness is judged by the packed bytes: Content-Length 4 with "whole" sent gives "whol".
    // HEAD and 204 have no body, so their announced 100 bytes aren't missed. Where 9 bytes are cut
    // and the length is lowered to match, the length is met, but the gzip stream lacks its 8-byte
    // trailer and one byte of data, so the answer is still refused.
    const Row rows[] = {
        {"an answer cut short", "GET", cut, false, std::nullopt},
        {"a download cut short", "GET", cut, true, std::nullopt},
        {"a POST answer cut short", "POST", cut, false, std::nullopt},
        {"an error answer cut short", "GET", "HTTP/1.1 500 Oops\r\nContent-Length: 50\r\n\r\n{\"error\"", false, std::nullopt},
        {"headers only", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", false, std::nullopt},
        {"a large download cut short", "GET", largeCut, true, std::nullopt},
        {"a large POST answer cut short", "POST", largeCut, false, std::nullopt},
        {"a whole answer", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nwhole", false, QByteArray("whol")},
        {"a whole answer to a device", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nwhole", true, QByteArray("whole")},
        {"a HEAD announces the body it leaves out", "HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", false, QByteArray()},
        {"no content", "DELETE", "HTTP/1.1 204 No Content\r\nContent-Length: 100\r\n\r\n", false, QByteArray()},
        // A plain answer is asked for; one packed all the same is counted packed and handed over unpacked.
        {"a packed body counted packed", "GET",
            "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: " + QByteArray::number(packed.size()) + "\r\n\r\n" + packed,
            false, QByteArray("a")},
        {"a gzip answer cut in half", "GET", gzipCut, false, std::nullopt},
        {"a gzip download cut in half", "GET", gzipCut, true, std::nullopt},
        {"a gzip POST answer cut in half", "POST", gzipCut, false, std::nullopt},
        {"a whole gzip answer", "GET",
            "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + QByteArray::number(gzipped.size()) + "\r\n\r\n" + gzipped,
            false, trackListing},
        {"a whole gzip answer whose stream is cut", "GET",
            "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + QByteArray::number(gzipped.size() - 9) + "\r\n\r\n"
                + gzipped.left(gzipped.size() - 9),
            false, std::nullopt},
        {"no length: the close ends the body", "GET", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nall of it", false,
            QByteArray("all of it")},
    };
    // Qt takes a short body as whole only now and then, depending on when it sees the close; each
    // shape is tried a few times.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        for (int attempt = 0; attempt < 8; ++attempt) {
            // Set again on every attempt, together with empty lists, so the counts below belong to
            // a single call.
            server.answer = row.answer;
            server.requests.clear();
            server.heads.clear();
            HttpRequest request(server.url("/answer"), row.method);
            if (row.method == "POST")
                request.body = QByteArray("{\"commit\":true}");
            QBuffer device;
            device.open(QIODevice::WriteOnly);
            if (row.toDevice)
                request.bodyDevice = &device;
            try {
                const HttpResponse answer = run(request);
                // Fails if a shortened answer was taken as whole, and tells how many bytes the
                // caller was given.
                ASSERT_TRUE(row.accepted) << "taken as whole: " << (row.toDevice ? device.data() : answer.body).size() << " bytes";
                EXPECT_EQ(row.toDevice ? device.data() : answer.body, *row.accepted);
            } catch (const NetworkError &error) {
                ASSERT_FALSE(row.accepted) << error.detail().toStdString();
                // The same kind and code as for a peer that hangs up without any answer, so
                // callers handle both alike.
                EXPECT_EQ(error.kind(), NetworkError::Kind::offline);
                EXPECT_EQ(error.code(), int(QNetworkReply::RemoteHostClosedError));
            }
            // Qt may send a GET again on a closed connection by itself; a POST goes once.
            if (row.method == "POST")
                EXPECT_EQ(server.requests.size(), 1) << "the peer got the POST once";
            // Every request asked for the answer as it is, so its length counts every byte.
            for (const QByteArray &head : std::as_const(server.heads))
                EXPECT_TRUE(head.toLower().contains("\r\naccept-encoding: identity\r\n") || head.toLower().endsWith("\r\naccept-encoding: identity"))
                    << head.toStdString();
        }
    }
}

// Asked for a plain answer and packed all the same, an answer is unpacked whole (every gzip
// member, every stacked coding) or refused, in memory and on its way to a file alike; the size
// limit holds for the unpacked bytes of all members together.
TEST(InstrumentedCall, APackedAnswerIsUnpackedWholeOrRefused)
{
    coretest::ScopedTelemetry telemetry;
    FakeServer server;
    const QByteArray first = "{\"screenshots\":[\"one\",\"two\"],";
    const QByteArray second = "\"previews\":[\"three\"]}";
    const QByteArray one = coretest::pack(first);
    const QByteArray two = coretest::pack(second);
    // 64 MiB of zeros pack into a small fraction of that, so the packed size says nothing about
    // what comes out; the limit in that row is 4 MiB.
    const QByteArray zeros(64 * 1024 * 1024, '\0');
    const QByteArray twoMiB(2 * 1024 * 1024, 'z');
    // Each member unpacks to 2 MiB. Under a limit of 5 MiB two of them fit with 4 MiB, while three
    // make 6 MiB and are refused, although each one alone would pass.
    const QByteArray someMiB = coretest::pack(twoMiB);
    struct Failure
    {
        NetworkError::Kind kind;
        int code;
    };
    // Three ways to fail: a stream that ends early counts as a lost connection, one that can't be
    // understood as a protocol failure, and too many unpacked bytes as too large.
    const Failure cut {NetworkError::Kind::offline, int(QNetworkReply::RemoteHostClosedError)};
    const Failure refused {NetworkError::Kind::other, int(QNetworkReply::ProtocolFailure)};
    const Failure tooLarge {NetworkError::Kind::responseTooLarge, int(QNetworkReply::UnknownContentError)};
    // Rows that are taken whole leave failure empty, since it is only looked at when the call
    // throws.
    const struct
    {
        const char *name;
        QByteArray coding;
        QByteArray packed;
        std::optional<QByteArray> whole; // the body taken, or nothing for a refusal
        Failure failure;
        qint64 limit;
    } rows[] = {
        {"two gzip members", "gzip", one + two, first + second, {}, HttpRequest::defaultMaxResponseBytes},
        {"the second member cut", "gzip", one + two.left(two.size() - 6), std::nullopt, cut,
            HttpRequest::defaultMaxResponseBytes},
        {"junk after the stream", "gzip", one + "\r\n\r\n<html>", std::nullopt, refused, HttpRequest::defaultMaxResponseBytes},
        {"gzip on gzip", "gzip, gzip", coretest::pack(one + two), first + second, {}, HttpRequest::defaultMaxResponseBytes},
        {"zlib's wrapping and junk", "deflate", coretest::pack(first, coretest::Wrapping::zlib) + "x", std::nullopt, refused,
            HttpRequest::defaultMaxResponseBytes},
        {"a coding that cannot be undone", "br", first, std::nullopt, refused, HttpRequest::defaultMaxResponseBytes},
        {"a bomb", "gzip", coretest::pack(zeros), std::nullopt, tooLarge, 4 * 1024 * 1024},
        {"members past the limit together", "gzip", someMiB + someMiB + someMiB, std::nullopt, tooLarge, 5 * 1024 * 1024},
        {"members within the limit together", "gzip", someMiB + someMiB, twoMiB + twoMiB, {}, 5 * 1024 * 1024},
    };
    // Each row gets a path with its own index, which the loop below uses to ask for it.
    for (qsizetype i = 0; i < qsizetype(std::size(rows)); ++i) {
        server.on("GET", QStringLiteral("/packed/%1").arg(i),
            FakeResponse::text(200, rows[i].packed).withHeader("Content-Encoding", rows[i].coding));
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (qsizetype i = 0; i < qsizetype(std::size(rows)); ++i) {
        const auto &row = rows[i];
        // Every row runs twice, because the body reaches memory and a device by different ways and
        // both have to give the same verdict.
        for (const bool toFile : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (toFile ? ", to a file" : ", in memory"));
            HttpRequest request(server.baseUrl().resolved(QUrl(QStringLiteral("/packed/%1").arg(i))));
            request.maxResponseBytes = row.limit;
            QFile file(folder.filePath(QStringLiteral("answer-%1").arg(i)));
            if (toFile) {
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                request.bodyDevice = &file;
            }
            try {
                const HttpResponse answer = run(request);
                ASSERT_TRUE(row.whole) << "taken as whole";
                if (toFile) {
                    // Closing writes out what the file still buffers; only then is it opened again
                    // and read.
                    file.close();
                    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                    EXPECT_TRUE(file.readAll() == *row.whole);
                    // Counts the unpacked bytes that were written, not the packed ones that came
                    // over the wire.
                    EXPECT_EQ(answer.bodyBytesWritten, row.whole->size());
                    EXPECT_TRUE(answer.body.isEmpty());
                } else {
                    EXPECT_TRUE(answer.body == *row.whole);
                }
            } catch (const NetworkError &error) {
                ASSERT_FALSE(row.whole) << error.detail().toStdString();
                EXPECT_EQ(error.kind(), row.failure.kind) << error.detail().toStdString();
                EXPECT_EQ(error.code(), row.failure.code) << error.detail().toStdString();
                // A refused answer can leave a part in the file, since the fault may lie at the
                // end of the stream. The limit still bounds that part.
                if (toFile)
                    EXPECT_LE(file.size(), row.limit);
            }
        }
    }
}

// Where nothing is refused: an answer without a body names any coding it likes, an error answer
// is unpacked like any other, and a caller that named the codings it takes gets the body as sent.
TEST(InstrumentedCall, PackedAnswersThatAreNotRefused)
{
    coretest::ScopedTelemetry telemetry;
    FakeServer server;
    const QByteArray message = "{\"error\":\"no such app\"}";
    // The second member unpacks to nothing, so the expected text is the message alone, but the
    // reader still has to get through both members.
    const QByteArray packed = coretest::pack(message) + coretest::pack(QByteArray());
    // The table above refuses "br" when there is a body. A HEAD answer has none, so there is
    // nothing to undo and the call succeeds.
    server.on("HEAD", "/head", FakeResponse::text(200, "unused").withHeader("Content-Encoding", "br"));
    server.on("GET", "/missing", FakeResponse::text(404, packed).withHeader("Content-Encoding", "gzip"));
    server.on("GET", "/asked", FakeResponse::text(200, packed).withHeader("Content-Encoding", "gzip"));
    const auto at = [&](const char *path, QByteArray method = {}) {
        return HttpRequest(server.baseUrl().resolved(QUrl(QString::fromLatin1(path))), std::move(method));
    };

    const HttpResponse head = run(at("/head", "HEAD"));
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.isEmpty());

    QBuffer device;
    device.open(QIODevice::WriteOnly);
    HttpRequest missing = at("/missing");
    // A device is set, yet the 404 body stays in memory, and it is unpacked there like any other.
    missing.bodyDevice = &device;
    const HttpResponse notFound = run(missing);
    EXPECT_EQ(notFound.status, 404);
    EXPECT_EQ(notFound.body, message);
    EXPECT_TRUE(device.data().isEmpty());

    HttpRequest asked = at("/asked");
    // (The fake packs again what it sends to a caller that takes gzip.)
    asked.setHeader("Accept-Encoding", "deflate");
    // Setting Accept-Encoding hands the decoding to the caller: the body stays packed, even though
    // gzip came back where deflate was named.
    EXPECT_EQ(run(asked).body, packed);
}
