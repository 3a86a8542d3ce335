#include "tests/ui/publish/PublishFixture.h"

#include "app/model/Release.h"
#include "app/model/ReleaseTarget.h"
#include "app/secrets/AndroidKeystoreRecord.h"
#include "app/secrets/CredentialSync.h"
#include "tests/support/FakeGitHub.h"
#include "tests/support/RunTask.h"

using namespace publishtest;

namespace {

class PublishReleaseBuildTest : public PublishSheetFixture
{
protected:
    void SetUp() override
    {
        PublishSheetFixture::SetUp();
        previous = SecretStore::shared();
        SecretStore::setShared(std::make_shared<InMemorySecretStore>());
        CredentialSync::installSecretLookup();
        github.install();
        github.setRunsOnDispatch(true);
        account = CredentialSet::make(QStringLiteral("GitHub"), CredentialType::github);
        account->setGithubAuthModeRaw(QStringLiteral("pat"));
        context().insert(account);
        CredentialSync::writeSecret(testsupport::FakeGitHub::token().toUtf8(), account->id());
        CredentialSync::writeSecret(R"({"type":"service_account"})", playKey->id());
    }
    void TearDown() override
    {
        SecretStore::setShared(previous);
        PublishSheetFixture::TearDown();
    }

    std::shared_ptr<ReleaseTarget> androidTarget(const QString &name)
    {
        ReleaseTarget::Setup setup;
        setup.platform = ReleasePlatform::android;
        setup.displayName = name;
        setup.projectID = project->id();
        setup.githubAccountID = account->id();
        setup.repoFullName = QStringLiteral("octo/plans");
        setup.repoOwner = QStringLiteral("octo");
        setup.repoName = QStringLiteral("plans");
        setup.defaultBranch = QStringLiteral("main");
        auto target = ReleaseTarget::make(setup);
        target->setLastSetupAt(QDateTime::currentDateTimeUtc());
        context().insert(target);
        return target;
    }

    std::shared_ptr<SecretStore> previous;
    testsupport::FakeGitHub github;
    std::shared_ptr<CredentialSet> account;
};

} // namespace

TEST_F(PublishReleaseBuildTest, TheReleaseBuildRunsTheProjectsSetUpTargets)
{
    auto ready = androidTarget(QStringLiteral("Plans for Android"));
    ReleaseKeystore {QStringLiteral("a2V5"), QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("upload")}.save(ready->id());
    androidTarget(QStringLiteral("No keystore"));
    auto notSetUp = androidTarget(QStringLiteral("Not set up"));
    notSetUp->setLastSetupAt(std::nullopt);

    auto sheet = makeSheet();
    auto release = Release::make(QStringLiteral("3.1"));
    release->setBuildNumber(QStringLiteral("31"));
    sheet->setRelease(release);
    PublishExporter::Summary summary;
    testsupport::runTask(sheet->performReleaseBuild(&summary));

    EXPECT_EQ(summary.releaseRunsDispatched, 1);
    ASSERT_EQ(summary.releaseRunFailures.size(), 1);
    EXPECT_EQ(summary.releaseRunFailures[0].first, "No keystore");
    EXPECT_EQ(summary.releaseRunFailures[0].second, "Add your upload keystore");
    ASSERT_EQ(github.dispatches().size(), 1);
    EXPECT_EQ(github.dispatches()[0].second.value("inputs").toObject(),
        (QJsonObject {{"version", "3.1"}, {"build", "31"}}));
    EXPECT_TRUE(sheet->progressLog().contains("Android is building on GitHub"));
    EXPECT_EQ(profiles->busyCount(), 0);
}
