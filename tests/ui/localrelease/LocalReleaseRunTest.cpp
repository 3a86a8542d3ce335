#include "tests/release/GitFixture.h"
#include "tests/ui/localrelease/LocalReleaseSectionTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace {

using localreleasetest::SectionTest;
using releasetest::GitFixture;

class ReleaseRunTest : public SectionTest
{
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        // Made after the fake's addresses are in place: its redirect names GitHub's address.
        fixture = std::make_unique<GitFixture>(QStringLiteral("octo/lumen"));
    }
    void TearDown() override
    {
        SectionTest::TearDown();
        fixture.reset();
    }
    std::unique_ptr<GitFixture> fixture;
};

} // namespace

TEST_F(ReleaseRunTest, ARaisedBuildNumberIsKeptOnlyOnceThePushWentThrough)
{
    GitFixture &git = *fixture;
    googleEnabled = false;
    git.write(QStringLiteral(".github/workflows/ship.yml"), "on:\n  push:\n    tags:\n      - 'v*'\njobs: {}\n");
    git.commitAll(QStringLiteral("Ship on tags"));
    git.git({QStringLiteral("push"), QStringLiteral("-q"), git.httpsAddress(), QStringLiteral("main:main")});
    const auto source = addSource(ReleasePlatform::ios, git.work());
    release->setAppStoreVersion(QStringLiteral("1.2.0"));
    release->setAppStoreBuildNumber(QStringLiteral("12"));
    context().save();
    auto &pane = make();
    testsupport::runTask(pane.refresh());
    const QString tag = pane.nextTags().value(ReleasePlatform::ios);
    ASSERT_FALSE(tag.isEmpty());
    // The same tag's last run failed: the store may hold build 12 already.
    source->setLastTag(tag);
    source->setLastRunStatus(QStringLiteral("completed"));
    source->setLastRunConclusion(QStringLiteral("failure"));
    context().save();

    git.refuseWith(QStringLiteral("pushes are closed"));
    pane.confirmRelease(ReleasePlatform::ios);
    EXPECT_TRUE(pane.running()) << "running is set before anything is awaited";
    pane.confirmRelease(ReleasePlatform::ios); // a second press while it runs starts nothing
    QElapsedTimer guard;
    guard.start();
    while (pane.running() && guard.elapsed() < 120'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(pane.running());
    EXPECT_TRUE(pane.failure().has_value());
    EXPECT_EQ(release->appStoreBuildNumber(), QStringLiteral("12")) << "a failed push keeps the number";
    EXPECT_TRUE(pane.log().contains(QStringLiteral("The store may already have build 12, so this goes out as build 13")));

    QFile::remove(QDir(git.bare()).filePath(QStringLiteral("hooks/pre-receive")));
    testsupport::runTask(pane.release(ReleasePlatform::ios));
    EXPECT_FALSE(pane.failure().has_value()) << (pane.failure() ? pane.failure()->detail.toStdString() : "");
    EXPECT_EQ(release->appStoreBuildNumber(), QStringLiteral("13"));
    EXPECT_EQ(source->lastTag(), tag);
    EXPECT_EQ(source->lastRunStatus(), QStringLiteral("pushed")) << "no token to watch with";
    EXPECT_TRUE(pane.awaiting().contains(source->id()));
    EXPECT_FALSE(pane.running());
}

TEST_F(ReleaseRunTest, OnlyAWholeBuildNumberWithANextOneIsRetried)
{
    googleEnabled = false;
    fixture->write(QStringLiteral(".github/workflows/ship.yml"), "on:\n  push:\n    tags:\n      - 'v*'\njobs: {}\n");
    fixture->commitAll(QStringLiteral("Ship on tags"));
    const auto source = addSource(ReleasePlatform::ios, fixture->work());
    auto &pane = make();
    testsupport::runTask(pane.refresh());
    const QString tag = pane.nextTags().value(ReleasePlatform::ios);
    ASSERT_FALSE(tag.isEmpty());
    source->setLastTag(tag);
    source->setLastRunStatus(QStringLiteral("completed"));
    source->setLastRunConclusion(QStringLiteral("cancelled"));

    struct Case {
        QString stored;
        std::optional<qint64> current;
    };
    const QList<Case> cases {
        {QStringLiteral(" 12 "), 12},
        {QStringLiteral("+7"), 7},
        {QStringLiteral("-3"), -3},
        {QStringLiteral("9223372036854775806"), 9223372036854775806LL},
        {QStringLiteral("9223372036854775807"), std::nullopt}, // one more does not fit
        {QStringLiteral("99999999999999999999"), std::nullopt},
        {QStringLiteral("1.5"), std::nullopt},
        {QStringLiteral("12a"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case &each : cases) {
        release->setAppStoreBuildNumber(each.stored);
        const auto numbers = pane.retryBuildNumbers(ReleasePlatform::ios);
        ASSERT_EQ(numbers.has_value(), each.current.has_value()) << each.stored.toStdString();
        if (numbers) {
            EXPECT_EQ(numbers->first, *each.current);
            EXPECT_EQ(numbers->second, *each.current + 1);
        }
    }

    // A run that went through, or a tag the next release does not take again: nothing to retry.
    release->setAppStoreBuildNumber(QStringLiteral("12"));
    source->setLastRunConclusion(QStringLiteral("success"));
    EXPECT_FALSE(pane.retryBuildNumbers(ReleasePlatform::ios));
    source->setLastRunConclusion(QStringLiteral("failure"));
    source->setLastTag(QStringLiteral("v0.0.1"));
    EXPECT_FALSE(pane.retryBuildNumbers(ReleasePlatform::ios));
}

TEST_F(ReleaseRunTest, AConflictWithGitHubsMainOffersKeepingThisSideAndThatReleases)
{
    GitFixture &git = *fixture;
    googleEnabled = false;
    git.write(QStringLiteral(".github/workflows/ship.yml"), "on:\n  push:\n    tags:\n      - 'v*'\njobs: {}\n");
    git.write(QStringLiteral("README.md"), "base\n");
    git.commitAll(QStringLiteral("Base"));
    git.git({QStringLiteral("push"), QStringLiteral("-q"), git.httpsAddress(), QStringLiteral("main:main")});
    // This computer works on a branch; someone changed the same line on GitHub's main meanwhile.
    git.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("feature")});
    git.write(QStringLiteral("README.md"), "mine\n");
    git.commitAll(QStringLiteral("Mine"));
    const QString other = git.otherClone();
    git.write(QStringLiteral("README.md"), "theirs\n", other);
    git.commitAll(QStringLiteral("Theirs"), other);
    git.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"), QStringLiteral("main")}, other);
    addSource(ReleasePlatform::ios, git.work());
    release->setAppStoreVersion(QStringLiteral("1.3.0"));
    context().save();
    auto &pane = make();
    testsupport::runTask(pane.refresh());
    ASSERT_TRUE(pane.canRelease(ReleasePlatform::ios));

    testsupport::runTask(pane.release(ReleasePlatform::ios));
    ASSERT_TRUE(pane.failure());
    EXPECT_EQ(pane.failure()->fix, LocalRelease::Problem::Fix::keepMine) << pane.failure()->title.toStdString();
    EXPECT_TRUE(pane.showsProblemUnder(ReleasePlatform::ios));

    pane.releaseKeepingMine();
    EXPECT_TRUE(pane.running()) << "set before anything is awaited";
    QElapsedTimer guard;
    guard.start();
    while (pane.running() && guard.elapsed() < 120'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(pane.failure()) << (pane.failure() ? pane.failure()->detail.toStdString() : "");
    EXPECT_EQ(QString::fromUtf8(git.read(QStringLiteral("README.md"))), QStringLiteral("mine\n"));
    EXPECT_EQ(git.git({QStringLiteral("show"), QStringLiteral("main:README.md")}, git.bare()).trimmed(), QStringLiteral("mine"));
}
