/*
 * Exercises the release list's model without any widgets, on a store opened inside a temporary
 * profile. The fixture holds the selection and lends it to the tab through a getter and a setter,
 * so a test can read what the tab wrote or plant an id of its own. Releases get fixed creation
 * times, and the tests then check how the next numbers are counted, how the list is ordered, where
 * the selection moves, and that adding, deleting and marking leave nothing unsaved.
 */
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/model/RemoteFlags.h"
#include "app/ui/releases/ReleasesTab.h"
#include "tests/support/TempProfile.h"

#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

LocaleCode code(const char *text)
{
    return LocaleCode(QString::fromLatin1(text));
}

class ReleasesTabTest : public testsupport::TempProfileTest
{
protected:
    std::unique_ptr<ModelContainer> container;
    std::shared_ptr<Project> project;
    std::optional<QUuid> selection;

    // The project is inserted but not saved here, so a later check that the context has no changes
    // also covers this insert.
    void SetUp() override
    {
        container = ModelContainer::open(folders.path(QStringLiteral("store/Test.store")));
        project = Project::make(QStringLiteral("Alpha"), {TargetPlatform::ios}, {code("en-US")}, code("en-US"), QString());
        context().insert(project);
    }

    ModelContext &context() { return *container->mainContext(); }

    // The callbacks capture the fixture, so a tab must not outlive its test. Every tab works on
    // the same project and selection, which is why a test may build a temporary one for a single
    // call.
    std::unique_ptr<ReleasesTab> tab()
    {
        return std::make_unique<ReleasesTab>(
            project, [this] { return selection; }, [this](std::optional<QUuid> id) { selection = id; });
    }

    // The creation time decides which release is newest; the version text has no say in it. The
    // release joins the project's list through setProject, after the insert.
    std::shared_ptr<Release> add(const QString &version, qint64 seconds)
    {
        Release::Values values;
        values.version = version;
        values.createdAt = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        auto release = Release::make(values);
        context().insert(release);
        release->setProject(project);
        return release;
    }
};

} // namespace

TEST_F(ReleasesTabTest, AProjectWithoutReleasesStartsAtOneAndSelectsTheNewRelease)
{
    auto screen = tab();
    // With no release to pick, showing the list leaves the selection empty and creates nothing.
    screen->listShown();
    EXPECT_EQ(selection, std::nullopt);
    EXPECT_EQ(screen->selectedRelease(), nullptr);
    screen->addRelease();
    ASSERT_EQ(project->releases().size(), 1);
    const auto release = project->releases().first();
    EXPECT_EQ(release->version(), QStringLiteral("1.0.0"));
    // There is no earlier release to count from, so the store numbers stay unset instead of
    // starting at some default.
    EXPECT_EQ(release->appStoreVersion(), std::nullopt);
    EXPECT_EQ(release->appStoreBuildNumber(), std::nullopt);
    EXPECT_EQ(release->playStoreBuildNumber(), std::nullopt);
    EXPECT_EQ(release->status(), ReleaseStatus::draft);
    EXPECT_TRUE(release->whatsNew().isEmpty());
    EXPECT_EQ(selection, release->id());
    EXPECT_FALSE(context().hasChanges()) << "creating a release saves";
}

