/*
 * Runs ProfileStore on a temporary data folder, with an in-memory keyring and a JSON settings file
 * standing in for the user's own. Keyring and settings belong to the fixture, so stores started
 * one after another, or side by side, share them as separate runs of the app would. A test
 * typically prepares or breaks that shared state, starts a store, awaits its coroutine calls, and
 * compares the store's own view with the keyring, the saved active id and the files on disk. The
 * current ProfileSpace is shared by the whole process and follows the active profile, so paths
 * asked for through static methods change with a switch.
 */
#include "app/core/PendingDeletions.h"
#include "app/core/ProfileStore.h"

#include "app/core/InMemorySecretStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/core/ProfileLock.h"
#include "tests/core/RunTask.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempProfile.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QPromise>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using Keychain = SecretStore::Keychain;
using Status = SecretStore::Status;

// Keyring service the profile records are kept under, one item per profile, with the uppercase id
// without braces as the account. The seeded items are found by loadProfiles because both sides use
// this name.
const QString profilesService = "com.vandrelstudio.vandrelstore.profiles";

// Makes the parent folders, never the last path element. Called with the path of a profile's
// folder it therefore leaves a plain file there, which is how tests build a profile whose store
// cannot be opened. An existing file is truncated and gets the new content.
void touch(const QString &path, const QByteArray &content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
}

// A file that cannot be opened reads as empty bytes, so comparing with non-empty content also
// fails when the file has gone.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

class ProfileStoreTest : public testsupport::TempProfileTest
{
protected:
    // Starting or switching may have left another profile's space as the process-wide current one;
    // without this the next test would resolve its library paths inside that profile.
    void TearDown() override { ProfileSpace::setCurrent(ProfileSpace()); }

    // Gives a new store over the same keyring and settings. Called while an earlier store is alive
    // it plays a second running instance, and it throws ProfileInUseError when both want the same
    // profile.
    std::unique_ptr<ProfileStore> start() { return std::make_unique<ProfileStore>(secrets, defaults); }

    QString base() const { return folders.dataHome() + "/VandrelStore"; }

    // Puts a record straight into the keyring, past any store. It has the form createProfile
    // writes: uppercase account, JSON data, synchronizable.
    void seedProfile(const Profile &profile)
    {
        secrets->seed(Keychain::dataProtection,
            {profilesService, profile.id.toString(QUuid::WithoutBraces).toUpper(),
                QJsonDocument(toJson(profile).toObject()).toJson(), true});
    }

    // Held here and not by a store, so the items survive when a store is destroyed and the next
    // one can load them.
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    UserDefaults defaults {folders.path("config/defaults.json")};
};

TEST_F(ProfileStoreTest, StartsOnTheDefaultProfileWithItsStore)
{
    auto store = start();
    // Nothing was seeded, so the one entry is the built-in default profile, which is listed
    // without having a keyring item.
    ASSERT_EQ(store->profiles().size(), 1);
    EXPECT_EQ(store->profiles().first(), Profile::personal());
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
    EXPECT_EQ(store->busyCount(), 0);
    ASSERT_TRUE(store->container());
    EXPECT_EQ(store->container()->storePath(), base() + "/VandrelStore-v2.store");
    EXPECT_TRUE(QFileInfo::exists(base() + "/VandrelStore-v2.store"));
    EXPECT_TRUE(ProfileSpace::current().isDefault());
    // A missing key stands for the default profile. Later tests remove the key to make the next
    // start go there.
    EXPECT_FALSE(defaults.contains("profile.activeID")) << "start does not rewrite the key";
}

// The store and the settings describe the user's apps and credentials: whatever the umask, only
// the user reads them, and a store left readable by an older run is narrowed.
TEST_F(ProfileStoreTest, StoreAndSettingsAreTheUsersAlone)
{
    // With this umask plain creation would give 0777 & ~022 = 0755 for folders and 0666 & ~022 =
    // 0644 for files, so the stricter modes expected below cannot come from the environment. The
    // umask belongs to the process and is put back at the end.
    const mode_t previous = ::umask(022);
    const auto modeOf = [](const QString &path) {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        // st_mode also carries the file type; the mask keeps just the permission bits, so the
        // results compare with plain octal modes.
        return info.st_mode & 0777;
    };
    // SQLite takes an empty file for a new database, so this stands for an existing store that
    // opens normally and is not set aside as unreadable.
    touch(base() + "/VandrelStore-v2.store", "");
    ::chmod(QFile::encodeName(base()).constData(), 0755);
    ::chmod(QFile::encodeName(base() + "/VandrelStore-v2.store").constData(), 0644);

    auto store = start();
    EXPECT_EQ(modeOf(base()), 0700u);
    EXPECT_EQ(modeOf(base() + "/VandrelStore-v2.store"), 0600u);
    // Writing a value makes the settings file reach the disk, so that its mode and its folder's
    // can be looked at.
    defaults.setValue("profile.test", true);
    EXPECT_EQ(modeOf(folders.path("config")), 0700u);
    EXPECT_EQ(modeOf(folders.path("config/defaults.json")), 0600u);
    ::umask(previous);
}

TEST_F(ProfileStoreTest, LoadingPutsTheDefaultFirstAndTheOthersOldestFirst)
{
    // The items are seeded as newer, older, default, while the expected order is default, older,
    // newer. The result thus has to come from sorting and not from the order in the keyring.
    const Profile newer {QUuid::createUuid(), "Newer", std::nullopt, QDateTime::currentDateTimeUtc()};
    const Profile older {QUuid::createUuid(), "Older", QByteArray("jpg"), newer.createdAt.addDays(-3)};
    Profile renamedDefault = Profile::personal();
    renamedDefault.name = "Me";
    seedProfile(newer);
    seedProfile(older);
    seedProfile(renamedDefault);
    // An item that does not parse is passed over and does not fail the load: four items go in,
    // three profiles come out.
    secrets->seed(Keychain::dataProtection, {profilesService, "JUNK", "{not a profile", true});

    auto loaded = ProfileStore::loadProfiles(*secrets);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), 3);
    EXPECT_EQ(loaded->at(0), renamedDefault);
    EXPECT_EQ(loaded->at(1), older);
    EXPECT_EQ(loaded->at(2), newer);

    // A failed listing gives no value at all, which callers can tell apart from a keyring that was
    // read and holds no profiles.
    secrets->setFailure(InMemorySecretStore::Operation::list, Status::locked);
    EXPECT_FALSE(ProfileStore::loadProfiles(*secrets));
    // An unreadable keyring at start lists and opens only the default profile.
    defaults.setValue("profile.activeID", newer.id.toString(QUuid::WithoutBraces).toUpper());
    // The saved id names a profile that does have an item, but the list cannot be read, so the
    // start treats it as not listed and falls back to the default.
    auto store = start();
    EXPECT_EQ(store->profiles(), QList<Profile> {Profile::personal()});
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
}

