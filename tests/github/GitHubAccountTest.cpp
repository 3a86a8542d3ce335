/*
 * Checks how GitHubClient turns a stored credential into an access token, and how it looks up
 * users and lists or creates repositories, against a fake GitHub. The fixture swaps the shared
 * secret store for one in memory, so what a test writes through CredentialSync or GitHubTokenBlob
 * is what accessToken reads back. The shared store and the git login source are global state, so
 * TearDown has to reset both or one test would leak into the next. Client calls are coroutines:
 * runTask yields their result and errorOf the error they throw.
 */
#include "tests/github/GitHubTestSupport.h"
#include "tests/support/KeptSecret.h"

#include "app/core/InMemorySecretStore.h"
#include "app/github/GitHubGitLogin.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/GitHubTokenRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QJsonObject>

using namespace githubtest;
using testsupport::FakeResponse;

namespace {

class GitHubAccountTest : public FakeGitHubTest
{
protected:
    void SetUp() override
    {
        FakeGitHubTest::SetUp();
        // The old store has to be remembered before it is replaced, since TearDown puts this one
        // back.
        previous = SecretStore::shared();
        SecretStore::setShared(store);
    }
    void TearDown() override
    {
        SecretStore::setShared(previous);
        // A source set by gitAnswers may hold a pointer to a counter on the test's stack, so it
        // must not outlive the test.
        GitHubGitLogin::setSource(nullptr);
    }

    // Makes a credential with no secret behind it. The mode is set as raw text, so a test can pass
    // an unknown one or none at all.
    std::shared_ptr<CredentialSet> account(std::optional<QString> mode)
    {
        auto credential = CredentialSet::make("GitHub", CredentialType::github);
        credential->setGithubAuthModeRaw(mode);
        return credential;
    }

    // Plays git's answer for the computer's login: nullopt means that git has none. If asked is
    // given, it counts the calls and must outlive the source.
    static void gitAnswers(std::optional<QString> password, int *asked = nullptr)
    {
        // The coroutine reads its captures from the lambda object, so the source must not be
        // replaced while a task is still running.
        GitHubGitLogin::setSource([password, asked](QString folder) -> QCoro::Task<std::optional<QString>> {
            EXPECT_FALSE(folder.isEmpty());
            if (asked)
                ++*asked;
            co_return password;
        });
    }

    // GoogleTest builds a new fixture for each test, so each one starts with an empty store.
    std::shared_ptr<InMemorySecretStore> store = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<SecretStore> previous;
};

} // namespace

TEST_F(GitHubAccountTest, PersonalTokenIsTheSecretAndAnyUnknownModeReadsAsOne)
{
    // "pat", no mode and "other" must all take the personal token path, so an unrecognised mode
    // still yields the stored token.
    for (const std::optional<QString> &mode : {std::optional<QString>("pat"), std::optional<QString>(), std::optional<QString>("other")}) {
        auto credential = account(mode);
        CredentialSync::writeSecret(" ghp_x ", credential->id());
        // The token comes back exactly as stored, with its spaces; accessToken does not trim.
        EXPECT_EQ(runTask(GitHubClient::accessToken(credential)), " ghp_x ");
    }
    // An empty secret counts the same as none: both end as notConnected, not as an empty token.
    auto empty = account("pat");
    CredentialSync::writeSecret("", empty->id());
    EXPECT_EQ(errorOf<GitHubError>(GitHubClient::accessToken(empty)).kind(), GitHubError::Kind::notConnected);
    EXPECT_EQ(errorOf<GitHubError>(GitHubClient::accessToken(account("pat"))).kind(), GitHubError::Kind::notConnected);
}

TEST_F(GitHubAccountTest, LegacyTokenIsMovedAcross)
{
    auto credential = account("pat");
    // The legacy entry is keyed by the id in upper case without braces; another spelling would not
    // match. Reading the token once must also copy it to where keptSecret looks.
    store->seed(SecretStore::Keychain::legacy,
        {CredentialSync::secretService(), credential->id().toString(QUuid::WithoutBraces).toUpper(), "ghp_old", false});
    EXPECT_EQ(runTask(GitHubClient::accessToken(credential)), "ghp_old");
    EXPECT_EQ(testsupport::keptSecret(credential->id()), QByteArray("ghp_old"));
}

