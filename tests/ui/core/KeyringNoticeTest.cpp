/*
 * Drives the keyring notice through an in-memory secret store whose lock, silence, late answers
 * and lost writes each test sets by hand. A test puts the store into a state, starts a profile
 * store on it and compares the notice's title, message and button with the exact words. Some tests
 * read the notice object alone, others the widget inside a main window. The keyring's last status,
 * its unconfirmed changes, the shared secret store and the current profile are reached through
 * static calls and so outlive a single test or table row, which is why several steps put them back
 * or settle them in a fixed order.
 */
#include "app/ui/core/KeyringNotice.h"

#include "app/core/AppUpdate.h"
#include "app/core/AppUpdater.h"
#include "app/core/InMemorySecretStore.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/SecretRead.h"
#include "app/core/ProfileLock.h"
#include "app/core/ProfileStore.h"
#include "app/model/ProfileSpace.h"
#include "app/secrets/CredentialSync.h"
#include "app/core/UserDefaults.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/secrets/KeychainStore.h"
#include "app/ui/core/KeyringNoticeWidget.h"
#include "app/ui/core/MainWindow.h"
#include "app/ui/core/ProfileRoot.h"
#include "tests/core/RunTask.h"
#include "tests/support/ManualClock.h"
#include "tests/ui/core/WaitUntil.h"
#include "tests/ui/core/WaitingProfileTest.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