TEST_F(ProfileStoreTest, StartOpensTheSavedProfileOnlyWhenItIsListed)
{
    const Profile work {QUuid::createUuid(), "Work", std::nullopt, QDateTime::currentDateTimeUtc()};
    seedProfile(work);
    // A random id that no item carries: a saved profile that has since gone must not get an empty
    // store of its own.
    defaults.setValue("profile.activeID", QUuid::createUuid().toString(QUuid::WithoutBraces));
    // The store is a temporary and is destroyed at the end of this statement, so the start further
    // down is again the only one alive.
    EXPECT_EQ(start()->activeID(), ProfileSpace::defaultID());

    defaults.setValue("profile.activeID", work.id.toString(QUuid::WithoutBraces).toUpper());
    auto store = start();
    EXPECT_EQ(store->activeID(), work.id);
    EXPECT_EQ(ProfileSpace::current().id, work.id);
    EXPECT_EQ(store->container()->storePath(), ProfileSpace(work.id).storePath());
}

TEST_F(ProfileStoreTest, CreateAndUpdateWriteTheKeyringItem)
{
    auto store = start();
    struct Case
    {
        const char *given, *stored;
    };
    // Trimming takes white space off both ends and leaves the inside alone: the two blanks in the
    // third name stay. A name that trims to nothing, such as blank, newline, blank, becomes the
    // placeholder.
    for (const auto &c :
        {Case {"", "Untitled profile"}, Case {" \n ", "Untitled profile"}, Case {"  Side  project\n", "Side  project"}})
        EXPECT_EQ(ProfileStore::displayName(c.given), c.stored);

    const Profile created = store->createProfile("  Work ", QByteArray("pic"));
    EXPECT_EQ(created.name, "Work");
    ASSERT_EQ(store->profiles().size(), 2);
    EXPECT_EQ(store->profiles().last(), created);
    // Two profiles are listed but one item is stored, since the default profile gets no item just
    // because another is created.
    const auto items = secrets->allItems(Keychain::dataProtection);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].service, profilesService);
    EXPECT_EQ(items[0].account, created.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_TRUE(items[0].synchronizable);
    EXPECT_EQ(fromJson<Profile>(QJsonDocument::fromJson(items[0].data).object()), created);

    // No picture means the picture is taken away, not that the old one is kept. The creation time
    // has to stay as it was, because the list is ordered by it.
    store->updateProfile(created.id, "Job", std::nullopt);
    EXPECT_EQ(store->profiles().last().name, "Job");
    EXPECT_EQ(store->profiles().last().imageData, std::nullopt);
    EXPECT_EQ(store->profiles().last().createdAt, created.createdAt);
    // Loads from the keyring again, so this shows that the change was written and not merely made
    // in the store's own list.
    EXPECT_EQ(ProfileStore::loadProfiles(*secrets)->last().name, "Job");

    // An update for an id that is not listed does nothing. If it wrote an item, the unknown
    // profile would turn up at the next load; the count stays at one.
    store->updateProfile(QUuid::createUuid(), "Ghost", std::nullopt);
    EXPECT_EQ(secrets->allItems(Keychain::dataProtection).size(), 1);
}

TEST_F(ProfileStoreTest, AFailedSaveIsReportedAndLosesNothing)
{
    auto store = start();
    const Profile work = store->createProfile("Work", std::nullopt);
    // Only writing fails from here on. Listing still works, which lets the end of the test read
    // back what is stored.
    secrets->setFailure(InMemorySecretStore::Operation::write, Status::locked);

    // The refused profile must not stay in the list either: the size remains 2, the default and
    // Work.
    EXPECT_THROW(store->createProfile("Other", std::nullopt), SecretStoreError);
    EXPECT_EQ(store->profiles().size(), 2);
    // Caught by hand because the status and the text for the user are checked too; reaching the
    // line after the call is itself a failure.
    try {
        store->updateProfile(work.id, "Renamed", std::nullopt);
        ADD_FAILURE() << "a refused write must be reported";
    } catch (const SecretStoreError &error) {
        EXPECT_EQ(error.status(), Status::locked);
        EXPECT_FALSE(error.userMessage().isEmpty());
    }
    EXPECT_EQ(store->profiles().last().name, "Work");
    EXPECT_EQ(ProfileStore::loadProfiles(*secrets)->last(), work) << "the stored item is still the old one";
}

TEST_F(ProfileStoreTest, SwitchingOpensTheNewStoreAndRemembersIt)
{
    auto store = start();
    const Profile work = store->createProfile("Work", std::nullopt);
    int flushes = 0;
    // The hook is awaited before the old profile is left. Counting its calls shows whether a
    // request got as far as a real switch.
    store->setBeforeSwitch([&]() -> QCoro::Task<void> {
        ++flushes;
        co_return;
    });
    QStringList order;
    QObject::connect(store.get(), &ProfileStore::containerChanged, [&] { order << "container"; });
    QObject::connect(store.get(), &ProfileStore::activeIDChanged, [&] { order << "activeID"; });

    // Refusals: the active one, an unknown id, while busy. None of them flushes.
    QCoro::waitFor(store->switchTo(ProfileSpace::defaultID()));
    QCoro::waitFor(store->switchTo(QUuid::createUuid()));
    store->beginBusy();
    QCoro::waitFor(store->switchTo(work.id));
    store->endBusy();
    // One call more than beginBusy was made. The count stops at 0; at -1 the next run would bring
    // it to 0 and look idle, and a switch could go through in the middle of it.
    store->endBusy();
    EXPECT_EQ(store->busyCount(), 0);
    EXPECT_EQ(flushes, 0);
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());

    QCoro::waitFor(store->switchTo(work.id));
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(store->activeID(), work.id);
    EXPECT_EQ(ProfileSpace::current().id, work.id);
    // The id is spelled in two ways: lowercase in folder names, uppercase in the saved setting and
    // in the keyring account. Comparing one with the other as text would fail.
    EXPECT_EQ(store->container()->storePath(),
        base() + "/Profiles/" + ProfileSpace::lowerID(work.id) + "/VandrelStore.store");
    EXPECT_EQ(defaults.stringValue("profile.activeID"), work.id.toString(QUuid::WithoutBraces).toUpper());
    // The container is announced first, so a listener to activeIDChanged already finds the new
    // profile's container in the store.
    EXPECT_EQ(order, QStringList({"container", "activeID"}));
    EXPECT_EQ(ProfileStore::libraryFolder(), base() + "/Profiles/" + ProfileSpace::lowerID(work.id) + "/Library");
}

