/*
 * Exercises the view that restores projects from a vault folder, and then the tab that manages a
 * project's release targets. Each group builds the real object with lambdas for services; these
 * record the calls and choose success or failure, so a test checks both the object's state and
 * what it told the outside. Restore tests prepare a fixture, call make(), start a coroutine and,
 * where the view waits, move a manual clock before running the task to its end. Two of them also
 * put the view in its widget to check what the user can see and press. Automation tests share a
 * model store in a temporary profile, and insert targets that the tab then finds there.
 */
#include "app/core/InMemorySecretStore.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/ReleaseTarget.h"
#include "app/secrets/AndroidKeystoreRecord.h"
#include "app/secrets/ICloudVault.h"
#include "app/ui/kit/FileReveal.h"
#include "app/ui/projects/AutomationTab.h"
#include "app/ui/projects/RestoreFromICloudView.h"
#include "app/ui/projects/RestoreFromICloudViewWidget.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RunTask.h"
#include "tests/support/TempProfile.h"
#include "tests/ui/core/WaitUntil.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using ICloudVault::VaultedProject;

namespace {

// Each call creates a new id, so two backups with the same name remain different projects. The
// tests compare selections and restored lists by id; the name only shows up in texts.
VaultedProject backup(const QString &name, qint64 screenshots = 0, QList<TargetPlatform> platforms = {})
{
    VaultedProject project;
    project.id = QUuid::createUuid();
    project.name = name;
    project.screenshotCount = screenshots;
    project.platforms = std::move(platforms);
    return project;
}

// The fields are folder, reason, project name and full path. The folder "1b2c" gives the path
// "/vault/Projects/1b2c". An empty name stands for a record that did not even yield the project's
// name.
ICloudVault::UnreadableBackup unreadable(const QString &folder, const QString &name = {})
{
    return {folder, QStringLiteral("Its project record is damaged or cannot be read."), name,
        QStringLiteral("/vault/Projects/") + folder};
}

// A read of the vault that answers when the clock moves on: a listing, or nothing for a failure.
using ReadAnswer = std::optional<ICloudVault::VaultListing>;

// Holds the scripted answers and the recorded calls around one view. vaulted, unreadable and
// canReadAgain are read in make(), so they must be set before it; failing and reads are looked up
// when a call runs, so a test may change them between attempts. The lambdas capture this, so the
// fixture must stay where it is once make() has run.
struct RestoreFixture
{
    QList<VaultedProject> vaulted;
    QList<ICloudVault::UnreadableBackup> unreadable;
    bool canReadAgain = true;
    QList<ReadAnswer> reads; // the next reads' answers, in turn
    int readCalls = 0;
    QSet<QUuid> failing;
    // Ids are added only when a restore succeeds, in the order of the calls, so the list shows
    // both what came back and in which sequence.
    QList<QUuid> restored;
    QStringList progress;
    // One entry for each report from the view: true when it ended after a restore, false when it
    // was closed without one. Being a list, it also reveals a second report, which a single flag
    // would hide.
    QList<bool> finished;
    int dismissed = 0;
    // Holds and releases count the starts and ends of keeping the device awake. They have to match
    // once an attempt is over, whether it succeeded or failed.
    int holds = 0;
    int releases = 0;
    int haptics = 0;
    std::shared_ptr<testsupport::ManualClock> clock = std::make_shared<testsupport::ManualClock>();
    // Declared last so that it is destroyed first, while the counters and lists its callbacks
    // write to still exist.
    std::unique_ptr<RestoreFromICloudView> view;

