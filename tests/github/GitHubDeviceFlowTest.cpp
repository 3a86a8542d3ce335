/*
 * Checks signing in through GitHub's device flow: asking for a code, polling until the user has
 * approved it, and turning the answers into a token or an error. The last test covers the notice
 * drawn from GitHub's status page. Polling waits on a manual clock, so minutes of waiting cost no
 * real time, while the requests themselves still need the Qt event loop. The tests therefore have
 * to move the clock and process events in turn.
 */
#include "tests/github/GitHubTestSupport.h"

#include "app/core/UserDefaults.h"
#include "app/github/GitHubAppConfig.h"
#include "app/github/GitHubDeviceFlow.h"
#include "app/github/GitHubStatus.h"
#include "tests/support/ManualClock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

using namespace githubtest;
using testsupport::FakeResponse;
using testsupport::ManualClock;

namespace {

class GitHubDeviceFlowTest : public FakeGitHubTest
{
protected:
    // Stands in for the answer to the code request, so poll tests can begin without one. The
    // interval and lifetime are in seconds.
    GitHubDeviceFlow::Start start(int interval = 5, int expiresIn = 900)
    {
        return GitHubDeviceFlow::Start {"dev-code", "ABCD-1234", "https://github.com/login/device", interval, expiresIn};
    }

    // Runs the poll while advancing the clock a second at a time; the moments of the requests.
    struct Outcome
    {
        // Blob and error both stay empty when the poll was cancelled.
        std::optional<GitHubTokenBlob> blob;
        std::optional<GitHubError> error;
        // Counted from the start of this poll, not from the clock's own beginning.
        QList<qint64> requestSeconds;
    };
    Outcome runPoll(GitHubDeviceFlow::Start begin, std::shared_ptr<CancelToken> cancel = nullptr)
    {
        Outcome outcome;
        bool finished = false;
        auto runner = [&]() -> QCoro::Task<void> {
            try {
                auto task = GitHubDeviceFlow::poll(begin, cancel, clock);
                outcome.blob = co_await std::move(task);
            } catch (const GitHubError &error) {
                outcome.error = error;
            } catch (const Cancelled &) {
            }
            // Reached after a token, a GitHubError or a cancellation alike, which is what ends the
            // loop below.
            finished = true;
        };
        // A QCoro task starts running at once, so the poll has already begun when the clock first
        // moves.
        auto task = runner();
        const QDateTime origin = clock->now();
        // The limit of 2000 simulated seconds ends the loop for a poll that keeps on waiting, well
        // past the 900 second default lifetime.
        for (int second = 0; second < 2000 && !finished; ++second) {
            const int before = github.server().requests("POST", "/login/oauth/access_token").size();
            clock->advance(std::chrono::seconds(1));
            // With no sleeper on the clock, the poll is busy with a request. Events are processed
            // until it sleeps again or ends, so the clock stands still while an answer is on its
            // way. Without this the recorded seconds would depend on how fast the machine is.
            while (!finished && clock->sleeperCount() == 0)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // A new request is credited to the second that woke the poll.
            if (github.server().requests("POST", "/login/oauth/access_token").size() > before)
                outcome.requestSeconds << origin.secsTo(clock->now());
        }
        return outcome;
    }

