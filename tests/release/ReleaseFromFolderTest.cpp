/*
 * Releases from a local code folder, using a real git work folder with a bare remote and a fake
 * GitHub. The release commits the folder, pushes the commit and a tag, and then starts one
 * workflow per target from that tag. Targets that share a folder share its commit and tag, so a
 * problem with the folder or one of the versions fails them together. The fixture's run method
 * fills in the parts of a request that stay the same between the tests.
 */
#include "tests/release/ReleaseRunnerTestSupport.h"

#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/release/LocalGit.h"
#include "app/secrets/SigningRecords.h"
#include "app/secrets/SigningSlots.h"
#include "tests/release/GitFixture.h"

using namespace releasetest;

namespace {

class ReleaseFromFolderTest : public ReleaseTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the lines below use the github and account
        // objects it provides.
        ReleaseTest::SetUp();
        github.setRunsOnDispatch(true);
        profiles = std::make_unique<ProfileStore>(std::make_shared<InMemorySecretStore>(), UserDefaults::standard());
        git = std::make_unique<GitFixture>(QStringLiteral("octo/app"));
        // Login and user id together form the commit author that the first test expects on the
        // remote.
        account->setGithubLogin(QStringLiteral("octocat"));
        account->setGithubUserID(583231);
    }

    // The names differ by platform, which lets a test see which target a failure belongs to.
    std::shared_ptr<ReleaseTarget> folderTarget(ReleasePlatform platform, const QString &folder)
    {
        auto made = target(platform, platform == ReleasePlatform::ios ? QStringLiteral("Demo iOS") : QStringLiteral("Demo Android"));
        made->setLocalFolderBookmark(LocalGit::bookmark(folder));
        made->setLocalFolderPath(folder);
        return made;
    }

    ReleaseRunner::Outcome run(ReleaseRunner::Targets targets, ReleaseRunner::Credentials credentials,
        QHash<ReleasePlatform, QString> versions)
    {
        ReleaseRunner::Request r;
        r.targets = std::move(targets);
        r.credentials = std::move(credentials);
        // The GitHub account always goes first, so the tests pass only their store keys.
        r.credentials.prepend(account);
        r.versions = std::move(versions);
        r.builds = {{ReleasePlatform::ios, QStringLiteral("5")}, {ReleasePlatform::android, QStringLiteral("5")}};
        // A branch no folder release may use. The first test checks that the target doesn't take
        // it over.
        r.branch = QStringLiteral("ignored");
        r.progress = progress();
        r.clock = clock;
        // A plain pointer: the fixture keeps ownership, and drive returns before the store is
        // destroyed.
        r.profiles = profiles.get();
        return drive(ReleaseRunner::run(std::move(r)), *clock);
    }

    std::shared_ptr<testsupport::ManualClock> clock
        = std::make_shared<testsupport::ManualClock>(QDateTime::currentDateTimeUtc().addSecs(-1));
    std::unique_ptr<ProfileStore> profiles;
    std::unique_ptr<GitFixture> git;
};

} // namespace