    void make(const QString &cancelTitle = QStringLiteral("Cancel"))
    {
        // Every readable backup starts out ticked, which is why a test can start a restore without
        // choosing anything.
        QSet<QUuid> all;
        for (const auto &b : vaulted)
            all.insert(b.id);
        RestoreFromICloudView::Services services;
        // Throws before recording, so a failing id does not appear in restored. The failure is a
        // download timeout, whose text the view later shows as its error message.
        services.restore = [this](QUuid id) -> QCoro::Task<void> {
            if (failing.contains(id))
                throw ICloudVault::VaultError(ICloudVault::VaultError::Kind::downloadTimeout);
            restored << id;
            co_return;
        };
        // Without this the readAgain service stays empty, and that is how the view learns that
        // reading again is not possible.
        if (canReadAgain) {
            // The coroutine reaches this through the lambda object, so the view holding the
            // service has to outlive a read in progress. The count goes up before the wait, so a
            // read that later fails is counted too.
            services.readAgain = [this]() -> QCoro::Task<ICloudVault::VaultListing> {
                ++readCalls;
                // Stops here until the test advances the clock by a second, which leaves time to
                // check the view while it is still reading.
                auto waiting = clock->sleep(std::chrono::seconds(1));
                co_await std::move(waiting);
                // Taken only after the wait, so a test may fill reads after make(). There must be
                // one answer for each read, because takeFirst() needs a list that is not empty.
                const ReadAnswer answer = reads.takeFirst();
                if (!answer)
                    throw ICloudVault::VaultError(ICloudVault::VaultError::Kind::downloadTimeout);
                co_return *answer;
            };
        }
        services.haptic = [this] { ++haptics; };
        services.clock = clock;
        services.beginKeepAwake = [this](const QString &) { ++holds; };
        services.endKeepAwake = [this] { ++releases; };
        view = std::make_unique<RestoreFromICloudView>(
            vaulted, unreadable, cancelTitle, [this](bool r) { finished << r; }, [this] { ++dismissed; }, all, nullptr, services);
        QObject::connect(view.get(), &RestoreFromICloudView::changed, [this] {
            // The check for a null view matters after a test has released it to a widget: the view
            // still emits changed, but this pointer is empty by then. The signal may also fire
            // several times for one step, so a text equal to the last one is skipped and three
            // projects give three entries.
            if (view && view->phase() == RestoreFromICloudView::Phase::restoring
                && (progress.isEmpty() || progress.last() != view->progress()))
                progress << view->progress();
        });
    }
};

// Collects the text of every label below the widget, at any depth and whether visible or not.
// Visibility therefore needs its own check.
QStringList texts(QWidget *within)
{
    QStringList shown;
    for (auto *label : within->findChildren<QLabel *>())
        shown << label->text();
    return shown;
}

} // namespace

TEST(RestoreFromVault, TextsCountProjectsScreenshotsAndPlatforms)
{
    // Nothing readable and nothing unreadable counts as an empty vault, so the header says 0
    // projects. Had there been unreadable backups, the view would start in the readFailed phase
    // instead.
    RestoreFixture f;
    f.make();
    EXPECT_TRUE(f.view->headerLine().startsWith(QStringLiteral("We found 0 projects ")));
    EXPECT_FALSE(f.view->canRestore());
    EXPECT_EQ(f.view->restoreTitle(), QStringLiteral("Restore Selected (0)"));
    RestoreFixture one;
    one.vaulted = {backup(QStringLiteral("A"))};
    one.make();
    EXPECT_TRUE(one.view->headerLine().startsWith(QStringLiteral("We found 1 project ")));
    EXPECT_EQ(RestoreFromICloudView::screenshotsLabel(1), QStringLiteral("1 screenshot"));
    EXPECT_EQ(RestoreFromICloudView::screenshotsLabel(0), QStringLiteral("0 screenshots"));
    EXPECT_EQ(RestoreFromICloudView::platformsLabel({TargetPlatform::ios, TargetPlatform::android}),
        QStringLiteral("iPhone, Android"));
    EXPECT_EQ(RestoreFromICloudView::platformsLabel({}), QString());
    // The only backup starts ticked, so the first toggle empties the selection and blocks the
    // restore, and the second brings it back to "Restore Selected (1)".
    one.view->toggleSelection(one.vaulted.first().id);
    EXPECT_FALSE(one.view->canRestore());
    one.view->toggleSelection(one.vaulted.first().id);
    EXPECT_EQ(one.view->restoreTitle(), QStringLiteral("Restore Selected (1)"));
    one.view->close();
    EXPECT_EQ(one.finished, QList<bool> {false});
    EXPECT_EQ(one.dismissed, 1);
}

TEST(RestoreFromVault, EverythingBackClosesASecondLater)
{
    RestoreFixture f;
    f.vaulted = {backup(QStringLiteral("A")), backup(QStringLiteral("B")), backup(QStringLiteral("C"))};
    f.make();
    // The task has to be kept, because it is not finished when the done phase is reached: a full
    // success still waits a second on the manual clock before it reports and closes.
    auto run = f.view->startRestore();
    ASSERT_TRUE(uitest::waitUntil([&] { return f.view->phase() == RestoreFromICloudView::Phase::done; }));
    EXPECT_EQ(f.restored, (QList<QUuid> {f.vaulted[0].id, f.vaulted[1].id, f.vaulted[2].id})) << "in list order";
    EXPECT_EQ(f.progress, (QStringList {QStringLiteral("Restoring 1 of 3\u2026"), QStringLiteral("Restoring 2 of 3\u2026"),
                              QStringLiteral("Restoring 3 of 3\u2026")}));
    EXPECT_EQ(f.view->doneMessage(), QStringLiteral("Restore complete."));
    EXPECT_TRUE(f.finished.isEmpty()) << "waits a second first";
    // Moved only after the done phase was seen, so that the second counts towards the closing
    // delay. Running the task without this step would wait for a clock that nobody moves.
    f.clock->advance(std::chrono::seconds(1));
    testsupport::runTask(std::move(run));
    EXPECT_EQ(f.finished, QList<bool> {true});
    EXPECT_EQ(f.dismissed, 1);
    EXPECT_EQ(f.holds, 1);
    EXPECT_EQ(f.releases, 1);
    EXPECT_EQ(f.haptics, 1);
}

