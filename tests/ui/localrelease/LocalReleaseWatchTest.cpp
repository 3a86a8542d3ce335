#include "tests/ui/localrelease/LocalReleaseSectionTestSupport.h"
#include "tests/ui/core/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <atomic>
#include <memory>

using localreleasetest::SectionTest;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using testsupport::runTask;

namespace {

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString iso(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

// The run GitHub reports under an id, changed by the test between polls.
struct RunState {
    QString status = QStringLiteral("in_progress");
    std::optional<QString> conclusion;
    QString path = QStringLiteral(".github/workflows/release-ios.yml");
    QDateTime updated;
};

class LocalReleaseWatchTest : public SectionTest
{
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        gitLogin = testsupport::FakeGitHub::token();
        defaults->setValue(QStringLiteral("github.useComputerLogin"), true);
        github.server().on(QStringLiteral("GET"), QStringLiteral("/repos/octo/lumen/actions/runs/(\\d+)"),
            [this](const RecordedRequest &request) {
                const qint64 id = request.path.section(QLatin1Char('/'), -1).toLongLong();
                if (!runs.contains(id))
                    return FakeResponse::json(404, R"({"message":"Not Found"})");
                const RunState &run = runs[id];
                QJsonObject body {{"id", id}, {"status", run.status}, {"html_url", QStringLiteral("https://example.invalid/run/%1").arg(id)},
                    {"head_branch", "v1.2.0"}, {"path", run.path}, {"created_at", iso(clock->now())},
                    {"updated_at", iso(run.updated.isValid() ? run.updated : clock->now())}};
                body.insert("conclusion", run.conclusion ? QJsonValue(*run.conclusion) : QJsonValue());
                return FakeResponse::json(200, json(body));
            });
        github.server().on(QStringLiteral("POST"), QStringLiteral("/repos/octo/lumen/actions/runs/(\\d+)/rerun"),
            [this](const RecordedRequest &) { return FakeResponse::json(rerunStatus, "{}"); });
        folder = storeDir.path();
    }

    std::shared_ptr<LocalReleaseSource> watched(qint64 runID, const QString &status = QStringLiteral("queued"),
        ReleasePlatform platform = ReleasePlatform::ios)
    {
        auto source = addSource(platform, folder);
        source->setLastTag(QStringLiteral("v1.2.0"));
        source->setLastTagPushedAt(clock->now());
        source->setLastRunID(runID);
        source->setLastRunStatus(status);
        return source;
    }

    // Runs the watch, answering every pause with the step the test gives and eight seconds.
    void watchUntilDone(LocalReleaseSection &made, const std::function<void(int pass)> &beforePass = {})
    {
        auto done = std::make_shared<bool>(false);
        [](LocalReleaseSection &section, std::shared_ptr<bool> finished) -> QCoro::Task<void> {
            co_await section.watchRuns();
            *finished = true;
        }(made, done);
        for (int pass = 1; !*done && pass < 20; ++pass) {
            (void)QTest::qWaitFor([&] { return *done || clock->sleeperCount() > 0; }, uitest::eventually);
            if (*done)
                break;
            if (beforePass)
                beforePass(pass);
            clock->advance(std::chrono::seconds(8));
        }
        (void)QTest::qWaitFor([&] { return *done; }, uitest::eventually);
        ASSERT_TRUE(*done);
    }

    QJsonObject job(qint64 id, bool ran)
    {
        QJsonObject made {{"id", id}, {"name", "build"}, {"status", "completed"}, {"conclusion", "failure"}};
        if (ran) {
            made.insert("runner_name", "GitHub Actions 2");
            made.insert("steps", QJsonArray {QJsonObject {{"name", "Build"}, {"status", "completed"}, {"conclusion", "failure"}, {"number", 1}}});
        } else {
            made.insert("steps", QJsonArray {});
        }
        return made;
    }

    int requestsTo(const QString &method, const QString &pattern) { return int(github.server().requests(method, pattern).size()); }

    QString folder;
    QHash<qint64, RunState> runs;
    int rerunStatus = 201;
};

TEST_F(LocalReleaseWatchTest, FollowsARunEveryEightSecondsUntilItEnds)
{
    runs[7] = RunState {};
    auto source = watched(7);
    github.setJobs(7, QJsonArray {QJsonObject {{"id", 70}, {"name", "ios"}, {"status", "in_progress"}},
                          QJsonObject {{"id", 71}, {"name", "ios-2"}, {"status", "in_progress"}}});
    github.setAnnotations(70, QJsonArray {QJsonObject {{"message", "Xcode 26 chosen"}}, QJsonObject {{"message", "Cache restored"}}});
    github.setAnnotations(71, QJsonArray {QJsonObject {{"message", "Cache restored"}}, QJsonObject {{"message", "Signing"}}});
    auto &made = make();
    QStringList notesWhileRunning;
    watchUntilDone(made, [&](int pass) {
        notesWhileRunning = made.runNotes().value(source->id());
        if (pass == 2) {
            runs[7].status = QStringLiteral("completed");
            runs[7].conclusion = QStringLiteral("success");
        }
    });
    EXPECT_EQ(notesWhileRunning, (QStringList {"Xcode 26 chosen", "Cache restored", "Signing"}));
    EXPECT_EQ(source->lastRunStatus(), QStringLiteral("completed"));
    EXPECT_EQ(source->lastRunConclusion(), QStringLiteral("success"));
    EXPECT_EQ(source->lastRunURL(), QStringLiteral("https://example.invalid/run/7"));
    EXPECT_FALSE(made.runNotes().contains(source->id()));
    // One full poll and two running passes saw it going; the third saw it end.
    EXPECT_EQ(requestsTo("GET", "/repos/octo/lumen/actions/runs/7"), 3);
    EXPECT_EQ(noticeFetches, 3);
}

TEST_F(LocalReleaseWatchTest, ASettledSourceIsPolledOnlyByTheFullPoll)
{
    runs[7] = RunState {QStringLiteral("completed"), QStringLiteral("failure")};
    runs[8] = RunState {};
    runs[8].path = QStringLiteral(".github/workflows/release-android.yml");
    watched(7, QStringLiteral("completed"));
    auto android = watched(8, QStringLiteral("queued"), ReleasePlatform::android);
    auto &made = make();
    watchUntilDone(made, [&](int pass) {
        if (pass == 2)
            runs[8].status = QStringLiteral("completed");
    });
    EXPECT_EQ(requestsTo("GET", "/repos/octo/lumen/actions/runs/7"), 1);
    EXPECT_EQ(requestsTo("GET", "/repos/octo/lumen/actions/runs/8"), 3);
    EXPECT_EQ(android->lastRunStatus(), QStringLiteral("completed"));
}

TEST_F(LocalReleaseWatchTest, ARunNoMachineTookIsAskedAgainWhileItIsFresh)
{
    const struct {
        const char *name;
        int minutesSinceUpdate;
        QString statusBefore;
        int retriesBefore;
        QList<bool> jobsRan;
        int reruns;
    } cases[] = {
        {"fresh, no machine", 5, QStringLiteral("queued"), 0, {false, false}, 1},
        {"too old", 11, QStringLiteral("queued"), 0, {false}, 0},
        {"asked twice already", 5, QStringLiteral("queued"), 2, {false}, 0},
        {"already failed before the poll", 5, QStringLiteral("completed"), 0, {false}, 0},
        {"no jobs", 5, QStringLiteral("queued"), 0, {}, 0},
        {"a job ran", 5, QStringLiteral("queued"), 0, {false, true}, 0},
    };
    qint64 runID = 100;
    for (const auto &each : cases) {
        ++runID;
        runs[runID] = RunState {QStringLiteral("completed"), QStringLiteral("failure")};
        runs[runID].updated = clock->now().addSecs(-60 * each.minutesSinceUpdate);
        QJsonArray jobs;
        for (qsizetype index = 0; index < each.jobsRan.size(); ++index)
            jobs.append(job(runID * 10 + index, each.jobsRan[index]));
        github.setJobs(runID, jobs);
        for (const auto &old : context().fetch<LocalReleaseSource>())
            context().remove(old.get());
        auto source = watched(runID, each.statusBefore);
        auto &made = make();
        for (int retry = 0; retry < each.retriesBefore; ++retry) {
            // Earlier requests of this section for the run.
            source->setLastRunStatus(QStringLiteral("queued"));
            runTask(made.pollRuns(false));
            runs[runID].status = QStringLiteral("completed");
        }
        const int before = requestsTo("POST", QStringLiteral("/repos/octo/lumen/actions/runs/%1/rerun").arg(runID));
        if (each.statusBefore != QStringLiteral("completed"))
            source->setLastRunStatus(each.statusBefore);
        runTask(made.pollRuns(true));
        const int asked = requestsTo("POST", QStringLiteral("/repos/octo/lumen/actions/runs/%1/rerun").arg(runID)) - before;
        EXPECT_EQ(asked, each.reruns) << each.name;
        if (each.reruns) {
            EXPECT_EQ(source->lastRunStatus(), QStringLiteral("queued")) << each.name;
            EXPECT_FALSE(source->lastRunConclusion()) << each.name;
            EXPECT_EQ(source->lastTagPushedAt(), clock->now()) << each.name;
            EXPECT_EQ(source->lastRunID(), runID) << each.name;
            EXPECT_EQ(made.noMachineRetries().value(runID), 1) << each.name;
        } else {
            EXPECT_EQ(source->lastRunStatus(), QStringLiteral("completed")) << each.name;
        }
    }
}

TEST_F(LocalReleaseWatchTest, ARefusedRerunCountsNothing)
{
    rerunStatus = 403;
    runs[5] = RunState {QStringLiteral("completed"), QStringLiteral("failure")};
    github.setJobs(5, QJsonArray {job(50, false)});
    auto source = watched(5);
    auto &made = make();
    runTask(made.pollRuns(false));
    EXPECT_EQ(requestsTo("POST", "/repos/octo/lumen/actions/runs/5/rerun"), 1);
    EXPECT_FALSE(made.noMachineRetries().contains(5));
    EXPECT_EQ(source->lastRunConclusion(), QStringLiteral("failure"));
}

TEST_F(LocalReleaseWatchTest, WithoutAnyTokenARunningSourceSettlesAsPushed)
{
    gitLogin.reset();
    runs[7] = RunState {};
    auto source = watched(7);
    auto &made = make();
    watchUntilDone(made);
    EXPECT_EQ(source->lastRunStatus(), QStringLiteral("pushed"));
    EXPECT_EQ(requestsTo("GET", "/repos/octo/lumen/actions/runs/7"), 0);
    EXPECT_EQ(noticeFetches, 1);
}

TEST_F(LocalReleaseWatchTest, GitsLoginIsUsedForOwnCallsOnlyWithConsent)
{
    defaults->remove(QStringLiteral("github.useComputerLogin"));
    runs[7] = RunState {};
    auto source = watched(7);
    auto &made = make();
    runTask(made.pollRuns(true));
    // Never asked: the question is put, and meanwhile only connected accounts are used; git's
    // login is not even read.
    EXPECT_TRUE(made.askingGitLogin());
    EXPECT_EQ(gitLoginReads, 0);
    EXPECT_EQ(source->lastRunStatus(), QStringLiteral("pushed"));
    EXPECT_EQ(requestsTo("GET", "/repos/octo/lumen/actions/runs/7"), 0);

    made.answerGitLogin(true);
    source->setLastRunStatus(QStringLiteral("queued"));
    runTask(made.pollRuns(true));
    EXPECT_EQ(requestsTo("GET", "/repos/octo/lumen/actions/runs/7"), 1);
    EXPECT_EQ(source->lastRunStatus(), QStringLiteral("in_progress"));
}

TEST_F(LocalReleaseWatchTest, ASuccessfulAndroidRunConfirmsThePlayPermission)
{
    auto play = CredentialSet::make(QStringLiteral("Play"), CredentialType::googlePlay);
    context().insert(play);
    CredentialSync::writeSecret(R"({"type":"service_account"})", play->id());
    credentials.append(play);
    auto android = addTarget(ReleasePlatform::android, true);
    android->setStoreCredentialID(play->id());
    runs[9] = RunState {QStringLiteral("completed"), QStringLiteral("success")};
    runs[9].path = QStringLiteral(".github/workflows/release-android.yml");
    watched(9, QStringLiteral("queued"), ReleasePlatform::android);
    auto &made = make();
    runTask(made.pollRuns(true));
    EXPECT_EQ(android->playPermissionConfirmedFor(), play->id());
}

TEST_F(LocalReleaseWatchTest, FindsTheRunOfTheTagByWorkflowAndTime)
{
    auto source = addSource(ReleasePlatform::android, folder);
    source->setLastTag(QStringLiteral("android-v1.2.0"));
    source->setLastTagPushedAt(clock->now());
    auto listing = [&](const QJsonArray &runsList) {
        return FakeResponse::json(200, json(QJsonObject {{"total_count", runsList.size()}, {"workflow_runs", runsList}}));
    };
    auto run = [&](qint64 id, const QString &branch, const QString &path, qint64 secondsBeforePush) {
        return QJsonObject {{"id", id}, {"status", "queued"}, {"html_url", "https://example.invalid"}, {"head_branch", branch},
            {"path", path}, {"created_at", iso(clock->now().addSecs(-secondsBeforePush))}};
    };
    github.server().on(QStringLiteral("GET"), QStringLiteral("/repos/octo/lumen/actions/runs"), [&](const RecordedRequest &request) {
        if (request.query.queryItemValue("event") == QStringLiteral("workflow_dispatch"))
            return listing({run(1, "android-v1.2.0", ".github/workflows/release-ios.yml", 0),
                run(2, "main", ".github/workflows/release-android.yml", 0)});
        return listing({run(3, "android-v1.2.0", ".github/workflows/ship.yml", 500),
            run(4, "android-v1.2.0", ".github/workflows/ios-build.yml", 0),
            run(5, "android-v1.2.0", ".github/workflows/ship.yml", 60)});
    });
    auto &made = make();
    const auto found = runTask(made.findRun(source, testsupport::FakeGitHub::token()));
    ASSERT_TRUE(found);
    // 1 is iOS's, 2 another branch, 3 older than the push, 4 names the other platform.
    EXPECT_EQ(found->id, 5);
}

TEST_F(LocalReleaseWatchTest, FailureReportsAreFetchedOnceAndAPlayRefusalForgetsThePermission)
{
    auto play = CredentialSet::make(QStringLiteral("Play"), CredentialType::googlePlay);
    context().insert(play);
    auto android = addTarget(ReleasePlatform::android, true);
    android->setPlayPermissionConfirmedFor(play->id());
    auto source = watched(9, QStringLiteral("completed"), ReleasePlatform::android);
    source->setLastRunConclusion(QStringLiteral("failure"));
    github.setJobs(9, QJsonArray {job(90, true)});
    github.setJobLog(90, "##[error]Google Api Error: The caller does not have permission\nProcess completed with exit code 1.");
    auto &made = make();
    runTask(made.loadFailureReports());
    ASSERT_TRUE(made.reports().contains(source->id()));
    EXPECT_EQ(made.reports()[source->id()].runID, 9);
    EXPECT_FALSE(android->playPermissionConfirmedFor());
    EXPECT_TRUE(made.checkedOnce()); // the refresh ran again
    const int jobsAsked = requestsTo("GET", "/repos/octo/lumen/actions/runs/9/jobs");
    runTask(made.loadFailureReports());
    EXPECT_EQ(requestsTo("GET", "/repos/octo/lumen/actions/runs/9/jobs"), jobsAsked);
}

TEST_F(LocalReleaseWatchTest, OnlyFailedCompletedRunsGetAReport)
{
    const struct {
        QString status;
        std::optional<QString> conclusion;
        bool report;
    } cases[] = {
        {QStringLiteral("completed"), QStringLiteral("success"), false},
        {QStringLiteral("completed"), QStringLiteral("cancelled"), false},
        {QStringLiteral("completed"), std::nullopt, false},
        {QStringLiteral("completed"), QStringLiteral("timed_out"), true},
        {QStringLiteral("in_progress"), QStringLiteral("failure"), false},
    };
    github.setJobs(9, QJsonArray {job(90, true)});
    github.setJobLog(90, "error: build failed");
    auto source = watched(9);
    for (const auto &each : cases) {
        source->setLastRunStatus(each.status);
        source->setLastRunConclusion(each.conclusion);
        auto &made = make();
        runTask(made.loadFailureReports());
        EXPECT_EQ(made.reports().contains(source->id()), each.report)
            << each.status.toStdString() << " " << each.conclusion.value_or("-").toStdString();
    }
}

TEST_F(LocalReleaseWatchTest, UnsentBuildsAskTheStoreOnlyWhenARetryIsDue)
{
    release->setAppStoreBuildNumber(QStringLiteral(" 42 "));
    auto source = watched(9, QStringLiteral("completed"));
    source->setLastRunConclusion(QStringLiteral("failure"));
    auto asc = CredentialSet::make(QStringLiteral("Key"), CredentialType::appStoreConnect);
    asc->setAscKeyID(QStringLiteral("KEY"));
    asc->setAscIssuerID(QStringLiteral("ISSUER"));
    context().insert(asc);
    CredentialSync::writeSecret("-----BEGIN PRIVATE KEY-----", asc->id());
    credentials.append(asc);
    project->setAscCredentialID(asc->id());
    project->setBundleID(QStringLiteral("com.example.lumen"));
    highestBuild = 41;
    auto &made = make();
    // No next tag known yet: no retry is due, the store is not asked.
    runTask(made.refreshUnsent());
    EXPECT_TRUE(made.unsent().isEmpty());
    EXPECT_EQ(storeAsked, 0);
}

} // namespace