    // Shared with the poll, and it keeps its time between several polls in one test.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

} // namespace

TEST_F(GitHubDeviceFlowTest, StartReadsTheCodesWithDefaults)
{
    // The interval isn't a number and the lifetime is absent, so both fall back to their defaults,
    // 5 and 900.
    github.setDeviceCodeAnswer(200, QJsonObject {{"device_code", "d"}, {"user_code", "U-1"},
                                        {"verification_uri", "https://github.com/login/device"}, {"interval", "x"}});
    const auto begun = runTask(GitHubDeviceFlow::start());
    EXPECT_EQ(begun.userCode, "U-1");
    EXPECT_EQ(begun.interval, 5);
    EXPECT_EQ(begun.expiresIn, 900);
    const auto sent = github.server().requests("POST", "/login/device/code").last();
    EXPECT_FALSE(sent.hasHeader("Authorization"));
    EXPECT_EQ(sent.header("Accept"), "application/json");
    EXPECT_EQ(sent.header("Content-Type"), "application/x-www-form-urlencoded");
    const QUrlQuery form(QString::fromUtf8(sent.body));
    EXPECT_EQ(form.queryItemValue("client_id"), "Zk41mutQwPbhEXnaYc0r");
    EXPECT_TRUE(sent.body.contains("scope=repo%20workflow"));

    // All needed fields are there, but a 201 isn't accepted as success. The next case has the
    // right status and lacks the address; it fails with the same text.
    github.setDeviceCodeAnswer(201, QJsonObject {{"device_code", "d"}, {"user_code", "U"}, {"verification_uri", "u"}});
    EXPECT_EQ(errorOf<GitHubError>(GitHubDeviceFlow::start()).userMessage(), "GitHub sign-in failed: couldn't start device flow");
    github.setDeviceCodeAnswer(200, QJsonObject {{"device_code", "d"}, {"user_code", "U"}});
    EXPECT_EQ(errorOf<GitHubError>(GitHubDeviceFlow::start()).text(), "couldn't start device flow");

    UserDefaults::standard().setValue(GitHubAppConfig::clientIDKey(), "");
    // Forgets the earlier requests, so the empty list below proves that a missing client ID stops
    // the flow before it sends anything.
    github.server().clearRequests();
    EXPECT_TRUE(errorOf<GitHubError>(GitHubDeviceFlow::start()).text().startsWith("No GitHub Client ID configured."));
    EXPECT_TRUE(github.server().requests().isEmpty());
}

TEST_F(GitHubDeviceFlowTest, FormBodyEncodesAllButLettersMarksAndDigits)
{
    // Stricter than usual URL encoding: "-" and "_" in a value become %2D and %5F. The key keeps
    // its underscore, and letters such as "é" stay as they are.
    EXPECT_EQ(GitHubDeviceFlow::formBody({{"grant_type", "urn:ietf:params:oauth:grant-type:device_code"}}),
        "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant%2Dtype%3Adevice%5Fcode");
    EXPECT_EQ(GitHubDeviceFlow::formBody({{"a", "é 1"}, {"b", "x&y"}}), "a=é%201&b=x%26y");
}

TEST_F(GitHubDeviceFlowTest, PollWaitsSlowsDownAndReturnsTheToken)
{
    // The poll waits before its first request, at 5. Pending keeps the interval, so the next is at
    // 10. Each slow_down adds 5 seconds: 10 more gives 20, then 15 more gives 35. An answer with
    // neither token nor error is treated as pending, so the last comes at 50.
    github.queueTokenAnswer(QJsonObject {{"error", "authorization_pending"}});
    github.queueTokenAnswer(QJsonObject {{"error", "slow_down"}});
    github.queueTokenAnswer(QJsonObject {{"error", "slow_down"}});
    github.queueTokenAnswer(QJsonObject {{"other", 1}});
    // A token wins even when the same answer carries an error.
    github.queueTokenAnswer(QJsonObject {{"access_token", "gho_new"}, {"refresh_token", "ghr"}, {"expires_in", 28800}, {"error", "x"}});
    const QDateTime started = clock->now();
    const Outcome outcome = runPoll(start());
    ASSERT_TRUE(outcome.blob) << (outcome.error ? outcome.error->text().toStdString() : "");
    EXPECT_EQ(outcome.requestSeconds, (QList<qint64> {5, 10, 20, 35, 50}));
    EXPECT_EQ(outcome.blob->accessToken, "gho_new");
    EXPECT_EQ(outcome.blob->refreshToken, "ghr");
    // The lifetime counts from the arrival of the token at second 50, not from the start of the
    // poll.
    EXPECT_EQ(outcome.blob->expiresAt, started.addSecs(50 + 28800));
    const auto sent = github.server().requests("POST", "/login/oauth/access_token").last();
    EXPECT_TRUE(sent.body.contains("device_code=dev%2Dcode"));
}

TEST_F(GitHubDeviceFlowTest, PollFailures)
{
    struct Case
    {
        QJsonObject answer;
        QString message;
    };
    for (const Case &c : {Case {{{"error", "expired_token"}}, "The code expired before you authorized. Try connecting again."},
             Case {{{"error", "access_denied"}}, "Authorization was cancelled."},
             Case {{{"error", "unsupported_grant_type"}}, "unsupported_grant_type"}}) {
        // Each case gets its own fake, installed over the fixture's one, so no queued answer
        // carries over to the next.
        testsupport::FakeGitHub fresh;
        fresh.install();
        fresh.queueTokenAnswer(c.answer);
        bool done = false;
        std::optional<GitHubError> error;
        auto runner = [&]() -> QCoro::Task<void> {
            try {
                auto task = GitHubDeviceFlow::poll(start(1, 900), nullptr, clock);
                co_await std::move(task);
            } catch (const GitHubError &e) {
                error = e;
            }
            done = true;
        };
        auto task = runner();
        while (!done) {
            // Request times aren't checked here, so the clock simply runs on while the answer is
            // under way.
            clock->advance(std::chrono::seconds(1));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->text(), c.message);
    }
    // Points the app back at the fixture's fake, whose requests the rest of the test reads.
    github.install();

    // With a lifetime of 0 the deadline has passed before the first wait, so no request goes out.
    const Outcome expired = runPoll(start(5, 0));
    ASSERT_TRUE(expired.error);
    EXPECT_EQ(expired.error->text(), "Timed out waiting for authorization.");
    EXPECT_TRUE(github.server().requests("POST", "/login/oauth/access_token").isEmpty());

    // The deadline is compared before a wait, not after it. At 10 the 12 seconds aren't over, so
    // one more wait begins and its request goes out at 15; only then does the poll give up.
    const Outcome pending = runPoll(start(5, 12));
    ASSERT_TRUE(pending.error);
    EXPECT_EQ(pending.requestSeconds, (QList<qint64> {5, 10, 15}));
    EXPECT_EQ(pending.blob, std::nullopt);
}

TEST_F(GitHubDeviceFlowTest, CancellingEndsThePollQuietly)
{
    auto cancel = CancelToken::make();
    bool cancelled = false;
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            auto task = GitHubDeviceFlow::poll(start(), cancel, clock);
            co_await std::move(task);
        } catch (const Cancelled &) {
            cancelled = true;
        }
    };
    auto task = runner();
    // Two seconds in, the poll is still inside its first wait of five.
    clock->advance(std::chrono::seconds(2));
    cancel->cancel();
    // Passes the moment of the first request, at 5, so a wait that had survived the cancel would
    // show up as a request.
    clock->advance(std::chrono::seconds(5));
    QCoreApplication::processEvents();
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(github.server().requests("POST", "/login/oauth/access_token").isEmpty());
}

