/*
 * Feeds filled-in log structs to the network and revenue recording functions and reads back the
 * rows they leave in the core's queues. Each test builds a core from CoreFixture, configures it
 * through config(), logs something and inspects the queued row maps. The checks cover the row
 * contents, the redaction of bodies, and the switches that decide whether a row is written at all.
 * Configuration has to come before logging, because a record made earlier is not queued.
 */
#include "VandrelAnalytics/src/Recorders.h"

#include "AnalyticsTestSupport.h"
#include "VandrelAnalytics/src/Signatures.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace analyticstest;
using vandrel::IngestStream;
using vandrel::NetworkRequestLog;
using vandrel::PurchaseLog;

namespace {

// Only the network, revenue and debug switches vary between tests. The URL points at the local
// host, so a stray upload cannot reach a real server.
VandrelAnalyticsConfig config(bool network = true, bool revenue = true, bool isDebug = false)
{
    return VandrelAnalyticsConfig(QStringLiteral("proj"), true, revenue, true, network, std::nullopt, false, isDebug, 5,
        1800, QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("k"));
}

// An empty status stands for a request that got no response. The method is lower case so that the
// row test can see it come out as GET.
NetworkRequestLog request(std::optional<int> status)
{
    NetworkRequestLog r;
    r.endpoint = QStringLiteral("api.appstoreconnect.apple.com/v1/apps");
    r.httpMethod = QStringLiteral("get");
    r.httpStatus = status;
    r.durationMs = 120;
    return r;
}

QList<QVariantMap> networkRows(vandrel::AnalyticsCore &core)
{
    return queuedRows(core, IngestStream::networkRequests);
}

} // namespace

TEST(NetworkRecorder, RowHoldsTheRequestAndASignatureOnlyForFailures)
{
    CoreFixture f;
    auto core = f.makeCore();
    core->configure(config());

    // Four cases in queue order: a success, a failure with a status, a request without a response,
    // and a success that brings its own signature. The row indexes below depend on this order.
    vandrel::logNetworkRequest(*core, request(200));
    vandrel::logNetworkRequest(*core, request(404));
    vandrel::logNetworkRequest(*core, request(std::nullopt));
    NetworkRequestLog given = request(200);
    given.errorSignature = QStringLiteral("mine");
    vandrel::logNetworkRequest(*core, given);

    const auto rows = networkRows(*core);
    ASSERT_EQ(rows.size(), 4);
    const QVariantMap &ok = rows[0];
    EXPECT_EQ(ok.value("http_method").toString(), "GET");
    EXPECT_EQ(ok.value("http_status").toInt(), 200);
    EXPECT_EQ(ok.value("duration_ms").toInt(), 120);
    EXPECT_EQ(ok.value("platform").toString(), "linux");
    EXPECT_EQ(ok.value("session_id").toString(), f.defaults->string("VandrelAnalytics_sessionId").value());
    // Values that do not apply are left out of the row as keys, not stored as empty text. No user
    // was set here, so user_id is missing too.
    EXPECT_FALSE(ok.contains("error_signature"));
    EXPECT_FALSE(ok.contains("user_id"));
    EXPECT_FALSE(ok.contains("device_model"));
    EXPECT_EQ(rows[1].value("error_signature").toString(),
        vandrel::signatures::networkErrorSignature(request(404).endpoint, 404));
    // request() uses the same endpoint for any status, so the 404 request can supply the endpoint
    // for the case without a response.
    EXPECT_EQ(rows[2].value("error_signature").toString(),
        vandrel::signatures::networkErrorSignature(request(404).endpoint, std::nullopt));
    EXPECT_FALSE(rows[2].contains("http_status"));
    // A signature given by the caller is kept, even on a 200 for which none would be computed.
    EXPECT_EQ(rows[3].value("error_signature").toString(), "mine");
}

TEST(NetworkRecorder, BodiesAreRedactedAndEmptyOnesLeftOut)
{
    CoreFixture f;
    auto core = f.makeCore();
    core->configure(config());
    NetworkRequestLog r = request(200);
    // Redaction goes by key: refresh_token keeps its key and loses its value, while grant_type
    // passes through unchanged.
    r.requestBody = QVariantMap {{QStringLiteral("refresh_token"), QStringLiteral("secret-value")},
        {QStringLiteral("grant_type"), QStringLiteral("jwt-bearer")}};
    // A QDateTime is not a JSON value, so this single entry is filtered out. That leaves the body
    // empty, and the whole column is omitted.
    r.responseBody = QVariantMap {{QStringLiteral("when"), QDateTime::currentDateTimeUtc()}};
    // The key session_id is sensitive inside caller properties, although the row's own top-level
    // session_id is stored in the clear.
    r.properties = QVariantMap {{QStringLiteral("session_id"), QStringLiteral("redacted here")}};
    vandrel::logNetworkRequest(*core, r);
    const QVariantMap row = networkRows(*core).value(0);
    EXPECT_EQ(row.value("request_body").toMap(),
        (QVariantMap {{"refresh_token", "<redacted>"}, {"grant_type", "jwt-bearer"}}));
    EXPECT_FALSE(row.contains("response_body"));
    EXPECT_EQ(row.value("properties").toMap().value("session_id").toString(), "<redacted>");
}

