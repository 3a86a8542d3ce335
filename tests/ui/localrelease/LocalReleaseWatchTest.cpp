#include "tests/ui/localrelease/LocalReleaseSectionTestSupport.h"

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
            (void)QTest::qWaitFor([&] { return *done || clock->sleeperCount() > 0; }, 10000);
            if (*done)
                break;
            if (beforePass)
                beforePass(pass);
            clock->advance(std::chrono::seconds(8));
        }
        (void)QTest::qWaitFor([&] { return *done; }, 10000);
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
    // Never asked: the question is put, and meanwhile only connected accounts are used.
    EXPECT_TRUE(made.askingGitLogin());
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