TEST_F(ProfileStoreTest, ARunStartingDuringTheFlushKeepsTheOldProfile)
{
    auto store = start();
    const Profile work = store->createProfile("Work", std::nullopt);
    // The store is idle when the switch is asked for and becomes busy while the hook is awaited. A
    // check made only at the start would miss this, so the busy count has to be looked at again
    // after the await.
    store->setBeforeSwitch([&]() -> QCoro::Task<void> {
        store->beginBusy();
        co_return;
    });
    int abandoned = 0;
    QObject::connect(store.get(), &ProfileStore::switchAbandoned, [&] { ++abandoned; });
    QCoro::waitFor(store->switchTo(work.id));
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
    EXPECT_TRUE(ProfileSpace::current().isDefault());
    EXPECT_EQ(abandoned, 1) << "what the flush set aside is taken up again";
}

// A switch asked for while one waits for the old profile's work: to the same profile it joins and
// hears the same outcome; to another it takes the first one's place, and the first caller hears
// nothing of how that ended. Either way the old profile's work is waited for once.
TEST_F(ProfileStoreTest, ASwitchAskedForWhileOneWaitsJoinsItOrTakesItsPlace)
{
    enum class Target { work, broken, personal };
    // Each row gives the two profiles asked for and the outcome. In the third, Work is asked for
    // first and Broken while that waits: the default stays active, the second caller alone gets
    // the exception, and one abandonment is signalled although two switches were asked for. Work
    // gets a new id in each round, so the table cannot hold it and uses a null id in its place.
    const struct
    {
        const char *name;
        Target first;
        Target second;
        QUuid expected; // null: Work
        bool firstHearsFailure;
        bool secondHearsFailure;
        int abandoned;
    } cases[] = {
        {"the same profile joins", Target::work, Target::work, {}, false, false, 0},
        {"the same profile that cannot be opened: both hear why", Target::broken, Target::broken,
            ProfileSpace::defaultID(), true, true, 1},
        {"a profile that cannot be opened takes the place; only its caller hears why", Target::work, Target::broken,
            ProfileSpace::defaultID(), false, true, 1},
        {"one that can takes the place of one that cannot", Target::broken, Target::work, {}, false, false, 0},
        {"back to the profile in use: nothing switches", Target::work, Target::personal, ProfileSpace::defaultID(),
            false, false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The keyring is not cleared between rounds, so the Work of an earlier round is still
        // listed and a left-over key would open it.
        defaults.remove(ProfileStore::activeIDKey()); // each case starts on the main profile
        auto store = start();
        const Profile work = store->createProfile("Work", std::nullopt);
        const Profile broken = store->createProfile("Broken", std::nullopt);
        // The file blocks the folder the store would be made in, so opening Broken fails although
        // it is a listed profile.
        touch(*ProfileSpace(broken.id).folder(), "a file where the profile folder belongs");
        // A gate the test opens by hand: the hook waits on its future until finish is called,
        // which holds the first switch in its waiting stage. QPromise cannot be copied, so hook
        // and test share it through a pointer.
        auto flushed = std::make_shared<QPromise<void>>();
        flushed->start();
        int flushes = 0;
        store->setBeforeSwitch([&flushes, flushed]() -> QCoro::Task<void> {
            ++flushes;
            co_await flushed->future();
        });
        int abandoned = 0;
        QObject::connect(store.get(), &ProfileStore::switchAbandoned, [&] { ++abandoned; });
        // Awaits one switch and records how it ended. The lambda captures nothing, as a coroutine
        // would reach captures through the closure; the task moves into its frame, and the
        // counters are references to locals of the round. The round must therefore not end before
        // both calls have counted themselves in ended.
        const auto asking = [](QCoro::Task<void> task, int &ended, bool &failed) -> QCoro::Task<void> {
            try {
                co_await std::move(task);
            } catch (const ProfileStoreError &) {
                failed = true;
            }
            ++ended;
        };
        int ended = 0;
        bool firstFailed = false;
        bool secondFailed = false;
        const auto idOf = [&](Target target) {
            return target == Target::work ? work.id : target == Target::broken ? broken.id : ProfileSpace::defaultID();
        };
        // The condition is tested before each wait, so one that already holds returns at once.
        // WaitForMoreEvents sleeps until something arrives and does not spin.
        const auto runEventsUntil = [](const std::function<bool()> &done) {
            while (!done())
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        };
        asking(store->switchTo(idOf(c.first)), ended, firstFailed);
        // Waits until the hook has been entered. The second request is then sure to meet a switch
        // that is already waiting, whichever way the first one gets there.
        runEventsUntil([&] { return flushes == 1; });
        asking(store->switchTo(idOf(c.second)), ended, secondFailed);
        EXPECT_TRUE(store->isSwitching());
        // Opens the gate; both callers can end only after this.
        flushed->finish();
        runEventsUntil([&] { return ended == 2; });
        // The second request starts no flush of its own, whether it joined the first or took its
        // place.
        EXPECT_EQ(flushes, 1);
        EXPECT_FALSE(store->isSwitching());
        EXPECT_EQ(store->activeID(), c.expected.isNull() ? work.id : c.expected);
        EXPECT_EQ(firstFailed, c.firstHearsFailure);
        EXPECT_EQ(secondFailed, c.secondHearsFailure);
        EXPECT_EQ(abandoned, c.abandoned);
        // Gives the profile's lock back before the next round starts a store; a round that ended
        // on the default profile would otherwise make that start throw ProfileInUseError.
        store.reset();
        ProfileSpace::setCurrent(ProfileSpace());
    }
}

// The open changes are saved before the work that must finish on the old profile, so what their
// save starts (their vault copies) is part of it; a switch whose changes cannot be saved is refused
// before that work begins.
TEST_F(ProfileStoreTest, ASwitchSavesTheOpenChangesBeforeTheWorkBeforeIt)
{
    auto store = start();
    const Profile work = store->createProfile("Work", std::nullopt);
    // Belongs to the default profile's container, which the switch closes, so it is not used after
    // that.
    ModelContext &context = *store->container()->mainContext();
    // With autosave off, a save seen during the switch comes from the switch itself and not from a
    // timer.
    context.setAutosaveDelay(std::nullopt);
    auto project = Project::make("Listing", {TargetPlatform::ios}, {LocaleCode("en-US")}, LocaleCode("en-US"), "");
    context.insert(project);
    QStringList order;
    QObject::connect(&context, &ModelContext::saved, [&] { order << "saved"; });
    store->setBeforeSwitch([&]() -> QCoro::Task<void> {
        order << "flushed";
        co_return;
    });
    int abandoned = 0;
    QObject::connect(store.get(), &ProfileStore::switchAbandoned, [&] { ++abandoned; });
    // Drops the test's own handle, so the context alone has to carry the unsaved insert through to
    // the save.
    project.reset();
    QCoro::waitFor(store->switchTo(work.id));
    EXPECT_EQ(store->activeID(), work.id);
    // The save comes before the hook. The other way round, work started by the save would fall
    // outside what the hook waits for.
    EXPECT_EQ(order, QStringList({"saved", "flushed"}));
    EXPECT_EQ(abandoned, 0);
}

TEST_F(ProfileStoreTest, ASwitchToAStoreThatCannotOpenKeepsTheOldProfile)
{
    auto store = start();
    const Profile work = store->createProfile("Work", std::nullopt);
    touch(*ProfileSpace(work.id).folder(), "a file where the profile folder belongs");
    // (QCoro's waitFor does not pass exceptions on, so the task is awaited inside a catching one.)
    bool refused = false;
    // The lambda captures nothing and gets the flag by reference, which holds because waitFor
    // returns only once the coroutine is done. The flag is set only for an exception with a
    // non-empty message, so it checks both.
    QCoro::waitFor([](QCoro::Task<void> task, bool &flag) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const ProfileStoreError &error) {
            flag = !error.userMessage().isEmpty();
        }
    }(store->switchTo(work.id), refused));
    EXPECT_TRUE(refused);
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
    EXPECT_TRUE(ProfileSpace::current().isDefault());
    EXPECT_EQ(store->container()->storePath(), base() + "/VandrelStore-v2.store");
    // The saved id changes only when a switch succeeds; had it been written earlier, the next
    // start would aim at the profile that cannot open.
    EXPECT_FALSE(defaults.contains("profile.activeID"));
}