// What the window says while the keyring keeps Brevano from its profiles.
namespace {

using Status = SecretStore::Status;
using Answer = InMemorySecretStore::UnlockAnswer;
using coretest::runTask;

// Takes the fake keyring, the manual clock and the Work profile from its base and adds just the
// reset of the shared keyring status.
class KeyringNoticeTest : public uitest::WaitingProfileTest
{
protected:
    void TearDown() override
    {
        WaitingProfileTest::TearDown();
        // The status sits behind shared(), not in the fixture: a locked or silent keyring noted by
        // one test would otherwise still be in force when the next one starts.
        KeyringAnswers::shared().note(Status::success);
    }
};

TEST_F(KeyringNoticeTest, SaysWhichProfileWaitsWhyAndThatTheMainOneIsOpen)
{
    // The lock has to be in place before the start, since the start is what tries to open Work and
    // falls back to the main profile.
    secrets->setLocked(true);
    // With this answer the prompt stays open until answerUnlock() is called, which gives the test
    // time to look at the waiting state.
    secrets->setUnlockAnswer(Answer::waits);
    auto store = start(work.id);
    KeyringNotice notice(*store);
    ASSERT_TRUE(notice.shown());
    EXPECT_EQ(notice.title(), "Profile waiting for the keyring");
    EXPECT_EQ(notice.message(),
        "Brevano couldn't open the profile you used last because the system keyring is locked. It opens as soon as "
        "the keyring is unlocked. Nothing in the profile has changed. Meanwhile your profile \u201CPersonal\u201D is "
        "open.");
    EXPECT_TRUE(notice.canRetry());

    // While the desktop's prompt is open the notice says what it waits for, and waits with it.
    notice.retry();
    EXPECT_TRUE(store->isUnlocking());
    EXPECT_EQ(notice.title(), "Waiting for the keyring");
    EXPECT_EQ(notice.message(),
        "Brevano is waiting for the system keyring to be unlocked to open the profile you used last. Enter the "
        "keyring's password where your desktop asks for it. Meanwhile your profile \u201CPersonal\u201D is open.");
    EXPECT_FALSE(notice.canRetry());
    // A second request while the prompt is open must not bring up another one: two calls to
    // retry() so far, one prompt counted.
    notice.retry();
    EXPECT_EQ(secrets->unlockPrompts(), 1);

    // Cancelled: back to why, with Try Again.
    secrets->answerUnlock(Answer::cancels);
    // The answer is waited for, not checked at once, because the store leaves its unlocking state
    // only after it has dealt with the answer.
    ASSERT_TRUE(uitest::waitUntil([&] { return !store->isUnlocking(); }));
    EXPECT_EQ(notice.title(), "Profile waiting for the keyring");
    EXPECT_TRUE(notice.canRetry());

    // Set before the request this time, so the prompt is answered without a call to answerUnlock()
    // and retry() alone leads to the opened profile.
    secrets->setUnlockAnswer(Answer::unlocks);
    notice.retry();
    ASSERT_TRUE(uitest::waitUntil([&] { return store->activeID() == work.id; }));
    EXPECT_FALSE(notice.shown());
    // A notice that is not shown has an empty message, so no old words can linger after the
    // profile has opened.
    EXPECT_EQ(notice.message(), QString());
}

TEST_F(KeyringNoticeTest, EachReasonIsToldInWords)
{
    // The same fault reads differently by profile: "not answering" gives "Profile waiting for the
    // keyring" when Work was in use, but "Keyring not answering" when it was the main one, since
    // then no profile is being waited for.
    const struct
    {
        const char *name;
        std::function<void(InMemorySecretStore &)> set;
        bool waiting; // the profile in use was not the main one
        const char *title;
        const char *message;
    } cases[] = {
        {"not answering", [](InMemorySecretStore &s) { s.setNotAnswering(true); }, true,
            "Profile waiting for the keyring",
            "Brevano couldn't open the profile you used last because the system keyring does not answer. It opens as "
            "soon as the keyring answers. Nothing in the profile has changed. Meanwhile your profile "
            "\u201CPersonal\u201D is open."},
        {"none running", [](InMemorySecretStore &s) { s.setFailure(InMemorySecretStore::Operation::list, Status::unavailable); },
            true, "Profile waiting for the keyring",
            "Brevano couldn't open the profile you used last because no system keyring is running (such as GNOME "
            "Keyring or KWallet). It opens once one runs. Nothing in the profile has changed. Meanwhile your profile "
            "\u201CPersonal\u201D is open."},
        {"locked, main profile", [](InMemorySecretStore &s) { s.setLocked(true); }, false, "Keyring locked",
            "The system keyring is locked, so Brevano can't show all your profiles or use your store keys and tokens. "
            "Unlock it to use them."},
        {"not answering, main profile", [](InMemorySecretStore &s) { s.setNotAnswering(true); }, false,
            "Keyring not answering",
            "The system keyring does not answer, so Brevano can't show all your profiles or use your store keys and "
            "tokens. They're back as soon as it answers."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each row, so that a lock or failure set by one row is not still there in
        // the next.
        secrets = std::make_shared<InMemorySecretStore>();
        c.set(*secrets);
        // The id passed here is the profile last in use. Work's id leads to the texts about a
        // profile that waits, the default id to those about store keys and tokens.
        auto store = start(c.waiting ? work.id : ProfileSpace::defaultID());
        KeyringNotice notice(*store);
        EXPECT_TRUE(notice.shown());
        EXPECT_EQ(notice.title(), c.title);
        EXPECT_EQ(notice.message(), c.message);
        EXPECT_TRUE(notice.canRetry());
        store.reset();
        // The current profile is static state that the start may have changed; the next row must
        // begin from the default one.
        ProfileSpace::setCurrent(ProfileSpace());
    }
}

// The keyring gave the list but the profile could not be opened: the notice names it and says why.
TEST_F(KeyringNoticeTest, AProfileThatCouldNotBeOpenedIsNamedWithTheCause)
{
    // Locked at the start so that Work is left waiting; the retry further down then gets past the
    // lock and meets the second obstacle.
    secrets->setLocked(true);
    auto store = start(work.id);
    KeyringNotice notice(*store);
    // Another Brevano has Work open.
    ProfileLock::Attempt held = ProfileLock::take(ProfileSpace(work.id));
    // Without this lock the retry would simply open Work and the checks below would have no
    // failure to look at.
    ASSERT_TRUE(held.lock);
    // Runs the whole retry to its end, so the checks that follow see its outcome and not a state
    // halfway.
    runTask(store->retryKeyring());
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
    ASSERT_TRUE(store->waitingProfile());
    EXPECT_EQ(store->waitingProfile()->name, "Work");
    EXPECT_EQ(notice.title(), "Profile not open");
    // Just the beginning and the end are compared, which leaves room for further advice between
    // the cause and the closing sentence about the open profile.
    EXPECT_TRUE(notice.message().startsWith("Brevano couldn't open \u201CWork\u201D: Brevano is already running with "
                                            "the profile \u201CWork\u201D."))
        << notice.message().toStdString();
    EXPECT_TRUE(notice.message().endsWith("Meanwhile your profile \u201CPersonal\u201D is open."));

    // Not tried again every few seconds; once the other Brevano has let go, coming back to the
    // window (the switcher's refresh) opens it.
    clock->advance(ProfileStore::recheckInterval);
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
    // The lock is released when its object goes. This has to come before the refresh, which would
    // otherwise run into the same lock again.
    held.lock.reset();
    store->refresh();
    ASSERT_TRUE(uitest::waitUntil([&] { return store->activeID() == work.id; }));
    EXPECT_FALSE(notice.shown());
}

// After a good start, a read elsewhere that cannot tell is told in the window, with the button the
// keyring needs, and the notice goes by itself once a check finds the keyring answering.
TEST_F(KeyringNoticeTest, AKeyringThatCannotTellAfterAGoodStartIsToldAndComesBack)
{
    const struct
    {
        const char *name;
        // The flag turns the fault on or off, so that one row can both break the keyring and mend
        // it.
        std::function<void(InMemorySecretStore &, bool)> set;
        const char *title;
        const char *message;
        const char *button;
    } cases[] = {
        {"locked", [](InMemorySecretStore &s, bool on) { s.setLocked(on); }, "Keyring locked",
            "The system keyring is locked, so Brevano can't use your store keys and tokens. Unlock it to use them.",
            "Unlock"},
        {"not answering", [](InMemorySecretStore &s, bool on) { s.setNotAnswering(on); }, "Keyring not answering",
            "The system keyring does not answer, so Brevano can't use your store keys and tokens. They're back as "
            "soon as it answers.",
            "Try Again"},
    };
    // The keyring is in order here and Work opens. A notice seen later therefore comes from the
    // read in the loop and not from the start.
    auto store = start(work.id);
    ASSERT_EQ(store->activeID(), work.id);
    MainWindow window(AppUpdater::shared(), AppUpdate::shared());
    window.setProfileRoot(new ProfileRoot(*store, [](ProfileStore &) { return new QWidget(); }));
    window.show();
    KeyringNoticeWidget *notice = window.keyringNotice();
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->isVisible());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // This changes only the fake keyring. Neither the window nor the profile store is told;
        // they learn of it through the read that follows.
        c.set(*secrets, true);
        // A screen's read.
        EXPECT_TRUE(secrets->lookup(SecretStore::Keychain::dataProtection, "some.screen", "A").cannotTell());
        // The window shows the notice in its own time after the read, so the labels are compared
        // only once it is visible.
        ASSERT_TRUE(uitest::waitUntil([&] { return notice->isVisible(); }));
        EXPECT_EQ(notice->titleLabel()->text(), c.title);
        EXPECT_EQ(notice->messageLabel()->text(), c.message);
        EXPECT_EQ(notice->retryButton()->text(), c.button);
        EXPECT_TRUE(notice->retryButton()->isEnabled());

        c.set(*secrets, false);
        // The clock moves only when told to. Advancing it by one interval makes the next check
        // due, and that check finds the keyring mended.
        clock->advance(ProfileStore::recheckInterval);
        ASSERT_TRUE(uitest::waitUntil([&] { return !notice->isVisible(); }));
    }
    // The button was never pressed, so neither the failed reads nor the checks may have put a
    // password prompt in front of the user.
    EXPECT_EQ(secrets->unlockPrompts(), 0);
}