TEST(RestoreFromVault, SomeFailedNamesThemAndWaitsForTheUser)
{
    RestoreFixture f;
    f.vaulted = {backup(QStringLiteral("A")), backup(QStringLiteral("B")), backup(QStringLiteral("C"))};
    f.failing = {f.vaulted[1].id};
    f.make();
    // Runs to the end without advancing the clock: after a partial failure there is no timed
    // close, and the view stays until the user calls finish().
    testsupport::runTask(f.view->startRestore());
    EXPECT_EQ(f.view->phase(), RestoreFromICloudView::Phase::done);
    EXPECT_TRUE(f.view->waitsForClose());
    EXPECT_EQ(f.view->failedNames(), QStringList {QStringLiteral("B")});
    EXPECT_TRUE(f.view->doneMessage().contains(QStringLiteral("B"))) << f.view->doneMessage().toStdString();
    EXPECT_TRUE(f.finished.isEmpty());
    EXPECT_EQ(f.releases, 1);
    // Reports true although B failed, since A and C did come back. The second call below must not
    // report again.
    f.view->finish();
    EXPECT_EQ(f.finished, QList<bool> {true});
    f.view->finish();
    EXPECT_EQ(f.finished.size(), 1) << "reported once";
}

TEST(RestoreFromVault, DoneMessageNamesTheFailedInTheRightNumber)
{
    // The failing numbers are positions in the list A, B, C. With {1}, two of three come back and
    // the text uses the singular for B; with {0, 2}, one comes back and the text uses the plural,
    // with the names in list order.
    struct Case
    {
        QList<int> failing;
        QString message;
    };
    const QList<Case> cases {
        {{1}, QStringLiteral("Restored 2 of 3. This project could not be restored: B.")},
        {{0, 2}, QStringLiteral("Restored 1 of 3. These projects could not be restored: A, C.")},
    };
    for (const Case &c : cases) {
        RestoreFixture f;
        f.vaulted = {backup(QStringLiteral("A")), backup(QStringLiteral("B")), backup(QStringLiteral("C"))};
        for (int index : c.failing)
            f.failing.insert(f.vaulted[index].id);
        f.make();
        testsupport::runTask(f.view->startRestore());
        EXPECT_EQ(f.view->doneMessage(), c.message);
    }
}

TEST(RestoreFromVault, NothingBackShowsTheLastFailureAndGoesBackWithTheTicks)
{
    RestoreFixture f;
    f.vaulted = {backup(QStringLiteral("A")), backup(QStringLiteral("B"))};
    f.failing = {f.vaulted[0].id, f.vaulted[1].id};
    f.make();
    // Unticking and ticking again leaves both backups selected, so the size of 2 after goBack()
    // comes from a selection the user has touched, not just from the initial one.
    f.view->toggleSelection(f.vaulted[0].id);
    f.view->toggleSelection(f.vaulted[0].id);
    testsupport::runTask(f.view->startRestore());
    EXPECT_EQ(f.view->phase(), RestoreFromICloudView::Phase::failed);
    EXPECT_EQ(f.view->errorMessage(),
        std::optional(QStringLiteral("Timed out reading the vault folder. Check that it can be reached and try again.")));
    EXPECT_EQ(f.holds, 1);
    EXPECT_EQ(f.releases, 1);
    // Returning to the choice reports nothing. Only the close() afterwards does, with false,
    // because nothing was restored.
    f.view->goBack();
    EXPECT_EQ(f.view->phase(), RestoreFromICloudView::Phase::choosing);
    EXPECT_EQ(f.view->selected().size(), 2);
    f.view->close();
    EXPECT_EQ(f.finished, QList<bool> {false});
}