TEST_F(GitHubAccountTest, AppTokenExpiryMargin)
{
    // refresh says whether the record has a refresh token; refused says whether the call is
    // expected to fail.
    struct Case
    {
        qint64 expiresIn;
        bool refresh;
        bool refused;
    };
    // The margin is 300 seconds. At 302 the token is used as it is, with two seconds to spare for
    // a slow run. At 300 with a refresh token a refresh is tried, which stops at
    // missingClientSecret. Without a refresh token there is nothing to try, so the token is
    // returned even 50 seconds after it expired.
    for (const Case c : {Case {302, true, false}, Case {300, true, true}, Case {300, false, false}, Case {-50, false, false}}) {
        auto credential = account("oauth");
        GitHubTokenBlob blob {"gho_app", c.refresh ? std::optional<QString>("ghr") : std::nullopt,
            QDateTime::currentDateTimeUtc().addSecs(c.expiresIn)};
        blob.save(credential->id());
        if (c.refused)
            EXPECT_EQ(errorOf<GitHubError>(GitHubClient::accessToken(credential)).kind(), GitHubError::Kind::missingClientSecret);
        else
            EXPECT_EQ(runTask(GitHubClient::accessToken(credential)), "gho_app") << c.expiresIn;
    }
    // With no expiry date the token never counts as due, even though a refresh token is present.
    auto forever = account("oauth");
    GitHubTokenBlob {"gho_forever", QString("ghr"), std::nullopt}.save(forever->id());
    EXPECT_EQ(runTask(GitHubClient::accessToken(forever)), "gho_forever");
}

// A device sign-in whose kept record cannot be read is named as that account's damaged sign-in,
// never as no account connected.
TEST_F(GitHubAccountTest, ADamagedSignInIsNamedNotDisconnected)
{
    // Three kinds of damage: no JSON at all, JSON cut off in the middle, and valid JSON that lacks
    // the access token.
    for (const QByteArray &bytes : {QByteArray("not json"), QByteArray(R"({"accessToken":"gho_a","refre)"),
             QByteArray(R"({"refreshToken":"ghr"})")}) {
        SCOPED_TRACE(bytes.toStdString());
        auto credential = account("oauth");
        credential->setGithubLogin(QStringLiteral("octocat"));
        // Writes the raw bytes past GitHubTokenBlob, whose save would only produce a well-formed
        // record.
        CredentialSync::writeSecret(bytes, credential->id());
        const GitHubError error = errorOf<GitHubError>(GitHubClient::accessToken(credential));
        EXPECT_EQ(error.kind(), GitHubError::Kind::damagedSignIn);
        EXPECT_EQ(error.userMessage(),
            "The kept GitHub sign-in for @octocat can't be read. Open GitHub accounts and sign in to it again to "
            "replace it.");
    }
    // Nothing kept at all is still no account.
    EXPECT_EQ(errorOf<GitHubError>(GitHubClient::accessToken(account("oauth"))).kind(), GitHubError::Kind::notConnected);
}

TEST_F(GitHubAccountTest, ComputerLoginAsksGitEveryTime)
{
    auto credential = account("gitKeychain");
    // No login source is set yet, and that reads as not connected.
    EXPECT_EQ(errorOf<GitHubError>(GitHubClient::accessToken(credential)).kind(), GitHubError::Kind::notConnected);
    int asked = 0;
    gitAnswers(QString("ghp_git"), &asked);
    EXPECT_EQ(runTask(GitHubClient::accessToken(credential)), "ghp_git");
    EXPECT_EQ(runTask(GitHubClient::accessToken(credential)), "ghp_git");
    // Two calls, two questions: the token is not cached, so a login changed in git takes effect on
    // the next call.
    EXPECT_EQ(asked, 2);
    // An empty password from git is treated as no login.
    gitAnswers(QString(""));
    EXPECT_EQ(errorOf<GitHubError>(GitHubClient::accessToken(credential)).kind(), GitHubError::Kind::notConnected);
}