// Changes the keyring did not confirm and then turned out not to have made are told by the window,
// whichever screen made them and whether or not it is still open; OK puts the news away.
TEST_F(KeyringNoticeTest, ChangesTheKeyringDidNotMakeAreToldOnceItAnswers)
{
    // Starts on the main profile, so no waiting profile takes the place of the news about lost
    // changes.
    auto store = start(ProfileSpace::defaultID());
    KeyringNotice notice(*store);
    ASSERT_TRUE(uitest::waitUntil([&] { return !store->isListPending(); }));
    // The writes below go straight to the secret store, so they must use the service names as
    // scoped to the current profile for the notice to recognise them.
    const QString token = ProfileSpace::currentScopedKey(KeychainStore::service());
    const QString secretsService = ProfileSpace::currentScopedKey(CredentialSync::secretService());
    // Makes a change whose answer stays open and then throws it away. The order matters: the late
    // answer must be set up before the change, and the drop must follow it, for the change to be
    // both unconfirmed and not made.
    const auto lost = [&](std::function<void()> change) {
        secrets->answerLate(InMemorySecretStore::Operation::write);
        change();
        secrets->dropLate();
    };
    lost([&] { secrets->store(SecretStore::Keychain::dataProtection, {token, "anthropicOAuthAccessToken", "t", true}); });
    // The ".damaged" ending on the account marks a kept copy of an unreadable record, which gets
    // its own words in the message, different from those for saving a key.
    lost([&] { secrets->store(SecretStore::Keychain::dataProtection, {secretsService, "A.damaged", "cut", false}); });
    // Records of the program's own, with nothing of the user's to make again, are not told.
    lost([&] {
        secrets->store(SecretStore::Keychain::dataProtection,
            {ProfileSpace::currentScopedKey(CredentialSync::metaService()), "A", "{}", true});
    });
    EXPECT_EQ(notice.title(), "Keyring not answering") << "nothing is told as not made before the keyring answers";
    KeyringAnswers::shared().note(secrets->state()); // the window's quiet check
    ASSERT_TRUE(uitest::waitUntil([&] { return notice.shown(); }));
    // Three writes were lost but two are told, as the third is the program's own record. Two give
    // the plural title and a message that joins them with a semicolon.
    EXPECT_EQ(notice.title(), "Changes not made");
    EXPECT_EQ(notice.message(),
        "Brevano couldn't confirm some changes while the system keyring didn't answer, and the keyring didn't make "
        "them: saving the AI token (make it again in Settings \u2192 AI); keeping a copy of a record that can't be "
        "read (the record was not replaced) (make it again in Settings \u2192 Store credentials, or the project's "
        "release setup).");
    EXPECT_EQ(notice.actionTitle(), "OK");
    EXPECT_TRUE(notice.canRetry());
    // With "OK" as its action, the same call that elsewhere asks for an unlock only puts the news
    // away; the prompt count below stays at zero.
    notice.retry();
    EXPECT_FALSE(notice.shown());
    EXPECT_EQ(secrets->unlockPrompts(), 0);
}

