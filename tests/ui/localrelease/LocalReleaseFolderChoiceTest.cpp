#include "tests/release/GitFixture.h"
#include "tests/ui/localrelease/LocalReleaseSectionTestSupport.h"

#include <QDir>

namespace {

using localreleasetest::SectionTest;
using releasetest::GitFixture;

class FolderChoiceTest : public SectionTest
{
protected:
    QList<std::shared_ptr<LocalReleaseSource>> stored()
    {
        return context().fetch<LocalReleaseSource>();
    }
    std::shared_ptr<LocalReleaseSource> storedFor(ReleasePlatform platform)
    {
        for (const auto &source : stored()) {
            if (source->platformRaw() == rawValue(platform))
                return source;
        }
        return nullptr;
    }
    static QString plainRepository(const GitFixture &git, const QString &name)
    {
        const QString folder = QDir(git.root()).filePath(name);
        QDir().mkpath(folder);
        git.git({QStringLiteral("init"), QStringLiteral("-q"), folder}, git.root());
        return folder;
    }
};

} // namespace

TEST_F(FolderChoiceTest, RefusedFoldersStoreNothingAndSayWhy)
{
    GitFixture git(QStringLiteral("octo/lumen"));
    const QString other = plainRepository(git, QStringLiteral("elsewhere"));
    git.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"),
                QStringLiteral("https://builder:s3cr3t-token@git.example.org/team/app.git")},
        other);
    const QString fresh = plainRepository(git, QStringLiteral("Fresh App"));
    const QString notRepo = QDir(git.root()).filePath(QStringLiteral("plain"));
    QDir().mkpath(notRepo);
    const QString inside = QDir(git.work()).filePath(QStringLiteral("Sources"));
    QDir().mkpath(inside);

    auto &pane = make();
    testsupport::runTask(pane.chooseFolder(ReleasePlatform::ios, other));
    ASSERT_TRUE(pane.chooseProblem().has_value());
    EXPECT_EQ(*pane.chooseProblem(),
        QStringLiteral("That repository pushes to https://git.example.org/team/app.git. Releasing works with GitHub only for now."));
    EXPECT_FALSE(pane.chooseProblem()->contains(QStringLiteral("s3cr3t"))) << "a token in the remote never shows";
    EXPECT_FALSE(pane.pendingPublish().has_value());

    testsupport::runTask(pane.chooseFolder(ReleasePlatform::ios, notRepo));
    EXPECT_EQ(pane.chooseProblem(),
        QStringLiteral("That folder isn't a git repository. Choose the folder you commit from, the one that holds the .git folder."));

    testsupport::runTask(pane.chooseFolder(ReleasePlatform::ios, inside));
    ASSERT_TRUE(pane.chooseProblem().has_value());
    EXPECT_TRUE(pane.chooseProblem()->startsWith(QStringLiteral("Choose the top folder of the repository. ")))
        << pane.chooseProblem()->toStdString();

    LocalGit::setExecutableCandidates({QDir(git.root()).filePath(QStringLiteral("no-git"))});
    testsupport::runTask(pane.chooseFolder(ReleasePlatform::ios, git.work()));
    LocalGit::setExecutableCandidates({});
    EXPECT_EQ(pane.chooseProblem(), QStringLiteral("Git isn't installed on this computer. Install git with your system's "
                                                   "package manager (for example \"sudo apt install git\"), then choose "
                                                   "the folder again."));

    testsupport::runTask(pane.chooseFolder(ReleasePlatform::android, fresh));
    EXPECT_EQ(pane.chooseProblem(), std::nullopt);
    ASSERT_TRUE(pane.pendingPublish().has_value());
    EXPECT_EQ(pane.pendingPublish()->platform, ReleasePlatform::android);
    EXPECT_EQ(pane.pendingPublish()->name, QStringLiteral("Fresh App"));
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(FolderChoiceTest, AChosenFolderIsRememberedAndTheOtherStoreFollowsItsTagWorkflow)
{
    GitFixture git(QStringLiteral("octo/lumen"));
    git.write(QStringLiteral(".github/workflows/ship.yml"),
        "on:\n  push:\n    tags:\n      - 'v*'\njobs: {}\n");
    git.commitAll(QStringLiteral("Ship on tags"));
    auto &pane = make();
    testsupport::runTask(pane.chooseFolder(ReleasePlatform::ios, git.work()));
    EXPECT_EQ(pane.chooseProblem(), std::nullopt);
    const auto ios = storedFor(ReleasePlatform::ios);
    const auto android = storedFor(ReleasePlatform::android);
    ASSERT_TRUE(ios && android) << "a pattern that names no store serves both";
    EXPECT_EQ(ios->repoFullName(), QStringLiteral("octo/lumen"));
    EXPECT_EQ(android->folderPath(), ios->folderPath());
    EXPECT_FALSE(context().hasChanges());
    EXPECT_TRUE(pane.checkedOnce()) << "the pane refreshed";

    // Both on A; choosing B for iOS moves Android along, keeping its record.
    GitFixture second(QStringLiteral("octo/lumen-next"));
    const QUuid androidID = android->id();
    testsupport::runTask(pane.chooseFolder(ReleasePlatform::ios, second.work()));
    ASSERT_EQ(stored().size(), 2);
    EXPECT_EQ(storedFor(ReleasePlatform::android)->id(), androidID);
    EXPECT_EQ(storedFor(ReleasePlatform::android)->folderPath(), QDir::cleanPath(second.work()));
    EXPECT_EQ(storedFor(ReleasePlatform::android)->repoFullName(), QStringLiteral("octo/lumen-next"));
}

TEST_F(FolderChoiceTest, WorkflowsThatNameTheOtherStoreOrAHiddenStoreGetNoSource)
{
    GitFixture git(QStringLiteral("octo/lumen"));
    git.write(QStringLiteral(".github/workflows/ship.yml"),
        "on:\n  push:\n    tags:\n      - 'ios-v*'\njobs: {}\n");
    git.commitAll(QStringLiteral("Ship iOS on tags"));
    auto &pane = make();
    testsupport::runTask(pane.chooseFolder(ReleasePlatform::ios, git.work()));
    EXPECT_TRUE(storedFor(ReleasePlatform::ios));
    EXPECT_FALSE(storedFor(ReleasePlatform::android));

    GitFixture plain(QStringLiteral("octo/other"));
    googleEnabled = false;
    testsupport::runTask(pane.chooseFolder(ReleasePlatform::ios, plain.work()));
    EXPECT_EQ(stored().size(), 1);
}
