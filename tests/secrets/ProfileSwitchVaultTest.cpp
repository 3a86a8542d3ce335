// A profile switch with the vault on, as a new user makes it: a new profile, its first project
// (saved and copied to the vault folder on the vault's own threads), then back to the main profile,
// asked for from inside the content the switch rebuilds.
#include "app/core/InMemorySecretStore.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/ProfileSpace.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/secrets/ICloudVault.h"
#include "app/secrets/ProjectBackupService.h"
#include "app/secrets/VaultFolder.h"
#include "app/secrets/VaultSync.h"
#include "tests/core/RunTask.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempProfile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using coretest::runTask;

namespace {

// What a window's content does with the store: it is built over the active profile and thrown
// away when another one becomes active (as the profile root does), and its profile menu asks for
// the switch from inside its own handling of the chosen entry, then goes on with itself.
class Content : public QObject
{
public:
    explicit Content(ProfileStore &store)
        : m_store(store)
    { }

    // The chosen entry's handler: the switch is asked for, and the menu then restores its own
    // state, as Qt's menu does once the action has run. (The menu drops the task; the test keeps
    // it to wait for.)
    QCoro::Task<void> chooseProfile(QUuid id)
    {
        m_delivering = true;
        QCoro::Task<void> switching = m_store.switchTo(id);
        m_delivering = false;
        ++m_delivered;
        return switching;
    }

private:
    ProfileStore &m_store;
    bool m_delivering = false;
    int m_delivered = 0;
};

class ProfileSwitchVaultTest : public testsupport::TempProfileTest
{
protected:
    void SetUp() override
    {
        // A vault folder the user chose: it is there.
        QDir().mkpath(folders.path("vault"));
        VaultFolder::choose(folders.path("vault"));
        ContainerResolver::shared().reset();
        sync.setClock(clock);
        sync.setDefaults(&UserDefaults::standard());
        sync.follow(*store);
        store->setBeforeSwitch([this] { return sync.flushPending(); });
        // The content follows the active profile, as the window's does.
        QObject::connect(store.get(), &ProfileStore::activeIDChanged, [this] {
            delete content.data();
            content = new Content(*store);
        });
        content = new Content(*store);
    }

    void TearDown() override
    {
        delete content.data();
        store.reset();
        ContainerResolver::shared().reset();
        ProfileSpace::setCurrent(ProfileSpace());
    }

    ModelContext &context() { return *store->container()->mainContext(); }

    // Lets the debounce of every scheduled copy pass on the clock, then waits for the copies.
    void letTheCopiesRun()
    {
        for (int step = 0; step < 40; ++step) {
            clock->advance(100ms);
            QCoreApplication::processEvents();
        }
        runTask(sync.flushPending());
    }

    // Waits for the task while time passes on the clock, as the copies' debounces need it to.
    void finish(QCoro::Task<void> task)
    {
        bool done = false;
        std::exception_ptr failure;
        auto waiting = [](QCoro::Task<void> inner, bool &ended, std::exception_ptr &caught) -> QCoro::Task<void> {
            try {
                co_await std::move(inner);
            } catch (...) {
                caught = std::current_exception();
            }
            ended = true;
        }(std::move(task), done, failure);
        while (!done) {
            clock->advance(100ms);
            QCoreApplication::processEvents();
            // The copies run on the vault's own threads meanwhile.
            QThread::yieldCurrentThread();
        }
        if (failure)
            std::rethrow_exception(failure);
    }

    std::shared_ptr<testsupport::ManualClock> clock = std::make_shared<testsupport::ManualClock>();
    std::unique_ptr<ProfileStore> store
        = std::make_unique<ProfileStore>(std::make_shared<InMemorySecretStore>(), UserDefaults::standard());
    VaultSync sync;
    QPointer<Content> content;
};

} // namespace

