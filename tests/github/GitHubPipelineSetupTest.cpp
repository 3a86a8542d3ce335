/*
 * Runs the setup of a release pipeline against the fake GitHub: commit the workflow file, fetch
 * the repository's key, push the secrets, set the variables and start a first run. Each test
 * adjusts the shared inputs, calls run and compares the progress reports with what the fake has
 * stored. The checklist from steps uses the same keys as those reports, so the two have to agree.
 */
#include "tests/github/GitHubTestSupport.h"

#include "app/core/InMemorySecretStore.h"
#include "app/github/GitHubPipelineSetup.h"
#include "app/model/CredentialSet.h"
#include "app/secrets/CredentialSync.h"

#include <QJsonObject>

using namespace githubtest;
using GitHubPipelineSetup::StepStatus;
using testsupport::FakeResponse;

namespace {

class GitHubPipelineSetupTest : public FakeGitHubTest
{
protected:
    // The base fixture is set up first. The process-wide secret store is then swapped for one in
    // memory, and this must happen before writeSecret, or the test token would land in the store
    // that was there before.
    void SetUp() override
    {
        FakeGitHubTest::SetUp();
        previous = SecretStore::shared();
        SecretStore::setShared(std::make_shared<InMemorySecretStore>());
        credential = CredentialSet::make("GitHub", CredentialType::github);
        credential->setGithubAuthModeRaw(QString("pat"));
        // The token is filed under the credential's id, so a credential without such an entry
        // counts as not connected.
        CredentialSync::writeSecret(token().toUtf8(), credential->id());
        inputs.credential = credential;
        inputs.repo.owner = "octo";
        inputs.repo.name = "app";
        inputs.repo.fullName = "octo/app";
        // A branch name other than "main" shows that commits and dispatches take the branch from
        // the repository.
        inputs.repo.defaultBranch = "trunk";
        inputs.workflow = WorkflowSpec::android("name: Release Android\n");
    }
    // The store is shared by the whole process, so it must be put back for the tests that follow.
    void TearDown() override { SecretStore::setShared(previous); }

    QList<std::pair<QString, StepStatus>> run()
    {
        QList<std::pair<QString, StepStatus>> reports;
        // Collects the reports in the order they arrive. The callback holds a reference to the
        // local list, which is fine because runTask returns only once the setup has ended.
        runTask(GitHubPipelineSetup::run(inputs, [&](const QString &key, const StepStatus &status) { reports.append({key, status}); }));
        return reports;
    }

    std::shared_ptr<SecretStore> previous;
    std::shared_ptr<CredentialSet> credential;
    GitHubPipelineSetup::Inputs inputs;
};

} // namespace

TEST_F(GitHubPipelineSetupTest, StepsListTheChecklist)
{
    // One secret, one variable and the run add three steps to the two that are there regardless,
    // which makes five.
    inputs.secrets = {{"ANDROID_KEY_ALIAS", "upload"}};
    inputs.variables = {{"PLAY_TRACK", "internal"}};
    inputs.triggerRun = true;
    const auto steps = GitHubPipelineSetup::steps(inputs);
    ASSERT_EQ(steps.size(), 5);
    EXPECT_EQ(steps[0], (GitHubPipelineSetup::Step {"workflow", "Commit release-android.yml"}));
    EXPECT_EQ(steps[1], (GitHubPipelineSetup::Step {"publicKey", "Fetch repository encryption key"}));
    EXPECT_EQ(steps[2], (GitHubPipelineSetup::Step {"secret:ANDROID_KEY_ALIAS", "Push secret ANDROID_KEY_ALIAS"}));
    EXPECT_EQ(steps[3], (GitHubPipelineSetup::Step {"variable:PLAY_TRACK", "Set variable PLAY_TRACK"}));
    EXPECT_EQ(steps[4], (GitHubPipelineSetup::Step {"dispatch", "Trigger first run"}));
    inputs.triggerRun = false;
    inputs.secrets.clear();
    inputs.variables.clear();
    // The key step stays in the list even when there are no secrets to encrypt.
    EXPECT_EQ(GitHubPipelineSetup::steps(inputs).size(), 2);
}