TEST_F(ProfileStoreTest, ProjectsOfEachProfileStayInItsOwnStore)
{
    auto store = start();
    const Profile work = store->createProfile("Work", std::nullopt);
    auto project = Project::make("Personal app", {TargetPlatform::ios}, {LocaleCode("en")}, LocaleCode("en"), "");
    project->appendRelease(Release::make("1.0"));
    store->container()->mainContext()->insert(project);
    store->container()->mainContext()->save();

    QCoro::waitFor(store->switchTo(work.id));
    EXPECT_TRUE(store->container()->mainContext()->fetch<Project>().isEmpty());
    // Going back opens the default store anew from its file, so the project and its release found
    // below were read from disk and are not left over in memory.
    QCoro::waitFor(store->switchTo(ProfileSpace::defaultID()));
    const auto projects = store->container()->mainContext()->fetch<Project>();
    ASSERT_EQ(projects.size(), 1);
    EXPECT_EQ(projects.first()->name(), "Personal app");
    EXPECT_EQ(projects.first()->releases().size(), 1);
}

TEST_F(ProfileStoreTest, DeletingRemovesEverythingOfTheProfileAndNothingElse)
{
    auto store = start();
    const Profile work = store->createProfile("Work", std::nullopt);
    const Profile home = store->createProfile("Home", std::nullopt);
    const ProfileSpace workSpace(work.id);
    QList<ProfileSpace> vaultRemoved;
    // Notes the space it was called for and then fails, to show that trouble with the vault does
    // not stop the rest of the deletion.
    store->setRemoveVaultFolder([&](ProfileSpace space) -> QCoro::Task<void> {
        vaultRemoved << space;
        throw std::runtime_error("vault unreachable"); // dropped
        // Never reached, yet needed: it makes the lambda a coroutine, so the exception is kept in
        // the returned task and appears where that is awaited, not at the call.
        co_return;
    });

    QCoro::waitFor(store->switchTo(work.id));
    // A file several folders deep, so that removing the profile has to clear a tree and not just
    // an empty folder.
    touch(*workSpace.folder() + "/Library/p1/screenshots/1.png");
    for (const QString &service : {QString("com.vandrelstudio.vandrelstore.credentials"),
             QString("com.vandrelstudio.vandrelstore.credentials.meta"), QString("com.vandrelstudio.vandrelstore")}) {
        for (Keychain k : {Keychain::dataProtection, Keychain::legacy}) {
            // Each pass adds three items that differ by owner: Work's scoped one, which must go,
            // Home's scoped one and the default profile's unscoped one, which must stay.
            secrets->seed(k, {workSpace.scopedKey(service), "A", "secret", true});
            secrets->seed(k, {ProfileSpace(home.id).scopedKey(service), "A", "keep", false});
            secrets->seed(k, {service, "A", "keep", false});
        }
    }
    for (const char *key : {"iCloudBackupEnabled", "credentialSyncEnabled", "keychain.tombstoned",
             "iCloudRestoreOffered", "github.selectedAccountID", "vaultCopiesLeft", "vaultCopiesFailed"}) {
        // The same key is set twice, scoped to Work and bare. The bare one belongs to the default
        // profile, so clearing by key name without the scope would show up below.
        defaults.setValue(workSpace.scopedKey(key), true);
        defaults.setValue(key, true);
    }

    // The default profile cannot be deleted; the active one cannot while a run is busy.
    QCoro::waitFor(store->deleteProfile(Profile::personal()));
    store->beginBusy();
    // Work is active here, and deleting it would need a switch away, which a busy run forbids. The
    // call returns without an exception and leaves everything in place.
    QCoro::waitFor(store->deleteProfile(work));
    EXPECT_EQ(store->profiles().size(), 3);
    EXPECT_TRUE(QDir(*workSpace.folder()).exists());
    store->endBusy();

    // The active profile can be deleted once the store is idle; the store ends on the default
    // profile.
    QCoro::waitFor(store->deleteProfile(work));
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
    EXPECT_EQ(store->profiles().size(), 2);
    EXPECT_FALSE(QDir(*workSpace.folder()).exists());
    // One entry, although deletion was asked for three times: the two refused requests never
    // reached the vault hook.
    EXPECT_EQ(vaultRemoved, QList<ProfileSpace> {workSpace});
    for (Keychain k : {Keychain::dataProtection, Keychain::legacy}) {
        for (const auto &item : secrets->allItems(k)) {
            EXPECT_FALSE(item.service.endsWith(ProfileSpace::lowerID(work.id))) << item.service.toStdString();
            // A profile's own record has its id in the account, in uppercase, and not in the
            // service name, so the suffix check above cannot find it.
            if (item.service == profilesService) {
                EXPECT_NE(item.account, work.id.toString(QUuid::WithoutBraces).toUpper());
            }
        }
    }
    // Three services with three items each make 9 in the legacy keychain; Work's three are gone,
    // which leaves 6. The other keychain is not counted because it holds the profile records as
    // well.
    EXPECT_EQ(secrets->allItems(Keychain::legacy).size(), 6);
    for (const char *key : {"iCloudBackupEnabled", "credentialSyncEnabled", "keychain.tombstoned",
             "iCloudRestoreOffered", "github.selectedAccountID", "vaultCopiesLeft", "vaultCopiesFailed"}) {
        EXPECT_FALSE(defaults.contains(workSpace.scopedKey(key))) << key;
        EXPECT_TRUE(defaults.contains(key)) << key;
    }

    // A profile that is not active goes even while a run is busy.
    store->beginBusy();
    // Home is not active, so no switch is needed and the busy run is not disturbed.
    QCoro::waitFor(store->deleteProfile(home));
    EXPECT_EQ(store->profiles(), QList<Profile> {Profile::personal()});
    store->endBusy();
}

