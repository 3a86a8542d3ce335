/*
 * Drives the GitHub request code against fake local servers and checks both sides: what the caller
 * gets back and what went over the wire. The fixture supplies the servers and the token, runTask
 * runs a request to its end, and errorOf hands back the error it threw. Answers are queued on the
 * fake before the call, and the recorded requests are read after it. The later tests cover the
 * sentences shown for each error, redirects, and the configured addresses with their defaults.
 */
#include "tests/github/GitHubTestSupport.h"

#include "app/core/UserDefaults.h"
#include "app/github/GitHubAppConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace githubtest;
using testsupport::FakeResponse;

namespace {

class GitHubClientTest : public FakeGitHubTest
{
};

GitHubError httpError(int status, const QString &body)
{
    return GitHubError::http(status, body);
}

} // namespace

TEST_F(GitHubClientTest, SendsTheFixedHeadersAndReturnsTheBody)
{
    // The empty list means no query items and std::nullopt means no body, which is why
    // Content-Type has to be absent below.
    const HttpResponse response = runTask(GitHubClient::request("GET", "/user", token(), {}, std::nullopt));
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(QJsonDocument::fromJson(response.body).object().contains("login"));
    const auto sent = github.server().requests().last();
    EXPECT_EQ(sent.header("Authorization"), "Bearer " + token().toUtf8());
    EXPECT_EQ(sent.header("Accept"), "application/vnd.github+json");
    EXPECT_EQ(sent.header("X-GitHub-Api-Version"), "2022-11-28");
    EXPECT_EQ(sent.header("User-Agent"), "VandrelBrevano");
    EXPECT_FALSE(sent.hasHeader("Content-Type"));
    EXPECT_TRUE(sent.body.isEmpty());
}

TEST_F(GitHubClientTest, BodyAddsContentTypeAndQueryReplacesThePathQuery)
{
    github.server().enqueue("POST", "/echo", FakeResponse::json(204, ""));
    const QJsonObject body {{"ref", "main"}};
    // The value "x&y=z" holds both query separators. Left unencoded it would split into further
    // items, so it must travel as x%26y%3Dz. The "dropped=1" in the path gives way because the
    // list of items isn't empty.
    const HttpResponse answer = runTask(GitHubClient::request(
        "POST", "/echo?dropped=1", token(), {{"a", "x&y=z"}, {"b", "1"}}, QJsonValue(body)));
    EXPECT_EQ(answer.status, 204);
    EXPECT_TRUE(answer.body.isEmpty());
    const auto sent = github.server().requests().last();
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(QJsonDocument::fromJson(sent.body).object(), body);
    EXPECT_EQ(sent.rawTarget, "/echo?a=x%26y%3Dz&b=1");

    // The opposite case: with an empty list, the query already written in the path is kept.
    github.server().enqueue("GET", "/echo", FakeResponse::json(200, "[]"));
    runTask(GitHubClient::request("GET", "/echo?kept=1", token(), {}, std::nullopt));
    EXPECT_EQ(github.server().requests().last().rawTarget, "/echo?kept=1");
}

TEST_F(GitHubClientTest, RefusesPathsThatLeaveTheApiOrWalkUp)
{
    // Each entry breaks one rule: a raw space, a walk up with "..", the same walk percent-encoded,
    // an "@" that placed after a host would turn that host into user info, a fragment, and a
    // missing leading slash.
    for (const QString path : {"/user repos", "/repos/a/../../user", "/repos/%2e%2e/x", "@evil.example/x",
             "/a#fragment", "user"}) {
        const auto error = errorOf<GitHubError>(GitHubClient::request("GET", path, token(), {}, std::nullopt));
        EXPECT_EQ(error.kind(), GitHubError::Kind::bodyShape) << path.toStdString();
        EXPECT_EQ(error.text(), "bad URL " + path);
    }
    // The refusal comes before anything is sent, so the token doesn't leave the process for a bad
    // path.
    EXPECT_TRUE(github.server().requests().isEmpty());
}