TEST_F(GitHubPipelineSetupTest, FullRunCommitsSealsSetsAndDispatches)
{
    // The "ä" takes two bytes in UTF-8, which shows that the encoded bytes are sealed. The names
    // are out of alphabetical order, so the reports also show that the given order is kept.
    inputs.secrets = {{"ANDROID_STORE_PASSWORD", "pässword"}, {"ANDROID_KEY_ALIAS", "upload"}};
    inputs.variables = {{"PLAY_TRACK", "internal"}};
    inputs.triggerRun = true;
    const auto reports = run();
    QStringList seen;
    for (const auto &[key, status] : reports)
        seen << key + (status == StepStatus::running() ? " running" : status == StepStatus::done() ? " done" : " other");
    // A step is done before the next one starts.
    EXPECT_EQ(seen, (QStringList {"workflow running", "workflow done", "publicKey running", "publicKey done",
                        "secret:ANDROID_STORE_PASSWORD running", "secret:ANDROID_STORE_PASSWORD done",
                        "secret:ANDROID_KEY_ALIAS running", "secret:ANDROID_KEY_ALIAS done", "variable:PLAY_TRACK running",
                        "variable:PLAY_TRACK done", "dispatch running", "dispatch done"}));

    const auto write = github.contentWrites().first();
    EXPECT_EQ(write.first, ".github/workflows/release-android.yml");
    EXPECT_EQ(write.second.value("message").toString(), "Add Android release workflow");
    EXPECT_EQ(write.second.value("branch").toString(), "trunk");
    // The file is new, so there is no sha to send; GitHub wants one only for replacing an existing
    // file.
    EXPECT_FALSE(write.second.contains("sha"));
    EXPECT_EQ(QByteArray::fromBase64(write.second.value("content").toString().toLatin1()), "name: Release Android\n");

    const auto secret = github.secrets().value("ANDROID_STORE_PASSWORD");
    // The fake unseals the stored value, as the encrypted form can't be compared with the plain
    // text.
    EXPECT_EQ(github.open(secret.first), QString("pässword").toUtf8());
    EXPECT_EQ(secret.second, github.publicKeyID());
    EXPECT_EQ(github.variables().value("PLAY_TRACK"), "internal");
    EXPECT_EQ(github.dispatches(), (QList<std::pair<QString, QJsonObject>> {{"release-android.yml", QJsonObject {{"ref", "trunk"}}}}));

    // A second run updates the file with its sha and writes everything again.
    inputs.workflow.yaml = "name: Release Android v2\n";
    run();
    const auto update = github.contentWrites().last();
    EXPECT_EQ(update.second.value("message").toString(), "Update Android release workflow");
    // The sha is that of the content being replaced, not of the new text.
    EXPECT_EQ(update.second.value("sha").toString(), github.fileSha("name: Release Android\n"));
}

TEST_F(GitHubPipelineSetupTest, StopsAtTheFirstFailure)
{
    // This credential has no stored token, so the first step goes straight to failed, without a
    // running report or a request.
    auto stranger = CredentialSet::make("GitHub", CredentialType::github);
    inputs.credential = stranger;
    auto reports = run();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].first, "workflow");
    EXPECT_EQ(reports[0].second, StepStatus::failed("No GitHub account is connected."));
    EXPECT_TRUE(github.server().requests().isEmpty());

    inputs.credential = credential;
    inputs.secrets = {{"A", "1"}, {"B", "2"}, {"C", "3"}};
    inputs.variables = {{"V", "x"}};
    inputs.triggerRun = true;
    // Only the path of secret B gets this refusal, so A goes through before it.
    github.server().enqueue("PUT", ".*/actions/secrets/B", FakeResponse::json(403, R"({"message":"Resource not accessible by integration"})"));
    reports = run();
    EXPECT_EQ(reports.last().first, "secret:B");
    EXPECT_EQ(reports.last().second.kind(), StepStatus::Kind::failed);
    EXPECT_TRUE(reports.last().second.message().startsWith("The token isn't allowed to do this."));
    // What was pushed before the failure stays in place, while C, the variable and the first run
    // aren't attempted.
    EXPECT_TRUE(github.secrets().contains("A"));
    EXPECT_FALSE(github.secrets().contains("C"));
    EXPECT_TRUE(github.variables().isEmpty());
    EXPECT_TRUE(github.dispatches().isEmpty());
}