// Each change not made is named by its record and the place to make it again: a store key by its
// name, under Store credentials.
TEST_F(KeyringNoticeTest, AChangeNotMadeNamesItsRecordAndWhereToMakeItAgain)
{
    auto store = start(ProfileSpace::defaultID());
    KeyringNotice notice(*store);
    ASSERT_TRUE(uitest::waitUntil([&] { return !store->isListPending(); }));
    auto key = CredentialSet::make(QStringLiteral("Main key"), CredentialType::appStoreConnect);
    store->container()->mainContext()->insert(key);
    secrets->answerLate(InMemorySecretStore::Operation::write);
    // The account is the set's id in upper case without braces. It must be written in this form to
    // lead back to the set.
    secrets->store(SecretStore::Keychain::dataProtection,
        {ProfileSpace::currentScopedKey(CredentialSync::secretService()), key->id().toString(QUuid::WithoutBraces).toUpper(),
            "p8", true});
    secrets->dropLate();
    KeyringAnswers::shared().note(secrets->state());
    // Waits for the title and not just for a shown notice, since a notice saying that the keyring
    // does not answer may already be up.
    ASSERT_TRUE(uitest::waitUntil([&] { return notice.title() == "Change not made"; }));
    EXPECT_EQ(notice.message(),
        "Brevano couldn't confirm a change while the system keyring didn't answer, and the keyring didn't make it: "
        "saving the App Store Connect key \u201CMain key\u201D (make it again in Settings \u2192 Store credentials).");
    notice.retry();
}