TEST_F(GitHubClientTest, EncodesEachPathSegment)
{
    // Owner and name are encoded as single segments, while the third argument is appended with its
    // slash intact.
    EXPECT_EQ(GitHubClient::repoPath("o w", "n#1", "/x"), "/repos/o%20w/n%231/x");
    EXPECT_EQ(GitHubClient::filePath("dir/a?b.yml"), "dir/a%3Fb.yml");
    // These values would vanish from the path or change its level, and encoding can't help since
    // dots need none. They throw instead.
    for (const QString bad : {"", ".", ".."})
        EXPECT_THROW(GitHubClient::segment(bad), GitHubError);
    // A leading, doubled or trailing slash leaves an empty segment, which is refused just as ".."
    // is.
    for (const QString bad : {"a/../b", "/a", "a//b", "a/"})
        EXPECT_THROW(GitHubClient::filePath(bad), GitHubError) << bad.toStdString();

    // A "#" or "?" in a file name stays inside the path.
    github.setFile("octo", "app", "docs/a#b?.txt", "hi");
    const auto file = runTask(GitHubClient::fileContent(token(), "octo", "app", "docs/a#b?.txt", "main"));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->first, "hi");
    EXPECT_EQ(github.server().requests().last().rawTarget, "/repos/octo/app/contents/docs/a%23b%3F.txt?ref=main");
}

TEST_F(GitHubClientTest, StatusesBecomeHttpErrorsWithPlainSentences)
{
    // The body is trimmed before it's quoted: " Not Found \n" ends up as "GitHub said: Not Found".
    github.server().enqueue("GET", "/x", FakeResponse::json(404, " Not Found \n"));
    const auto error = errorOf<GitHubError>(GitHubClient::request("GET", "/x", token(), {}, std::nullopt));
    EXPECT_EQ(error.kind(), GitHubError::Kind::http);
    EXPECT_EQ(error.status(), 404);
    EXPECT_EQ(error.userMessage(),
        "GitHub couldn't find that. Either the repository moved, or the token has no access to it.\n\nGitHub said: Not Found");

    github.setRateLimited(true);
    const auto limited = errorOf<GitHubError>(GitHubClient::currentUser(token()));
    EXPECT_TRUE(limited.userMessage().startsWith("GitHub is rate limiting this account."));

    // The bytes ff and fe can't occur in UTF-8. Such a body becomes empty text, and the message
    // then has no "GitHub said" part.
    github.server().enqueue("GET", "/bad", FakeResponse::json(500, QByteArray("\xff\xfe", 2)));
    github.setRateLimited(false);
    const auto notUtf8 = errorOf<GitHubError>(GitHubClient::request("GET", "/bad", token(), {}, std::nullopt));
    EXPECT_EQ(notUtf8.text(), "");
    EXPECT_EQ(notUtf8.userMessage(), "GitHub is having trouble on its side. Try again in a moment.");
}

