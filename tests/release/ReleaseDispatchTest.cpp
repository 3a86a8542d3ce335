/*
 * Exercises starting a release workflow on GitHub and then finding the run it created. A dispatch
 * first looks at the runs already there, records the build number, posts the request, and then
 * polls for a newer run. The fake GitHub records the requests, and a manual clock stands in for
 * the waits, so polling only moves on when a test advances the time. The last test calls the
 * lookup alone to pin which runs it accepts.
 */
#include "tests/release/ReleaseRunnerTestSupport.h"

#include "tests/support/ManualClock.h"

#include <QJsonArray>

using namespace releasetest;
using testsupport::FakeResponse;

namespace {

class ReleaseDispatchTest : public ReleaseTest
{
protected:
    // Builds a run as the API lists it. Qt::ISODate writes whole seconds, so milliseconds in
    // created are lost.
    QJsonObject run(qint64 id, const QString &path, const QString &branch, const QDateTime &created)
    {
        return QJsonObject {{"id", id}, {"status", "queued"}, {"html_url", QStringLiteral("https://runs/%1").arg(id)},
            {"head_branch", branch}, {"path", path}, {"created_at", created.toString(Qt::ISODate)}};
    }

    // Shared with the code under test, so advancing it here wakes the sleeps in there.
    std::shared_ptr<testsupport::ManualClock> clock = std::make_shared<testsupport::ManualClock>();
};

} // namespace