TEST_F(GitHubAccountTest, ConnectMacLogin)
{
    QTemporaryDir folder;
    auto container = ModelContainer::open(folder.filePath("store.sqlite"));
    ModelContext &context = *container->mainContext();

    // No login: nothing made.
    EXPECT_EQ(runTask(GitHubClient::connectMacLogin(context, {})), nullptr);
    // A login GitHub rejects: nothing made.
    gitAnswers(QString("rejected"));
    // The user lookup fails for this token, and the call answers with null instead of throwing.
    EXPECT_EQ(runTask(GitHubClient::connectMacLogin(context, {})), nullptr);
    EXPECT_TRUE(context.fetch<CredentialSet>().isEmpty());

    gitAnswers(token());
    github.setUser("mona", 42);
    auto made = runTask(GitHubClient::connectMacLogin(context, {}));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name(), "GitHub on this computer");
    EXPECT_EQ(made->type(), CredentialType::github);
    EXPECT_EQ(made->githubLogin(), "mona");
    EXPECT_EQ(made->githubUserID(), 42);
    EXPECT_EQ(made->githubAuthModeRaw(), "gitKeychain");
    // Git keeps the token, so the credential records no expiry, no verification time and no secret
    // of its own.
    EXPECT_FALSE(made->githubTokenExpiresAt().has_value());
    EXPECT_FALSE(made->lastVerifiedAt().has_value());
    EXPECT_FALSE(testsupport::keptSecret(made->id()).has_value());
    EXPECT_EQ(context.fetch<CredentialSet>().size(), 1);

    // Known already: returned without asking git.
    gitAnswers(std::nullopt);
    // Git now has no login, so asking it would give null. Getting the same object back shows that
    // the gitKeychain entry was found in the list, past the "pat" one.
    EXPECT_EQ(runTask(GitHubClient::connectMacLogin(context, {account("pat"), made})), made);
}

TEST_F(GitHubAccountTest, CurrentUserAndPrivateCounts)
{
    github.setUser("mona", 7, 0, 5);
    const GitHubUser user = runTask(GitHubClient::currentUser(token()));
    EXPECT_EQ(user.login, "mona");
    EXPECT_EQ(user.id, 7);
    // With these counts the private repository question stays unanswered (nullopt), and the
    // repository list is not requested to settle it.
    EXPECT_EQ(runTask(GitHubClient::privateRepoCounts(token())), 0);
    EXPECT_EQ(runTask(GitHubClient::privateRepositories(token())), std::nullopt);
    EXPECT_TRUE(github.server().requests("GET", "/user/repos").isEmpty());

    // The id is a string here, not a number, and is refused rather than converted. The queued
    // reply serves this one call.
    github.server().enqueue("GET", "/user", FakeResponse::json(200, R"({"login":"m","id":"7"})"));
    EXPECT_EQ(errorOf<GitHubError>(GitHubClient::currentUser(token())).text(), "missing login/id on /user");

    // Now the client has to probe: it asks for a single private repository, so an empty page means
    // false and one entry means true.
    github.setUser("mona", 7, std::nullopt, 2);
    EXPECT_EQ(runTask(GitHubClient::privateRepositories(token())), false);
    github.addRepo("mona", "secret", true);
    EXPECT_EQ(runTask(GitHubClient::privateRepositories(token())), true);
    const auto probe = github.server().requests("GET", "/user/repos").last();
    EXPECT_EQ(probe.rawTarget, "/user/repos?per_page=1&visibility=private&affiliation=owner%2Ccollaborator%2Corganization_member");
    // A refused probe gives nullopt, "unknown", which callers must keep apart from false.
    EXPECT_EQ(runTask(GitHubClient::privateRepositories("refused")), std::nullopt);
}

TEST_F(GitHubAccountTest, RepositoriesPageUntilNoNextLink)
{
    for (int i = 0; i < 100; ++i)
        github.addRepo("octo", QString("r%1").arg(i));
    // Exactly 100 with a next link on page 1 (the fake links while more may follow): a second,
    // empty page ends it.
    github.server().enqueue("GET", "/user/repos",
        FakeResponse::json(200, [] {
            QJsonArray page;
            // Entry 5 has a string as its owner and is dropped, leaving 99. The others have a null
            // default branch and no permission or visibility fields, so they show the defaults.
            for (int i = 0; i < 100; ++i)
                page.append(QJsonObject {{"full_name", QString("o/r%1").arg(i)}, {"name", QString("r%1").arg(i)},
                    {"owner", i == 5 ? QJsonValue("o") : QJsonValue(QJsonObject {{"login", "o"}})}, {"default_branch", QJsonValue()}});
            return QJsonDocument(page).toJson();
        }())
            .withHeader("Link", R"(<x>; rel="next")"));
    // The link target is just "x", so page 2 can't come from following it: the client takes only
    // the presence of rel="next" and counts the pages itself.
    const auto repos = runTask(GitHubClient::repositories(token()));
    EXPECT_EQ(repos.size(), 99 + 0) << "the object without an owner object is skipped; page 2 of the seeded list is empty";
    EXPECT_EQ(repos[0].defaultBranch, "main");
    EXPECT_FALSE(repos[0].canPush);
    EXPECT_FALSE(repos[0].isPrivate);
    EXPECT_EQ(github.server().requests("GET", "/user/repos").size(), 2);
}

