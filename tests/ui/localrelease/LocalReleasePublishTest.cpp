#include "tests/release/GitFixture.h"
#include "tests/ui/localrelease/LocalReleaseSectionTestSupport.h"

#include <QDir>

namespace {

using localreleasetest::SectionTest;
using releasetest::GitFixture;

class PublishTest : public SectionTest
{
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        github.setUser(QStringLiteral("octo"), 7);
    }

    QString freshRepository(const QString &name)
    {
        const QString folder = QDir(git.root()).filePath(name);
        QDir().mkpath(folder);
        git.git({QStringLiteral("init"), QStringLiteral("-q"), folder}, git.root());
        return folder;
    }

    QString origin(const QString &folder)
    {
        if (!git.git({QStringLiteral("remote")}, folder).split(u'\n').contains(QStringLiteral("origin")))
            return {};
        return git.git({QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("origin")}, folder).trimmed();
    }

    QList<std::shared_ptr<LocalReleaseSource>> stored() { return context().fetch<LocalReleaseSource>(); }

    GitFixture git {QStringLiteral("octo/lumen")};
};

} // namespace

TEST_F(PublishTest, WithoutAnyGitHubLoginNothingIsCreated)
{
    const QString folder = freshRepository(QStringLiteral("Lumen"));
    gitLogin = QStringLiteral("stored-password"); // git has a login, but the user never agreed to its use
    auto &pane = make();
    testsupport::runTask(pane.chooseFolder(ReleasePlatform::ios, folder));
    ASSERT_TRUE(pane.pendingPublish().has_value());
    testsupport::runTask(pane.publishToGitHub());
    EXPECT_EQ(pane.chooseProblem(), QStringLiteral("Git on this computer has no GitHub login. Connect GitHub, then publish again."));
    EXPECT_FALSE(pane.publishing());
    EXPECT_TRUE(pane.pendingPublish().has_value());
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(gitLoginReads, 0);
}

TEST_F(PublishTest, APublishedFolderBecomesBothStoresCodeFolder)
{
    addGitHubAccount(testsupport::FakeGitHub::token());
    const QString folder = freshRepository(QStringLiteral("Lumen"));
    auto &pane = make();
    testsupport::runTask(pane.chooseFolder(ReleasePlatform::ios, folder));
    testsupport::runTask(pane.publishToGitHub());
    EXPECT_EQ(pane.chooseProblem(), std::nullopt);
    EXPECT_FALSE(pane.pendingPublish().has_value());
    EXPECT_FALSE(pane.publishing());
    ASSERT_EQ(stored().size(), 2);
    for (const auto &source : stored()) {
        EXPECT_EQ(source->repoFullName(), QStringLiteral("octo/Lumen"));
        EXPECT_EQ(source->folderPath(), QDir::cleanPath(folder));
    }
    EXPECT_TRUE(origin(folder).endsWith(QStringLiteral("/octo/Lumen.git"))) << origin(folder).toStdString();
    EXPECT_FALSE(context().hasChanges());
}

TEST_F(PublishTest, AnExistingRepositoryOfThatNameIsNotTaken)
{
    addGitHubAccount(testsupport::FakeGitHub::token());
    github.addRepo(QStringLiteral("octo"), QStringLiteral("Lumen"), false);
    const QString folder = freshRepository(QStringLiteral("Lumen"));
    auto &pane = make();
    testsupport::runTask(pane.chooseFolder(ReleasePlatform::ios, folder));
    testsupport::runTask(pane.publishToGitHub());
    ASSERT_TRUE(pane.chooseProblem().has_value());
    EXPECT_TRUE(pane.chooseProblem()->contains(QStringLiteral("already on your GitHub account")));
    EXPECT_TRUE(pane.pendingPublish().has_value()) << "the card stays";
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(origin(folder).isEmpty()) << "no remote was added";
}

TEST_F(PublishTest, ARetryAfterAFailedRemoteTakesTheRepositoryItCreated)
{
    addGitHubAccount(testsupport::FakeGitHub::token());
    const QString folder = freshRepository(QStringLiteral("Lumen"));
    // An "origin" that is in the way makes adding the remote fail once.
    git.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), QStringLiteral("/nowhere")}, folder);
    auto &pane = make();
    pane.setPendingPublish(LocalReleaseSection::PendingPublish {ReleasePlatform::ios, LocalGit::bookmark(folder),
        QStringLiteral("Lumen"), std::nullopt});
    testsupport::runTask(pane.publishToGitHub());
    ASSERT_TRUE(pane.chooseProblem().has_value());
    ASSERT_TRUE(pane.pendingPublish().has_value());
    EXPECT_EQ(pane.pendingPublish()->created, QStringLiteral("octo/Lumen"));
    EXPECT_TRUE(stored().isEmpty());

    git.git({QStringLiteral("remote"), QStringLiteral("remove"), QStringLiteral("origin")}, folder);
    testsupport::runTask(pane.publishToGitHub());
    EXPECT_FALSE(pane.pendingPublish().has_value());
    EXPECT_TRUE(origin(folder).endsWith(QStringLiteral("/octo/Lumen.git"))) << origin(folder).toStdString();
    EXPECT_EQ(stored().size(), 2);
}