TEST_F(ProfileStoreTest, RefreshFallsBackWhenTheActiveProfileVanished)
{
    auto store = start();
    const Profile work = store->createProfile("Work", std::nullopt);
    QCoro::waitFor(store->switchTo(work.id));
    // Takes the record away behind the store's back; the store learns of it only through refresh.
    secrets->remove(Keychain::dataProtection, profilesService, work.id.toString(QUuid::WithoutBraces).toUpper());
    store->refresh();
    EXPECT_EQ(store->profiles().size(), 1);
    // The switch back begins from the event loop: refresh is asked for by the views it rebuilds.
    EXPECT_EQ(store->activeID(), work.id);
    // The signal cannot be missed: the switch needs the event loop to begin, and the connection is
    // made before exec runs it. The loop ends with activeIDChanged.
    QEventLoop switched;
    QObject::connect(store.get(), &ProfileStore::activeIDChanged, &switched, &QEventLoop::quit);
    switched.exec();
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
}

TEST_F(ProfileStoreTest, AnUnreadableStoreIsMovedAsideNeverDeleted)
{
    const ProfileSpace space;
    const QString path = space.storePath();
    // Bytes that do not start with SQLite's file header, so opening reports that this is no
    // database. That is lasting damage, unlike a full or read-only disk.
    touch(path, QByteArray(8192, 'x'));
    touch(path + "-wal", "wal");
    // The name starts with the store's full file name but is no part of the store. Picking the
    // files to move by prefix alone would take it along.
    touch(base() + "/VandrelStore-v2.store-notes.txt", "keep me");
    touch(base() + "/Other.store", "other");

    const auto opened = ProfileStore::makeContainer(space);
    ASSERT_TRUE(opened.container);
    ASSERT_TRUE(opened.recovery);
    EXPECT_FALSE(opened.recovery->reason.isEmpty());
    // The store and its log keep their bytes and stay a pair SQLite can open together.
    const QStringList &moved = opened.recovery->movedFiles;
    // The store and its log at the least; the list may hold further companion files.
    ASSERT_GE(moved.size(), 2);
    EXPECT_TRUE(moved[0].startsWith(path + ".unreadable-"));
    EXPECT_EQ(contentOf(moved[0]), QByteArray(8192, 'x'));
    // SQLite looks for the log under the database's name plus -wal. Both must get the same new
    // stem, or the changes in the log would be lost to anyone opening the moved store.
    EXPECT_TRUE(moved.contains(moved[0] + "-wal"));
    EXPECT_EQ(contentOf(moved[0] + "-wal"), "wal");
    EXPECT_EQ(contentOf(base() + "/VandrelStore-v2.store-notes.txt"), "keep me");
    EXPECT_EQ(contentOf(base() + "/Other.store"), "other");
    EXPECT_TRUE(opened.container->mainContext()->fetch<Project>().isEmpty());
}

TEST_F(ProfileStoreTest, AStoreThatCannotBeOpenedEvenAfreshIsAnError)
{
    // The base folder is a file: no store can be made under it.
    touch(base(), "not a folder");
    // Here the second attempt, with a fresh store, fails as well, so there is no container to
    // return and the error goes to the caller. The file in the way is neither moved nor
    // overwritten.
    EXPECT_THROW(ProfileStore::makeContainer(ProfileSpace()), ProfileStoreError);
    EXPECT_EQ(contentOf(base()), "not a folder");
}

// A store that cannot be opened for a passing reason (a full disk, a read-only folder) stays
// where it is, no empty store is made beside it, and the message names the cause and the place.
TEST_F(ProfileStoreTest, AStoreThatCannotBeOpenedForWantOfSpaceOrRightsStaysWhereItIs)
{
    // 1 << 20 is 1048576 bytes, small enough to fill quickly. It is mounted at the base folder, so
    // the store, its log and its lock file are all affected when it is full or read-only.
    testsupport::SmallDisk disk(base(), 1 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a small disk here";
    const ProfileSpace space;
    const QString path = space.storePath();
    {
        auto opened = ProfileStore::makeContainer(space);
        opened.container->mainContext()->insert(
            Project::make("Kept", {TargetPlatform::ios}, {LocaleCode("en")}, LocaleCode("en"), ""));
        opened.container->mainContext()->save();
    }
    // SQLite removes the log when the last connection closes cleanly. With no log left, the bytes
    // read next are the whole store and can be compared after each failure.
    ASSERT_FALSE(QFile::exists(path + "-wal")) << "closed cleanly, as after a normal quit";
    const QByteArray stored = contentOf(path);

    struct Case
    {
        const char *name;
        std::function<void()> breakDisk, mend;
        const char *cause;
    };
    const Case cases[] = {
        {"full disk", [&] { disk.fill(); }, [&] { disk.release(); }, "no space left on the disk"},
        {"read-only folder", [&] { ASSERT_TRUE(disk.setReadOnly(true)); },
            [&] { ASSERT_TRUE(disk.setReadOnly(false)); }, "can't be written"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.breakDisk();
        QString message;
        try {
            ProfileStore::makeContainer(space);
        } catch (const ProfileStoreError &error) {
            message = error.userMessage();
        }
        // Mended before the checks, so that the files can be read and the store reopened, and the
        // next case starts with a working disk.
        c.mend();
        EXPECT_TRUE(message.contains(c.cause)) << message.toStdString();
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(base()))) << message.toStdString();
        EXPECT_FALSE(message.contains("beside")) << message.toStdString();
        EXPECT_EQ(QDir(base()).entryList({"*unreadable*"}), QStringList());
        EXPECT_EQ(contentOf(path), stored);

        // The proof that nothing was lost: the same file opens without a recovery and still holds
        // the project.
        const auto reopened = ProfileStore::makeContainer(space);
        EXPECT_FALSE(reopened.recovery);
        const auto projects = reopened.container->mainContext()->fetch<Project>();
        ASSERT_EQ(projects.size(), 1);
        EXPECT_EQ(projects.first()->name(), "Kept");
    }
}

