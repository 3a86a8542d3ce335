/*
 * Exercises the model behind the local release section directly, with no widget on screen. The
 * section tests put sources or targets in the fixture's store, build a section with make() and
 * read its answers, often changing a record afterwards to show that the same section gives a new
 * answer. Waiting for uploads is driven by hand: a set of source ids goes in through
 * setAwaiting(), confirmUpload() weighs their last runs, and awaiting() and celebration() tell the
 * outcome. The path shortening helper is checked on its own from a table.
 */
#include "tests/ui/localrelease/LocalReleaseSectionTestSupport.h"

#include <QDir>

using localreleasetest::SectionTest;
using testsupport::runTask;

namespace {

// A path is shortened when something follows the user's folder, so "/Users/alice" alone stays
// whole. A doubled slash does not hide the user's folder. The running user's own home counts
// wherever it lies, which is why two rows are built from QDir::homePath().
TEST(AbbreviateHomePath, ShortensUserFoldersOnly)
{
    const struct {
        QString path;
        QString shown;
    } cases[] = {
        {QStringLiteral("/Users/alice/Code/App"), QStringLiteral("~/Code/App")},
        {QStringLiteral("/Users//alice/Code"), QStringLiteral("~/Code")},
        {QStringLiteral("/Users/alice"), QStringLiteral("/Users/alice")},
        {QStringLiteral("/Volumes/Work/App"), QStringLiteral("/Volumes/Work/App")},
        {QDir::homePath() + QStringLiteral("/Code/App"), QStringLiteral("~/Code/App")},
        {QDir::homePath(), QDir::homePath()},
    };
    for (const auto &each : cases)
        EXPECT_EQ(abbreviateHomePath(each.path), each.shown) << each.path.toStdString();
}

class LocalReleaseSectionTest : public SectionTest
{
};

TEST_F(LocalReleaseSectionTest, PlatformsFollowTheProjectAndTheGoogleFlag)
{
    EXPECT_EQ(make().platforms(), (QList {ReleasePlatform::ios, ReleasePlatform::android}));
    googleEnabled = false;
    EXPECT_EQ(make().platforms(), QList {ReleasePlatform::ios});
    // With Google off and Android the project's one platform, nothing is left to release, so the
    // list is empty.
    project->setPlatforms({TargetPlatform::android});
    EXPECT_TRUE(make().platforms().isEmpty());
}

TEST_F(LocalReleaseSectionTest, TheOlderSourceOfAPlatformIsUsedAndUnknownPlatformsCountAsIOS)
{
    // The newer source is inserted first, so taking the first one inserted would fail here. The
    // ages are in seconds: 10 ago against 100 ago, and the one from 100 ago wins.
    auto newer = addSource(ReleasePlatform::ios, QStringLiteral("/tmp/newer"), QStringLiteral("octo/lumen"), 10);
    auto older = addSource(ReleasePlatform::ios, QStringLiteral("/tmp/older"), QStringLiteral("octo/lumen"), 100);
    auto &made = make();
    EXPECT_EQ(made.source(ReleasePlatform::ios), older);
    older->setPlatformRaw(QStringLiteral("visionos"));
    EXPECT_EQ(made.source(ReleasePlatform::ios), older);
    EXPECT_EQ(made.source(ReleasePlatform::android), nullptr);
    // One source stands for a platform, so the newer iOS source is left out here although it is
    // still in the store.
    EXPECT_EQ(made.sources(), QList {older});
    EXPECT_EQ(made.platformsWithFolder(), QSet {ReleasePlatform::ios});
}

TEST_F(LocalReleaseSectionTest, OnlyASetUpTargetIsReady)
{
    auto notSetUp = addTarget(ReleasePlatform::ios, false);
    auto &made = make();
    EXPECT_EQ(made.readyTarget(ReleasePlatform::ios), nullptr);
    // The target that is not set up stays in the store and came first, so readyTarget() has to
    // pass over it to reach this one. The section was made earlier and still finds the new target.
    auto setUp = addTarget(ReleasePlatform::ios, true);
    EXPECT_EQ(made.readyTarget(ReleasePlatform::ios), setUp);
    EXPECT_EQ(made.readyTarget(ReleasePlatform::android), nullptr);
}

TEST_F(LocalReleaseSectionTest, NoFoldersRefreshEmptiesTheChecksWithoutChecking)
{
    googleEnabled = false;
    project->setPlatforms({TargetPlatform::android});
    auto &made = make();
    int checkingSeen = 0;
    // Adds 1 for a change signal sent while a check is running and 0 otherwise, so a total of 0
    // means that listeners were not shown a checking state.
    QObject::connect(&made, &LocalReleaseSection::changed, [&] { checkingSeen += made.checking(); });
    runTask(made.refresh());
    EXPECT_TRUE(made.checks().isEmpty());
    // Having nothing to check still counts as a finished first check.
    EXPECT_TRUE(made.checkedOnce());
    EXPECT_EQ(checkingSeen, 0);
}

TEST_F(LocalReleaseSectionTest, NothingCanBeReleasedBeforeTheFirstRefresh)
{
    // The folder is known but refresh() has not run, so there is no check result to allow a
    // release.
    addSource(ReleasePlatform::android, QStringLiteral("/tmp/app"));
    auto &made = make();
    EXPECT_FALSE(made.canRelease(ReleasePlatform::android));
    EXPECT_FALSE(made.canRelease(ReleasePlatform::ios)); // no folder
}

TEST_F(LocalReleaseSectionTest, KeysRestartTheRightTask)
{
    auto source = addSource(ReleasePlatform::ios, QStringLiteral("/tmp/app"));
    auto &made = make();
    const QString refresh = made.refreshKey();
    const QString watch = made.watchKey();
    // A dash stands in for the missing tag and another for the missing run status.
    EXPECT_EQ(watch, QStringLiteral("-:-"));
    source->setLastTag(QStringLiteral("v1.2.0"));
    source->setLastRunStatus(QStringLiteral("queued"));
    EXPECT_EQ(made.watchKey(), QStringLiteral("v1.2.0:queued"));
    // A new tag or run status changes the watch key alone. The build number does change the
    // refresh key, as the next lines show.
    EXPECT_EQ(made.refreshKey(), refresh);
    release->setAppStoreBuildNumber(QStringLiteral("42"));
    EXPECT_NE(made.refreshKey(), refresh);
    EXPECT_EQ(made.confirmationTitle(), QString());
}

// One row of the upload table. A platform with a status has its source awaited; emptied awaiting
// without a message means the waiting ended with nothing to celebrate.
struct Awaited {
    const char *name;
    std::optional<QString> iosStatus, iosConclusion; // nothing: not awaited
    std::optional<QString> androidStatus, androidConclusion;
    bool awaitingEmptied;
    std::optional<QString> message;
};

// Waiting goes on while an awaited run is queued or in progress, and then the whole set is kept:
// in the "queued" row iOS has succeeded, yet awaiting stays filled and there is no message. Once
// no run is pending the set is emptied, and the message appears if the awaited runs all succeeded.
// A status of "pushed" does not count as pending, so that row ends without a message.
TEST_F(LocalReleaseSectionTest, UploadConfirmation)
{
    const QString done = QStringLiteral("completed");
    const QString ok = QStringLiteral("success");
    const Awaited cases[] = {
        {"both succeeded", done, ok, done, ok, true,
            QStringLiteral("App Store and Play Store is uploaded. It was built and sent from GitHub.")},
        {"iOS alone", done, ok, std::nullopt, std::nullopt, true,
            QStringLiteral("App Store is uploaded. It was built and sent from GitHub.")},
        {"one failed", done, ok, done, QStringLiteral("failure"), true, std::nullopt},
        {"still pushed", QStringLiteral("pushed"), std::nullopt, std::nullopt, std::nullopt, true, std::nullopt},
        {"queued", done, ok, QStringLiteral("queued"), std::nullopt, false, std::nullopt},
        {"in progress", QStringLiteral("in_progress"), std::nullopt, std::nullopt, std::nullopt, false, std::nullopt},
    };
    auto ios = addSource(ReleasePlatform::ios, QStringLiteral("/tmp/ios"));
    auto android = addSource(ReleasePlatform::android, QStringLiteral("/tmp/android"));
    for (const Awaited &each : cases) {
        // A new section for each row keeps an earlier row's celebration from being read as this
        // one's. The two sources are shared by the rows, so their status and conclusion are
        // overwritten each time, also with nothing.
        auto &made = make();
        QSet<QUuid> awaiting;
        for (auto [source, status, conclusion] :
            {std::tuple {ios, each.iosStatus, each.iosConclusion},
                std::tuple {android, each.androidStatus, each.androidConclusion}}) {
            source->setLastTag(QStringLiteral("v1.2.0"));
            source->setLastRunStatus(status);
            source->setLastRunConclusion(conclusion);
            if (status)
                awaiting.insert(source->id());
        }
        made.setAwaiting(awaiting);
        made.confirmUpload();
        EXPECT_EQ(made.awaiting().isEmpty(), each.awaitingEmptied) << each.name;
        EXPECT_EQ(made.celebration(), each.message) << each.name;
    }
}

TEST_F(LocalReleaseSectionTest, AwaitedSourcesNoLongerShownAreForgotten)
{
    auto &made = make();
    // This id belongs to no source, so there is no run that could ever finish the wait.
    made.setAwaiting({QUuid::createUuid()});
    made.confirmUpload();
    EXPECT_TRUE(made.awaiting().isEmpty());
    EXPECT_FALSE(made.celebration());
}

TEST_F(LocalReleaseSectionTest, NeedsSheetFindsTheBlockedTarget)
{
    auto target = addTarget(ReleasePlatform::ios, true);
    auto &made = make();
    made.setCollecting(ReleaseRunner::Blocked {target->id(), QStringLiteral("Lumen iOS"), ReleasePlatform::ios, {}});
    EXPECT_EQ(made.needsTarget(), target);
    // The lookup goes by id: a ready iOS target exists, but an unknown id does not fall back to
    // it.
    made.setCollecting(ReleaseRunner::Blocked {QUuid::createUuid(), QStringLiteral("Gone"), ReleasePlatform::ios, {}});
    EXPECT_EQ(made.needsTarget(), nullptr);
    made.needsSatisfied();
    EXPECT_FALSE(made.collecting());
}

} // namespace