TEST(RestoreFromVault, AFailedRestoreOffersToTryAgainInsteadOfTheChoice)
{
    RestoreFixture f;
    f.vaulted = {backup(QStringLiteral("A")), backup(QStringLiteral("B"))};
    f.failing = {f.vaulted[0].id, f.vaulted[1].id};
    f.make();
    testsupport::runTask(f.view->startRestore());
    ASSERT_EQ(f.view->phase(), RestoreFromICloudView::Phase::failed);
    EXPECT_FALSE(f.view->headerLine().contains(QStringLiteral("We found")));
    EXPECT_FALSE(f.view->headerLine().contains(QStringLiteral("Choose")));
    EXPECT_EQ(f.view->headerLine(), QStringLiteral("None of the chosen projects could be restored."));
    ASSERT_TRUE(f.view->canTryAgain());
    f.restored.clear();
    // The restore service checks this set on each call, so emptying it makes the next attempt
    // succeed without building a new view.
    f.failing.clear();
    auto again = f.view->tryAgain();
    ASSERT_TRUE(uitest::waitUntil([&] { return f.view->phase() == RestoreFromICloudView::Phase::done; }));
    EXPECT_EQ(f.restored, (QList<QUuid> {f.vaulted[0].id, f.vaulted[1].id}));
    EXPECT_EQ(f.view->doneMessage(), QStringLiteral("Restore complete."));
    f.clock->advance(std::chrono::seconds(1));
    testsupport::runTask(std::move(again));
    EXPECT_EQ(f.finished, QList<bool> {true});
    // Each attempt takes its own hold and gives it back: one pair for the failed run and one for
    // the retry.
    EXPECT_EQ(f.holds, 2);
    EXPECT_EQ(f.releases, 2);
}

TEST(RestoreFromVault, TryingAgainAfterAPartialRestoreRetriesOnlyWhatFailed)
{
    RestoreFixture f;
    f.vaulted = {backup(QStringLiteral("A")), backup(QStringLiteral("B")), backup(QStringLiteral("C"))};
    f.failing = {f.vaulted[1].id};
    f.make();
    testsupport::runTask(f.view->startRestore());
    ASSERT_TRUE(f.view->waitsForClose());
    EXPECT_EQ(f.view->headerLine(), QStringLiteral("Some of the chosen projects could not be restored."));
    ASSERT_TRUE(f.view->canTryAgain());

    // Failing again keeps the count of what came back before.
    testsupport::runTask(f.view->tryAgain());
    // The first run restored A and C. This retry tries only B and fails, yet the text still counts
    // the earlier two out of the three chosen, rather than 0 of 1.
    EXPECT_EQ(f.view->doneMessage(), QStringLiteral("Restored 2 of 3. This project could not be restored: B."));
    f.failing.clear();
    auto again = f.view->tryAgain();
    // The phase was already done after the partial run, so the phase alone could not tell the old
    // result from the new one. waitsForClose() turning false marks the full success.
    ASSERT_TRUE(uitest::waitUntil(
        [&] { return f.view->phase() == RestoreFromICloudView::Phase::done && !f.view->waitsForClose(); }));
    // B comes last because it was restored in a later attempt. A and C appear once each, which
    // shows that the retries left them alone.
    EXPECT_EQ(f.restored, (QList<QUuid> {f.vaulted[0].id, f.vaulted[2].id, f.vaulted[1].id}));
    EXPECT_EQ(f.view->doneMessage(), QStringLiteral("Restore complete."));
    f.clock->advance(std::chrono::seconds(1));
    testsupport::runTask(std::move(again));
    EXPECT_EQ(f.finished, QList<bool> {true});
}

TEST(RestoreFromVault, AFailedReadOffersNoListAndTryAgainShowsItOnceTheReadWorks)
{
    RestoreFixture f;
    f.unreadable = {unreadable(QStringLiteral("1b2c")), unreadable(QStringLiteral("3d4e"))};
    const VaultedProject a = backup(QStringLiteral("A"));
    const VaultedProject b = backup(QStringLiteral("B"));
    // The first read fails with the fixture's timeout, and the second returns A and B with nothing
    // unreadable.
    f.reads = {std::nullopt, ICloudVault::VaultListing {{a, b}, {}}};
    f.make();

    // Unreadable backups with no readable one beside them count as a failed read, not as an empty
    // vault, so the user is not told that 0 projects were found.
    ASSERT_EQ(f.view->phase(), RestoreFromICloudView::Phase::readFailed);
    EXPECT_TRUE(f.view->vaulted().isEmpty());
    EXPECT_FALSE(f.view->canRestore());
    EXPECT_EQ(f.view->headerLine(), QStringLiteral("2 backups in your vault folder could not be read."));
    EXPECT_EQ(f.view->readFailureText(), QString()) << "the backups are named one by one instead";
    EXPECT_EQ(f.view->unreadableEntries().size(), 2);
    ASSERT_TRUE(f.view->canTryAgain());

    // The read in progress shows, and a read that fails names the failure, still with no list.
    auto first = f.view->tryAgain();
    // Calling tryAgain() already runs the coroutine up to its wait on the clock, so the reading
    // phase can be checked before time moves. A further try is refused while that read is under
    // way.
    EXPECT_EQ(f.view->phase(), RestoreFromICloudView::Phase::reading);
    EXPECT_FALSE(f.view->canTryAgain());
    f.clock->advance(std::chrono::seconds(1));
    testsupport::runTask(std::move(first));
    ASSERT_EQ(f.view->phase(), RestoreFromICloudView::Phase::readFailed);
    // The header changes from counting two backups to naming the whole folder, because this time
    // the read itself failed and there are no single backups to list.
    EXPECT_EQ(f.view->headerLine(), QStringLiteral("Your vault folder could not be read."));
    EXPECT_EQ(f.view->readFailureText(),
        QStringLiteral("Timed out reading the vault folder. Check that it can be reached and try again."));
    EXPECT_TRUE(f.view->vaulted().isEmpty());

    auto second = f.view->tryAgain();
    f.clock->advance(std::chrono::seconds(1));
    testsupport::runTask(std::move(second));
    ASSERT_EQ(f.view->phase(), RestoreFromICloudView::Phase::choosing);
    EXPECT_EQ(f.view->vaulted().size(), 2);
    // Neither backup was known to the view before, so both arrive ticked.
    EXPECT_EQ(f.view->selected(), (QSet<QUuid> {a.id, b.id}));
    EXPECT_TRUE(f.view->headerLine().startsWith(QStringLiteral("We found 2 projects ")));
    EXPECT_TRUE(f.view->unreadableNotice().isEmpty());
    EXPECT_FALSE(f.view->canTryAgain());
    EXPECT_EQ(f.readCalls, 2);
    EXPECT_TRUE(f.finished.isEmpty());
}

