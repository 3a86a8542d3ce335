#include "app/secrets/VaultSync.h"

#include "app/core/InMemorySecretStore.h"
#include "app/core/ProfileLock.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/ProfileSpace.h"
#include "app/model/Project.h"
#include "app/secrets/ICloudVault.h"
#include "app/secrets/VaultFolder.h"
#include "tests/core/RunTask.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempProfile.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace std::chrono_literals;
using coretest::runTask;

namespace {

// What the fake upload does: record the call, optionally take some clock time, then fail or not.
struct FakeVault
{
    struct Call
    {
        QUuid id;
        qint64 atMs;
        QString name; // the project's name as the copy saw it
    };
    QList<Call> calls;
    std::function<void()> failure; // throws when set
    QSet<QUuid> full; // projects whose copy finds the folder full
    std::chrono::milliseconds duration {0};
    QDateTime epoch;
};

QCoro::Task<void> fakeUpload(
    FakeVault *vault, std::shared_ptr<testsupport::ManualClock> clock, std::shared_ptr<Project> project)
{
    vault->calls.append({project->id(), vault->epoch.msecsTo(clock->now()), project->name()});
    if (vault->duration.count() > 0)
        co_await clock->sleep(vault->duration);
    if (vault->failure)
        vault->failure();
    if (vault->full.contains(project->id()))
        throw BrevanoError("The vault folder is full.", "ENOSPC");
}

class VaultSyncTest : public testsupport::TempProfileTest
{
protected:
    void SetUp() override
    {
        container = ModelContainer::open(storeDir.filePath("VandrelStore.store"));
        container->mainContext()->setAutosaveDelay(std::nullopt);
        vault.epoch = clock->now();
        sync.setClock(clock);
        sync.setDefaults(&defaults);
        sync.setUpload([this](std::shared_ptr<Project> project) { return fakeUpload(&vault, clock, project); });
        sync.setPrinter([this](const QString &line) { lines.append(line); });
        sync.setReporter([this](const std::exception &, const QString &context) { reports.append(context); });
        sync.setSweep([]() -> QCoro::Task<void> { co_return; });
    }

    void TearDown() override { ProfileSpace::setCurrent(ProfileSpace()); }

    std::shared_ptr<Project> addProject(const QString &name = "App")
    {
        auto project = Project::make(name, {TargetPlatform::ios}, {LocaleCode("en-US")}, LocaleCode("en-US"), "");
        container->mainContext()->insert(project);
        // Only saved work is copied.
        container->mainContext()->save();
        return project;
    }

    // Runs on by itself; `done` turns true when the flush returns.
    static QCoro::Task<void> flushInBackground(
        VaultSync *sync, std::optional<std::chrono::milliseconds> limit, bool *done)
    {
        co_await sync->flushPending(limit);
        *done = true;
    }

    QStringList leftOver() const
    {
        QStringList ids = defaults.stringListValue(VaultSync::leftOverKey()).value_or(QStringList());
        ids.sort();
        return ids;
    }

    static QStringList idsOf(const QList<std::shared_ptr<Project>> &projects)
    {
        QStringList ids;
        for (const auto &project : projects)
            ids << project->id().toString(QUuid::WithoutBraces);
        ids.sort();
        return ids;
    }

    // Copies need somewhere to go before they are listed.
    void chooseFolder() { defaults.setValue(VaultFolder::settingKey(), folders.path("vault")); }

    void advance(std::chrono::milliseconds duration)
    {
        // In small steps, so every sleeper wakes at its own time.
        for (auto left = duration; left.count() > 0; left -= 100ms) {
            clock->advance(std::min(left, std::chrono::milliseconds(100ms)));
            // Resumptions chain through queued signals: let each link run.
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
        }
    }

    QList<qint64> uploadTimes(const QUuid &id) const
    {
        QList<qint64> times;
        for (const auto &call : vault.calls) {
            if (call.id == id)
                times.append(call.atMs);
        }
        return times;
    }

    std::shared_ptr<testsupport::ManualClock> clock = std::make_shared<testsupport::ManualClock>();
    QTemporaryDir storeDir;
    std::unique_ptr<ModelContainer> container;
    UserDefaults defaults {folders.path("config/defaults.json")};
    FakeVault vault;
    VaultSync sync;
    QStringList lines;
    QStringList reports;
};

TEST_F(VaultSyncTest, ABurstOfChangesGivesOneUploadThreeSecondsAfterTheLast)
{
    const auto project = addProject();
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            advance(1s);
        sync.schedule(project);
    }
    advance(2900ms);
    EXPECT_TRUE(vault.calls.isEmpty());
    advance(100ms);
    EXPECT_EQ(uploadTimes(project->id()), QList<qint64> {7000});
    advance(10s);
    EXPECT_EQ(vault.calls.size(), 1);
    EXPECT_FALSE(sync.hasPending(project->id()));
    EXPECT_FALSE(sync.hasTask(project->id()));
}