// One writer per profile: a second store on a profile that is open is refused; a switch takes the
// new profile's lock and lets go of the old one.
TEST_F(ProfileStoreTest, AProfileOpenElsewhereIsRefusedAndASwitchMovesTheLock)
{
    auto first = start();
    const Profile work = first->createProfile("Work", std::nullopt);
    // Both stores share the settings, and no active id is saved, so the second start aims at the
    // default profile that the first one holds.
    EXPECT_THROW(start(), ProfileInUseError);

    // Another holder on Work: switching there is refused and the default stays active and held.
    defaults.setValue("profile.activeID", work.id.toString(QUuid::WithoutBraces).toUpper());
    // Opens Work through the saved id, so two stores are alive on different profiles. Each holds
    // the lock of its own, which is what makes the switch below fail.
    auto second = start();
    ASSERT_EQ(second->activeID(), work.id);
    QString refusal;
    QCoro::waitFor([](QCoro::Task<void> task, QString &text) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const ProfileInUseError &error) {
            text = error.userMessage();
        }
    }(first->switchTo(work.id), refusal));
    EXPECT_TRUE(refusal.contains("\u201CWork\u201D")) << refusal.toStdString();
    EXPECT_EQ(first->activeID(), ProfileSpace::defaultID());
    defaults.remove("profile.activeID");
    // The refused switch must not have let go of the default profile: with the key removed this
    // start aims there and still finds it taken.
    EXPECT_THROW(start(), ProfileInUseError);

    // Once the other holder is gone the switch goes through, and the default profile is free.
    second.reset();
    QCoro::waitFor(first->switchTo(work.id));
    EXPECT_EQ(first->activeID(), work.id);
    // The switch saved Work's id. It is removed so that the next start tries the default profile,
    // whose lock is free only if the switch gave it back.
    defaults.remove("profile.activeID");
    auto onDefault = start();
    EXPECT_EQ(onDefault->activeID(), ProfileSpace::defaultID());
}

// The old profile's store closes on a switch, where a failed save could only be logged: while its
// changes cannot be saved the switch is refused and they stay, until saving works again or the
// caller chooses to switch without them.
TEST_F(ProfileStoreTest, ASwitchKeepsChangesThatCannotBeSavedUnlessTheyAreDiscarded)
{
    // In the first row the table is repaired and the switch repeated with keep, so the new name is
    // stored. In the second the table stays broken and the changes are discarded, so the stored
    // name is still Before.
    const struct Case
    {
        const char *name;
        bool repairFirst;
        ProfileStore::UnsavedChanges unsaved;
        bool stored;
    } cases[] = {
        {"saving works again", true, ProfileStore::UnsavedChanges::keep, true},
        {"switching without them", false, ProfileStore::UnsavedChanges::discard, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto store = start();
        const Profile work = store->createProfile("Work", std::nullopt);
        // Kept as a pointer to compare later: after the refusal it must be this very context,
        // still holding its changes, and not a new one opened on the same file.
        ModelContext *context = store->container()->mainContext();
        auto project = Project::make("Before", {TargetPlatform::ios}, {}, LocaleCode("en"), "");
        context->insert(project);
        context->save();
        // Changes the store through a connection of its own. The inner braces end the database
        // handle and the query before removeDatabase, which Qt asks for, as a connection still in
        // use cannot be removed properly.
        const auto rawExec = [](const QString &statement) {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
                db.setDatabaseName(ProfileSpace().storePath());
                ASSERT_TRUE(db.open());
                ASSERT_TRUE(QSqlQuery(db).exec(statement)) << statement.toStdString();
            }
            QSqlDatabase::removeDatabase("raw");
        };
        // Saving a project now fails for want of its table, while the file itself stays sound. The
        // first version was saved before this, so there is an older state to fall back to.
        rawExec("ALTER TABLE \"Project\" RENAME TO \"Moved\"");
        project->setName(QString::fromUtf8(c.name));

        QString refusal;
        try {
            // An exception from the task comes out of runTask, so an ordinary try block is enough
            // here.
            coretest::runTask(store->switchTo(work.id));
        } catch (const UnsavedChangesError &error) {
            refusal = error.userMessage();
        }
        EXPECT_FALSE(refusal.isEmpty()) << "the switch is refused with the cause";
        EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
        EXPECT_EQ(store->container()->mainContext(), context);
        EXPECT_TRUE(context->hasChanges());
        // take hands back an empty lock when somebody holds the profile, so a refused switch has
        // kept the old lock all along.
        EXPECT_FALSE(ProfileLock::take(ProfileSpace()).lock) << "the default profile is still held";

        if (c.repairFirst)
            rawExec("ALTER TABLE \"Moved\" RENAME TO \"Project\"");
        // With keep the save is tried again and has to succeed; with discard the switch goes on
        // without it.
        coretest::runTask(store->switchTo(work.id, c.unsaved));
        EXPECT_EQ(store->activeID(), work.id);
        // In the discard case the table still has its other name. It is put back before the store
        // is reopened, so that the project can be looked up.
        if (!c.repairFirst)
            rawExec("ALTER TABLE \"Moved\" RENAME TO \"Project\"");
        const auto reopened = ProfileStore::makeContainer(ProfileSpace());
        const auto stored = reopened.container->mainContext()->find<Project>(project->id());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->name(), c.stored ? QString::fromUtf8(c.name) : QStringLiteral("Before"));
        // The switch saved Work's id, and the next case has to start on the default profile again.
        defaults.remove("profile.activeID");
    }
}

