/*
 * Follows one stream's rows from enqueue to delivery: they wait in a queue, flush() uploads them
 * in batches of up to 200, and a loop repeats the flush with growing delays after failures.
 * FakeServer plays the back end, and its answers decide whether a batch is delivered, dropped or
 * kept for a retry. PipelineFixture serves the cases that send nothing, and Served adds the
 * server. An uploader must be set before a flush can send or the loop can run. The loop follows a
 * test clock, so its delays are read and skipped instead of waited for.
 */
#include "VandrelAnalytics/src/StreamPipeline.h"

#include "AnalyticsTestSupport.h"
#include "VandrelAnalytics/src/Console.h"
#include "tests/support/FakeServer.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace analyticstest;
using testsupport::FakeResponse;
using testsupport::FakeServer;
using vandrel::IngestStream;
using vandrel::Row;
using vandrel::StreamPipeline;

namespace {

const QString kIngest = QStringLiteral("/rest/v1/rpc/ingest");

// A pipeline over a test clock; `Served` adds the loopback back end.
struct PipelineFixture
{
    std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
    std::shared_ptr<vandrel::Defaults> defaults = std::make_shared<vandrel::MemoryDefaults>();
    std::unique_ptr<StreamPipeline> pipeline;

    explicit PipelineFixture(IngestStream stream = IngestStream::events) { make(stream); }

    // The cap of 5000 lies above anything queued through this fixture, 601 rows at most, so no row
    // is lost to it. The cap has its own test with a limit of 2.
    void make(IngestStream stream)
    {
        pipeline = std::make_unique<StreamPipeline>(
            stream, std::make_unique<vandrel::EventQueue>(QStringLiteral("q"), defaults, 5000), clock);
    }
    // An uploader that is never reached (no flush runs).
    void giveIdleUploader()
    {
        pipeline->setUploader(vandrel::Uploader(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("anon"),
            QStringLiteral("proj"), std::make_shared<vandrel::NetworkTransport>()));
    }
    void enqueueRows(int count)
    {
        // Numbering starts at 0 in each call, so "n" shows which rows a batch holds and in what
        // order.
        for (int i = 0; i < count; ++i) {
            Row row;
            row.set(QStringLiteral("n"), i);
            pipeline->enqueue(row);
        }
    }
};

struct Served : PipelineFixture
{
    FakeServer server;

    using PipelineFixture::PipelineFixture;
    void giveUploader()
    {
        pipeline->setUploader(vandrel::Uploader(server.baseUrl(), QStringLiteral("anon"), QStringLiteral("proj"),
            std::make_shared<vandrel::NetworkTransport>()));
    }
    // Moves the clock to the loop's next wake-up and waits for the flush it starts.
    void runLoopOnce()
    {
        // The count is taken before the clock moves, because moving it can start the flush at
        // once. Waiting for idleness alone could succeed before the flush has begun, so a new
        // request is required as well.
        const qsizetype before = server.requests().size();
        clock->advance(std::chrono::milliseconds(clock->nextDelayMs()));
        waitUntil([&] { return server.requests().size() > before && !pipeline->isFlushing(); });
    }
};

} // namespace

TEST(StreamPipeline, FlushSendsBatchesOf200UntilTheQueueIsEmpty)
{
    Served f;
    f.server.on("POST", kIngest, FakeResponse::json(201, {}));
    f.giveUploader();
    f.enqueueRows(450);
    flushAndWait(*f.pipeline);

    const auto requests = f.server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(rowsOfBody(requests[0].body).size(), 200);
    EXPECT_EQ(rowsOfBody(requests[1].body).size(), 200);
    EXPECT_EQ(rowsOfBody(requests[2].body).size(), 50);
    // The last batch holds rows 400 to 449, so order is kept across batches.
    EXPECT_EQ(rowsOfBody(requests[2].body).last().value("n").toInt(), 449);
    EXPECT_EQ(f.pipeline->queue().count(), 0);

    flushAndWait(*f.pipeline); // nothing queued: no request with an empty batch
    EXPECT_EQ(f.server.requests().size(), 3);
}