TEST_F(VaultSyncTest, TwoProjectsUploadEachAfterItsOwnLastChange)
{
    const auto first = addProject();
    const auto second = addProject();
    sync.schedule(first);
    advance(1s);
    sync.schedule(second);
    advance(5s);
    EXPECT_EQ(uploadTimes(first->id()), QList<qint64> {3000});
    EXPECT_EQ(uploadTimes(second->id()), QList<qint64> {4000});
}

TEST_F(VaultSyncTest, TheSwitchCountsAsOnUnlessFalseIsStoredForTheCurrentProfile)
{
    const QUuid other("{3B6E2A10-5C4D-4F8E-9A7B-1C2D3E4F5A6B}");
    struct Case
    {
        QUuid profile;
        QString key;
        QJsonValue stored;
        bool enabled;
    };
    const QList<Case> cases {
        {ProfileSpace::defaultID(), "iCloudBackupEnabled", QJsonValue(), true},
        {ProfileSpace::defaultID(), "iCloudBackupEnabled", QJsonValue("false"), true},
        {ProfileSpace::defaultID(), "iCloudBackupEnabled", QJsonValue(0), true},
        {ProfileSpace::defaultID(), "iCloudBackupEnabled", QJsonValue(true), true},
        {ProfileSpace::defaultID(), "iCloudBackupEnabled", QJsonValue(false), false},
        {other, "iCloudBackupEnabled", QJsonValue(false), true},
        {other, "iCloudBackupEnabled.profile.3b6e2a10-5c4d-4f8e-9a7b-1c2d3e4f5a6b", QJsonValue(false), false},
    };
    const auto project = addProject();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        ProfileSpace::setCurrent(ProfileSpace(c.profile));
        defaults.setValue(c.key, c.stored);
        EXPECT_EQ(sync.isEnabled(), c.enabled);
        sync.schedule(project);
        EXPECT_EQ(sync.hasPending(project->id()), c.enabled);
        EXPECT_EQ(sync.hasTask(project->id()), c.enabled);
        sync.cancel(project->id());
        defaults.remove(c.key);
    }
    advance(5s);
    EXPECT_TRUE(vault.calls.isEmpty());
}

TEST_F(VaultSyncTest, FlushUploadsAtOnceAndTheCancelledTaskNeverUploadsAgain)
{
    runTask(sync.flushPending());
    EXPECT_TRUE(vault.calls.isEmpty());

    const auto first = addProject();
    const auto second = addProject();
    sync.schedule(first);
    sync.schedule(second);
    runTask(sync.flushPending());
    EXPECT_EQ(uploadTimes(first->id()), QList<qint64> {0});
    EXPECT_EQ(uploadTimes(second->id()), QList<qint64> {0});
    EXPECT_EQ(sync.pendingCount(), 0);
    EXPECT_EQ(sync.taskCount(), 0);
    advance(5s);
    EXPECT_EQ(vault.calls.size(), 2);
}

TEST_F(VaultSyncTest, FlushWaitsForAnUploadThatHasAlreadyStarted)
{
    vault.duration = 2s;
    const auto project = addProject();
    sync.schedule(project);
    advance(3s); // the upload starts and takes two seconds
    ASSERT_EQ(vault.calls.size(), 1);
    bool flushed = false;
    flushInBackground(&sync, std::nullopt, &flushed);
    advance(1s);
    EXPECT_FALSE(flushed);
    advance(1s);
    EXPECT_TRUE(flushed);
    EXPECT_EQ(vault.calls.size(), 1);
}

TEST_F(VaultSyncTest, AChangeDuringAnUploadKeepsItsOwnScheduledUpload)
{
    vault.duration = 1s;
    const auto project = addProject();
    sync.schedule(project);
    advance(3500ms); // upload running from 3 s to 4 s
    sync.schedule(project);
    advance(500ms);
    EXPECT_TRUE(sync.hasTask(project->id()));
    EXPECT_TRUE(sync.hasPending(project->id()));
    advance(4s);
    EXPECT_EQ(uploadTimes(project->id()), (QList<qint64> {3000, 6500}));
    EXPECT_FALSE(sync.hasTask(project->id()));
}