TEST(NetworkRecorder, TheGateDecidesAndAClosedGateTouchesNothing)
{
    {
        CoreFixture f;
        auto core = f.makeCore();
        vandrel::logNetworkRequest(*core, request(200)); // not configured
        EXPECT_TRUE(networkRows(*core).isEmpty());
        core->configure(config(false));
        vandrel::logNetworkRequest(*core, request(200));
        EXPECT_TRUE(networkRows(*core).isEmpty());
    }
    {
        CoreFixture f;
        auto core = f.makeCore();
        // Both recorders are switched on here; it is the debug flag that closes the gate.
        core->configure(config(true, true, true));
        // Read after configure() so that the comparison covers the logging call alone. The clock
        // then moves 10 s, so a session touched by a refused request would show a different time.
        const auto lastActivity = f.defaults->date("VandrelAnalytics_lastEventAt");
        f.clock->advance(10s);
        vandrel::logNetworkRequest(*core, request(200));
        EXPECT_TRUE(networkRows(*core).isEmpty());
        EXPECT_EQ(f.defaults->date("VandrelAnalytics_lastEventAt"), lastActivity);
        // The override on a single record opens the debug gate for that record, and the same core
        // then queues it.
        NetworkRequestLog forced = request(200);
        forced.debugOverride = true;
        vandrel::logNetworkRequest(*core, forced);
        EXPECT_EQ(networkRows(*core).size(), 1);
    }
}

TEST(NetworkRecorder, WithEventsOffARowStillMovesTheSessionButWritesNoSessionRows)
{
    CoreFixture f;
    auto core = f.makeCore();
    core->configure(config());
    // This switches off events but not the network recorder, which goes on queueing rows.
    core->setEnabled(false);
    const QString before = f.defaults->string("VandrelAnalytics_sessionId").value();
    // 3600 s is past the 1800 s timeout from config(), so the next request has to begin a new
    // session. Its row must carry the new id, which means the session is touched before the row is
    // filled.
    f.clock->advance(std::chrono::seconds(3600));
    vandrel::logNetworkRequest(*core, request(200));
    const QString after = f.defaults->string("VandrelAnalytics_sessionId").value();
    EXPECT_NE(after, before);
    EXPECT_EQ(networkRows(*core).value(0).value("session_id").toString(), after);
    EXPECT_EQ(core->pipeline(IngestStream::events).queue().count(), 0);
}

TEST(RevenueRecorder, RecordsWhatItIsToldWithTheUserItIsGiven)
{
    CoreFixture f;
    auto core = f.makeCore();
    // The user is set before configure() and has to survive it. It is the fallback for purchases
    // that name no user, as the first row shows; the second row's own userId wins over it.
    core->setUserId(QStringLiteral("framework-user"));
    core->configure(config());
    PurchaseLog p;
    p.productId = QStringLiteral("pro.monthly");
    p.productType = QStringLiteral("subscription");
    // A refund is a negative amount and has to reach the row with its sign.
    p.amountCents = -499;
    p.currency = QStringLiteral("EUR");
    p.kind = QStringLiteral("refund");
    p.status = QStringLiteral("completed");
    p.externalProvider = QStringLiteral("store");
    p.externalId = QStringLiteral("tx-1");
    p.properties = QVariantMap {{QStringLiteral("coupon"), QStringLiteral("SPRING")}};
    vandrel::recordPurchase(*core, p);
    p.userId = QStringLiteral("buyer");
    vandrel::recordPurchase(*core, p);

    const auto rows = queuedRows(*core, IngestStream::revenue);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value("user_id").toString(), "framework-user");
    EXPECT_EQ(rows[1].value("user_id").toString(), "buyer");
    EXPECT_EQ(rows[0].value("amount_cents").toLongLong(), -499);
    EXPECT_EQ(rows[0].value("properties").toMap().value("coupon").toString(), "SPRING");
    EXPECT_FALSE(rows[0].contains("period"));
    EXPECT_FALSE(rows[0].contains("app_build"));
    EXPECT_EQ(rows[0].value("app_version").toString(), "1.3");

    // A second core with revenue switched off. The debug override does not open this gate, so the
    // recorder's own switch still decides.
    CoreFixture off;
    auto closed = off.makeCore();
    closed->configure(config(true, false));
    p.debugOverride = true;
    vandrel::recordPurchase(*closed, p);
    EXPECT_TRUE(queuedRows(*closed, IngestStream::revenue).isEmpty());
}