// A profile that another running Brevano has open is not deleted from under it: nothing of it goes
// until that Brevano has let go.
TEST_F(ProfileStoreTest, AProfileOpenElsewhereIsNotDeleted)
{
    auto first = start();
    const Profile work = first->createProfile("Work", std::nullopt);
    const ProfileSpace workSpace(work.id);
    defaults.setValue("profile.activeID", work.id.toString(QUuid::WithoutBraces).toUpper());
    // Takes Work's lock by way of the saved id, while the first store stays on the default
    // profile.
    auto other = start();
    ASSERT_EQ(other->activeID(), work.id);

    QString refusal;
    QCoro::waitFor([](QCoro::Task<void> task, QString &text) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const ProfileInUseError &error) {
            text = error.userMessage();
        }
    }(first->deleteProfile(work), refusal));
    EXPECT_TRUE(refusal.contains("\u201CWork\u201D")) << refusal.toStdString();
    EXPECT_EQ(first->profiles().size(), 2);
    EXPECT_TRUE(QFileInfo::exists(workSpace.storePath()));
    EXPECT_EQ(other->container()->mainContext()->fetch<Project>().size(), 0) << "its store still opens and reads";
    // The keyring record is still there too: the default profile and Work. A refusal that came
    // after removing the record would leave a folder no profile owns.
    EXPECT_EQ(ProfileStore::loadProfiles(*secrets)->size(), 2);

    // Destroying the store releases Work's lock, and the same request now goes through.
    other.reset();
    QCoro::waitFor(first->deleteProfile(work));
    EXPECT_EQ(first->profiles(), QList<Profile> {Profile::personal()});
    EXPECT_FALSE(QDir(*workSpace.folder()).exists());
}

// A profile whose folder is not a folder of its own (a link put in its place, a file, a folder of
// another user) is not deleted: the user is told, and nothing it leads to is touched.
TEST_F(ProfileStoreTest, AProfileWhoseFolderIsNotItsOwnIsNotDeleted)
{
    auto store = start();
    const Profile work = store->createProfile("Work", std::nullopt);
    const QString folder = *ProfileSpace(work.id).folder();
    const QString user = folders.path("user");
    QDir().mkpath(user);
    // Stands for the user's own data behind the link. A deletion that followed the link would
    // remove it.
    QFile canary(user + "/keep.txt");
    ASSERT_TRUE(canary.open(QIODevice::WriteOnly));
    canary.close();
    // The link can be made only where nothing stands, so a folder already made for the profile
    // goes first; the parent is then made sure of.
    QDir(folder).removeRecursively();
    QDir().mkpath(QFileInfo(folder).absolutePath());
    ASSERT_TRUE(QFile::link(user, folder));

    QString refusal;
    QCoro::waitFor([](QCoro::Task<void> task, QString &text) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const ProfileStoreError &error) {
            text = error.userMessage();
        }
    }(store->deleteProfile(work), refusal));
    EXPECT_TRUE(refusal.startsWith("\u201CWork\u201D wasn't deleted: what stands at its folder")) << refusal.toStdString();
    EXPECT_EQ(store->profiles().size(), 2);
    EXPECT_TRUE(QFileInfo::exists(user + "/keep.txt"));
    EXPECT_TRUE(QFileInfo(folder).isSymLink());
    // The folder has to be checked before the deletion is recorded and before the lock is taken. A
    // record could let the deletion be taken up later, and a lock file would be written into the
    // folder the link leads to.
    EXPECT_FALSE(defaults.contains(PendingDeletions::recordKey())) << "nothing written down";
    EXPECT_FALSE(QFileInfo::exists(user + "/VandrelStore.store.lock")) << "no lock taken through the link";
}