TEST(StreamPipeline, RejectedBatchIsDroppedAndTheFlushGoesOn)
{
    Served f;
    // The queued answer serves the first request only; the standing answer set below it serves the
    // rest.
    f.server.enqueue("POST", kIngest, FakeResponse::json(400, R"({"message":"bad row"})"));
    f.server.on("POST", kIngest, FakeResponse::json(200, {}));
    f.giveUploader();
    f.enqueueRows(250);
    flushAndWait(*f.pipeline);
    ASSERT_EQ(f.server.requests().size(), 2);
    // Rows 0 to 199 went with the rejected batch, so the second request starts at 200.
    EXPECT_EQ(rowsOfBody(f.server.requests()[1].body).first().value("n").toInt(), 200);
    EXPECT_EQ(f.pipeline->queue().count(), 0);
    // A rejection does not count as a failure: the batch is gone, so there is nothing to back off
    // for.
    EXPECT_EQ(f.pipeline->consecutiveFailures(), 0);
}

TEST(StreamPipeline, RetriesBackOffUpTo300SecondsAndRecoverAfterADelivery)
{
    Served f;
    // Counted down once per request: eight get a 503 and the ninth succeeds.
    int failuresLeft = 8;
    f.server.on("POST", kIngest, [&](const testsupport::RecordedRequest &) {
        return failuresLeft-- > 0 ? FakeResponse::json(503, {}) : FakeResponse::json(200, {});
    });
    f.giveUploader();
    f.enqueueRows(3);
    f.pipeline->startLoop(5);
    EXPECT_EQ(f.clock->nextDelayMs(), 5'000); // the first flush comes one period after the start

    QList<qint64> delays;
    for (int i = 0; i < 8; ++i) {
        f.runLoopOnce();
        EXPECT_EQ(f.pipeline->queue().count(), 3); // a retry keeps the whole batch
        delays << f.clock->nextDelayMs();
    }
    // The 5 s period doubles with each failure in a row: 10, 20, 40, 80, 160. The sixth would be
    // 320 s and is cut to 300, where it stays.
    EXPECT_EQ(delays, (QList<qint64> {10'000, 20'000, 40'000, 80'000, 160'000, 300'000, 300'000, 300'000}));

    // The ninth flush delivers the batch, which clears the failure count and brings the delay back
    // to the plain period.
    f.runLoopOnce();
    EXPECT_EQ(f.pipeline->queue().count(), 0);
    EXPECT_EQ(f.clock->nextDelayMs(), 5'000);
}

TEST(StreamPipeline, BackoffDelayFollowsTheLoopInterval)
{
    using vandrel::Backoff;
    EXPECT_EQ(Backoff::delay(0, 0.2), 1.0); // an interval below 1 s counts as 1 s
    // Three failures double 2 s three times: 4, 8, 16.
    EXPECT_EQ(Backoff::delay(3, 2.0), 16.0);
    // With this many failures the uncapped product is far beyond 300 s. The count must not
    // overflow on the way, as shifting a 32-bit integer by 32 would.
    EXPECT_EQ(Backoff::delay(32, 5.0), 300.0);
    PipelineFixture f;
    f.giveIdleUploader();
    // The loop applies the same 1 s floor as the back-off.
    f.pipeline->startLoop(0.2);
    EXPECT_EQ(f.clock->nextDelayMs(), 1'000);
}

TEST(StreamPipeline, ASecondFlushWhileOneRunsReturnsAtOnce)
{
    Served f;
    // The delayed answer keeps the first flush in progress while the second is called.
    f.server.on("POST", kIngest, FakeResponse::json(200, {}).withDelay(300));
    f.giveUploader();
    f.enqueueRows(1);
    bool first = false, second = false;
    f.pipeline->flush([&] { first = true; });
    // This callback runs before flush() returns. It tells that the call is over, not that the rows
    // were delivered.
    f.pipeline->flush([&] { second = true; });
    EXPECT_TRUE(second);
    EXPECT_FALSE(first);
    ASSERT_TRUE(waitUntil([&] { return first; }));
    EXPECT_EQ(f.server.requests().size(), 1);
}

TEST(StreamPipeline, BeforeAnUploaderRowsOnlyAccumulate)
{
    PipelineFixture f;
    f.enqueueRows(2);
    bool done = false;
    // Without an uploader the callback still runs at once, so a caller waiting for the flush is
    // not left hanging, and the rows stay queued.
    f.pipeline->flush([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(f.pipeline->queue().count(), 2);
}

TEST(StreamPipeline, SwitchingOffDiscardsRowsAndStopsTheLoop)
{
    PipelineFixture f;
    f.enqueueRows(3);
    // Switching off empties the queue and makes later enqueues do nothing. Switching on again does
    // not bring the discarded rows back.
    f.pipeline->setEnabled(false);
    EXPECT_EQ(f.pipeline->queue().count(), 0);
    f.enqueueRows(1);
    EXPECT_EQ(f.pipeline->queue().count(), 0);

    f.pipeline->setEnabled(true); // no uploader yet: no loop
    EXPECT_FALSE(f.pipeline->isLooping());
    EXPECT_EQ(f.pipeline->queue().count(), 0);

    f.giveIdleUploader();
    f.pipeline->startLoop(5);
    f.pipeline->setEnabled(false);
    EXPECT_FALSE(f.pipeline->isLooping());
    // The pending wake-up is cancelled, not left to fire and be ignored.
    EXPECT_EQ(f.clock->pendingCount(), 0);
    // The loop resumes without another startLoop() call, since an uploader is set and the loop had
    // been started before.
    f.pipeline->setEnabled(true);
    EXPECT_TRUE(f.pipeline->isLooping());
}

TEST(StreamPipeline, RowsThatAreNotJsonAreNeverQueued)
{
    ConsoleCapture console;
    vandrel::console::setDebugLogging(true);
    PipelineFixture f(IngestStream::networkRequests);
    Row row;
    // NaN has no JSON form. The row itself accepts it, and the check comes at enqueue, before it
    // could spoil a whole batch.
    row.set(QStringLiteral("v"), std::nan(""));
    f.pipeline->enqueue(row);
    EXPECT_EQ(f.pipeline->queue().count(), 0);
    EXPECT_EQ(console.lines,
        QStringList {QStringLiteral("[VandrelAnalytics] [network_requests] dropped a row that is not valid JSON")});
}

TEST(StreamPipeline, DebugLinesForDropsRetriesAndTheOnceOnlyKeyLine)
{
    ConsoleCapture console;
    vandrel::console::setDebugLogging(true);
    Served f(IngestStream::revenue);
    f.server.enqueue("POST", kIngest, FakeResponse::json(401, {}));
    f.server.enqueue("POST", kIngest, FakeResponse::json(401, {}));
    f.server.enqueue("POST", kIngest, FakeResponse::json(404, {}));
    f.server.enqueue("POST", kIngest, FakeResponse::json(503, {}));
    f.server.enqueue("POST", kIngest, FakeResponse::dropped());
    f.giveUploader();
    // 601 rows make batches of 200, 200, 200 and 1. The first three are dropped on 401, 401 and
    // 404; the single row meets the 503, stays queued and is what the second flush sends.
    f.enqueueRows(601);
    flushAndWait(*f.pipeline); // 401, 401, 404, then 503 ends the flush
    flushAndWait(*f.pipeline); // dropped connection
    // Two batches fail with 401 but the key line appears once. The delays grow from 10 s to 20 s
    // although no loop is running, so failures are counted by the flush itself.
    EXPECT_EQ(console.lines,
        (QStringList {
            QStringLiteral("[VandrelAnalytics] invalid or revoked project key (HTTP 401) — rows are being "
                           "dropped. Check the projectKey passed to configure()."),
            QStringLiteral("[VandrelAnalytics] [revenue] dropped 200 row(s): HTTP 404"),
            QStringLiteral("[VandrelAnalytics] [revenue] upload failed (HTTP 503) — retrying in 10 s"),
            QStringLiteral("[VandrelAnalytics] [revenue] upload failed (transport error) — retrying in 20 s"),
        }));

    console.lines.clear();
    vandrel::console::setDebugLogging(false);
    // The scripted answers are used up and one row is still queued, so this flush does send a
    // request and fail. Only the debug switch keeps it silent.
    f.server.on("POST", kIngest, FakeResponse::json(500, {}));
    flushAndWait(*f.pipeline);
    EXPECT_TRUE(console.lines.isEmpty());
}

TEST(StreamPipeline, QueueCapLineSaysHowManyRowsWentMissing)
{
    ConsoleCapture console;
    vandrel::console::setDebugLogging(true);
    auto clock = std::make_shared<TestClock>();
    // With room for two rows, the third pushes out the oldest, n = 0, and the console line reports
    // that one row.
    StreamPipeline pipeline(IngestStream::crashes,
        std::make_unique<vandrel::EventQueue>(QStringLiteral("q"), std::make_shared<vandrel::MemoryDefaults>(), 2),
        clock);
    for (int i = 0; i < 3; ++i) {
        Row row;
        row.set(QStringLiteral("n"), i);
        pipeline.enqueue(row);
    }
    EXPECT_EQ(console.lines,
        QStringList {QStringLiteral("[VandrelAnalytics] [crashes] queue cap reached — dropped 1 oldest row(s)")});
}

TEST(StreamPipeline, RowsQueuedBeforeARestartAreSentAfterIt)
{
    QTemporaryDir folder;
    FakeServer server;
    server.on("POST", kIngest, FakeResponse::json(200, {}));
    auto clock = std::make_shared<TestClock>();
    {
        auto defaults = std::make_shared<vandrel::FileDefaults>(folder.path());
        StreamPipeline before(IngestStream::events,
            std::make_unique<vandrel::EventQueue>(QStringLiteral("VandrelAnalytics_queue"), defaults, 5000), clock);
        for (int i = 0; i < 5; ++i) {
            Row row;
            row.set(QStringLiteral("n"), i);
            before.enqueue(row);
        }
    } // the process ends; the queue's pending write completes first

    // A new store object on the same folder, so the rows can only come from disk and not from
    // memory shared with the first pipeline.
    auto defaults = std::make_shared<vandrel::FileDefaults>(folder.path());
    StreamPipeline after(IngestStream::events,
        std::make_unique<vandrel::EventQueue>(QStringLiteral("VandrelAnalytics_queue"), defaults, 5000), clock);
    EXPECT_EQ(after.queue().count(), 5);
    after.setUploader(vandrel::Uploader(server.baseUrl(), QStringLiteral("anon"), QStringLiteral("proj"),
        std::make_shared<vandrel::NetworkTransport>()));
    flushAndWait(after);
    ASSERT_EQ(server.requests().size(), 1);
    // The exact bytes are compared, which fixes the order of the keys as well as that of the rows.
    EXPECT_EQ(server.requests()[0].body,
        QByteArray(R"({"p_key":"proj","p_stream":"events","p_rows":[{"n":0},{"n":1},{"n":2},{"n":3},{"n":4}]})"));
    // The queue is written in the background, so the store is read only after that write is done.
    // An emptied queue removes its key instead of storing an empty list.
    after.queue().waitForPersist();
    EXPECT_FALSE(defaults->value(QStringLiteral("VandrelAnalytics_queue")).isValid());
}