// A change an earlier run's quit left unconfirmed is named by the next start once the keyring
// answers, with what it holds, and the record of it is gone.
TEST_F(KeyringNoticeTest, AChangeUnconfirmedAtTheLastQuitIsNamedAtTheNextStart)
{
    const QString token = ProfileSpace::currentScopedKey(KeychainStore::service());
    // The four rows are each kind of change, a save or a removal, combined with each fate of the
    // held call, landed or lost.
    struct Case
    {
        const char *name;
        KeyringPromises::Kind kind;
        bool made;
        const char *title;
        const char *message;
    };
    const Case cases[] = {
        {"a save that landed", KeyringPromises::Kind::write, true, "Change not confirmed",
            "The keyring hadn't confirmed saving the AI token when Brevano quit. It holds one, which may be the one "
            "saved before: to be sure, make it again in Settings \u2192 AI."},
        {"a removal that landed", KeyringPromises::Kind::erase, true, "Looked at after the last quit",
            "The keyring hadn't confirmed removing the AI token when Brevano quit. It's done now."},
        {"a save that was lost", KeyringPromises::Kind::write, false, "Change not made",
            "The keyring hadn't confirmed saving the AI token when Brevano quit. It didn't keep it: make it again in "
            "Settings \u2192 AI."},
        {"a removal that was lost", KeyringPromises::Kind::erase, false, "Change not made",
            "The keyring hadn't confirmed removing the AI token when Brevano quit. It wasn't done: make it again in "
            "Settings \u2192 AI."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An older token is there first, so a removal has something to remove and a save has
        // something to replace.
        secrets->seed(SecretStore::Keychain::dataProtection, {token, "anthropicOAuthAccessToken", "old", true});
        if (c.kind == KeyringPromises::Kind::write) {
            secrets->answerLate(InMemorySecretStore::Operation::write);
            secrets->store(SecretStore::Keychain::dataProtection, {token, "anthropicOAuthAccessToken", "new", true});
        } else {
            // The kind of operation held back must match the call that follows: a late write would
            // not hold up a removal.
            secrets->answerLate(InMemorySecretStore::Operation::remove);
            secrets->erase(SecretStore::Keychain::dataProtection, token, "anthropicOAuthAccessToken");
        }
        // The quit: the keyring still holds the call.
        KeyringPromises::shared().recordAtQuit();
        // The call's fate is settled only after the quit has been recorded. The record cannot
        // contain it, so the next start has to look in the keyring to find out.
        if (c.made)
            secrets->landLate();
        else
            secrets->dropLate();
        // A lost save leaves the seeded "old" token in place, and a token found there reads as "It
        // holds one, which may be the one saved before". Taking it out leaves none, which is what
        // the "It didn't keep it" row needs.
        if (!c.made && c.kind == KeyringPromises::Kind::write)
            secrets->remove(SecretStore::Keychain::dataProtection, token, "anthropicOAuthAccessToken");
        // The next start, with a store of its own.
        auto next = std::make_shared<InMemorySecretStore>();
        // Only the items are carried over, as a keyring would keep them between runs; the held
        // calls and settings of the old store stay behind.
        for (const SecretStore::Item &item : secrets->allItems(SecretStore::Keychain::dataProtection))
            next->seed(SecretStore::Keychain::dataProtection, item);
        secrets = next;
        // The new store must be the shared one before the profile store starts.
        SecretStore::setShared(secrets);
        KeyringPromises::shared().settle(); // the old run's promise goes with its store
        auto store = start(ProfileSpace::defaultID());
        KeyringNotice notice(*store);
        // Hands over the store to compare the recorded change with. The notice exists by now and
        // can pick up what is found.
        KeyringPromises::shared().takeRecordedAtQuit(secrets);
        ASSERT_TRUE(uitest::waitUntil([&] { return !store->isListPending(); }));
        KeyringPromises::shared().settle();
        ASSERT_TRUE(uitest::waitUntil([&] { return notice.shown(); }));
        EXPECT_EQ(notice.title(), c.title);
        EXPECT_EQ(notice.message(), c.message);
        EXPECT_EQ(notice.actionTitle(), "OK");
        // The record must go once it has been told, or the same change would be announced again at
        // every later start.
        EXPECT_FALSE(UserDefaults::standard().contains(KeyringPromises::recordKey()));
        notice.retry();
        EXPECT_FALSE(notice.shown());
        store.reset();
    }
}

// A desktop without a keyring: the notice says so and offers to create one; what the user
// answers the desktop's prompt is told.
TEST_F(KeyringNoticeTest, WithoutAKeyringTheNoticeOffersToCreateOne)
{
    secrets->setNoKeyring(true);
    // Keeps the desktop's prompt open after the first request, so that the "Creating the keyring"
    // state can be seen.
    secrets->setUnlockAnswer(Answer::waits);
    auto store = start(ProfileSpace::defaultID());
    KeyringNotice notice(*store);
    ASSERT_TRUE(uitest::waitUntil([&] { return notice.shown(); }));
    EXPECT_EQ(notice.title(), "No keyring yet");
    // Kept in a variable because the message after a cancelled prompt is this same text with one
    // sentence in front.
    const QString none = "Your desktop has no keyring yet, so Brevano can't keep store keys and tokens. Create one to "
                         "keep them: your desktop asks for its password.";
    EXPECT_EQ(notice.message(), none);
    EXPECT_EQ(notice.actionTitle(), "Create Keyring");
    // Offering a keyring is not asking for one: until the button is used, no prompt may appear.
    EXPECT_EQ(secrets->unlockPrompts(), 0);

    notice.retry();
    EXPECT_EQ(notice.title(), "Creating the keyring");
    EXPECT_FALSE(notice.canRetry());
    secrets->answerUnlock(Answer::cancels);
    ASSERT_TRUE(uitest::waitUntil([&] { return !store->isUnlocking(); }));
    // A cancelled prompt brings the offer back, now led by what came of the last attempt.
    EXPECT_EQ(notice.message(), "No keyring was created. " + none);

    secrets->setUnlockAnswer(Answer::unlocks);
    notice.retry();
    ASSERT_TRUE(uitest::waitUntil([&] { return !notice.shown(); }));
    // One prompt for each request: the first was cancelled, the second created the keyring.
    EXPECT_EQ(secrets->unlockPrompts(), 2);
}

// The notice sits in the window, outside the profile's content, and its button asks again.
TEST_F(KeyringNoticeTest, TheWindowShowsTheNoticeAndItsButtonAsksForTheUnlock)
{
    secrets->setLocked(true);
    secrets->setUnlockAnswer(Answer::waits);
    auto store = start(work.id);
    MainWindow window(AppUpdater::shared(), AppUpdate::shared());
    // The profile's content is an empty widget, so the notice found below can only be the window's
    // own.
    window.setProfileRoot(new ProfileRoot(*store, [](ProfileStore &) { return new QWidget(); }));
    window.show();
    KeyringNoticeWidget *notice = window.keyringNotice();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->titleLabel()->text(), "Profile waiting for the keyring");
    EXPECT_TRUE(notice->retryButton()->isEnabled());
    EXPECT_EQ(notice->retryButton()->text(), "Unlock");

    // The click takes the same road as retry() on the notice itself: one prompt, then the waiting
    // title.
    notice->retryButton()->click();
    EXPECT_EQ(secrets->unlockPrompts(), 1);
    // Disabled while the prompt is open, so that further clicks cannot ask again.
    EXPECT_FALSE(notice->retryButton()->isEnabled());
    EXPECT_EQ(notice->titleLabel()->text(), "Waiting for the keyring");

    secrets->answerUnlock(Answer::unlocks);
    ASSERT_TRUE(uitest::waitUntil([&] { return store->activeID() == work.id; }));
    // The notice leaves by itself when Work opens, with no second click needed.
    EXPECT_FALSE(notice->isVisible());
}

} // namespace
