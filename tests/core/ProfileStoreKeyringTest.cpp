#include "app/core/InMemorySecretStore.h"
#include "app/core/PendingDeletions.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/SecretRead.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/ModelContainer.h"
#include "tests/core/RunTask.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempProfile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <gtest/gtest.h>
#include <iostream>
#include <unistd.h>

// A keyring that is locked, asks for its password or does not answer is never read as one without
// the profile in use: the profile waits, the main profile opens meanwhile, and the waiting one opens
// as soon as the keyring answers with it.
namespace {

using Keychain = SecretStore::Keychain;
using Status = SecretStore::Status;
using Answer = InMemorySecretStore::UnlockAnswer;
using coretest::runTask;

const QString profilesService = "com.vandrelstudio.vandrelstore.profiles";

QString account(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

class ProfileStoreKeyringTest : public testsupport::TempProfileTest
{
protected:
    void SetUp() override
    {
        secrets->seed(Keychain::dataProtection,
            {profilesService, account(work.id), QJsonDocument(toJson(work).toObject()).toJson(), true});
        // Work was in use when Brevano last ran: its store, a file of its own and a scoped setting.
        ProfileStore::makeContainer(ProfileSpace(work.id));
        QFile file(ProfileSpace(work.id).rootFolder() + "/Library/kept.txt");
        QDir().mkpath(QFileInfo(file).absolutePath());
        file.open(QIODevice::WriteOnly);
        file.write("kept");
        file.close();
        defaults.setValue(ProfileSpace(work.id).scopedKey("credentialSyncEnabled"), true);
        defaults.setValue(ProfileStore::activeIDKey(), account(work.id));
    }
    void TearDown() override
    {
        ProfileSpace::setCurrent(ProfileSpace());
        KeyringAnswers::shared().note(Status::success);
    }

    std::unique_ptr<ProfileStore> start() { return std::make_unique<ProfileStore>(secrets, defaults, clock); }

    // Nothing of Work went while it waited.
    void expectWorkKept()
    {
        EXPECT_EQ(defaults.stringValue(ProfileStore::activeIDKey()), account(work.id));
        EXPECT_TRUE(QFile::exists(ProfileSpace(work.id).storePath()));
        EXPECT_TRUE(QFile::exists(ProfileSpace(work.id).rootFolder() + "/Library/kept.txt"));
        EXPECT_EQ(defaults.boolValue(ProfileSpace(work.id).scopedKey("credentialSyncEnabled")), true);
        secrets->setLocked(false);
        const bool wasNotAnswering = secrets->state() == Status::notAnswering;
        secrets->setNotAnswering(false);
        QByteArray data;
        EXPECT_EQ(secrets->find(Keychain::dataProtection, profilesService, account(work.id), data), Status::success);
        secrets->setNotAnswering(wasNotAnswering);
    }

    // Runs the event loop until the store has switched (a switch begins from the event loop).
    static void waitForSwitch(ProfileStore &store)
    {
        QEventLoop loop;
        QTimer bound; // a failure ends the wait rather than hanging the run
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&store, &ProfileStore::activeIDChanged, &loop, &QEventLoop::quit);
        bound.start(60'000);
        loop.exec();
    }

    const Profile work {QUuid::createUuid(), "Work", std::nullopt, QDateTime::currentDateTimeUtc()};
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<testsupport::ManualClock> clock = std::make_shared<testsupport::ManualClock>();
    UserDefaults defaults {folders.path("config/defaults.json")};
};

TEST_F(ProfileStoreKeyringTest, ALockedKeyringAtStartKeepsTheProfileWaitingAndItOpensAfterTheUnlock)
{
    secrets->setLocked(true);
    auto store = start();
    // The main profile is open so the user can work; Work waits and is named as soon as it can be.
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
    ASSERT_TRUE(store->waitingProfile());
    EXPECT_EQ(store->waitingProfile()->id, work.id);
    EXPECT_EQ(store->waitingProfile()->name, std::nullopt);
    EXPECT_EQ(store->waitingProfile()->reason, Status::locked);
    EXPECT_EQ(store->listStatus(), Status::locked);
    EXPECT_EQ(defaults.stringValue(ProfileStore::activeIDKey()), account(work.id)) << "not rewritten at start";
    EXPECT_EQ(secrets->unlockPrompts(), 0) << "the store asks only once the window is there";

    runTask(store->retryKeyring());
    EXPECT_EQ(secrets->unlockPrompts(), 1);
    EXPECT_EQ(store->activeID(), work.id);
    EXPECT_FALSE(store->waitingProfile());
    EXPECT_EQ(store->listStatus(), Status::success);
    EXPECT_EQ(store->profiles().size(), 2);
    EXPECT_EQ(store->container()->storePath(), ProfileSpace(work.id).storePath());
    expectWorkKept();
}

// A cancelled prompt leaves the profile waiting, saying why; unlocking the keyring later, outside
// Brevano, is enough: each of the quiet checks opens it.
TEST_F(ProfileStoreKeyringTest, ACancelledUnlockWaitsUntilTheKeyringIsUnlockedLater)
{
    struct Case
    {
        const char *check;
        std::function<void(ProfileStore &, testsupport::ManualClock &)> run;
    };
    const Case cases[] = {
        {"the switcher's refresh", [](ProfileStore &store, testsupport::ManualClock &) { store.refresh(); }},
        {"the timer",
            [](ProfileStore &, testsupport::ManualClock &clock) { clock.advance(ProfileStore::recheckInterval); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.check);
        secrets->setLocked(true);
        secrets->setUnlockAnswer(Answer::cancels);
        auto store = start();
        runTask(store->retryKeyring());
        EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
        ASSERT_TRUE(store->waitingProfile());
        EXPECT_EQ(store->waitingProfile()->reason, Status::locked);
        EXPECT_FALSE(store->isUnlocking());
        // While it stays locked the checks change nothing and ask for no password.
        clock->advance(ProfileStore::recheckInterval);
        store->refresh();
        EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
        EXPECT_EQ(secrets->unlockPrompts(), 1);
        expectWorkKept(); // (unlocks the keyring)
        secrets->setLocked(false);

        c.run(*store, *clock);
        if (store->activeID() != work.id)
            waitForSwitch(*store);
        EXPECT_EQ(store->activeID(), work.id);
        EXPECT_FALSE(store->waitingProfile());
        EXPECT_EQ(secrets->unlockPrompts(), 1);
        store.reset();
        ProfileSpace::setCurrent(ProfileSpace());
        defaults.setValue(ProfileStore::activeIDKey(), account(work.id));
        secrets = std::make_shared<InMemorySecretStore>();
        secrets->seed(Keychain::dataProtection,
            {profilesService, account(work.id), QJsonDocument(toJson(work).toObject()).toJson(), true});
    }
}

TEST_F(ProfileStoreKeyringTest, AKeyringThatDoesNotAnswerKeepsTheProfileWaitingWithoutAPrompt)
{
    secrets->setNotAnswering(true);
    auto store = start();
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
    ASSERT_TRUE(store->waitingProfile());
    EXPECT_EQ(store->waitingProfile()->reason, Status::notAnswering);
    runTask(store->retryKeyring());
    clock->advance(ProfileStore::recheckInterval);
    EXPECT_EQ(secrets->unlockPrompts(), 0) << "a keyring that does not answer cannot show a prompt";
    EXPECT_EQ(store->waitingProfile()->reason, Status::notAnswering);
    expectWorkKept();

    // It answers again, locked now: the profile still waits, for the unlock.
    secrets->setNotAnswering(false);
    secrets->setLocked(true);
    clock->advance(ProfileStore::recheckInterval);
    ASSERT_TRUE(store->waitingProfile());
    EXPECT_EQ(store->waitingProfile()->reason, Status::locked);
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());

    secrets->setLocked(false);
    clock->advance(ProfileStore::recheckInterval);
    if (store->activeID() != work.id)
        waitForSwitch(*store);
    EXPECT_EQ(store->activeID(), work.id);
}

// While the prompt is open the window says so; a second request joins it rather than raising
// another prompt.
TEST_F(ProfileStoreKeyringTest, OnePromptServesEveryRequestWhileItIsOpen)
{
    secrets->setLocked(true);
    secrets->setUnlockAnswer(Answer::waits);
    auto store = start();
    auto first = store->retryKeyring();
    EXPECT_TRUE(store->isUnlocking());
    std::optional<Status> second;
    auto joining = [](ProfileStore &s, std::optional<Status> &answer) -> QCoro::Task<void> {
        answer = co_await s.openKeyring();
    }(*store, second);
    EXPECT_EQ(secrets->unlockPrompts(), 1);
    EXPECT_FALSE(second);

    secrets->answerUnlock(Answer::unlocks);
    runTask(std::move(first));
    runTask(std::move(joining));
    EXPECT_EQ(second, Status::success);
    EXPECT_FALSE(store->isUnlocking());
    EXPECT_EQ(store->activeID(), work.id);
    EXPECT_EQ(secrets->unlockPrompts(), 1);
}

// The keyring answers and no longer holds the profile (deleted on another computer): the wait ends
// and the main profile stays open, as for any saved profile that is gone.
TEST_F(ProfileStoreKeyringTest, AWaitingProfileTheKeyringNoLongerHoldsStopsWaiting)
{
    secrets->setLocked(true);
    auto store = start();
    secrets->setLocked(false);
    secrets->remove(Keychain::dataProtection, profilesService, account(work.id));
    store->refresh();
    EXPECT_FALSE(store->waitingProfile());
    EXPECT_EQ(store->listStatus(), Status::success);
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
}

// A keyring that locks, or stops answering, while Brevano runs is no sign the profiles are gone:
// the list and the open profile stay.
TEST_F(ProfileStoreKeyringTest, RefreshOnAKeyringThatCannotAnswerKeepsTheListAndTheProfile)
{
    const struct
    {
        const char *name;
        std::function<void(InMemorySecretStore &, bool)> set;
        Status status;
    } cases[] = {
        {"locked", [](InMemorySecretStore &s, bool on) { s.setLocked(on); }, Status::locked},
        {"not answering", [](InMemorySecretStore &s, bool on) { s.setNotAnswering(on); }, Status::notAnswering},
    };
    auto store = start();
    ASSERT_EQ(store->activeID(), work.id);
    const QList<Profile> listed = store->profiles();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.set(*secrets, true);
        store->refresh();
        EXPECT_EQ(store->profiles(), listed);
        EXPECT_EQ(store->listStatus(), c.status);
        QCoreApplication::processEvents();
        EXPECT_EQ(store->activeID(), work.id) << "no fallback to the main profile";
        EXPECT_FALSE(store->waitingProfile());
        c.set(*secrets, false);
        clock->advance(ProfileStore::recheckInterval);
        EXPECT_EQ(store->listStatus(), Status::success);
    }
    EXPECT_EQ(store->activeID(), work.id);
}

// Creating, renaming and deleting write the keyring: a locked one refuses without a prompt of its
// own; `openKeyring` asks for the unlock first, and nothing is written or erased while it stays
// locked.
TEST_F(ProfileStoreKeyringTest, ProfileChangesWaitForTheUnlockAndChangeNothingWhileLocked)
{
    auto store = start();
    const QList<Profile> listed = store->profiles();
    QCoro::waitFor(store->switchTo(ProfileSpace::defaultID()));
    secrets->setLocked(true);
    secrets->setUnlockAnswer(Answer::cancels);

    EXPECT_THROW(store->createProfile("Side", std::nullopt), SecretStoreError);
    EXPECT_THROW(store->updateProfile(work.id, "Renamed", std::nullopt), SecretStoreError);
    try {
        runTask(store->deleteProfile(work));
        ADD_FAILURE() << "deleted with a locked keyring";
    } catch (const SecretStoreError &error) {
        EXPECT_EQ(error.status(), Status::locked);
    }
    EXPECT_EQ(store->profiles(), listed);
    EXPECT_EQ(secrets->unlockPrompts(), 0);
    EXPECT_TRUE(QFile::exists(ProfileSpace(work.id).rootFolder() + "/Library/kept.txt"));

    EXPECT_EQ(runTask(store->openKeyring()), Status::locked);
    EXPECT_EQ(secrets->unlockPrompts(), 1);
    secrets->setUnlockAnswer(Answer::unlocks);
    EXPECT_EQ(runTask(store->openKeyring()), Status::success);
    const Profile side = store->createProfile("Side", std::nullopt);
    EXPECT_EQ(store->profiles().last(), side);
    EXPECT_EQ(runTask(store->openKeyring()), Status::success);
    EXPECT_EQ(secrets->unlockPrompts(), 2) << "an open keyring is not asked again";
}

// Brevano's own prompt is open and the user unlocks the keyring elsewhere (its own tool, a login):
// the five-second check and coming back to the window (the switcher's refresh) both see it, the
// prompt's askers are answered, and the waiting profile opens.
TEST_F(ProfileStoreKeyringTest, AnUnlockMadeElsewhereWhileThePromptIsOpenOpensTheProfile)
{
    const struct
    {
        const char *check;
        std::function<void(ProfileStore &, testsupport::ManualClock &)> run;
    } cases[] = {
        {"the five-second check",
            [](ProfileStore &, testsupport::ManualClock &clock) { clock.advance(ProfileStore::recheckInterval); }},
        {"the application becoming active", [](ProfileStore &store, testsupport::ManualClock &) { store.refresh(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.check);
        secrets = std::make_shared<InMemorySecretStore>();
        secrets->seed(Keychain::dataProtection,
            {profilesService, account(work.id), QJsonDocument(toJson(work).toObject()).toJson(), true});
        secrets->setLocked(true);
        secrets->setUnlockAnswer(Answer::waits);
        auto store = start();
        auto asking = store->retryKeyring();
        ASSERT_TRUE(store->isUnlocking());
        // Still locked: the checks go on while the prompt is open, and change nothing.
        clock->advance(ProfileStore::recheckInterval);
        EXPECT_TRUE(secrets->unlockPending());
        EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());

        secrets->setLocked(false); // elsewhere
        c.run(*store, *clock);
        EXPECT_FALSE(secrets->unlockPending()) << "the prompt's askers are answered";
        EXPECT_EQ(secrets->unlocksSeenElsewhere(), 1);
        runTask(std::move(asking));
        if (store->activeID() != work.id)
            waitForSwitch(*store);
        EXPECT_EQ(store->activeID(), work.id);
        EXPECT_FALSE(store->waitingProfile());
        EXPECT_FALSE(store->isUnlocking());
        EXPECT_EQ(secrets->unlockPrompts(), 1);
        store.reset();
        ProfileSpace::setCurrent(ProfileSpace());
        defaults.setValue(ProfileStore::activeIDKey(), account(work.id));
    }
}

// After a good start, a read that cannot tell (the keyring locked or stopped answering while
// Brevano runs) starts the quiet checks, though no profile waits and the list is whole; the check
// that finds the keyring answering says so, and every screen reads again.
TEST_F(ProfileStoreKeyringTest, AReadThatCannotTellIsWatchedUntilTheKeyringAnswers)
{
    const struct
    {
        const char *name;
        std::function<void(InMemorySecretStore &, bool)> set;
        Status status;
    } cases[] = {
        {"locked", [](InMemorySecretStore &s, bool on) { s.setLocked(on); }, Status::locked},
        {"not answering", [](InMemorySecretStore &s, bool on) { s.setNotAnswering(on); }, Status::notAnswering},
    };
    auto store = start();
    ASSERT_EQ(store->activeID(), work.id);
    int answeredAgain = 0;
    // Heard only while this test runs: the answers are the process's, and later tests change them too.
    QObject listening;
    QObject::connect(&KeyringAnswers::shared(), &KeyringAnswers::answeredAgain, &listening, [&] { ++answeredAgain; });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        answeredAgain = 0;
        c.set(*secrets, true);
        EXPECT_TRUE(secrets->lookup(Keychain::dataProtection, "some.screen", "A").cannotTell());
        QCoreApplication::processEvents(); // the doubt is heard
        clock->advance(ProfileStore::recheckInterval);
        EXPECT_EQ(KeyringAnswers::shared().doubt(), c.status);
        EXPECT_EQ(store->listStatus(), Status::success) << "the list stays as it was";

        c.set(*secrets, false);
        clock->advance(ProfileStore::recheckInterval);
        EXPECT_FALSE(KeyringAnswers::shared().inDoubt());
        QCoreApplication::processEvents();
        EXPECT_EQ(answeredAgain, 1);
        EXPECT_EQ(secrets->unlockPrompts(), 0) << "the checks never prompt";
    }
    EXPECT_EQ(store->activeID(), work.id);
}

// A desktop whose Secret Service has no keyring yet: the store says so rather than "no secrets",
// never makes one by itself, and making one is the user's choice, told as it went.
TEST_F(ProfileStoreKeyringTest, WithoutAKeyringCreatingOneIsTheUsersChoice)
{
    secrets->setNoKeyring(true);
    auto store = start();
    EXPECT_EQ(store->listStatus(), Status::success);
    EXPECT_TRUE(store->keyring().hasNoKeyring());
    EXPECT_EQ(secrets->write(Keychain::dataProtection, {"some.screen", "A", "token", true}), Status::noKeyring);
    clock->advance(ProfileStore::recheckInterval);
    EXPECT_EQ(secrets->unlockPrompts(), 0) << "no keyring is made without the user";

    secrets->setUnlockAnswer(Answer::cancels);
    EXPECT_EQ(runTask(store->openKeyring()), Status::noKeyring);
    EXPECT_TRUE(store->keyring().creationDeclined());
    EXPECT_TRUE(store->keyring().hasNoKeyring());

    secrets->setUnlockAnswer(Answer::unlocks);
    runTask(store->retryKeyring());
    EXPECT_EQ(secrets->unlockPrompts(), 2);
    EXPECT_FALSE(store->keyring().creationDeclined());
    EXPECT_FALSE(store->keyring().hasNoKeyring());
    EXPECT_EQ(secrets->write(Keychain::dataProtection, {"some.screen", "A", "token", true}), Status::success);
}

// Deleting a profile while the keyring locks partway: its own item goes first and nothing else is
// touched while it stays; once it is gone every other removal is tried, and success is reported
// only when everything went.
TEST_F(ProfileStoreKeyringTest, ADeletionThatTheKeyringInterruptsSaysWhatWasLeft)
{
    // A secret of the profile under the service that is removed last.
    const QString scoped = ProfileSpace(work.id).scopedKey("com.vandrelstudio.vandrelstore");
    enum class Outcome { nothingRemoved, leftovers, allGone };
    const struct
    {
        int lockAfter; // keyring calls of the deletion that go through before it locks
        Outcome outcome;
    } cases[] = {{0, Outcome::nothingRemoved}, {1, Outcome::leftovers}, {4, Outcome::leftovers}, {-1, Outcome::allGone}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lockAfter);
        secrets = std::make_shared<InMemorySecretStore>();
        secrets->seed(Keychain::dataProtection,
            {profilesService, account(work.id), QJsonDocument(toJson(work).toObject()).toJson(), true});
        secrets->seed(Keychain::dataProtection, {scoped, "credential", "secret", true});
        ProfileStore::makeContainer(ProfileSpace(work.id));
        defaults.setValue(ProfileStore::activeIDKey(), account(ProfileSpace::defaultID()));
        auto store = start();
        ASSERT_EQ(store->profiles().size(), 2);

        secrets->lockAfter(c.lockAfter);
        std::optional<QString> failure;
        bool nothingRemovedError = false;
        try {
            runTask(store->deleteProfile(work));
        } catch (const ProfileLeftoversError &error) {
            failure = error.userMessage();
        } catch (const SecretStoreError &error) {
            nothingRemovedError = error.status() == Status::locked;
        }
        secrets->setLocked(false);
        QByteArray data;
        const Status own = secrets->find(Keychain::dataProtection, profilesService, account(work.id), data);
        const Status credential = secrets->find(Keychain::dataProtection, scoped, "credential", data);
        const bool folder = QFileInfo::exists(ProfileSpace(work.id).storePath());
        switch (c.outcome) {
        case Outcome::nothingRemoved:
            EXPECT_TRUE(nothingRemovedError);
            EXPECT_EQ(store->profiles().size(), 2);
            EXPECT_EQ(own, Status::success);
            EXPECT_EQ(credential, Status::success);
            EXPECT_TRUE(folder);
            break;
        case Outcome::leftovers:
            ASSERT_TRUE(failure) << "reported as deleted whole";
            EXPECT_TRUE(failure->contains("\u201CWork\u201D was deleted")) << failure->toStdString();
            EXPECT_TRUE(failure->contains("the keyring was locked")) << failure->toStdString();
            EXPECT_EQ(store->profiles().size(), 1);
            EXPECT_EQ(own, Status::itemNotFound) << "it does not come back at the next start";
            EXPECT_EQ(credential, Status::success);
            break;
        case Outcome::allGone:
            EXPECT_FALSE(failure);
            EXPECT_FALSE(nothingRemovedError);
            EXPECT_EQ(store->profiles().size(), 1);
            EXPECT_EQ(own, Status::itemNotFound);
            EXPECT_EQ(credential, Status::itemNotFound);
            EXPECT_FALSE(folder);
            break;
        }
        store.reset();
        ProfileSpace::setCurrent(ProfileSpace());
    }
}