TEST_F(GitHubDeviceFlowTest, StatusNotice)
{
    using GitHubStatus::Notice;
    EXPECT_EQ(runTask(GitHubStatus::fetchNotice()), std::nullopt) << "no summary: no notice";
    github.setStatusSummary("not json");
    EXPECT_EQ(runTask(GitHubStatus::fetchNotice()), std::nullopt);
    // An open incident gives the notice although the component itself is operational. The detail
    // is the first entry of the updates.
    github.setStatusSummary(R"({"incidents":[{"name":"Delayed jobs","status":"investigating","components":[{"name":"Actions"}],
        "incident_updates":[{"body":"latest"},{"body":"first"}]}],"components":[{"name":"Actions","status":"operational"}]})");
    EXPECT_EQ(runTask(GitHubStatus::fetchNotice()), (Notice {"Delayed jobs", QString("latest")}));

    const auto summary = [](const char *json) { return QJsonDocument::fromJson(json).object(); };
    EXPECT_EQ(GitHubStatus::noticeFromSummary(summary(R"({"components":[{"name":"Actions","status":"operational"}]})")), std::nullopt);
    // Without updates the notice has a title and no detail.
    EXPECT_EQ(GitHubStatus::noticeFromSummary(summary(R"({"incidents":[{"name":"Actions slow","status":"monitoring"}]})")),
        (Notice {"Actions slow", std::nullopt}));
    // A resolved incident is passed over, and the component's status decides instead.
    EXPECT_EQ(GitHubStatus::noticeFromSummary(summary(R"({"incidents":[{"name":"Actions down","status":"resolved"}],
        "components":[{"name":"Actions","status":"degraded_performance"}]})")),
        (Notice {"GitHub says its build service is running slowly", std::nullopt}));
    // An unknown status still gives a notice, in general words.
    EXPECT_EQ(GitHubStatus::noticeFromSummary(summary(R"({"components":[{"name":"Actions","status":"on_fire"}]})"))->title,
        "GitHub says its build service isn't working normally");
    // The component name is matched with its case, so "actions" doesn't count.
    EXPECT_EQ(GitHubStatus::noticeFromSummary(summary(R"({"components":[{"name":"actions","status":"major_outage"}]})")), std::nullopt);
    EXPECT_EQ(GitHubStatus::noticeFromSummary(summary(R"({"components":[{"name":"Actions","status":"major_outage"}]})"))->title,
        "GitHub says its build service is down");
}