TEST_F(ProfileSwitchVaultTest, SwitchingBackFromANewProfileWithItsFirstProjectLeavesTheAskerWhole)
{
    const Profile fresh = store->createProfile(QStringLiteral("New"), std::nullopt);
    runTask(store->switchTo(fresh.id));
    ASSERT_EQ(store->activeID(), fresh.id);

    // The wizard's first project with its first release, saved, then its listing name typed.
    context().setAutosaveDelay(std::nullopt);
    auto project = Project::make(
        QStringLiteral("First"), {TargetPlatform::ios}, {LocaleCode("en-US")}, LocaleCode("en-US"), QString());
    context().insert(project);
    auto release = Release::make(QStringLiteral("1.0.0"));
    context().insert(release);
    release->setProject(project);
    context().save();
    sync.schedule(project);
    project->setName(QStringLiteral("First App"));
    sync.schedule(project);
    context().save();
    letTheCopiesRun();
    const QString copy = ProfileSpace(fresh.id).projectsFolder(folders.path("vault")) + QLatin1Char('/')
        + ProfileSpace::lowerID(project->id()) + QStringLiteral("/project.json");
    ASSERT_TRUE(QFileInfo::exists(copy)) << copy.toStdString();
    project.reset();
    release.reset();

    // Back to the main profile from the content's own menu: its handler returns before the content
    // is thrown away.
    const QPointer<Content> asker = content;
    QCoro::Task<void> switching = asker->chooseProfile(ProfileSpace::defaultID());
    EXPECT_TRUE(asker) << "torn down under its own call";
    EXPECT_EQ(store->activeID(), fresh.id) << "nothing switched yet";
    // The switch goes on from the event loop.
    runTask(std::move(switching));
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
    EXPECT_FALSE(asker) << "the old content went with its profile";
    ASSERT_TRUE(content);
    EXPECT_TRUE(ProfileSpace::current().isDefault());
    EXPECT_TRUE(context().fetch<Project>().isEmpty());

    // There again, an edit whose copy still waits for its debounce when the switch is asked for:
    // the copy is written to the new profile's vault folder before its store closes.
    runTask(content->chooseProfile(fresh.id));
    ASSERT_EQ(context().fetch<Project>().size(), 1);
    project = context().fetch<Project>().first();
    EXPECT_EQ(project->name(), QStringLiteral("First App"));
    project->setName(QStringLiteral("First App, renamed"));
    context().save();
    sync.schedule(project);
    project.reset();
    finish(content->chooseProfile(ProfileSpace::defaultID()));
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
    EXPECT_EQ(ProjectBackupService::read(QFileInfo(copy).absolutePath()).name, QStringLiteral("First App, renamed"));
}

// An edit still unsaved when the switch is asked for is saved by the switch before the old
// profile's copies go out: the vault gets the edit, and the profile has no copy left to make.
TEST_F(ProfileSwitchVaultTest, AnEditSavedByTheSwitchReachesTheVault)
{
    const Profile work = store->createProfile(QStringLiteral("Work"), std::nullopt);
    context().setAutosaveDelay(std::nullopt);
    auto project = Project::make(
        QStringLiteral("Listing"), {TargetPlatform::ios}, {LocaleCode("en-US")}, LocaleCode("en-US"), QString());
    context().insert(project);
    context().save();
    letTheCopiesRun();
    const QString copy = ProfileSpace().projectsFolder(folders.path("vault")) + QLatin1Char('/')
        + ProfileSpace::lowerID(project->id());
    ASSERT_EQ(ProjectBackupService::read(copy).name, QStringLiteral("Listing"));

    project->setName(QStringLiteral("Listing, edited"));
    ASSERT_TRUE(context().hasChanges());
    project.reset();
    finish(content->chooseProfile(work.id));
    ASSERT_EQ(store->activeID(), work.id);
    EXPECT_EQ(ProjectBackupService::read(copy).name, QStringLiteral("Listing, edited"));
    EXPECT_FALSE(UserDefaults::standard().contains(VaultSync::leftOverKey())) << "nothing left for the next start";
    EXPECT_TRUE(sync.failures().isEmpty());
}