TEST_F(VaultSyncTest, OnlyFailuresOtherThanAMissingVaultArePrintedAndReported)
{
    const auto project = addProject();
    vault.failure = [] { throw ICloudVault::VaultError(ICloudVault::VaultError::Kind::unavailable); };
    runTask(sync.uploadNow(project, project->id()));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(reports.isEmpty());

    vault.failure = [] { throw std::runtime_error("Disk full"); };
    sync.schedule(project);
    advance(3s);
    ASSERT_EQ(vault.calls.size(), 2);
    const QString id = project->id().toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(lines, QStringList {"⚠️ iCloud vault upload failed for " + id + ": Disk full"});
    EXPECT_EQ(reports, QStringList {"vault.upload"});
    EXPECT_TRUE(sync.hasPending(project->id())) << "a failed copy is tried again by itself";
}

TEST_F(VaultSyncTest, CancelledOrDeletedProjectsAreNotUploaded)
{
    const auto cancelled = addProject();
    const auto deleted = addProject();
    const auto flushedAfterDelete = addProject();
    sync.schedule(cancelled);
    sync.schedule(deleted);
    sync.cancel(cancelled->id());
    EXPECT_FALSE(sync.hasPending(cancelled->id()));
    EXPECT_FALSE(sync.hasTask(cancelled->id()));
    container->mainContext()->remove(deleted.get());
    advance(5s);
    EXPECT_TRUE(vault.calls.isEmpty());
    EXPECT_EQ(sync.taskCount(), 0);

    sync.schedule(flushedAfterDelete);
    container->mainContext()->remove(flushedAfterDelete.get());
    runTask(sync.flushPending());
    EXPECT_TRUE(vault.calls.isEmpty());
    EXPECT_EQ(sync.pendingCount(), 0);
}

// A copy that never ends (a hung network folder) holds the flush at quit only up to its limit;
// what was not written, the hung copy and the one still waiting, goes at the next start.
TEST_F(VaultSyncTest, AFlushWithALimitEndsInTimeAndLeavesTheRestForTheNextStart)
{
    chooseFolder();
    vault.duration = 24h;
    const auto hung = addProject();
    const auto waiting = addProject();
    sync.schedule(hung);
    advance(3s); // its copy starts and never ends
    sync.schedule(waiting);
    bool flushed = false;
    flushInBackground(&sync, VaultSync::quitLimit, &flushed);
    advance(VaultSync::quitLimit - 100ms);
    EXPECT_FALSE(flushed);
    advance(100ms);
    EXPECT_TRUE(flushed);
    EXPECT_EQ(sync.pendingCount(), 0);
    const QStringList left = leftOver();
    EXPECT_EQ(left.size(), 2);
    EXPECT_TRUE(left.contains(hung->id().toString(QUuid::WithoutBraces)));
    EXPECT_TRUE(left.contains(waiting->id().toString(QUuid::WithoutBraces)));

    // The next start: both are copied once the store is open, and the list is done with.
    VaultSync next;
    FakeVault written;
    written.epoch = clock->now();
    next.setClock(clock);
    next.setDefaults(&defaults);
    next.setUpload([&written, this](std::shared_ptr<Project> project) { return fakeUpload(&written, clock, project); });
    next.resume(*container->mainContext());
    EXPECT_EQ(leftOver().size(), 2) << "the list holds them until they are copied";
    advance(VaultSync::debounce);
    EXPECT_EQ(written.calls.size(), 2);
    EXPECT_TRUE(leftOver().isEmpty());
}

// Changes not saved yet may still be dropped by the user (Quit Without Saving): a copy waits for
// them to be saved, and a quit before that leaves the copy to the next start, which reads the store.
TEST_F(VaultSyncTest, OnlySavedWorkIsCopied)
{
    chooseFolder();
    const auto project = addProject();
    ModelContext &context = *container->mainContext();
    project->setName("Saved");
    sync.schedule(project);
    advance(3s);
    EXPECT_TRUE(vault.calls.isEmpty());
    EXPECT_TRUE(sync.waitsForSave(project->id()));
    context.save();
    advance(3s);
    ASSERT_EQ(vault.calls.size(), 1);
    EXPECT_EQ(vault.calls.first().name, "Saved");
    EXPECT_FALSE(sync.waitsForSave(project->id()));

    // Edited, not saved, and the program quits without the edit.
    project->setName("Dropped");
    sync.schedule(project);
    bool flushed = false;
    flushInBackground(&sync, VaultSync::quitLimit, &flushed);
    advance(100ms);
    EXPECT_TRUE(flushed);
    EXPECT_EQ(vault.calls.size(), 1) << "the dropped edit is never copied";
    EXPECT_EQ(leftOver(), QStringList {project->id().toString(QUuid::WithoutBraces)});

    // The next start reads the store, which never had the edit.
    const QUuid id = project->id();
    container.reset();
    container = ModelContainer::open(storeDir.filePath("VandrelStore.store"));
    container->mainContext()->setAutosaveDelay(std::nullopt);
    VaultSync next;
    next.setClock(clock);
    next.setDefaults(&defaults);
    next.setUpload([this](std::shared_ptr<Project> p) { return fakeUpload(&vault, clock, p); });
    next.resume(*container->mainContext());
    advance(3s);
    ASSERT_EQ(vault.calls.size(), 2);
    EXPECT_EQ(vault.calls.last().id, id);
    EXPECT_EQ(vault.calls.last().name, "Saved");
}