TEST(RestoreFromVault, APartialReadOffersOnlyWhatWasReadAndNamesTheRest)
{
    RestoreFixture f;
    f.vaulted = {backup(QStringLiteral("A")), backup(QStringLiteral("B"))};
    f.unreadable = {unreadable(QStringLiteral("1b2c"))};
    f.make();
    ASSERT_EQ(f.view->phase(), RestoreFromICloudView::Phase::choosing);
    EXPECT_EQ(f.view->unreadableNotice(),
        QStringLiteral("1 more backup in your vault folder could not be read, so it is not listed."));
    // Trying again is offered beside the list too, since another read might bring in the missing
    // backup. The restore title counts only the two that can be chosen.
    EXPECT_TRUE(f.view->canTryAgain());
    EXPECT_EQ(f.view->restoreTitle(), QStringLiteral("Restore Selected (2)"));

    auto run = f.view->startRestore();
    ASSERT_TRUE(uitest::waitUntil([&] { return f.view->phase() == RestoreFromICloudView::Phase::done; }));
    EXPECT_EQ(f.restored, (QList<QUuid> {f.vaulted[0].id, f.vaulted[1].id}));
    f.clock->advance(std::chrono::seconds(1));
    testsupport::runTask(std::move(run));
    EXPECT_EQ(f.finished, QList<bool> {true});
}

TEST(RestoreFromVault, ReadingAgainKeepsTheTicksAndTicksWhatIsNew)
{
    RestoreFixture f;
    f.vaulted = {backup(QStringLiteral("A")), backup(QStringLiteral("B"))};
    f.unreadable = {unreadable(QStringLiteral("1b2c"))};
    const VaultedProject c = backup(QStringLiteral("C"));
    f.reads = {ICloudVault::VaultListing {{f.vaulted[0], f.vaulted[1], c}, {}}};
    f.make();
    // Leaves A ticked and B unticked. After the read, A keeps its tick, B stays off although it is
    // listed again, and C is ticked because it is new: the result is A and C.
    f.view->toggleSelection(f.vaulted[1].id);
    auto reading = f.view->tryAgain();
    f.clock->advance(std::chrono::seconds(1));
    testsupport::runTask(std::move(reading));
    EXPECT_EQ(f.view->phase(), RestoreFromICloudView::Phase::choosing);
    EXPECT_EQ(f.view->selected(), (QSet<QUuid> {f.vaulted[0].id, c.id}));
    EXPECT_TRUE(f.view->unreadable().isEmpty());
}

