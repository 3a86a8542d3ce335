#include "app/secrets/VaultSync.h"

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
    }

    void TearDown() override { ProfileSpace::setCurrent(ProfileSpace()); }

    std::shared_ptr<Project> addProject()
    {
        auto project = Project::make("App", {TargetPlatform::ios}, {LocaleCode("en-US")}, LocaleCode("en-US"), "");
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
        return defaults.stringListValue(VaultSync::leftOverKey()).value_or(QStringList());
    }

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
    EXPECT_FALSE(sync.hasPending(project->id()));
    EXPECT_FALSE(sync.hasTask(project->id()));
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
    EXPECT_TRUE(leftOver().isEmpty());
    advance(VaultSync::debounce);
    EXPECT_EQ(written.calls.size(), 2);
}

// Changes not saved yet may still be dropped by the user (Quit Without Saving): a copy waits for
// them to be saved, and a quit before that leaves the copy to the next start, which reads the store.
TEST_F(VaultSyncTest, OnlySavedWorkIsCopied)
{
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
    int changes = 0;
    QObject::connect(&sync, &VaultSync::failureChanged, [&changes] { ++changes; });
    struct Case
    {
        const char *name;
        QString folder;
        std::function<void()> failure;
        std::optional<QString> shown;
    };
    const QString folder = folders.path("vault");
    const Case cases[] = {
        {"no folder chosen", QString(),
            [] { throw ICloudVault::VaultError(ICloudVault::VaultError::Kind::unavailable); }, std::nullopt},
        {"a chosen folder that is unavailable", folder,
            [] { throw ICloudVault::VaultError(ICloudVault::VaultError::Kind::unavailable); },
            ICloudVault::VaultError(ICloudVault::VaultError::Kind::unavailable).userMessage()},
        {"a full folder", folder, [] { throw BrevanoError("The vault folder is full.", "ENOSPC"); },
            QString("The vault folder is full.")},
        {"a copy that succeeds", folder, nullptr, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        defaults.setValue(VaultFolder::settingKey(), c.folder);
        vault.failure = c.failure;
        runTask(sync.uploadNow(project, project->id()));
        EXPECT_EQ(sync.failure(), c.shown);
    }
    EXPECT_EQ(changes, 3);
    vault.failure = [] { throw std::runtime_error("Disk full"); };
    runTask(sync.uploadNow(project, project->id()));
    ASSERT_TRUE(sync.failure());
    sync.clearFailure();
    EXPECT_FALSE(sync.failure());
}

} // namespace
