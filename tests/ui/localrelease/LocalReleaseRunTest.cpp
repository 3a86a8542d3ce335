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

namespace {

// Each store's workflow starts on its own tags.
void shipOnTags(GitFixture &git)
{
    git.write(QStringLiteral(".github/workflows/ship-ios.yml"), "on:\n  push:\n    tags: ['ios-v*']\njobs: {}\n");
    git.write(QStringLiteral(".github/workflows/ship-android.yml"), "on:\n  push:\n    tags: ['android-v*']\njobs: {}\n");
    git.commitAll(QStringLiteral("Ship on tags"));
    git.git({QStringLiteral("push"), QStringLiteral("-q"), git.httpsAddress(), QStringLiteral("main:main")});
}

QStringList remoteTags(const GitFixture &git)
{
    return git.git({QStringLiteral("tag"), QStringLiteral("--list")}, git.bare()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

TEST_F(ReleaseRunTest, ABuildThatNeverReachedTheStoreGoesAgainUnderItsOwnNumberAndTag)
{
    shipOnTags(*fixture);
    googleEnabled = false;
    const auto source = addSource(ReleasePlatform::ios, fixture->work());
    project->setBundleID(QStringLiteral("com.lumen.app"));
    auto key = CredentialSet::make(QStringLiteral("ASC"), CredentialType::appStoreConnect);
    key->setAscKeyID(QStringLiteral("KEY"));
    key->setAscIssuerID(QStringLiteral("issuer"));
    context().insert(key);
    CredentialSync::writeSecret("-----BEGIN PRIVATE KEY-----\nkey\n-----END PRIVATE KEY-----\n", key->id());
    credentials.append(key);
    release->setAppStoreBuildNumber(QStringLiteral("12"));
    highestBuild = 11;
    auto &pane = make();
    testsupport::runTask(pane.refresh());
    const QString tag = pane.nextTags().value(ReleasePlatform::ios);
    ASSERT_FALSE(tag.isEmpty());
    source->setLastTag(tag);
    source->setLastRunStatus(QStringLiteral("completed"));
    source->setLastRunConclusion(QStringLiteral("cancelled"));

    testsupport::runTask(pane.release(ReleasePlatform::ios));
    EXPECT_FALSE(pane.failure()) << pane.failure()->title.toStdString() << ": " << pane.failure()->detail.toStdString();
    EXPECT_GE(storeAsked, 1);
    EXPECT_TRUE(pane.log().contains(QStringLiteral("Build 12 never reached the store, so it goes again as build 12")))
        << pane.log().join(u'\n').toStdString();
    EXPECT_EQ(release->appStoreBuildNumber(), QStringLiteral("12"));
    EXPECT_EQ(source->lastTag(), tag);
    EXPECT_EQ(remoteTags(*fixture), QStringList {tag});
}

TEST_F(ReleaseRunTest, ABuildThatFailsOrIsBlockedAtItsStartLeavesThePushAndClearsTheStatus)
{
    shipOnTags(*fixture);
    googleEnabled = false;
    const auto source = addSource(ReleasePlatform::ios, fixture->work());
    auto account = addGitHubAccount(testsupport::FakeGitHub::token());
    auto target = addTarget(ReleasePlatform::ios, true);
    struct Row
    {
        const char *name;
        QString version;
        std::optional<QUuid> account; // the target's GitHub account
        std::optional<QString> failureTitle;
        bool blocked;
    };
    const Row rows[] = {
        {"the GitHub account is gone", "1.2.0", QUuid::createUuid(), QStringLiteral("The build didn't start"), false},
        {"no App Store Connect key", "1.3.0", account->id(), std::nullopt, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        target->setGithubAccountID(*row.account);
        release->setAppStoreVersion(row.version);
        auto &pane = make();
        testsupport::runTask(pane.release(ReleasePlatform::ios));
        ASSERT_TRUE(source->lastTag()) << "the push went through";
        EXPECT_TRUE(remoteTags(*fixture).contains(*source->lastTag()));
        EXPECT_EQ(source->lastRunStatus(), std::nullopt);
        EXPECT_EQ(pane.failure().has_value(), row.failureTitle.has_value());
        if (pane.failure() && row.failureTitle) {
            EXPECT_EQ(pane.failure()->title, *row.failureTitle);
            EXPECT_EQ(pane.failure()->detail,
                QStringLiteral("The GitHub account for this repository is no longer connected. Reconnect it from the Git tab."));
            EXPECT_EQ(pane.failure()->fix, LocalRelease::Problem::Fix::none);
        }
        EXPECT_EQ(pane.collecting().has_value(), row.blocked);
        if (pane.collecting()) {
            EXPECT_EQ(pane.collecting()->id, target->id());
            ASSERT_FALSE(pane.collecting()->needs.isEmpty());
            EXPECT_EQ(pane.collecting()->needs.first(), ReleaseNeed::appStoreConnectKey);
        }
        EXPECT_FALSE(pane.running());
    }
}

TEST_F(ReleaseRunTest, StoresOfOneFolderGoOutInOnePush)
{
    shipOnTags(*fixture);
    const auto apple = addSource(ReleasePlatform::ios, fixture->work());
    const auto play = addSource(ReleasePlatform::android, fixture->work());
    release->setAppStoreVersion(QStringLiteral("1.2.0"));
    release->setPlayStoreVersion(QStringLiteral("1.2.1"));
    auto &pane = make();
    pane.setReleasing({ReleasePlatform::ios, ReleasePlatform::android});
    testsupport::runTask(pane.release(ReleasePlatform::ios));
    ASSERT_FALSE(pane.failure()) << pane.failure()->title.toStdString() << ": " << pane.failure()->detail.toStdString();
    ASSERT_TRUE(apple->lastTag() && play->lastTag());
    EXPECT_TRUE(apple->lastTag()->startsWith(QStringLiteral("ios-v")));
    EXPECT_TRUE(play->lastTag()->startsWith(QStringLiteral("android-v")));
    const auto commitOf = [this](const QString &tag) {
        return fixture->git({QStringLiteral("rev-parse"), tag + QStringLiteral("^{commit}")}, fixture->bare()).trimmed();
    };
    EXPECT_EQ(commitOf(*apple->lastTag()), commitOf(*play->lastTag())) << "one commit carries both";
    EXPECT_EQ(commitOf(*apple->lastTag()), commitOf(QStringLiteral("main")));
    EXPECT_EQ(pane.awaiting(), (QSet<QUuid> {apple->id(), play->id()}));
}

TEST_F(ReleaseRunTest, FoldersGoInPathOrderAndAFailedOneStopsTheRest)
{
    shipOnTags(*fixture);
    const auto apple = addSource(ReleasePlatform::ios, fixture->work());
    release->setAppStoreVersion(QStringLiteral("1.2.0"));
    release->setPlayStoreVersion(QStringLiteral("1.2.0"));
    struct Row
    {
        const char *name;
        QString missingFolder; // the Play Store's folder, which no longer exists
        bool applePushed;
    };
    // The App Store's folder is ".../work".
    const Row rows[] = {
        {"the missing folder comes first", QStringLiteral("gone"), false},
        {"the missing folder comes last", QStringLiteral("zone"), true},
    };
    std::shared_ptr<LocalReleaseSource> play;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString missing = QDir(fixture->root()).filePath(row.missingFolder);
        if (!play)
            play = addSource(ReleasePlatform::android, missing);
        play->setFolderBookmark(LocalGit::bookmark(missing));
        play->setFolderPath(missing);
        auto &pane = make();
        pane.setReleasing({ReleasePlatform::ios, ReleasePlatform::android});
        testsupport::runTask(pane.release(ReleasePlatform::ios));
        ASSERT_TRUE(pane.failure());
        EXPECT_EQ(pane.failure()->title, QStringLiteral("The code folder can't be opened"));
        EXPECT_EQ(pane.failure()->detail, QStringLiteral("Choose it again and press Release."));
        EXPECT_EQ(pane.failure()->fix, LocalRelease::Problem::Fix::chooseFolder);
        EXPECT_EQ(apple->lastTag().has_value(), row.applePushed);
        EXPECT_EQ(remoteTags(*fixture).size(), row.applePushed ? 1 : 0);
        EXPECT_TRUE(pane.awaiting().isEmpty());
        EXPECT_FALSE(play->lastTag());
    }
}

TEST_F(ReleaseRunTest, ABuildNumberThatCantGoIntoTheProjectStopsTheReleaseBeforeAnythingIsPushed)
{
    shipOnTags(*fixture);
    googleEnabled = false;
    const auto source = addSource(ReleasePlatform::ios, fixture->work());
    release->setAppStoreVersion(QStringLiteral("1.2.0"));
    // Written into the project files, where a build number can't be negative.
    release->setAppStoreBuildNumber(QStringLiteral("-3"));
    auto &pane = make();
    testsupport::runTask(pane.release(ReleasePlatform::ios));
    ASSERT_TRUE(pane.failure());
    EXPECT_EQ(pane.failure()->title, QStringLiteral("The App Store build number can't be released"));
    EXPECT_TRUE(pane.failure()->detail.contains(QStringLiteral("-3")));
    EXPECT_FALSE(source->lastTag());
    EXPECT_TRUE(remoteTags(*fixture).isEmpty());
    EXPECT_TRUE(pane.awaiting().isEmpty());
    EXPECT_FALSE(pane.running());
}

TEST_F(ReleaseRunTest, AHooksMegabytesOfWordsReachTheLogBounded)
{
    GitFixture &git = *fixture;
    googleEnabled = false;
    const QString said = QDir(git.root()).filePath(QStringLiteral("said.txt"));
    git.write(QStringLiteral("said.txt"), "FIRST" + QByteArray(6 * 1024 * 1024, 'h') + "LAST", git.root());
    git.write(QStringLiteral(".git/hooks/pre-commit"), QStringLiteral("#!/bin/sh\ncat '%1' >&2\nexit 1\n").arg(said).toUtf8());
    QFile::setPermissions(QDir(git.work()).filePath(QStringLiteral(".git/hooks/pre-commit")),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    git.write(QStringLiteral("mine.txt"), "mine\n");
    addSource(ReleasePlatform::ios, git.work());
    release->setAppStoreVersion(QStringLiteral("1.2.0"));
    context().save();
    auto &pane = make();

    testsupport::runTask(pane.release(ReleasePlatform::ios));
    ASSERT_TRUE(pane.failure().has_value());
    EXPECT_EQ(pane.failure()->title, u"The commit didn't go through");
    ASSERT_FALSE(pane.log().isEmpty());
    // The newest line is git's words: their start and end, with the line that says what's missing.
    const QString words = pane.log().first();
    EXPECT_TRUE(words.startsWith(u"FIRST"));
    EXPECT_TRUE(words.endsWith(u"LAST"));
    EXPECT_TRUE(words.contains(u"characters left out here]"));
    for (const QString &line : pane.log())
        EXPECT_LE(line.size(), LocalReleaseSection::keptLogCharacters + 64);
}

TEST(LocalReleaseLog, KeepsItsNewestLinesEachBounded)
{
    QStringList log;
    for (int i = 0; i < LocalReleaseSection::keptLogLines + 50; ++i)
        LocalReleaseSection::prependKept(log, QString::number(i));
    EXPECT_EQ(log.size(), LocalReleaseSection::keptLogLines);
    EXPECT_EQ(log.first(), QString::number(LocalReleaseSection::keptLogLines + 49));
    EXPECT_EQ(log.last(), u"50");

    // A cut never splits a pair of code units.
    const QString pairs
        = QStringLiteral("a") + QString::fromUcs4(U"\U0001F600").repeated(LocalReleaseSection::keptLogCharacters) + QStringLiteral("b");
    LocalReleaseSection::prependKept(log, pairs);
    const QString kept = log.first();
    EXPECT_LE(kept.size(), LocalReleaseSection::keptLogCharacters + 64);
    const qsizetype line = kept.indexOf(u'\n');
    ASSERT_GT(line, 0);
    EXPECT_FALSE(kept[line - 1].isHighSurrogate());
    EXPECT_FALSE(kept[kept.lastIndexOf(u'\n') + 1].isLowSurrogate());
}