// A backup that could not be read goes by its project's name when part of its record gave one,
// else by its folder, which the sheet can show in the file manager; each reason stands as its own
// sentence, beside the list and in the panel of a read that found nothing else.
TEST(RestoreFromVault, UnreadableBackupsGoByTheirNameOrShowTheirFolder)
{
    QStringList revealed;
    // Records the path instead of opening a file manager, and returns true to say that the folder
    // was shown.
    const FileReveal::Handler previous = FileReveal::setHandler([&revealed](const QString &path) {
        revealed << path;
        return true;
    });
    // The same two unreadable backups appear in different places: in the notice when a list is
    // shown, and in the status panel when nothing else was read.
    for (const bool alongsideAList : {true, false}) {
        SCOPED_TRACE(alongsideAList ? "beside the list" : "nothing else read");
        RestoreFixture f;
        if (alongsideAList)
            f.vaulted = {backup(QStringLiteral("A"))};
        f.unreadable = {unreadable(QStringLiteral("1b2c"), QStringLiteral("Weather Diary")), unreadable(QStringLiteral("3d4e"))};
        f.make();
        using Entry = RestoreFromICloudView::UnreadableEntry;
        const QString why = QStringLiteral("Its project record is damaged or cannot be read.");
        // The entry that has a name carries an empty path, and the one without a name carries its
        // folder's path. That path decides whether a button to show the folder is offered.
        EXPECT_EQ(f.view->unreadableEntries(),
            (QList<Entry> {{QStringLiteral("\u201cWeather Diary\u201d"), why, QString()},
                {QStringLiteral("Folder \u201c3d4e\u201d"), why, QStringLiteral("/vault/Projects/3d4e")}}));
        // Gives up the fixture's ownership, so f.view is null from here on. The widget is declared
        // after the fixture and so goes away first, while the fixture that the view's callbacks
        // point to still exists.
        auto *view = f.view.release();
        RestoreFromICloudViewWidget widget(view);
        QWidget *entries = alongsideAList ? widget.noticeEntries() : widget.statusEntries();
        EXPECT_TRUE(entries->isVisibleTo(&widget));
        EXPECT_EQ(texts(entries),
            (QStringList {QStringLiteral("\u201cWeather Diary\u201d"), why, QStringLiteral("Folder \u201c3d4e\u201d"), why}));
        // Only the backup without a name offers its folder.
        const auto shows = entries->findChildren<QAbstractButton *>(QStringLiteral("showFolder"));
        ASSERT_EQ(shows.size(), 1);
        revealed.clear();
        shows.first()->click();
        EXPECT_EQ(revealed, QStringList {QStringLiteral("/vault/Projects/3d4e")});
    }
    FileReveal::setHandler(previous);
}

TEST(RestoreFromVault, WithoutAWayToReadAgainAFailedReadOnlyLeaves)
{
    RestoreFixture f;
    f.unreadable = {unreadable(QStringLiteral("1b2c"))};
    f.canReadAgain = false;
    f.make(QStringLiteral("Set Up as New Device"));
    EXPECT_EQ(f.view->phase(), RestoreFromICloudView::Phase::readFailed);
    EXPECT_FALSE(f.view->canTryAgain());
    // Finishes without the clock being moved, because with no read service the call has nothing to
    // wait for. The read count of 0 confirms it.
    testsupport::runTask(f.view->tryAgain());
    EXPECT_EQ(f.readCalls, 0);
    f.view->close();
    EXPECT_EQ(f.finished, QList<bool> {false});
}

TEST(RestoreFromVault, TheSheetLeadsWithWhatCanBeDoneAfterEachFailure)
{
    // What the user can press after a failed read, a partial read and a failed restore: never a
    // row that was not read, and Return tries again where nothing else is left.
    RestoreFixture f;
    f.unreadable = {unreadable(QStringLiteral("1b2c"))};
    f.make();
    // The fixture's pointer is null after this, so the later steps go through the local pointer to
    // the same view.
    auto *view = f.view.release();
    RestoreFromICloudViewWidget widget(view);
    EXPECT_TRUE(widget.rows().isEmpty());
    EXPECT_TRUE(widget.tryAgainButton()->isVisibleTo(&widget));
    EXPECT_TRUE(widget.tryAgainButton()->isDefault());
    EXPECT_TRUE(widget.cancelButton()->isVisibleTo(&widget));
    EXPECT_FALSE(widget.restoreButton()->isVisibleTo(&widget));
    EXPECT_FALSE(widget.headerLine()->text().contains(QStringLiteral("We found")));

    const VaultedProject a = backup(QStringLiteral("A"));
    // Set after make(), which works because the read takes its answer only when the clock has
    // moved. The listing is a partial one: A is readable and 3d4e is not.
    f.reads = {ICloudVault::VaultListing {{a}, {unreadable(QStringLiteral("3d4e"))}}};
    auto reading = view->tryAgain();
    f.clock->advance(std::chrono::seconds(1));
    testsupport::runTask(std::move(reading));
    ASSERT_EQ(widget.rows().size(), 1);
    EXPECT_EQ(widget.rows().first()->accessibleName(), QStringLiteral("A"));
    EXPECT_TRUE(widget.notice()->isVisibleTo(&widget));
    EXPECT_TRUE(texts(widget.noticeEntries()).contains(QStringLiteral("Folder \u201c3d4e\u201d")));
    EXPECT_TRUE(widget.readAgainButton()->isVisibleTo(&widget));
    // With a row to restore, Return now goes to the restore button, and reading again moves to a
    // separate button in place of the one for a failed read.
    EXPECT_TRUE(widget.restoreButton()->isDefault());
    EXPECT_FALSE(widget.tryAgainButton()->isVisibleTo(&widget));

    // A is the only ticked project, so its failure means that nothing came back and the phase is
    // failed, not done. The header uses the singular for the same reason.
    f.failing = {a.id};
    testsupport::runTask(view->startRestore());
    EXPECT_EQ(view->phase(), RestoreFromICloudView::Phase::failed);
    EXPECT_TRUE(widget.tryAgainButton()->isDefault());
    EXPECT_TRUE(widget.continueButton()->isVisibleTo(&widget));
    EXPECT_FALSE(widget.continueButton()->isDefault());
    EXPECT_TRUE(widget.backButton()->isVisibleTo(&widget));
    EXPECT_EQ(widget.headerLine()->text(), QStringLiteral("The chosen project could not be restored."));
}