// The keyring hangs at the delete of the profile's own item (the bound gives up, the call already
// sent lands later, or never): the profile stays listed with all it holds, and once the keyring
// answers again the deletion either finishes whole or leaves the profile listed and deletable.
TEST_F(ProfileStoreKeyringTest, ADeletionTheKeyringDidNotConfirmFinishesWholeOrLeavesTheProfileDeletable)
{
    const QString scoped = ProfileSpace(work.id).scopedKey("com.vandrelstudio.vandrelstore");
    for (const bool lands : {true, false}) {
        SCOPED_TRACE(lands ? "the delete lands" : "the delete never lands");
        secrets = std::make_shared<InMemorySecretStore>();
        secrets->seed(Keychain::dataProtection,
            {profilesService, account(work.id), QJsonDocument(toJson(work).toObject()).toJson(), true});
        secrets->seed(Keychain::dataProtection, {scoped, "credential", "secret", true});
        ProfileStore::makeContainer(ProfileSpace(work.id));
        defaults.setValue(ProfileStore::activeIDKey(), account(ProfileSpace::defaultID()));
        auto store = start();
        ASSERT_EQ(store->profiles().size(), 2);
        std::optional<bool> settled;
        QObject::connect(store.get(), &ProfileStore::deletionSettled, [&](const Profile &profile, bool deleted) {
            EXPECT_EQ(profile.id, work.id);
            settled = deleted;
        });

        secrets->answerLate(InMemorySecretStore::Operation::remove, profilesService);
        try {
            runTask(store->deleteProfile(work));
            ADD_FAILURE() << "told as deleted";
        } catch (const ProfileDeletionUnconfirmedError &error) {
            EXPECT_TRUE(error.userMessage().contains("couldn't confirm")) << error.userMessage().toStdString();
            EXPECT_FALSE(error.userMessage().contains("failed"));
        }
        EXPECT_EQ(store->profiles().size(), 2) << "listed while the keyring has not told";
        EXPECT_TRUE(store->deletionUnconfirmed(work.id));
        EXPECT_TRUE(QFileInfo::exists(ProfileSpace(work.id).storePath())) << "nothing else touched";
        EXPECT_EQ(secrets->allItems(Keychain::dataProtection).size(), 2);
        QCoreApplication::processEvents(); // the doubt is heard and watched
        clock->advance(ProfileStore::recheckInterval);
        EXPECT_TRUE(store->deletionUnconfirmed(work.id)) << "still no answer";

        if (lands)
            secrets->landLate();
        else
            secrets->dropLate();
        // The window's quiet check hears the keyring answer; the deletion is looked at then.
        clock->advance(ProfileStore::recheckInterval);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ASSERT_TRUE(settled);
        EXPECT_EQ(*settled, lands);
        EXPECT_FALSE(store->deletionUnconfirmed(work.id));
        ASSERT_TRUE(store->deletionNews());
        QByteArray data;
        if (lands) {
            EXPECT_EQ(store->profiles().size(), 1);
            EXPECT_FALSE(QFileInfo::exists(ProfileSpace(work.id).storePath())) << "no data left unnamed";
            EXPECT_EQ(secrets->find(Keychain::dataProtection, scoped, "credential", data), Status::itemNotFound);
            EXPECT_TRUE(store->deletionNews()->contains("\u201CWork\u201D was deleted"));
        } else {
            EXPECT_EQ(store->profiles().size(), 2);
            EXPECT_TRUE(QFileInfo::exists(ProfileSpace(work.id).storePath()));
            EXPECT_EQ(secrets->find(Keychain::dataProtection, scoped, "credential", data), Status::success);
            EXPECT_TRUE(store->deletionNews()->contains("still has")) << store->deletionNews()->toStdString();
            // Deletable again, and this time it goes.
            runTask(store->deleteProfile(work));
            EXPECT_EQ(store->profiles().size(), 1);
            EXPECT_FALSE(QFileInfo::exists(ProfileSpace(work.id).storePath()));
        }
        EXPECT_EQ(
            secrets->find(Keychain::dataProtection, profilesService, account(work.id), data), Status::itemNotFound);
        store.reset();
        ProfileSpace::setCurrent(ProfileSpace());
    }
}

} // namespace

