#include "tests/release/ReleaseRunnerTestSupport.h"

#include "app/release/SetupCheck.h"

using namespace releasetest;
using testsupport::FakeResponse;

namespace {

class SetupCheckTest : public ReleaseTest
{
protected:
    QList<SetupCheck> check(const std::shared_ptr<ReleaseTarget> &t, ReleaseRunner::Credentials credentials)
    {
        credentials.prepend(account);
        return runTask(SetupCheck::run(t, credentials));
    }

    static QStringList titles(const QList<SetupCheck> &lines)
    {
        QStringList out;
        for (const auto &line : lines)
            out << line.title;
        return out;
    }
};

} // namespace

TEST_F(SetupCheckTest, AccountProblemsEndTheCheck)
{
    auto t = target(ReleasePlatform::ios);
    t->setGithubAccountID(QUuid::createUuid());
    auto lines = check(t, {});
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].detail, "The GitHub account for octo/app is no longer connected. Set up again to connect it.");
    EXPECT_EQ(lines[0].state, SetupCheck::State::problem);

    t->setGithubAccountID(account->id());
    github.server().enqueue("GET", "/user", FakeResponse::json(401, R"({"message":"Bad credentials"})"));
    lines = check(t, {});
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].detail, GitHubError::http(401, R"({"message":"Bad credentials"})").userMessage());

    github.server().enqueue("GET", ".*/actions/secrets", FakeResponse::json(404, R"({"message":"Not Found"})"));
    lines = check(t, {});
    EXPECT_EQ(titles(lines), (QStringList {"GitHub account", "Repository"}));
    EXPECT_EQ(lines[0].detail, "Signed in as @octo.");
    EXPECT_EQ(lines[1].state, SetupCheck::State::problem);
}

TEST_F(SetupCheckTest, AKeyringThatCannotTellEndsTheCheckWithItsOwnLine)
{
    auto t = target(ReleasePlatform::android);
    keystore().save(t->id());
    auto play = storeKey(CredentialType::googlePlay, "{}");
    for (const auto status : {SecretStore::Status::locked, SecretStore::Status::notAnswering}) {
        secrets->setFailure(InMemorySecretStore::Operation::find, status);
        const auto lines = check(t, {play});
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0].title, "System keyring");
        EXPECT_EQ(lines[0].detail, SecretStore::describe(status));
        EXPECT_EQ(lines[0].state, SetupCheck::State::problem);
        EXPECT_EQ(lines[0].action, SetupCheck::Action::unlockKeyring);
        EXPECT_EQ(lines[0].keyring, status);
        EXPECT_TRUE(lines[0].needs.isEmpty()) << "nothing kept is listed as missing";
    }
}

TEST_F(SetupCheckTest, AndroidWithoutKeystoreShowsTheNeedAndNoSecretsLine)
{
    auto t = target(ReleasePlatform::android);
    auto play = storeKey(CredentialType::googlePlay, "{}");
    const auto lines = check(t, {play});
    EXPECT_EQ(titles(lines), (QStringList {"GitHub account", "Repository", "Release workflow", "Add your upload keystore"}));
    EXPECT_EQ(lines[2].state, SetupCheck::State::handled);
    EXPECT_EQ(lines[2].detail, "Not on main yet. It goes up with this release.");
    EXPECT_EQ(lines[3].needs, (QList<ReleaseNeed> {ReleaseNeed::androidKeystore}));
    EXPECT_EQ(lines[3].detail, ReleaseNeeds::explanation(ReleaseNeed::androidKeystore));
    for (const auto &line : lines)
        EXPECT_EQ(line.platform, ReleasePlatform::android);
}

TEST_F(SetupCheckTest, PlayPermissionAndSecretCounts)
{
    auto t = target(ReleasePlatform::android);
    keystore().save(t->id());
    auto play = storeKey(CredentialType::googlePlay, "{}", "Play key");
    github.setFile("octo", "app", ".github/workflows/release-android.yml", "different text");
    t->setPlayPermissionConfirmedFor(QUuid::createUuid());
    auto lines = check(t, {play});
    EXPECT_EQ(titles(lines), (QStringList {"GitHub account", "Repository", "Release workflow", "Play Store access",
                                 "Play Store release permission", "Secrets on GitHub"}));
    EXPECT_EQ(lines[2].detail, "release-android.yml is on main.");
    EXPECT_EQ(lines[3].detail, "Using Play key.");
    EXPECT_TRUE(lines[4].advisory);
    EXPECT_EQ(lines[4].action, SetupCheck::Action::confirmPlayPermission);
    EXPECT_EQ(lines[4].linkTitle, "Check permissions");
    EXPECT_EQ(lines[5].detail, "5 missing. They're sent, encrypted, with this release.");

    t->setLastRunStatus(QStringLiteral("completed"));
    t->setLastRunConclusion(QStringLiteral("success"));
    for (const auto &secret : SetupCheck::expectedSecrets(*t, {play}))
        github.addSecretName(secret.first);
    lines = check(t, {play});
    EXPECT_EQ(lines[4].detail, "Confirmed for this key.");
    EXPECT_FALSE(lines[4].advisory);
    EXPECT_EQ(lines[5].detail, "All 5 are in place.");

    auto ios = target(ReleasePlatform::ios);
    auto key = storeKey(CredentialType::appStoreConnect);
    for (const char *name : {"ASC_KEY_ID", "ASC_ISSUER_ID", "ASC_API_KEY_BASE64"})
        github.addSecretName(QString::fromLatin1(name));
    lines = check(ios, {key});
    EXPECT_EQ(lines.last().detail, "4 missing. They're sent, encrypted, with this release.") << "the three store names are there";
    for (const QString &name : ReleaseRunner::iosSigningSecretNames())
        github.addSecretName(name);
    EXPECT_EQ(check(ios, {key}).last().detail, "All 7 are in place.");
    EXPECT_FALSE(titles(check(ios, {key})).contains("Code folder"));
}