namespace {

// Gives each test a new store, one project named Alpha and a tab on that project. The services
// only record or look up ids, so no real secret is touched unless a test brings its own store.
class AutomationTabTest : public testsupport::TempProfileTest
{
protected:
    std::unique_ptr<ModelContainer> container;
    std::shared_ptr<Project> project;
    QList<QUuid> secretsDeleted;
    QSet<QUuid> withKeystore;
    // Destroyed before the project and the container declared above it, whose model context it was
    // given.
    std::unique_ptr<AutomationTab> tab;

    void SetUp() override
    {
        container = ModelContainer::open(folders.path(QStringLiteral("store/Test.store")));
        project = Project::make(QStringLiteral("Alpha"), {TargetPlatform::ios}, {LocaleCode(QStringLiteral("en-US"))},
            LocaleCode(QStringLiteral("en-US")), QString());
        context().insert(project);
        AutomationTab::Services services;
        services.deleteSecret = [this](const QUuid &id) { secretsDeleted << id; };
        services.hasKeystore = [this](const QUuid &id) { return withKeystore.contains(id); };
        tab = std::make_unique<AutomationTab>(context(), project, services);
    }

    ModelContext &context() { return *container->mainContext(); }

    // Inserts a target after the tab was built, so the tab has to look it up in the context when
    // asked. The trigger and submission are stored as raw text, which lets a test use a value the
    // tab does not know.
    std::shared_ptr<ReleaseTarget> target(const QString &name, std::optional<QUuid> projectID, bool configured,
        std::optional<QString> trigger = std::nullopt, std::optional<QString> submission = std::nullopt)
    {
        ReleaseTarget::Setup setup;
        setup.displayName = name;
        setup.projectID = projectID;
        setup.defaultBranch = QStringLiteral("main");
        auto made = ReleaseTarget::make(setup);
        // The time of the last setup is what separates a configured target from one that was only
        // created.
        if (configured)
            made->setLastSetupAt(QDateTime::currentDateTimeUtc());
        made->setReleaseTriggerRaw(trigger);
        made->setReleaseSubmissionRaw(submission);
        context().insert(made);
        return made;
    }
};

} // namespace

TEST_F(AutomationTabTest, OnlyThisProjectsTargetsWithTheirCommands)
{
    EXPECT_EQ(tab->addTitle(), QStringLiteral("Set up automation"));
    EXPECT_EQ(tab->accountsTitle(), QStringLiteral("Connect GitHub"));
    EXPECT_TRUE(tab->pitch().startsWith(QStringLiteral("Connect Alpha's GitHub repo once")));
    // One target belongs to another project and the next to none. Both are configured and have a
    // valid trigger, so only the project id can keep them out.
    target(QStringLiteral("Elsewhere"), QUuid::createUuid(), true, QStringLiteral("tag"));
    target(QStringLiteral("Nobody's"), std::nullopt, true, QStringLiteral("tag"));
    EXPECT_TRUE(tab->projectTargets().isEmpty());

    auto ios = target(QStringLiteral("iOS"), project->id(), true, QStringLiteral("mainPush"), QStringLiteral("testFlight"));
    auto android = target(QStringLiteral("Android"), project->id(), true, QStringLiteral("tag"));
    // Configured, but with an unknown trigger: it counts among the three configured targets, yet
    // has no summary line. Fresh is the fourth target and is left out of that count.
    auto odd = target(QStringLiteral("Odd"), project->id(), true, QStringLiteral("nightly"));
    auto fresh = target(QStringLiteral("Fresh"), project->id(), false);
    EXPECT_EQ(tab->projectTargets().size(), 4);
    EXPECT_EQ(tab->configuredTargets().size(), 3);
    EXPECT_EQ(tab->addTitle(), QStringLiteral("Add automation"));
    EXPECT_EQ(AutomationTab::summaryLine(*ios), std::optional(QStringLiteral("iOS \u00b7 Push to main \u00b7 TestFlight")));
    EXPECT_EQ(AutomationTab::command(*ios), std::optional(QStringLiteral("git push origin main")));
    EXPECT_EQ(AutomationTab::summaryLine(*android), std::optional(QStringLiteral("Android \u00b7 Push a tag")));
    EXPECT_EQ(AutomationTab::command(*android), std::optional(QStringLiteral("git tag v1.0.0 && git push origin v1.0.0")));
    EXPECT_FALSE(AutomationTab::summaryLine(*odd));

    context().insert(CredentialSet::make(QStringLiteral("octocat"), CredentialType::github));
    EXPECT_EQ(tab->accountsTitle(), QStringLiteral("GitHub accounts"));
    project->setName(QStringLiteral("Beta"));
    EXPECT_TRUE(tab->completeLine().startsWith(QStringLiteral("Beta ships itself")));
}