TEST_F(LocalReleaseWatchTest, ARememberedRunIsAskedForByIdAndForgottenOnlyWhenItIsAnotherPlatforms)
{
    auto &made = make();
    const QString token = testsupport::FakeGitHub::token();
    // Nothing to look for: not a single request.
    auto bare = addSource(ReleasePlatform::ios, folder);
    EXPECT_FALSE(runTask(made.findRun(bare, token)));
    EXPECT_EQ(github.server().requests().size(), 0);

    // GitHub does not know the id (404): no run, and the id stays for the next look.
    auto missing = watched(41);
    EXPECT_FALSE(runTask(made.findRun(missing, token)));
    EXPECT_EQ(missing->lastRunID(), 41);

    // The remembered run is the platform's: it is the answer.
    runs[42] = RunState {};
    auto own = watched(42);
    const auto found = runTask(made.findRun(own, token));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, 42);

    // The remembered run belongs to Android: the id is cleared and the tag decides.
    runs[43] = RunState {};
    runs[43].path = QStringLiteral(".github/workflows/android-ship.yml");
    github.addRun(QStringLiteral("octo"), QStringLiteral("lumen"),
        QJsonObject {{"id", 50}, {"status", "queued"}, {"head_branch", "v1.2.0"}, {"path", ".github/workflows/release-ios.yml"},
            {"html_url", "https://example.invalid/run/50"}, {"created_at", iso(clock->now())}});
    auto other = watched(43);
    const auto byTag = runTask(made.findRun(other, token));
    ASSERT_TRUE(byTag);
    EXPECT_EQ(byTag->id, 50);
    EXPECT_FALSE(other->lastRunID());

    // Which runs belong to which platform.
    struct Case {
        QString path;
        bool android;
        bool matches;
    };
    for (const Case &c : QList<Case> {{QString(), true, true}, {QString(), false, true},
             {QStringLiteral(".github/workflows/release-android.yml"), true, true},
             {QStringLiteral(".github/workflows/ship-android.yml"), false, false},
             {QStringLiteral(".github/workflows/ship.yml"), false, true},
             {QStringLiteral(".github/workflows/iOS-build.yml"), true, false}}) {
        WorkflowRunInfo run;
        run.workflowPath = c.path;
        EXPECT_EQ(made.runMatches(run, c.android), c.matches) << c.path.toStdString() << " android " << c.android;
    }

    made.note(QStringLiteral("first"));
    made.note(QStringLiteral("second"));
    EXPECT_EQ(made.log().first(), QStringLiteral("second"));
}