// A failing copy is kept for the screens until a copy succeeds; only a missing folder choice is
// no failure (the Backup setting says already that nothing is backed up).
TEST_F(VaultSyncTest, AFailureIsKeptUntilACopySucceeds)
{
    const auto project = addProject();
    // What the screens read when they are told.
    std::optional<QString> told;
    QObject::connect(&sync, &VaultSync::failureChanged, [this, &told] { told = sync.failure(); });
    struct Case
    {
        const char *name;
        QString folder;
        std::function<void()> failure;
        std::optional<QString> shown;
        bool asksForFolder = false; // only choosing the folder again goes on
    };
    const QString folder = folders.path("vault");
    const QString notTheVault = "The drive at the vault folder's place isn't the one you chose.";
    const Case cases[] = {
        {"no folder chosen", QString(),
            [] { throw ICloudVault::VaultError(ICloudVault::VaultError::Kind::unavailable); }, std::nullopt},
        {"a chosen folder that is unavailable", folder,
            [] { throw ICloudVault::VaultError(ICloudVault::VaultError::Kind::unavailable); },
            ICloudVault::VaultError(ICloudVault::VaultError::Kind::unavailable).userMessage()},
        {"a full folder", folder, [] { throw BrevanoError("The vault folder is full.", "ENOSPC"); },
            QString("The vault folder is full.")},
        {"another drive at the folder's place", folder,
            [&notTheVault] {
                throw VaultFolder::Error(VaultFolder::Error::Kind::notTheVault, notTheVault, "another mark");
            },
            notTheVault, true},
        {"a copy that succeeds", folder, nullptr, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        defaults.setValue(VaultFolder::settingKey(), c.folder);
        vault.failure = c.failure;
        runTask(sync.uploadNow(project, project->id()));
        EXPECT_EQ(sync.failureAsksForFolder(), c.asksForFolder);
        if (c.shown) {
            EXPECT_EQ(sync.failures(), (QList<VaultSync::Failure> {{project->id(), "App", *c.shown, c.asksForFolder}}));
            // Kept for the next start with what it asks for.
            const QJsonObject stored
                = defaults.value(VaultSync::failedKey())->toArray().first().toObject();
            EXPECT_EQ(stored.value("asksForFolder").toBool(false), c.asksForFolder);
            EXPECT_EQ(sync.failure(), QString("\u201CApp\u201D couldn't be copied to your vault folder. ") + *c.shown);
        } else {
            EXPECT_TRUE(sync.failures().isEmpty());
            EXPECT_FALSE(sync.failure());
        }
        EXPECT_EQ(told, sync.failure());
    }
    vault.failure = [] { throw std::runtime_error("Disk full"); };
    runTask(sync.uploadNow(project, project->id()));
    ASSERT_TRUE(sync.failure());
    sync.clearFailure();
    EXPECT_FALSE(sync.failure());
}

// One project's failing copy is never hidden by another's success: each failure stays, naming its
// project, until that project's own copy succeeds, the project is deleted, or the backup is
// switched off or pointed elsewhere.
TEST_F(VaultSyncTest, EachProjectsFailureStaysUntilItsOwnCopySucceeds)
{
    chooseFolder();
    const auto alpha = addProject("Alpha");
    const auto beta = addProject("Beta");
    const auto gamma = addProject("Gamma");
    const QString full = " couldn't be copied to your vault folder. The vault folder is full.";
    const auto failedNames = [this] {
        QStringList names;
        for (const auto &failure : sync.failures())
            names << failure.name;
        return names;
    };

    vault.full = {alpha->id()};
    sync.schedule(alpha);
    sync.schedule(beta);
    advance(3s);
    EXPECT_EQ(uploadTimes(beta->id()), QList<qint64> {3000});
    EXPECT_EQ(failedNames(), QStringList {"Alpha"}) << "Beta's success hides nothing";
    EXPECT_EQ(sync.failure(), "\u201CAlpha\u201D" + full);
    EXPECT_EQ(leftOver(), idsOf({alpha}));

    vault.full = {alpha->id(), beta->id(), gamma->id()};
    sync.schedule(beta);
    advance(1s);
    sync.schedule(gamma);
    advance(3s);
    EXPECT_EQ(failedNames(), (QStringList {"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(sync.failure(), "\u201CAlpha\u201D, \u201CBeta\u201D and \u201CGamma\u201D" + full);
    EXPECT_EQ(leftOver(), idsOf({alpha, beta, gamma}));

    struct Step
    {
        const char *name;
        std::function<void()> act;
        QStringList failed;
    };
    const Step steps[] = {
        {"Beta's own copy succeeds",
            [&] {
                vault.full.remove(beta->id());
                runTask(sync.uploadNow(beta, beta->id()));
            },
            {"Alpha", "Gamma"}},
        {"Gamma is deleted", [&] { sync.cancel(gamma->id()); }, {"Alpha"}},
        {"the backup is pointed elsewhere", [&] { sync.startOver({}); }, {}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(failedNames(), step.failed);
    }
    EXPECT_EQ(leftOver(), idsOf({alpha})) << "Alpha is still to be copied";
}

// A failed copy is tried again by itself, later after each failure, and at once when another
// copy gets through (the folder answers again); once it succeeds it is done with.
TEST_F(VaultSyncTest, AFailedCopyIsTriedAgainByItselfUntilItSucceeds)
{
    EXPECT_EQ(VaultSync::retryDelay(1), 30s);
    EXPECT_EQ(VaultSync::retryDelay(2), 60s);
    EXPECT_EQ(VaultSync::retryDelay(3), 120s);
    EXPECT_EQ(VaultSync::retryDelay(20), VaultSync::longestRetry);

    chooseFolder();
    const auto alpha = addProject("Alpha");
    const auto beta = addProject("Beta");
    vault.full = {alpha->id()};
    sync.schedule(alpha);
    advance(3s + 30s + 60s);
    EXPECT_EQ(uploadTimes(alpha->id()), (QList<qint64> {3000, 33000, 93000}));
    // Space comes back: the next try (two minutes on) copies it, and nothing more is tried.
    vault.full.clear();
    advance(120s);
    EXPECT_EQ(uploadTimes(alpha->id()), (QList<qint64> {3000, 33000, 93000, 213000}));
    EXPECT_TRUE(sync.failures().isEmpty());
    EXPECT_TRUE(leftOver().isEmpty());
    advance(20min);
    EXPECT_EQ(uploadTimes(alpha->id()).size(), 4);

    // Failing again, it waits its back-off; Beta's copy getting through sends it at once.
    vault.full = {alpha->id()};
    sync.schedule(alpha);
    advance(3s);
    ASSERT_EQ(sync.failures().size(), 1);
    vault.full.clear();
    const qint64 betaAt = vault.epoch.msecsTo(clock->now()) + 3000;
    sync.schedule(beta);
    advance(3s);
    EXPECT_EQ(uploadTimes(beta->id()), QList<qint64> {betaAt});
    EXPECT_EQ(uploadTimes(alpha->id()).last(), betaAt);
    EXPECT_TRUE(sync.failures().isEmpty());
    EXPECT_TRUE(leftOver().isEmpty());

    // The notice's Retry: every failed project goes now.
    vault.full = {alpha->id()};
    sync.schedule(alpha);
    advance(3s);
    ASSERT_EQ(sync.failures().size(), 1);
    vault.full.clear();
    const qint64 retriedAt = vault.epoch.msecsTo(clock->now());
    sync.retryFailed();
    advance(100ms);
    EXPECT_EQ(uploadTimes(alpha->id()).last(), retriedAt);
    EXPECT_TRUE(sync.failures().isEmpty());
}

// The list of copies still to make is written ahead: a project is on it from its scheduling until
// its copy succeeds. A process ended at any point (a second quit request during the flush, a
// crash) leaves every copy on it; a second start, even one that read the settings before the list
// was written and writes settings of its own, finds and copies them.
TEST_F(VaultSyncTest, NoEndOfTheProcessLosesAScheduledCopy)
{
    chooseFolder();
    // The second start's view of the same settings file, read before the first wrote the list.
    UserDefaults secondStart(defaults.filePath());
    EXPECT_FALSE(secondStart.contains(VaultSync::leftOverKey()));

    const auto hung = addProject("Hung");
    const auto waiting = addProject("Waiting");
    const auto failing = addProject("Failing");
    vault.full = {failing->id()};
    sync.schedule(failing);
    advance(3s);
    vault.duration = 24h;
    sync.schedule(hung);
    EXPECT_EQ(leftOver(), idsOf({failing, hung})) << "on the list before its debounce";
    advance(3s); // its copy starts and never ends
    sync.schedule(waiting);
    bool flushed = false;
    flushInBackground(&sync, VaultSync::quitLimit, &flushed);
    advance(1s);
    EXPECT_FALSE(flushed);
    // The process ends here (asked to quit again): the list already holds every copy not made.
    EXPECT_EQ(leftOver(), idsOf({failing, hung, waiting}));

    // The second start writes settings of its own before it opens the profile.
    secondStart.setValue("activeProfileID", "default");
    EXPECT_EQ(leftOver(), idsOf({failing, hung, waiting})) << "another process's write kept the list";
    advance(VaultSync::quitLimit);
    EXPECT_TRUE(flushed);

    VaultSync next;
    FakeVault written;
    written.epoch = clock->now();
    next.setClock(clock);
    next.setDefaults(&secondStart);
    next.setPrinter([](const QString &) {});
    next.setReporter([](const std::exception &, const QString &) {});
    next.setUpload([&written, this](std::shared_ptr<Project> project) { return fakeUpload(&written, clock, project); });
    written.full = {failing->id()};
    next.resume(*container->mainContext());
    advance(VaultSync::debounce);
    QSet<QUuid> tried;
    for (const auto &call : written.calls)
        tried << call.id;
    EXPECT_EQ(tried, (QSet<QUuid> {failing->id(), hung->id(), waiting->id()}));
    EXPECT_EQ(leftOver(), idsOf({failing})) << "the copy that failed again stays on the list";
    ASSERT_EQ(next.failures().size(), 1) << "and says so";
    EXPECT_EQ(next.failures().first().name, "Failing");
}

// Switching the backup off stops what waits: copies in their debounce, retries of failed ones;
// the list and the failures go with them.
TEST_F(VaultSyncTest, SwitchingTheBackupOffStopsTheCopiesAlreadyWaiting)
{
    chooseFolder();
    const auto waiting = addProject("Waiting");
    const auto failed = addProject("Failed");
    vault.full = {failed->id()};
    sync.schedule(failed);
    advance(3s);
    ASSERT_EQ(sync.failures().size(), 1);
    sync.schedule(waiting);
    vault.calls.clear();
    defaults.setValue(VaultSync::enabledKey(), false);
    sync.stop();
    advance(VaultSync::longestRetry);
    EXPECT_TRUE(vault.calls.isEmpty());
    EXPECT_TRUE(leftOver().isEmpty());
    EXPECT_TRUE(sync.failures().isEmpty());
    EXPECT_EQ(sync.pendingCount(), 0);
    runTask(sync.flushPending());
    EXPECT_TRUE(vault.calls.isEmpty());
}

// A profile switch waits for a hung copy only as long as a quit does, says what it waits for
// meanwhile, and leaves the copy on the old profile's list; the new profile's saves are followed.
TEST_F(VaultSyncTest, AProfileSwitchWaitsForAHungCopyOnlyUpToTheLimit)
{
    chooseFolder();
    ProfileStore profiles(std::make_shared<InMemorySecretStore>(), defaults);
    profiles.setBeforeSwitch([this]() { return sync.flushPending(VaultSync::quitLimit); });
    sync.follow(profiles);
    ModelContext &personal = *profiles.container()->mainContext();
    personal.setAutosaveDelay(std::nullopt);
    auto project = Project::make("Hung", {TargetPlatform::ios}, {LocaleCode("en-US")}, LocaleCode("en-US"), "");
    personal.insert(project);
    personal.save();
    EXPECT_TRUE(sync.hasPending(project->id())) << "the save schedules the copy";
    vault.duration = 24h;
    advance(3s);
    ASSERT_EQ(vault.calls.size(), 1);

    const Profile work = profiles.createProfile("Work", std::nullopt);
    QStringList statuses;
    QObject::connect(&sync, &VaultSync::flushStatusChanged, [this, &statuses] {
        if (const auto status = sync.flushStatus())
            statuses << *status;
    });
    bool switched = false;
    [](ProfileStore *store, QUuid id, bool *done) -> QCoro::Task<void> {
        co_await store->switchTo(id);
        *done = true;
    }(&profiles, work.id, &switched);
    // The switch begins from the event loop.
    for (int i = 0; i < 5 && !sync.flushStatus(); ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(sync.flushStatus(), "Backing up \u201CHung\u201D to your vault folder\u2026");
    advance(VaultSync::quitLimit - 100ms);
    EXPECT_FALSE(switched);
    advance(100ms);
    ASSERT_TRUE(switched);
    EXPECT_EQ(profiles.activeID(), work.id);
    EXPECT_FALSE(sync.flushStatus());
    EXPECT_EQ(statuses.value(0), "Backing up \u201CHung\u201D to your vault folder\u2026");
    EXPECT_EQ(leftOver(), idsOf({project})) << "the default profile's list keeps the cut copy";

    vault.duration = 0ms;
    ModelContext &workContext = *profiles.container()->mainContext();
    workContext.setAutosaveDelay(std::nullopt);
    auto other = Project::make("Work App", {TargetPlatform::ios}, {LocaleCode("en-US")}, LocaleCode("en-US"), "");
    workContext.insert(other);
    workContext.save();
    EXPECT_TRUE(sync.hasPending(other->id()));
    EXPECT_EQ(defaults.stringListValue(ProfileSpace::currentScopedKey(VaultSync::leftOverKey())), idsOf({other}));
}

// Runs a profile switch on by itself; `done` turns true when it ends, `refused` holds what it threw.
QCoro::Task<void> switchInBackground(ProfileStore *store, QUuid id, bool *done, QString *refused)
{
    try {
        co_await store->switchTo(id);
    } catch (const BrevanoError &error) {
        *refused = error.userMessage();
    }
    *done = true;
}

// An edit made while a switch waits for the old profile's copies is saved by the switch; its copy,
// scheduled on a store that then closes, stays on the old profile's list (it is no deleted
// project) and is made when that profile is open again.
TEST_F(VaultSyncTest, ACopyWhoseStoreClosedInASwitchStaysOnItsProfilesList)
{
    chooseFolder();
    ProfileStore profiles(std::make_shared<InMemorySecretStore>(), defaults);
    profiles.setBeforeSwitch([this]() { return sync.flushPending(VaultSync::quitLimit); });
    sync.follow(profiles);
    ModelContext &personal = *profiles.container()->mainContext();
    personal.setAutosaveDelay(std::nullopt);
    auto project = Project::make("Listing", {TargetPlatform::ios}, {LocaleCode("en-US")}, LocaleCode("en-US"), "");
    const QUuid id = project->id();
    personal.insert(project);
    personal.save();
    const Profile work = profiles.createProfile("Work", std::nullopt);

    vault.duration = 2s;
    bool switched = false;
    QString refused;
    switchInBackground(&profiles, work.id, &switched, &refused);
    for (int i = 0; i < 5 && vault.calls.isEmpty(); ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(vault.calls.size(), 1) << "the switch copies the waiting project first";
    project->setName("Listing, edited while the switch waits");
    project.reset();
    advance(2s);
    ASSERT_TRUE(switched) << refused.toStdString();
    ASSERT_EQ(profiles.activeID(), work.id);
    EXPECT_EQ(leftOver(), QStringList {id.toString(QUuid::WithoutBraces)}) << "the edit was saved and listed";

    // Its copy's time comes with the store closed: it is kept, not taken for a deleted project.
    advance(VaultSync::debounce + 2s);
    EXPECT_EQ(vault.calls.size(), 1);
    EXPECT_EQ(leftOver(), QStringList {id.toString(QUuid::WithoutBraces)});
    EXPECT_TRUE(sync.failures().isEmpty());

    // Back on the old profile, the copy is made, and the list is done with.
    switched = false;
    switchInBackground(&profiles, ProfileSpace::defaultID(), &switched, &refused);
    advance(100ms);
    ASSERT_TRUE(switched) << refused.toStdString();
    advance(VaultSync::debounce + 2s);
    ASSERT_EQ(vault.calls.size(), 2);
    EXPECT_EQ(vault.calls.last().name, "Listing, edited while the switch waits");
    EXPECT_TRUE(leftOver().isEmpty());
}

// A copy that fails inside a switch's flush, when the switch then does not go on, is still tried
// again by itself and from Retry: the profile that stays takes up its copies again.
TEST_F(VaultSyncTest, ARefusedSwitchAfterAFailedFlushKeepsTryingTheFailedCopy)
{
    chooseFolder();
    ProfileStore profiles(std::make_shared<InMemorySecretStore>(), defaults);
    profiles.setBeforeSwitch([this]() { return sync.flushPending(VaultSync::quitLimit); });
    sync.follow(profiles);
    ModelContext &personal = *profiles.container()->mainContext();
    personal.setAutosaveDelay(std::nullopt);
    const Profile work = profiles.createProfile("Work", std::nullopt);
    std::unique_ptr<ProfileLock> elsewhere;

    struct Refusal
    {
        const char *name;
        std::function<void()> during; // while the flush's copy runs
        std::function<void()> undo;
        bool throws;
    };
    const Refusal refusals[] = {
        {"a run starts meanwhile", [&] { profiles.beginBusy(); }, [&] { profiles.endBusy(); }, false},
        {"the new profile is open in another Brevano",
            [&] { elsewhere = ProfileLock::take(ProfileSpace(work.id)).lock; }, [&] { elsewhere.reset(); }, true},
    };
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        auto project = Project::make("Failing", {TargetPlatform::ios}, {LocaleCode("en-US")}, LocaleCode("en-US"), "");
        personal.insert(project);
        personal.save();
        vault.full = {project->id()};
        vault.duration = 1s;
        advance(VaultSync::debounce + 1s);
        ASSERT_EQ(sync.failures().size(), 1);

        bool switched = false;
        QString refused;
        const qsizetype before = uploadTimes(project->id()).size();
        switchInBackground(&profiles, work.id, &switched, &refused);
        for (int i = 0; i < 5 && uploadTimes(project->id()).size() == before; ++i)
            QCoreApplication::processEvents();
        ASSERT_EQ(uploadTimes(project->id()).size(), before + 1) << "the flush tries it once more";
        refusal.during();
        advance(1s);
        ASSERT_TRUE(switched);
        EXPECT_EQ(!refused.isEmpty(), refusal.throws) << refused.toStdString();
        EXPECT_EQ(profiles.activeID(), ProfileSpace::defaultID());
        refusal.undo();
        ASSERT_EQ(sync.failures().size(), 1) << "still told";

        // Tried again by itself: it fails once more, and is still told.
        advance(VaultSync::debounce + 1s);
        EXPECT_EQ(uploadTimes(project->id()).size(), before + 2);
        EXPECT_EQ(sync.failures().size(), 1);
        // Retry, once the folder has room again.
        vault.full.clear();
        sync.retryFailed();
        advance(1s + 100ms);
        EXPECT_EQ(uploadTimes(project->id()).size(), before + 3);
        EXPECT_TRUE(sync.failures().isEmpty());
        EXPECT_TRUE(leftOver().isEmpty());
    }
}

// A failed copy is kept in the profile's settings too: the next start tells it before its first
// try, until a copy succeeds; failures of projects no longer listed are not told.
TEST_F(VaultSyncTest, AFailedCopyIsToldFromTheNextStart)
{
    chooseFolder();
    const auto failing = addProject("Failing");
    const auto deleted = addProject("Deleted");
    vault.full = {failing->id(), deleted->id()};
    sync.schedule(failing);
    sync.schedule(deleted);
    advance(VaultSync::debounce);
    ASSERT_EQ(sync.failures().size(), 2);
    const QString message = sync.failures().first().message;
    container->mainContext()->remove(deleted.get());
    container->mainContext()->save();

    // The next start, before any copy is tried.
    VaultSync next;
    FakeVault written;
    written.epoch = clock->now();
    written.full = {failing->id()};
    next.setClock(clock);
    next.setDefaults(&defaults);
    next.setPrinter([](const QString &) {});
    next.setReporter([](const std::exception &, const QString &) {});
    next.setUpload([&written, this](std::shared_ptr<Project> project) { return fakeUpload(&written, clock, project); });
    int told = 0;
    QObject::connect(&next, &VaultSync::failureChanged, [&told] { ++told; });
    next.resume(*container->mainContext());
    ASSERT_EQ(next.failures().size(), 1);
    EXPECT_EQ(next.failures().first(), (VaultSync::Failure {failing->id(), "Failing", message}));
    EXPECT_GE(told, 1);
    EXPECT_TRUE(written.calls.isEmpty());
    EXPECT_EQ(defaults.value(VaultSync::failedKey())->toArray().size(), 1) << "the deleted project's went";

    // Retry works from the start; the copy getting through ends the failure, here and in the
    // settings.
    written.full.clear();
    next.retryFailed();
    advance(100ms);
    EXPECT_EQ(written.calls.size(), 1);
    EXPECT_TRUE(next.failures().isEmpty());
    EXPECT_FALSE(defaults.contains(VaultSync::failedKey()));
    EXPECT_TRUE(leftOver().isEmpty());
}

} // namespace