TEST_F(ReleasesTabTest, ANewReleaseCarriesTheNewestNumbersForward)
{
    const auto newest = add(QStringLiteral("1.2.3"), 100);
    newest->setAppStoreVersion(QStringLiteral("1.2.3"));
    newest->setAppStoreBuildNumber(QStringLiteral("41"));
    // Differs from the App Store number so that the results show their source: 41 gives 42 for the
    // App Store, while the Play Store, which has no number of its own here, counts from this 40
    // and gets 41.
    newest->setBuildNumber(QStringLiteral("40"));
    newest->setWhatsNew({{code("en-US"), QStringLiteral("Fixes")}});
    add(QStringLiteral("9.9.9"), 50); // older: never the source
    const auto made = tab()->makeRelease();
    EXPECT_EQ(made->version(), QStringLiteral("1.2.4"));
    EXPECT_EQ(made->appStoreVersion(), QStringLiteral("1.2.4"));
    EXPECT_EQ(made->appStoreBuildNumber(), QStringLiteral("42"));
    EXPECT_EQ(made->playStoreVersion(), QStringLiteral("1.2.4"));
    EXPECT_EQ(made->playStoreBuildNumber(), QStringLiteral("41"));
    // The plain build number serves as a source for counting but is not itself set on the new
    // release.
    EXPECT_EQ(made->buildNumber(), std::nullopt);
    EXPECT_TRUE(made->whatsNew().isEmpty()) << "texts are never carried";
    EXPECT_EQ(made->project(), project);
}