// Needs no server, since the errors are built directly from a status and a body.
TEST(GitHubError, UserMessageTable)
{
    struct Case
    {
        int status;
        QString body;
        QString message;
    };
    const QString validation = R"({"message":"Validation Failed","errors":[{"code":"already_exists"}]})";
    // The body matters as well as the status. A 403 counts as rate limiting when its text says so
    // in whatever case, otherwise as missing rights. 599 still belongs to the server trouble range
    // and 600 falls through to the general sentence. A body of blanks counts as empty, and JSON
    // that isn't an object is quoted as it stands.
    const QList<Case> cases {
        {401, "", "GitHub rejected the token. Reconnect the account in the Git tab."},
        {403, "You have exceeded a secondary RATE LIMIT", "GitHub is rate limiting this account. Wait a few minutes and try again.\n\nGitHub said: You have exceeded a secondary RATE LIMIT"},
        {403, "", "The token isn't allowed to do this. It needs read and write access to Contents, Workflows, Secrets, Variables and Actions on this repository."},
        {409, "", "The file changed on GitHub since it was last read. Press the button again to redo this step."},
        {422, validation, "GitHub refused the request as invalid. The detail below says which part.\n\nGitHub said: Validation Failed already_exists"},
        {500, "  \n", "GitHub is having trouble on its side. Try again in a moment."},
        {599, "", "GitHub is having trouble on its side. Try again in a moment."},
        {600, "", "GitHub returned HTTP 600."},
        {0, "non-HTTP response", "GitHub returned HTTP 0.\n\nGitHub said: non-HTTP response"},
        {429, "[1,2]", "GitHub returned HTTP 429.\n\nGitHub said: [1,2]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(httpError(c.status, c.body).userMessage(), c.message) << c.status;

    // Long bodies are cut: of 350 characters the first 300 remain, in the description too.
    const QString longBody(350, u'x');
    EXPECT_EQ(GitHubError::bodyDetail(longBody), QString(300, u'x'));
    EXPECT_EQ(GitHubError::http(418, longBody).errorDescription(), "GitHub API HTTP 418: " + QString(300, u'x'));
    // Each entry of "errors" adds its message, or its code when it has no message, and an empty
    // entry adds nothing: "m", "a" and "b" give "m a b".
    EXPECT_EQ(GitHubError::bodyDetail(R"({"message":"m","errors":[{"message":"a"},{"code":"b"},{}]})"), "m a b");
    // An object without usable fields falls back to the raw text.
    EXPECT_EQ(GitHubError::bodyDetail("{}"), "{}");
    EXPECT_EQ(GitHubError::notConnected().userMessage(), "No GitHub account is connected.");
    EXPECT_EQ(GitHubError::bodyShape("x").userMessage(), "Unexpected GitHub response: x");
}

TEST_F(GitHubClientTest, TokenNeverFollowsARedirectToAnotherOrigin)
{
    // The storage server has its own base address, so a redirect from the API server to it crosses
    // origins.
    github.storage().on("GET", "/elsewhere", FakeResponse::json(200, "{}"));
    const QString target = github.storage().baseUrl().toString() + "/elsewhere";
    github.server().enqueue("GET", "/moved", FakeResponse::text(302, "").withHeader("Location", target.toUtf8()));
    runTask(GitHubClient::request("GET", "/moved", token(), {}, std::nullopt));
    // The redirect is still followed, with the User-Agent but without the token. The size is
    // asserted first because reached[0] needs an element.
    const auto reached = github.storage().requests("GET", "/elsewhere");
    ASSERT_EQ(reached.size(), 1);
    EXPECT_FALSE(reached[0].hasHeader("Authorization"));
    EXPECT_EQ(reached[0].header("User-Agent"), "VandrelBrevano");
}

TEST_F(GitHubClientTest, RedirectWithinTheApiIsAskedAgainWithTheToken)
{
    // A renamed repository: GitHub points at the new address on its own origin.
    github.addRepo("octo", "renamed");
    const QString target = github.baseUrl().toString() + "/repos/octo/renamed";
    github.server().enqueue("GET", "/repos/octo/old", FakeResponse::text(301, "").withHeader("Location", target.toUtf8()));
    const HttpResponse answer = runTask(GitHubClient::request("GET", "/repos/octo/old", token(), {}, std::nullopt));
    // This name belongs to the repository added above, so the client went on to the new address
    // and didn't hand back the 301.
    EXPECT_EQ(QJsonDocument::fromJson(answer.body).object().value("name").toString(), "renamed");
}

TEST_F(GitHubClientTest, AddressesAreSettingsWithGitHubsDefaults)
{
    // Stored values take precedence over the defaults, so they have to go before the defaults can
    // be seen.
    UserDefaults::standard().remove(GitHubAppConfig::apiBaseKey());
    UserDefaults::standard().remove(GitHubAppConfig::statusPageKey());
    UserDefaults::standard().remove(GitHubAppConfig::webBaseKey());
    EXPECT_EQ(GitHubAppConfig::apiBase(), QUrl("https://api.github.com"));
    EXPECT_EQ(GitHubAppConfig::webBase(), QUrl("https://github.com/"));
    EXPECT_EQ(GitHubAppConfig::clientID(), "Zk41mutQwPbhEXnaYc0r");
    EXPECT_EQ(GitHubAppConfig::statusPageURL(), QUrl("https://www.githubstatus.com"));
    EXPECT_EQ(GitHubAppConfig::noReplyDomain(), "users.noreply.github.com");
    // A stored value that isn't a usable address is ignored in favour of the default.
    UserDefaults::standard().setValue(GitHubAppConfig::apiBaseKey(), "not a url");
    EXPECT_EQ(GitHubAppConfig::apiBase(), QUrl("https://api.github.com"));
}