TEST_F(ReleaseFromFolderTest, AFolderIsReleasedOnceAndEachTargetStartsFromItsTag)
{
    auto ios = folderTarget(ReleasePlatform::ios, git->work());
    auto android = folderTarget(ReleasePlatform::android, git->work());
    // Signing material for both platforms is stored up front, so that nothing the targets need is
    // missing when the release starts.
    SigningCertificate certificate;
    certificate.p12Base64 = QStringLiteral("cDEy");
    certificate.p12Password = QStringLiteral("pw");
    certificate.save(SigningSlots::distributionCertificate());
    IOSProvisioningProfile {QStringLiteral("cHJvZg=="), QStringLiteral("Demo"), std::nullopt}.save(ios->id(), AppleProfileKind::ios);
    keystore().save(android->id());
    // Gives the folder a change that the release has to commit before it can tag it.
    git->write(QStringLiteral("Sources/App.swift"), "print(\"hello\")\n");
    // A folder without a git identity commits as the GitHub account.
    git->git({"config", "--unset", "user.email"});
    git->git({"config", "--unset", "user.name"});

    const auto outcome = run({ios, android},
        {storeKey(CredentialType::appStoreConnect), storeKey(CredentialType::googlePlay, "{}")},
        {{ReleasePlatform::ios, QStringLiteral("1.2.0")}, {ReleasePlatform::android, QStringLiteral("1.2.0")}});

    // value(0) gives a default failure when the list is empty, where an index would be out of
    // range.
    ASSERT_TRUE(outcome.failures.isEmpty()) << outcome.failures.value(0).message.toStdString();
    ASSERT_EQ(outcome.runs.size(), 2);
    ASSERT_EQ(github.dispatches().size(), 2);
    // The tag name itself isn't fixed here; what counts is that it isn't empty and that both
    // workflows start from the same one.
    const QString tag = github.dispatches()[0].second.value("ref").toString();
    EXPECT_FALSE(tag.isEmpty());
    EXPECT_EQ(github.dispatches()[1].second.value("ref").toString(), tag);
    EXPECT_EQ(github.dispatches()[0].first, "release-ios.yml");
    EXPECT_EQ(github.dispatches()[1].first, "release-android.yml");
    EXPECT_TRUE(github.contentWrites().isEmpty()) << "the workflow files went up with the commit";
    EXPECT_EQ(ios->releaseBranch(), std::nullopt) << "a code folder ignores the branch";

    // The tag and both workflow files are on the bare remote.
    EXPECT_FALSE(git->git({"rev-parse", "--verify", "-q", "refs/tags/" + tag}, git->bare(), true).isEmpty());
    EXPECT_FALSE(git->git({"show", "main:.github/workflows/release-ios.yml"}, git->bare(), true).isEmpty());
    EXPECT_FALSE(git->git({"show", "main:.github/workflows/release-android.yml"}, git->bare(), true).isEmpty());
    // The author has the login as its name, and its address is built from the user id, a plus sign
    // and the login.
    EXPECT_EQ(git->git({"log", "-1", "--format=%an <%ae>", "main"}, git->bare()),
        "octocat <583231+octocat@users.noreply.github.com>");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), QStringLiteral("iOS is building on GitHub")), 1);
}

TEST_F(ReleaseFromFolderTest, FolderProblemsFailEveryTargetOfTheFolder)
{
    auto ios = folderTarget(ReleasePlatform::ios, git->work());
    auto android = folderTarget(ReleasePlatform::android, git->work());
    // All keys and signing files are in place, so the failures below can only come from the
    // version or the folder.
    keystore().save(android->id());
    IOSProvisioningProfile {QStringLiteral("cHJvZg=="), QStringLiteral("Demo"), std::nullopt}.save(ios->id(), AppleProfileKind::ios);
    SigningCertificate certificate;
    certificate.p12Base64 = QStringLiteral("cDEy");
    certificate.p12Password = QStringLiteral("pw");
    certificate.save(SigningSlots::distributionCertificate());
    const ReleaseRunner::Credentials keys {storeKey(CredentialType::appStoreConnect), storeKey(CredentialType::googlePlay, "{}")};

    // The Android version is blank: nothing is released and both targets fail alike.
    auto outcome = run({ios, android}, keys, {{ReleasePlatform::ios, QStringLiteral("1.0")}, {ReleasePlatform::android, QStringLiteral(" ")}});
    ASSERT_EQ(outcome.failures.size(), 2);
    // The first failure carries the iOS name although its message is about Android: one folder
    // problem is repeated for each of its targets.
    const ReleaseRunner::Failure expected {"Demo iOS",
        "Enter the Android version at the top of the release, then press Release. It becomes the tag.",
        QStringLiteral("This release has no version yet"), false};
    EXPECT_EQ(outcome.failures[0], expected);
    EXPECT_EQ(outcome.failures[1].message, expected.message);
    // The remote has no tag, so the version is checked before anything is pushed.
    EXPECT_TRUE(git->git({"tag"}, git->bare(), true).isEmpty());

    // A folder that is gone: choose it again.
    const QString gone = git->root() + QStringLiteral("/moved-away");
    auto lost = folderTarget(ReleasePlatform::ios, gone);
    IOSProvisioningProfile {QStringLiteral("cHJvZg=="), QStringLiteral("Demo"), std::nullopt}.save(lost->id(), AppleProfileKind::ios);
    outcome = run({lost}, keys, {{ReleasePlatform::ios, QStringLiteral("1.0")}});
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_EQ(outcome.failures[0].title, "The code folder can't be opened");
    // This flag marks a failure that is solved by choosing the folder again; the blank version
    // above leaves it false.
    EXPECT_TRUE(outcome.failures[0].needsFolder);
    // Covers both releases in this test, since neither may reach GitHub.
    EXPECT_TRUE(github.dispatches().isEmpty());
}