TEST_F(GitHubAccountTest, RepositoriesStopAfterTwentyPages)
{
    // 2500 repositories fill 25 pages of 100; the cap of 20 pages cuts the result to 2000 without
    // an error. Even numbers are private, so the first one is.
    for (int i = 0; i < 2500; ++i)
        github.addRepo("octo", QString("r%1").arg(i), i % 2 == 0);
    const auto repos = runTask(GitHubClient::repositories(token()));
    EXPECT_EQ(repos.size(), 2000);
    EXPECT_EQ(github.server().requests("GET", "/user/repos").size(), 20);
    EXPECT_EQ(github.server().requests("GET", "/user/repos").first().rawTarget,
        "/user/repos?per_page=100&page=1&sort=updated&affiliation=owner%2Ccollaborator%2Corganization_member");
    EXPECT_TRUE(repos[0].isPrivate);
    EXPECT_TRUE(repos[0].canPush);
}

TEST_F(GitHubAccountTest, CreateRepositoryFallsBackOnlyToTheSameVisibility)
{
    github.setUser("mona", 1);
    EXPECT_EQ(runTask(GitHubClient::createRepository(token(), "fresh", true)), "mona/fresh");

    // The name is taken by a repository that is private, as requested, so that one is returned as
    // if it had been created.
    github.addRepo("mona", "taken-private", true);
    EXPECT_EQ(runTask(GitHubClient::createRepository(token(), "taken-private", true)), "mona/taken-private");

    // The taken name is public while a private one was requested. The 422 has to surface, because
    // reusing it would put private content in a public repository.
    github.addRepo("mona", "taken-public", false);
    const auto error = errorOf<GitHubError>(GitHubClient::createRepository(token(), "taken-public", true));
    EXPECT_EQ(error.status(), 422);
    EXPECT_TRUE(error.userMessage().contains("name already exists on this account"));

    github.server().enqueue("POST", "/user/repos", FakeResponse::json(403, R"({"message":"Forbidden"})"));
    // Clearing first makes the count below cover this call alone: a 403 must not lead to a lookup.
    github.server().clearRequests();
    EXPECT_EQ(errorOf<GitHubError>(GitHubClient::createRepository(token(), "x", true)).status(), 403);
    EXPECT_EQ(github.server().requests().size(), 1);

    // The 422 suggests a taken name, but the lookup finds no such repository. The caller then sees
    // the lookup's 404, not the 422.
    github.server().enqueue("POST", "/user/repos", FakeResponse::json(422, "{}"));
    EXPECT_EQ(errorOf<GitHubError>(GitHubClient::createRepository(token(), "missing", true)).status(), 404);
}

TEST_F(GitHubAccountTest, ALockedKeyringIsNotADisconnectedAccount)
{
    for (const char *mode : {"pat", "oauth"}) {
        SCOPED_TRACE(mode);
        auto credential = account(QString::fromUtf8(mode));
        // The two modes keep different things: "oauth" a JSON record, "pat" the bare token.
        const QByteArray secret = qstrcmp(mode, "oauth") == 0
            ? QJsonDocument(toJson(GitHubTokenBlob {"gho_x", std::nullopt, std::nullopt}).toObject()).toJson()
            : QByteArray("ghp_x");
        CredentialSync::writeSecret(secret, credential->id());
        // Just one of the two failures is on at a time. Each must reach the caller as a
        // SecretStoreError; read as notConnected, it would invite the user to sign in again for
        // nothing.
        for (bool locked : {true, false}) {
            store->setLocked(locked);
            store->setNotAnswering(!locked);
            const SecretStoreError error = errorOf<SecretStoreError>(GitHubClient::accessToken(credential));
            EXPECT_EQ(error.status(), locked ? SecretStore::Status::locked : SecretStore::Status::notAnswering);
        }
        // Once the store answers again the same credential works, so the failed reads neither
        // removed nor replaced the secret.
        store->setLocked(false);
        store->setNotAnswering(false);
        EXPECT_FALSE(runTask(GitHubClient::accessToken(credential)).isEmpty()) << "the account is still there";
    }
}