// A start that cannot take the lock for want of space or rights says so, as the store's opening
// would; it never claims that Brevano is already running. The files stay as they are.
TEST_F(ProfileStoreTest, AStartOnAFullOrReadOnlyDiskSaysSoNeverAlreadyRunning)
{
    testsupport::SmallDisk disk(base(), 1 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a small disk here";
    start().reset(); // a clean run: its store and lock file stay
    // The lock file lies beside the store and stays after a run. Its presence therefore does not
    // mean that the profile is in use.
    const QString lockFile = ProfileSpace().storePath() + ".lock";
    ASSERT_TRUE(QFileInfo(lockFile).isFile());

    struct Case
    {
        const char *name;
        std::function<void()> breakDisk, mend;
        const char *cause;
    };
    const Case cases[] = {
        {"full disk", [&] { disk.fill(); }, [&] { disk.release(); }, "no space left on the disk"},
        {"read-only folder", [&] { ASSERT_TRUE(disk.setReadOnly(true)); },
            [&] { ASSERT_TRUE(disk.setReadOnly(false)); }, "can't be written"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Two ways to fail are covered: opening a lock file that exists and creating one that does
        // not. On a full disk the first may still work, and then the store's opening has to report
        // the cause.
        for (bool withLockFile : {true, false}) {
            SCOPED_TRACE(withLockFile ? "lock file there" : "no lock file");
            // Removed while the disk still works; on the read-only one this would fail.
            if (!withLockFile)
                QFile::remove(lockFile);
            const QByteArray stored = contentOf(ProfileSpace().storePath());
            c.breakDisk();
            QString message;
            // The first handler that fits is used, so the in-use error is listed first and counts
            // as a failure even where it is also a ProfileStoreError.
            try {
                start();
            } catch (const ProfileInUseError &error) {
                ADD_FAILURE() << "told in use: " << error.userMessage().toStdString();
            } catch (const ProfileStoreError &error) {
                message = error.userMessage();
            }
            c.mend();
            EXPECT_TRUE(message.contains(c.cause)) << message.toStdString();
            EXPECT_TRUE(message.contains(QDir::toNativeSeparators(base()))) << message.toStdString();
            EXPECT_EQ(QDir(base()).entryList({"*unreadable*"}), QStringList());
            EXPECT_EQ(contentOf(ProfileSpace().storePath()), stored);
            // Besides showing that a mended disk is enough, this start makes the lock file again,
            // which the next case expects to find in its first round.
            EXPECT_NO_THROW(start());
        }
    }
}

// A store written by a newer Brevano is neither set aside nor opened: the start is refused with
// that reason and every file stays.
TEST_F(ProfileStoreTest, AStoreOfANewerBrevanoIsLeftAloneAndSaysSo)
{
    const QString path = ProfileSpace().storePath();
    {
        // Closed at the end of the block, so that the version can then be changed through a
        // separate connection.
        auto store = start();
        store->container()->mainContext()->insert(
            Project::make("Kept", {TargetPlatform::ios}, {LocaleCode("en")}, LocaleCode("en"), ""));
        store->container()->mainContext()->save();
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "newer");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        // Marks the store with a schema version above the one this build writes. The database is
        // otherwise intact, so the refusal can only come from the version.
        ASSERT_TRUE(QSqlQuery(db).exec("UPDATE brevano_meta SET value = '2.0.0' WHERE key = 'schemaVersion'"));
    }
    QSqlDatabase::removeDatabase("newer");
    // Read after the change and after the connection is gone, so a start that writes even a little
    // to the file is noticed.
    const QByteArray stored = contentOf(path);

    QString message;
    try {
        start();
    } catch (const ProfileStoreError &error) {
        message = error.userMessage();
    }
    EXPECT_TRUE(message.contains("written by a newer version of Brevano")) << message.toStdString();
    EXPECT_TRUE(message.contains("\u201C" + QDir::toNativeSeparators(path) + "\u201D")) << "the file is named, as the other start texts do";
    EXPECT_FALSE(message.contains("damaged")) << message.toStdString();
    EXPECT_EQ(QDir(base()).entryList({"*unreadable*"}), QStringList());
    EXPECT_EQ(contentOf(path), stored);
}

TEST_F(ProfileStoreTest, ProjectFoldersFollowTheCurrentSpace)
{
    auto project = Project::make("P", {TargetPlatform::ios}, {}, LocaleCode("en"), "");
    // The path is worked out from the current space and the project's id alone; the project is in
    // no store here.
    EXPECT_EQ(ProfileStore::projectFolder(*project), base() + "/Library/" + ProfileSpace::lowerID(project->id()));
    // Given in uppercase on purpose: the path expected below has it in lowercase.
    const QUuid other("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    ProfileSpace::setCurrent(ProfileSpace(other));
    EXPECT_EQ(ProfileStore::projectFolder(*project),
        base() + "/Profiles/3f2504e0-4f89-11d3-9a0c-0305e82c3301/Library/" + ProfileSpace::lowerID(project->id()));
    // Asking for a path creates nothing, so paths can be worked out for a space that has never
    // been opened.
    EXPECT_FALSE(QDir(ProfileStore::libraryFolder()).exists());
}

TEST_F(ProfileStoreTest, DeviceFoldersOfEarlierLayoutsAreFoldedIn)
{
    const QString project = folders.path("project");
    const QString source = project + "/screenshots/source";
    touch(source + "/iphone-6.9/en-US/1.png", "new-69");
    // A hidden file must not keep the old folder from being removed: a listing that left it out
    // would take the folder for empty and then fail to delete it.
    touch(source + "/iphone-6.9/en-US/.DS_Store", "hidden");
    touch(source + "/iphone-6.7/en-US/1.png", "old-67");
    touch(source + "/iphone-6.7/en-US/2.png", "old-67-2");
    touch(source + "/iphone-6.7/de-DE/1.png", "de");
    touch(project + "/videos/ipad-13/en-US/a.mov", "video");
    // Here the current folder exists beforehand, so the old one can only be merged into it: 1.png
    // is in both and the current one stays, 2.png is missing and is moved in.
    touch(project + "/screenshots/rendered/tv/en-US/1.png", "tv-current");
    touch(project + "/screenshots/rendered/tv-4k/en-US/1.png", "tv-old");
    touch(project + "/screenshots/rendered/tv-4k/en-US/2.png", "tv-old-2");
    touch(folders.path("elsewhere/en-US/1.png"), "outside");
    QDir().mkpath(source);
    // Has the name of an old device folder but leads outside the project. Merging it would move
    // files that are not the project's.
    QFile::link(folders.path("elsewhere"), source + "/mac-2880");

    ProfileStore::migrateDeviceFolders(project);

    // The first old iPhone folder visited becomes "iphone"; the other is merged in, existing files win.
    EXPECT_FALSE(QDir(source + "/iphone-6.9").exists());
    EXPECT_FALSE(QDir(source + "/iphone-6.7").exists());
    // Both old folders have a 1.png, and which is visited first is left open, so either content is
    // right. It is kept to check that a second run does not swap it.
    const QByteArray first = contentOf(source + "/iphone/en-US/1.png");
    EXPECT_TRUE(first == "new-69" || first == "old-67");
    // Only the 6.7 folder had this file, so it arrives in either order: by the rename or by the
    // merge.
    EXPECT_EQ(contentOf(source + "/iphone/en-US/2.png"), "old-67-2");
    EXPECT_EQ(contentOf(source + "/iphone/de-DE/1.png"), "de");
    EXPECT_EQ(contentOf(project + "/videos/ipad/en-US/a.mov"), "video");
    EXPECT_EQ(contentOf(project + "/screenshots/rendered/tv/en-US/1.png"), "tv-current");
    EXPECT_EQ(contentOf(project + "/screenshots/rendered/tv/en-US/2.png"), "tv-old-2");
    EXPECT_FALSE(QDir(project + "/screenshots/rendered/tv-4k").exists());
    // A linked old folder is left alone, and what it points at is untouched.
    EXPECT_TRUE(QFileInfo(source + "/mac-2880").isSymLink());
    EXPECT_EQ(contentOf(folders.path("elsewhere/en-US/1.png")), "outside");

    // A second run changes nothing.
    const QStringList before = QDir(source + "/iphone/en-US").entryList(QDir::Files | QDir::Hidden);
    ProfileStore::migrateDeviceFolders(project);
    EXPECT_EQ(QDir(source + "/iphone/en-US").entryList(QDir::Files | QDir::Hidden), before);
    // The content is compared as well, since a second run that overwrote the file would leave the
    // list of names unchanged.
    EXPECT_EQ(contentOf(source + "/iphone/en-US/1.png"), first);

    // A project without old folders, or without a folder at all, is left as it is.
    ProfileStore::migrateDeviceFolders(folders.path("missing"));
    // A missing project folder is not created on the way.
    EXPECT_FALSE(QDir(folders.path("missing")).exists());
}

TEST_F(ProfileStoreTest, PictureDataMakesASmallJpeg)
{
    QImage image(1000, 500, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString png = folders.path("pic.png");
    ASSERT_TRUE(image.save(png));
    const auto data = ProfileStore::pictureData(png);
    ASSERT_TRUE(data);
    // The two bytes that open a JPEG file, so the PNG was encoded anew and not passed through.
    EXPECT_TRUE(data->startsWith("\xff\xd8"));
    const QImage thumb = QImage::fromData(*data);
    // The longer side is brought to 256 and the other follows in proportion: 500 * 256 / 1000 =
    // 128.
    EXPECT_EQ(thumb.size(), QSize(256, 128));

    // A file that is no picture and one that does not exist give the same answer, no value, and
    // neither throws.
    touch(folders.path("notes.txt"), "hello");
    EXPECT_EQ(ProfileStore::pictureData(folders.path("notes.txt")), std::nullopt);
    EXPECT_EQ(ProfileStore::pictureData(folders.path("absent.png")), std::nullopt);
}

} // namespace