TEST_F(ReleasesTabTest, VersionsAndBuildNumbersThatAreNotWholeNumbersAreNotCounted)
{
    // The two versions are counted differently. The release version is rebuilt from the pieces
    // that are whole numbers, so "1.x.2.3" becomes 1.2.4, and "2.0" gains a third piece as 2.0.1.
    // The store version keeps its text and counts up only the last piece, giving "1.x.2.4" and
    // "2.1". A build number that cannot be counted is left unset.
    struct Case
    {
        const char *name;
        QString version;
        QString build;
        QString newVersion;
        std::optional<QString> newStoreVersion;
        std::optional<QString> newBuild;
    };
    // The largest signed 64-bit number, which has no successor. The release version gets ".1"
    // appended, the store version stays as it is and the build number is dropped.
    const QString huge = QStringLiteral("9223372036854775807");
    const Case cases[] = {
        {"two pieces", "2.0", "7", "2.0.1", "2.1", "8"},
        {"blanks around the build", "1.0.0", " 7 ", "1.0.1", "1.0.1", "8"},
        {"build with a letter", "1.0.0", "7a", "1.0.1", "1.0.1", std::nullopt},
        {"a letter piece between", "1.x.2.3", "", "1.2.4", "1.x.2.4", std::nullopt},
        {"largest last piece", "1.2." + huge, huge, "1.2." + huge + ".1", "1.2." + huge, std::nullopt},
        {"signed pieces", "+1.-2.3", "-5", "1.-2.4", "+1.-2.4", "-4"},
        {"empty pieces dropped", "1..2.3", "", "1.2.4", "1.2.4", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left its source release and the one made from it. Both have to go, or
        // one of them could be taken as the newest in this case.
        for (const auto &release : project->releases())
            context().remove(release.get());
        const auto newest = add(c.version, 100);
        newest->setAppStoreBuildNumber(c.build);
        const auto made = tab()->makeRelease();
        EXPECT_EQ(made->version(), c.newVersion);
        EXPECT_EQ(made->appStoreVersion(), c.newStoreVersion);
        EXPECT_EQ(made->appStoreBuildNumber(), c.newBuild);
    }
}

TEST_F(ReleasesTabTest, AGoogleOnlyProjectNumbersFromThePlayStoreVersion)
{
    // Without an Apple platform the Play Store version leads: 3.1.4 gives 3.1.5, where the
    // release's own 1.0.0 would have given 1.0.1.
    project->setPlatforms({TargetPlatform::android});
    const auto newest = add(QStringLiteral("1.0.0"), 100);
    newest->setPlayStoreVersion(QStringLiteral("3.1.4"));
    EXPECT_EQ(tab()->suggestedVersion(), QStringLiteral("3.1.5"));
}

TEST_F(ReleasesTabTest, ListOrderIsNewestFirstAndStableForEqualTimes)
{
    const auto a = add(QStringLiteral("a"), 100);
    const auto b = add(QStringLiteral("b"), 100);
    const auto c = add(QStringLiteral("c"), 200);
    const auto sorted = tab()->sortedReleases();
    ASSERT_EQ(sorted.size(), 3);
    EXPECT_EQ(sorted[0], c);
    // Both were created at second 100, so the one added first stays first.
    EXPECT_EQ(sorted[1], a);
    EXPECT_EQ(sorted[2], b);
}

TEST_F(ReleasesTabTest, FirstSelectionPicksTheNewestOnlyWhenNothingIsSelected)
{
    const auto old = add(QStringLiteral("1.0.0"), 100);
    const auto newest = add(QStringLiteral("1.1.0"), 200);
    auto screen = tab();
    screen->listShown();
    EXPECT_EQ(selection, newest->id());
    // An id that matches no release still counts as a selection: listShown fills only an empty
    // one.
    const QUuid stray = QUuid::createUuid();
    selection = stray;
    screen->listShown();
    EXPECT_EQ(selection, stray) << "a selection that names no release is left alone";
    EXPECT_EQ(screen->selectedRelease(), nullptr);
    screen->clearSelection();
    EXPECT_EQ(selection, std::nullopt);
    screen->selectRelease(*old);
    EXPECT_EQ(screen->selectedRelease(), old);
}

TEST_F(ReleasesTabTest, DeletingMovesTheSelectionToTheNewestRemainingAndCanBeUndone)
{
    const auto a = add(QStringLiteral("1.0.0"), 100);
    const auto b = add(QStringLiteral("1.1.0"), 200);
    const auto c = add(QStringLiteral("1.2.0"), 300);
    // Settles the three inserts first, so the later check for unsaved changes speaks for the
    // deletes alone.
    context().save();
    auto screen = tab();
    selection = b->id();
    screen->deleteRelease(a);
    EXPECT_EQ(selection, b->id()) << "deleting another release keeps the selection";
    screen->deleteRelease(b);
    EXPECT_EQ(selection, c->id());
    screen->deleteRelease(c);
    EXPECT_EQ(selection, std::nullopt);
    EXPECT_TRUE(project->releases().isEmpty());
    EXPECT_FALSE(context().hasChanges());
    // The delete is one step on the store's undo stack.
    context().undoStack()->undo();
    // Three releases were deleted one by one, so a single undo brings back just the last of them.
    EXPECT_EQ(project->releases().size(), 1);
    const Alert question = screen->deleteQuestion(*a);
    ASSERT_EQ(question.buttons.size(), 2);
    EXPECT_EQ(question.buttons[0].role, Alert::Button::Role::destructive);
    EXPECT_EQ(question.buttons[0].title, QStringLiteral("Delete Release"));
}

TEST_F(ReleasesTabTest, MarkingLiveDemotesTheOtherLiveRelease)
{
    const auto a = add(QStringLiteral("1.0.0"), 100);
    const auto b = add(QStringLiteral("1.1.0"), 200);
    auto screen = tab();
    screen->markStatus(*a, ReleaseStatus::live);
    // A project has one live release at a time. The earlier one falls back to released, not to
    // draft, and both changes are saved together with the call.
    screen->markStatus(*b, ReleaseStatus::live);
    EXPECT_EQ(a->status(), ReleaseStatus::released);
    EXPECT_EQ(b->status(), ReleaseStatus::live);
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(ReleasesTab::offeredStatuses(),
        (QList<ReleaseStatus> {ReleaseStatus::draft, ReleaseStatus::live, ReleaseStatus::released}));
    EXPECT_EQ(ReleasesTab::markTitle(ReleaseStatus::live), QStringLiteral("Mark as Live"));
    // This status has a label although it is not among the offered ones.
    EXPECT_EQ(ReleasesTab::statusLabel(ReleaseStatus::uploadedToASC), QStringLiteral("Uploaded to ASC"));
    EXPECT_EQ(ReleasesTab::statusColor(ReleaseStatus::draft), ReleasesTab::statusColor(ReleaseStatus::released));
}