TEST_F(AutomationTabTest, DeletingATargetKeepsItsKeystoreUnlessAsked)
{
    auto kept = target(QStringLiteral("Android"), project->id(), false);
    withKeystore.insert(kept->id());
    tab->requestDelete(kept);
    // With no argument the target is deleted and its secret stays. The recorded list stays empty
    // even though a keystore exists.
    tab->confirmDelete();
    EXPECT_TRUE(kept->isDeleted());
    EXPECT_TRUE(secretsDeleted.isEmpty());
}

TEST_F(AutomationTabTest, DeletingATargetAsksFirstAndErasesItsSecret)
{
    auto only = target(QStringLiteral("Android"), project->id(), false);
    withKeystore.insert(only->id());
    int questions = 0;
    QObject::connect(tab.get(), &AutomationTab::deleteQuestionRequested, [&] { ++questions; });
    tab->requestDelete(only);
    // A second request for the target that is already waiting does not ask again. After
    // cancelDelete() the same target can be requested anew.
    tab->requestDelete(only);
    EXPECT_EQ(questions, 1) << "asked once while it waits";
    EXPECT_TRUE(tab->pendingHasKeystore());
    EXPECT_TRUE(AutomationTab::deleteMessage(true).contains(QStringLiteral("only copy of your Play upload key")));
    EXPECT_FALSE(AutomationTab::deleteMessage(false).contains(QStringLiteral("keystore")));
    tab->cancelDelete();
    EXPECT_FALSE(only->isDeleted());
    EXPECT_TRUE(secretsDeleted.isEmpty());
    tab->requestDelete(only);
    // Passing true is what erases the secret, and the id recorded is that of the target.
    tab->confirmDelete(true);
    EXPECT_TRUE(only->isDeleted());
    EXPECT_EQ(secretsDeleted, QList<QUuid> {only->id()});
    EXPECT_TRUE(tab->projectTargets().isEmpty());
    EXPECT_EQ(tab->addTitle(), QStringLiteral("Set up automation"));
}

TEST_F(AutomationTabTest, TheKeystoreCanBeExportedBeforeTheTargetGoes)
{
    auto secrets = std::make_shared<InMemorySecretStore>();
    const auto previous = SecretStore::shared();
    // Saving and exporting take no store as an argument, so the in-memory one must be in place
    // before the keystore is saved.
    SecretStore::setShared(secrets);
    auto android = target(QStringLiteral("Android"), project->id(), true);
    android->setRepoName(QStringLiteral("shop"));
    // The keystore is held as base64 text. The export has to decode it, so the file must contain
    // the six bytes "PKCS12" and not their encoded form.
    ReleaseKeystore {QString::fromLatin1(QByteArray("PKCS12").toBase64()), QStringLiteral("s"), QStringLiteral("k"),
        QStringLiteral("shop")}
        .save(android->id());
    tab->requestDelete(android);
    EXPECT_EQ(tab->pendingExportFileName(), QStringLiteral("shop.jks"));
    QTemporaryDir folder;
    EXPECT_EQ(tab->exportPendingKeystore(folder.filePath(QStringLiteral("shop.jks"))), std::nullopt);
    QFile written(folder.filePath(QStringLiteral("shop.jks")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("PKCS12"));
    // An empty result means success and a value is the error. The folder "missing" does not exist,
    // so the file cannot be created and the export reports that.
    EXPECT_TRUE(tab->exportPendingKeystore(folder.filePath(QStringLiteral("missing/shop.jks"))).has_value());
    // Exporting decides nothing: the target is still waiting for the answer.
    EXPECT_EQ(tab->pendingDelete(), android);
    EXPECT_FALSE(android->isDeleted());
    SecretStore::setShared(previous);
}