TEST_F(ReleaseDispatchTest, InputsFollowPlatformSubmissionAndReleaseMode)
{
    struct Row
    {
        const char *name;
        ReleasePlatform platform;
        ReleaseSubmission submission;
        std::optional<QString> releaseMode;
        bool scheduledDate;
        QString build;
        QJsonObject inputs;
    };
    // The 500 milliseconds are there on purpose: the release_date sent must end at 09:30:15Z
    // without them.
    const QDateTime date = QDateTime(QDate(2026, 3, 1), QTime(9, 30, 15, 500), Qt::UTC);
    // A TestFlight upload ignores the release mode and sends no review inputs. For a review, a
    // missing mode becomes MANUAL, and a scheduled release without a date still says SCHEDULED but
    // leaves release_date out. An empty build is left out as well, not sent as an empty string.
    const QList<Row> rows {
        {"android", ReleasePlatform::android, ReleaseSubmission::automatic, std::nullopt, false, "42",
            {{"version", "1.0"}, {"build", "42"}}},
        {"testFlight", ReleasePlatform::ios, ReleaseSubmission::testFlight, QStringLiteral("automatic"), false, "",
            {{"version", "1.0"}}},
        {"review, no mode", ReleasePlatform::ios, ReleaseSubmission::automatic, std::nullopt, false, "7",
            {{"version", "1.0"}, {"build", "7"}, {"release_type", "MANUAL"}, {"phased", "false"}}},
        {"review, scheduled without date", ReleasePlatform::ios, ReleaseSubmission::automatic, QStringLiteral("scheduled"),
            false, "1.2", {{"version", "1.0"}, {"build", "1.2"}, {"release_type", "SCHEDULED"}, {"phased", "false"}}},
        {"review, scheduled", ReleasePlatform::ios, ReleaseSubmission::automatic, QStringLiteral("scheduled"), true, "",
            {{"version", "1.0"}, {"release_type", "SCHEDULED"}, {"phased", "false"}, {"release_date", "2026-03-01T09:30:15Z"}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto t = target(row.platform);
        t->setAppStoreReleaseRaw(row.releaseMode);
        // A known starting value, so the check at the end can tell an untouched number from a
        // recorded one.
        t->setLastBuildNumber(5);
        if (row.scheduledDate)
            t->setAppStoreReleaseDate(date);
        // The fake is shared by all rows and keeps its dispatches, so each row counts from here.
        const qsizetype before = github.dispatches().size();
        auto task = ReleaseRunner::dispatchWorkflow(t, token(), "main", {{"version", "1.0"}}, row.build, row.submission,
            progress(), clock);
        // No run shows up: the lookup waits its nine times.
        auto pending = std::make_shared<std::optional<std::optional<WorkflowRunInfo>>>();
        // Task and result are passed as parameters because a coroutine keeps those in its own
        // frame, while captures would stay in the lambda object. The outer optional says the task
        // has finished; the inner one says whether a run was found.
        auto runner = [](auto inner, auto out) -> QCoro::Task<void> { out->emplace(co_await std::move(inner)); };
        auto started = runner(std::move(task), pending);
        // Events have to run before each step, so that replies arrive and the next sleep is
        // registered; two more seconds then let that sleep end.
        while (!pending->has_value()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            clock->advance(std::chrono::seconds(2));
        }
        EXPECT_EQ(**pending, std::nullopt);
        ASSERT_EQ(github.dispatches().size(), before + 1);
        // A named copy keeps the references file and body valid for the checks below.
        const auto dispatches = github.dispatches();
        const auto &[file, body] = dispatches.last();
        EXPECT_EQ(file, row.platform == ReleasePlatform::android ? "release-android.yml" : "release-ios.yml");
        EXPECT_EQ(body.value("ref").toString(), "main");
        EXPECT_EQ(body.value("inputs").toObject(), row.inputs);
        // Only a whole number is recorded: "42" and "7" are stored, while "1.2" and the empty
        // build leave 5 in place.
        EXPECT_EQ(t->lastBuildNumber(), row.build == "42" ? 42 : row.build == "7" ? 7 : 5);
    }
    EXPECT_EQ(lines.first(), "Starting the Android release run from main");
    EXPECT_EQ(lines.last(), "Starting the iOS release run from main");
}

TEST_F(ReleaseDispatchTest, EmptyInputsSendTheRefAlone)
{
    auto t = target(ReleasePlatform::android);
    // This run has the same workflow and branch as the new one, so only its being there before the
    // dispatch rules it out.
    github.addRun("octo", "app", run(11, ".github/workflows/release-android.yml", "v1", QDateTime::currentDateTimeUtc()));
    // Adds run 12 while the request is being answered, so it can't be seen by the look that
    // happens before the dispatch. The exact body also proves that no empty inputs object is sent.
    github.server().on("POST", ".*/dispatches", [this](const testsupport::RecordedRequest &request) {
        EXPECT_EQ(request.body, R"({"ref":"v1"})");
        github.addRun("octo", "app", run(12, ".github/workflows/release-android.yml", "v1", QDateTime::currentDateTimeUtc()));
        return FakeResponse::json(204, "");
    });
    const auto found = runTask(ReleaseRunner::dispatchWorkflow(t, token(), "v1", {}, "", ReleaseSubmission::manual, {}, clock));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, 12) << "the earlier run is not taken";
}

TEST_F(ReleaseDispatchTest, FailedDispatchThrowsAndLooksForNothing)
{
    auto t = target(ReleasePlatform::ios);
    github.server().enqueue("POST", ".*/dispatches", FakeResponse::json(422, R"({"message":"Unexpected inputs provided"})"));
    const auto error = errorOf<GitHubError>(
        ReleaseRunner::dispatchWorkflow(t, token(), "main", {}, "3", ReleaseSubmission::manual, {}, clock));
    EXPECT_EQ(error.status(), 422);
    EXPECT_EQ(t->lastBuildNumber(), 3) << "recorded before the request";
    // That one look comes before the post. Polling after a refused request would raise the count.
    EXPECT_EQ(github.server().requests("GET", ".*/actions/runs").size(), 1) << "only the earlier-run look";
}

TEST_F(ReleaseDispatchTest, LookupTakesTheNewestMatchingRunInTheTimeWindow)
{
    auto t = target(ReleasePlatform::ios);
    const QDateTime requested = QDateTime::fromSecsSinceEpoch(1'900'000'000, Qt::UTC);
    t->setLastRunRequestedAt(requested);
    const QString ios = ".github/workflows/release-ios.yml";
    struct Row
    {
        const char *name;
        QJsonObject run;
        bool taken;
    };
    // The lookup is given 10 as the earlier run, so id 9 is too old even with a fitting time. A
    // run may be slightly older than the request: ten seconds passes, twenty doesn't. An empty
    // path or branch is not held against a run, but a missing creation date is.
    const QList<Row> rows {
        {"ten seconds early", run(20, ios, "main", requested.addSecs(-10)), true},
        {"twenty seconds early", run(21, ios, "main", requested.addSecs(-20)), false},
        {"other platform", run(22, ".github/workflows/release-android.yml", "main", requested), false},
        {"other branch", run(23, ios, "develop", requested), false},
        {"no path, no branch", run(24, "", "", requested), true},
        {"not after the earlier run", run(9, ios, "main", requested), false},
        {"no creation date", QJsonObject {{"id", 25}, {"path", ios}, {"head_branch", "main"}}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own fake, so runs and request counts of earlier rows can't leak in.
        testsupport::FakeGitHub fake;
        fake.install();
        fake.addRun("octo", "app", row.run);
        auto task = ReleaseRunner::findDispatchedRun(token(), t, "main", 10, clock);
        auto pending = std::make_shared<std::optional<std::optional<WorkflowRunInfo>>>();
        auto runner = [](auto inner, auto out) -> QCoro::Task<void> { out->emplace(co_await std::move(inner)); };
        auto started = runner(std::move(task), pending);
        int passes = 0;
        while (!pending->has_value()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // Advances only when the lookup is really asleep, so passes counts its waits and not
            // the turns of this loop.
            if (clock->sleeperCount() > 0) {
                ++passes;
                clock->advance(std::chrono::seconds(2));
            }
        }
        EXPECT_EQ(pending->value().has_value(), row.taken);
        // A fitting run is taken on the first look without a wait. Otherwise there are ten looks
        // with nine waits between them.
        EXPECT_EQ(fake.server().requests("GET", ".*/actions/runs").size(), row.taken ? 1 : 10);
        EXPECT_EQ(passes, row.taken ? 0 : 9);
    }
    // Puts the fixture's own fake back, since each row installed one that is gone by now.
    github.install();
}