// A profile whose deletion waits for the keyring's answer holds its lock in this Brevano: choosing
// it meanwhile switches nowhere, and never says another Brevano has it.
TEST_F(ProfileStoreKeyringTest, AProfileWhoseDeletionWaitsIsNotSwitchedTo)
{
    defaults.setValue(ProfileStore::activeIDKey(), account(ProfileSpace::defaultID()));
    auto store = start();
    secrets->answerLate(InMemorySecretStore::Operation::remove, profilesService);
    EXPECT_THROW(runTask(store->deleteProfile(work)), ProfileDeletionUnconfirmedError);
    ASSERT_TRUE(store->deletionUnconfirmed(work.id));

    EXPECT_NO_THROW(runTask(store->switchTo(work.id)));
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
    secrets->dropLate();
}

namespace {

// Runs the event loop until `done` (a failure ends the wait rather than hanging the run).
bool waitFor(const std::function<bool()> &done)
{
    const QDeadlineTimer bound(60'000);
    while (!done()) {
        if (bound.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Brevano quits while a deletion waits for the keyring, and the keyring makes the delete (or never
// does) afterwards. The next start finishes it whole and says so, or lists the profile again; a
// keyring that cannot tell at that start keeps the deletion for its answer.
TEST_F(ProfileStoreKeyringTest, ADeletionWaitingAtQuitIsSettledAtTheNextStart)
{
    const QString scoped = ProfileSpace(work.id).scopedKey("com.vandrelstudio.vandrelstore");
    const QString setting = ProfileSpace(work.id).scopedKey("credentialSyncEnabled");
    enum class After { lands, neverLands, landsWhileLockedAtStart };
    for (const After after : {After::lands, After::neverLands, After::landsWhileLockedAtStart}) {
        SCOPED_TRACE(static_cast<int>(after));
        secrets = std::make_shared<InMemorySecretStore>();
        secrets->seed(Keychain::dataProtection,
            {profilesService, account(work.id), QJsonDocument(toJson(work).toObject()).toJson(), true});
        secrets->seed(Keychain::dataProtection, {scoped, "credential", "secret", true});
        ProfileStore::makeContainer(ProfileSpace(work.id));
        defaults.setValue(setting, true);
        defaults.setValue(ProfileStore::activeIDKey(), account(ProfileSpace::defaultID()));
        {
            auto store = start();
            secrets->answerLate(InMemorySecretStore::Operation::remove, profilesService);
            EXPECT_THROW(runTask(store->deleteProfile(work)), ProfileDeletionUnconfirmedError);
            ProfileSpace::setCurrent(ProfileSpace());
        } // Brevano quits: its lock on Work goes with it
        if (after == After::neverLands)
            secrets->dropLate();
        else
            secrets->landLate();
        if (after == After::landsWhileLockedAtStart)
            secrets->setLocked(true);

        // The next start: a process of its own, reading the settings file afresh.
        UserDefaults restarted(defaults.filePath());
        auto store = std::make_unique<ProfileStore>(secrets, restarted, clock);
        std::optional<bool> settled;
        QObject::connect(store.get(), &ProfileStore::deletionSettled, [&](const Profile &profile, bool deleted) {
            EXPECT_EQ(profile.id, work.id);
            EXPECT_EQ(profile.name, "Work");
            settled = deleted;
        });
        if (after == After::landsWhileLockedAtStart) {
            QCoreApplication::processEvents();
            EXPECT_FALSE(settled) << "nothing done while the keyring cannot tell";
            EXPECT_TRUE(store->deletionUnconfirmed(work.id));
            EXPECT_TRUE(restarted.contains(PendingDeletions::recordKey())) << "kept for the keyring's answer";
            EXPECT_TRUE(QFileInfo::exists(ProfileSpace(work.id).storePath()));
            // Unlocked later: the keyring answers, and the deletion is looked at then.
            secrets->setLocked(false);
            runTask(store->retryKeyring());
        }
        ASSERT_TRUE(waitFor([&] { return settled.has_value(); }));
        EXPECT_FALSE(store->deletionUnconfirmed(work.id));
        EXPECT_FALSE(restarted.contains(PendingDeletions::recordKey()));
        ASSERT_TRUE(store->deletionNews());
        const QString news = *store->deletionNews();
        QByteArray data;
        if (after == After::neverLands) {
            EXPECT_FALSE(*settled);
            EXPECT_TRUE(news.contains("still has \u201CWork\u201D")) << news.toStdString();
            EXPECT_EQ(store->profiles().size(), 2) << "listed again";
            EXPECT_TRUE(QFileInfo::exists(ProfileSpace(work.id).storePath()));
            EXPECT_EQ(secrets->find(Keychain::dataProtection, scoped, "credential", data), Status::success);
            EXPECT_EQ(restarted.boolValue(setting), true);
        } else {
            EXPECT_TRUE(*settled);
            EXPECT_TRUE(news.contains("\u201CWork\u201D was deleted")) << news.toStdString();
            EXPECT_TRUE(news.contains("after Brevano last quit")) << news.toStdString();
            EXPECT_EQ(store->profiles().size(), 1);
            EXPECT_FALSE(QFileInfo::exists(*ProfileSpace(work.id).folder())) << "its folder, store and lock";
            EXPECT_EQ(secrets->find(Keychain::dataProtection, scoped, "credential", data), Status::itemNotFound);
            EXPECT_EQ(restarted.boolValue(setting), std::nullopt);
        }
        store.reset();
        ProfileSpace::setCurrent(ProfileSpace());
        KeyringAnswers::shared().note(Status::success);
    }
}

} // namespace

namespace {

// A deletion the keyring confirmed after Brevano quit removes the profile's folder only where it is
// the very folder recorded: whatever was put at its place meanwhile (a link to the user's files,
// another folder, one another user owns, a link on the way there) stays with everything it leads
// to, and so does the folder of a record an older version wrote. A link inside the folder is
// removed as a link.
TEST_F(ProfileStoreKeyringTest, ASettledDeletionRemovesOnlyTheFolderItRecorded)
{
    const QString user = folders.path("user");
    const QString base = ProfileSpace::baseFolder();
    const QString folder = *ProfileSpace(work.id).folder();
    const QString aside = folders.path("aside");
    const QStringList canary {
        user + "/keep.txt", user + "/inner/keep.txt", user + "/" + ProfileSpace::lowerID(work.id) + "/keep.txt"};
    const auto writeCanary = [](const QString &path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("canary");
    };
    enum class Meanwhile { nothing, linkToTheUsersFolder, anotherFolder, anotherOwner, olderRecord, profilesLink };
    const struct
    {
        const char *name;
        Meanwhile meanwhile;
    } rows[] = {
        {"its own folder, with a link inside to the user's files", Meanwhile::nothing},
        {"swapped for a link to the user's folder", Meanwhile::linkToTheUsersFolder},
        {"swapped for another folder", Meanwhile::anotherFolder},
        {"owned by another user", Meanwhile::anotherOwner},
        {"a record of an older version", Meanwhile::olderRecord},
        {"the profiles' folder swapped for a link", Meanwhile::profilesLink},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.meanwhile == Meanwhile::anotherOwner && ::geteuid() != 0) {
            std::cerr << "row skipped: only root can give a folder to another user here\n";
            continue;
        }
        for (const QString &path : canary)
            writeCanary(path);
        secrets = std::make_shared<InMemorySecretStore>();
        secrets->seed(Keychain::dataProtection,
            {profilesService, account(work.id), QJsonDocument(toJson(work).toObject()).toJson(), true});
        ProfileStore::makeContainer(ProfileSpace(work.id));
        QDir().mkpath(folder + "/Library");
        ASSERT_TRUE(QFile::link(user + "/inner", folder + "/Library/inner"));
        defaults.setValue(ProfileStore::activeIDKey(), account(ProfileSpace::defaultID()));
        {
            auto store = start();
            secrets->answerLate(InMemorySecretStore::Operation::remove, profilesService);
            EXPECT_THROW(runTask(store->deleteProfile(work)), ProfileDeletionUnconfirmedError);
            ProfileSpace::setCurrent(ProfileSpace());
        }
        secrets->landLate();
        QString standing = folder; // what must still stand afterwards; empty: nothing
        switch (row.meanwhile) {
        case Meanwhile::nothing:
            standing.clear();
            break;
        case Meanwhile::linkToTheUsersFolder:
            ASSERT_TRUE(QDir().rename(folder, aside + ".gone"));
            ASSERT_TRUE(QFile::link(user, folder));
            break;
        case Meanwhile::anotherFolder:
            writeCanary(aside + "/Library/kept.txt");
            ASSERT_TRUE(QDir().rename(folder, aside + ".gone"));
            ASSERT_TRUE(QDir().rename(aside, folder));
            standing = folder + "/Library/kept.txt";
            break;
        case Meanwhile::anotherOwner:
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
            standing = ProfileSpace(work.id).storePath();
            break;
        case Meanwhile::olderRecord: {
            UserDefaults written(defaults.filePath());
            QJsonArray records = written.value(PendingDeletions::recordKey())->toArray();
            ASSERT_EQ(records.size(), 1);
            QJsonObject record = records.at(0).toObject();
            record.remove("identity");
            written.setValue(PendingDeletions::recordKey(), QJsonArray {record});
            standing = ProfileSpace(work.id).storePath();
            break;
        }
        case Meanwhile::profilesLink:
            ASSERT_TRUE(QDir().rename(base + "/Profiles", aside + ".gone"));
            ASSERT_TRUE(QFile::link(user, base + "/Profiles"));
            standing = user + "/" + ProfileSpace::lowerID(work.id) + "/keep.txt";
            break;
        }

        UserDefaults restarted(defaults.filePath());
        auto store = std::make_unique<ProfileStore>(secrets, restarted, clock);
        std::optional<bool> settled;
        QObject::connect(store.get(), &ProfileStore::deletionSettled,
            [&](const Profile &, bool deleted) { settled = deleted; });
        if (row.meanwhile == Meanwhile::linkToTheUsersFolder) {
            // Seen at the start: the record is dropped before anything is looked at through it.
            EXPECT_FALSE(restarted.contains(PendingDeletions::recordKey()));
            EXPECT_FALSE(store->deletionUnconfirmed(work.id));
            QCoreApplication::processEvents();
            EXPECT_FALSE(settled.has_value());
            EXPECT_TRUE(QFileInfo(folder).isSymLink());
        } else {
            ASSERT_TRUE(waitFor([&] { return settled.has_value(); }));
        }
        for (const QString &path : canary)
            EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString() << " is gone";
        if (!settled) {
            store.reset();
            ProfileSpace::setCurrent(ProfileSpace());
            QFile::remove(folder);
            QDir(base + "/Profiles").removeRecursively();
            QDir(aside + ".gone").removeRecursively();
            QDir(user).removeRecursively();
            continue;
        }
        EXPECT_TRUE(*settled);
        EXPECT_EQ(store->profiles().size(), 1) << "the profile is deleted";
        EXPECT_FALSE(restarted.contains(PendingDeletions::recordKey()));
        ASSERT_TRUE(store->deletionNews());
        const QString news = *store->deletionNews();
        if (standing.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(folder)) << "its own folder goes";
            EXPECT_FALSE(news.contains("kept")) << news.toStdString();
        } else {
            EXPECT_TRUE(QFileInfo::exists(standing)) << standing.toStdString();
            EXPECT_TRUE(news.contains("which Brevano kept")) << news.toStdString();
        }
        store.reset();
        ProfileSpace::setCurrent(ProfileSpace());
        KeyringAnswers::shared().note(Status::success);
        // The next row starts afresh.
        if (QFileInfo(base + "/Profiles").isSymLink())
            QFile::remove(base + "/Profiles");
        if (QFileInfo(folder).isSymLink())
            QFile::remove(folder);
        QDir(base + "/Profiles").removeRecursively();
        QDir(aside + ".gone").removeRecursively();
        QDir(aside).removeRecursively();
        QDir(user).removeRecursively();
    }
}

} // namespace