TEST_F(LocalReleaseWatchTest, CancellingARunFollowsGitHubsAnswer)
{
    struct Case {
        int status;
        bool cancelled;
        std::optional<QString> failure;
    };
    const QList<Case> cases {
        {202, true, std::nullopt},
        {409, false, std::nullopt},
        {500, false, QStringLiteral("Couldn't cancel the build")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        for (const auto &old : context().fetch<LocalReleaseSource>())
            context().remove(old.get());
        runs[7] = RunState {};
        github.server().on(QStringLiteral("POST"), QStringLiteral("/repos/octo/lumen/actions/runs/(\\d+)/cancel"),
            FakeResponse::json(c.status, c.status == 409 ? R"({"message":"Cannot cancel a workflow run that is completed."})" : "{}"));
        auto ios = watched(7, QStringLiteral("in_progress"));
        // The Play Store's build in the same folder is not the one cancelled.
        auto android = watched(7, QStringLiteral("in_progress"), ReleasePlatform::android);
        auto &made = make();
        runTask(made.cancelRun(ReleasePlatform::ios));
        EXPECT_TRUE(made.cancelling().isEmpty());
        EXPECT_EQ(made.releasing(), QSet<ReleasePlatform> {ReleasePlatform::ios});
        EXPECT_EQ(ios->wasCancelled(), c.cancelled);
        EXPECT_EQ(ios->isRunInProgress(), !c.cancelled);
        EXPECT_EQ(made.failure() ? std::optional<QString>(made.failure()->title) : std::nullopt, c.failure);
        if (c.failure)
            EXPECT_FALSE(made.failure()->detail.isEmpty());
        EXPECT_EQ(android->lastRunStatus(), QStringLiteral("in_progress"));
    }
}

TEST_F(LocalReleaseWatchTest, CancellingWithoutATokenOrWithoutARunOnGitHub)
{
    // No git login and no connected account: the run keeps going and the user is told where to go.
    gitLogin.reset();
    runs[7] = RunState {};
    auto ios = watched(7, QStringLiteral("in_progress"));
    auto &made = make();
    runTask(made.cancelRun(ReleasePlatform::ios));
    ASSERT_TRUE(made.failure());
    EXPECT_EQ(made.failure()->title, QStringLiteral("Can't reach GitHub from here"));
    EXPECT_EQ(made.failure()->detail, QStringLiteral("Cancel the build on GitHub's Actions page."));
    EXPECT_EQ(made.failure()->fix, LocalRelease::Problem::Fix::connectGitHub);
    EXPECT_FALSE(ios->wasCancelled()) << "nothing was cancelled";

    // GitHub no longer lists the run: it is marked cancelled here, and nothing is sent.
    gitLogin = testsupport::FakeGitHub::token();
    ios->setLastRunID(99);
    ios->setLastRunStatus(QStringLiteral("in_progress"));
    runTask(made.cancelRun(ReleasePlatform::ios));
    EXPECT_FALSE(made.failure());
    EXPECT_TRUE(ios->wasCancelled());
    EXPECT_EQ(requestsTo(QStringLiteral("POST"), QStringLiteral(".*/cancel")), 0);

    // A pushed tag without a followed run is passed over.
    auto android = addSource(ReleasePlatform::android, folder);
    android->setLastTag(QStringLiteral("android-v1"));
    android->setLastRunStatus(QStringLiteral("pushed"));
    runTask(made.cancelRun(ReleasePlatform::android));
    EXPECT_EQ(android->lastRunStatus(), QStringLiteral("pushed"));
    EXPECT_FALSE(made.failure());
}
