#include "app/core/InMemorySecretStore.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/ProfileStore.h"
#include "app/model/ModelContainer.h"
#include "app/ui/profiles/ManageProfilesSheet.h"
#include "app/ui/profiles/ProfileEditorSheet.h"
#include "app/ui/profiles/ProfileSwitcher.h"
#include "app/ui/profiles/ProfileSwitcherWidget.h"
#include "tests/core/RunTask.h"
#include "tests/ui/core/WaitUntil.h"
#include "tests/ui/core/WaitingProfileTest.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <gtest/gtest.h>

// The profile screens while the keyring is locked, asks for its password or does not answer: the
// profile in use is never missing from them, and none of them holds the window while it waits.
namespace {

using Status = SecretStore::Status;
using Answer = InMemorySecretStore::UnlockAnswer;
using coretest::runTask;

class ProfileKeyringTest : public uitest::WaitingProfileTest
{
protected:
    int closed = 0;
};

TEST_F(ProfileKeyringTest, TheMenuAndTheProfilesSheetListTheProfileThatWaits)
{
    secrets->setLocked(true);
    secrets->setUnlockAnswer(Answer::waits);
    auto store = start(work.id);
    ProfileSwitcher switcher(*store, [] { }, [] { });
    ManageProfilesSheet manage(*store, [] { }, [] { });

    EXPECT_EQ(switcher.activeProfile(), Profile::personal());
    EXPECT_EQ(switcher.waitingItem(), "Try Again to Open the profile you used last (waiting for the keyring)");
    EXPECT_EQ(switcher.keyringItem(), std::nullopt);
    ASSERT_TRUE(manage.waitingProfile());
    EXPECT_EQ(manage.waitingProfile()->id, work.id);
    EXPECT_EQ(manage.waitingProfile()->name, "Profile you used last");
    EXPECT_EQ(manage.keyringNote(),
        "The system keyring is locked, so profiles kept in it may be missing here until it's unlocked.");

    // The menu's item asks for the unlock; while the prompt is open it says so.
    QWidget window;
    auto *model = new ProfileSwitcher(*store, [] { }, [] { });
    auto *widget = new ProfileSwitcherWidget(model, &window);
    model->setParent(widget);
    widget->menu()->aboutToShow();
    QAction *item = widget->menu()->findChild<QAction *>("waitingProfile");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), "Try Again to Open the profile you used last (waiting for the keyring)");
    item->trigger();
    EXPECT_EQ(secrets->unlockPrompts(), 1);
    EXPECT_EQ(switcher.waitingItem(), "Profile you used last (waiting for the keyring to be unlocked)");

    secrets->answerUnlock(Answer::unlocks);
    ASSERT_TRUE(uitest::waitUntil([&] { return store->activeID() == work.id; }));
    EXPECT_EQ(switcher.waitingItem(), std::nullopt);
    EXPECT_EQ(manage.waitingProfile(), std::nullopt);
    EXPECT_EQ(manage.keyringNote(), std::nullopt);
    EXPECT_EQ(manage.profiles().size(), 2);
}

// The main profile in use and a locked keyring: the menu says the list may lack profiles, and its
// item brings them in.
TEST_F(ProfileKeyringTest, TheMenuSaysWhenTheKeyringHasNotGivenTheList)
{
    secrets->setLocked(true);
    auto store = start(ProfileSpace::defaultID());
    ProfileSwitcher switcher(*store, [] { }, [] { });
    EXPECT_FALSE(store->waitingProfile());
    EXPECT_EQ(switcher.profiles().size(), 1);
    EXPECT_EQ(switcher.waitingItem(), std::nullopt);
    EXPECT_EQ(switcher.keyringItem(), "Unlock the Keyring to Show Every Profile\u2026");

    runTask(switcher.retryKeyring());
    EXPECT_EQ(secrets->unlockPrompts(), 1);
    EXPECT_EQ(switcher.keyringItem(), std::nullopt);
    EXPECT_EQ(switcher.profiles().size(), 2);
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID()) << "listing a profile does not switch to it";
}

// Create with a locked keyring asks for the unlock without holding the window: the sheet says it
// waits and Cancel still closes it; a cancelled prompt leaves it usable with a plain message.
TEST_F(ProfileKeyringTest, CreatingWithALockedKeyringWaitsForTheUnlockInTheSheet)
{
    auto store = start(ProfileSpace::defaultID());
    secrets->setLocked(true);
    secrets->setUnlockAnswer(Answer::waits);
    auto *sheet = new ProfileEditorSheet(*store, std::nullopt, [&] { ++closed; });
    QPointer<ProfileEditorSheet> guard(sheet);
    sheet->setName("Side");
    auto saving = sheet->save();
    EXPECT_TRUE(sheet->waitingForKeyring());
    EXPECT_FALSE(sheet->canSave());
    EXPECT_EQ(closed, 0);

    secrets->answerUnlock(Answer::cancels);
    runTask(std::move(saving));
    EXPECT_FALSE(sheet->waitingForKeyring());
    EXPECT_TRUE(sheet->canSave());
    EXPECT_EQ(sheet->saveError(),
        "The keyring stayed locked, so the profile wasn't created. Unlock the keyring when asked, then try again.");
    EXPECT_EQ(store->profiles().size(), 2) << "Personal and Work only";
    EXPECT_EQ(closed, 0);

    // Cancel while the prompt is open closes the sheet; the prompt's answer then finds it gone.
    saving = sheet->save();
    EXPECT_TRUE(sheet->waitingForKeyring());
    sheet->cancel();
    EXPECT_EQ(closed, 1);
    delete guard;
    secrets->answerUnlock(Answer::cancels);
    runTask(std::move(saving));
    EXPECT_EQ(store->profiles().size(), 2);

    // Unlocked: created and switched to.
    secrets->setUnlockAnswer(Answer::unlocks);
    ProfileEditorSheet again(*store, std::nullopt, [&] { ++closed; });
    again.setName("Side");
    runTask(again.save());
    EXPECT_EQ(closed, 2);
    ASSERT_EQ(store->profiles().size(), 3);
    EXPECT_EQ(store->activeID(), store->profiles().last().id);
}

TEST_F(ProfileKeyringTest, RenamingOrCreatingWithAKeyringThatDoesNotAnswerSaysSoWithoutAPrompt)
{
    auto store = start(ProfileSpace::defaultID());
    secrets->setNotAnswering(true);
    ProfileEditorSheet create(*store, std::nullopt, [&] { ++closed; });
    create.setName("Side");
    runTask(create.save());
    EXPECT_EQ(create.saveError(), SecretStore::describe(Status::notAnswering));
    ProfileEditorSheet rename(*store, Profile::personal(), [&] { ++closed; });
    rename.setName("Home");
    runTask(rename.save());
    EXPECT_EQ(rename.saveError(), SecretStore::describe(Status::notAnswering));
    EXPECT_EQ(secrets->unlockPrompts(), 0);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(create.canSave());
    EXPECT_EQ(store->profiles().first().name, "Personal");
}

// Delete asks for the unlock before anything is erased; the sheet stays usable while the prompt is
// open, and a cancelled prompt erases nothing.
TEST_F(ProfileKeyringTest, DeletingWithALockedKeyringErasesNothingUntilItIsUnlocked)
{
    auto store = start(ProfileSpace::defaultID());
    ASSERT_EQ(store->profiles().size(), 2);
    ProfileStore::makeContainer(ProfileSpace(work.id));
    secrets->setLocked(true);
    secrets->setUnlockAnswer(Answer::waits);
    ManageProfilesSheet manage(*store, [&] { ++closed; }, [] { });

    manage.requestDelete(work);
    auto deleting = manage.deleteConfirmed();
    EXPECT_TRUE(manage.waitingForKeyring());
    EXPECT_FALSE(manage.deleting()) << "the sheet stays usable while the prompt is open";
    EXPECT_FALSE(manage.canDelete(work));
    secrets->answerUnlock(Answer::cancels);
    runTask(std::move(deleting));
    EXPECT_FALSE(manage.waitingForKeyring());
    EXPECT_EQ(manage.deleteError(),
        "The keyring stayed locked, so \u201CWork\u201D was not deleted. Unlock the keyring when asked, then try "
        "again.");
    EXPECT_EQ(store->profiles().size(), 2);
    EXPECT_TRUE(QFile::exists(ProfileSpace(work.id).storePath()));

    secrets->setUnlockAnswer(Answer::unlocks);
    manage.requestDelete(work);
    runTask(manage.deleteConfirmed());
    EXPECT_EQ(manage.deleteError(), std::nullopt);
    EXPECT_EQ(store->profiles().size(), 1);
    EXPECT_FALSE(QFile::exists(ProfileSpace(work.id).storePath()));
}

// The keyring hangs at the write or delete of a profile's item and answers later, the call landed
// or not: the sheets say they couldn't confirm it (never that it failed), and once the keyring
// answers they tell what really happened. A deletion is finished whole or left deletable again.
TEST_F(ProfileKeyringTest, AProfileChangeTheKeyringDidNotConfirmIsToldAsWhatHappenedOnceItAnswers)
{
    using Operation = InMemorySecretStore::Operation;
    struct Case
    {
        const char *name;
        Operation operation;
        bool lands;
    };
    const Case cases[] = {
        {"delete lands", Operation::remove, true},
        {"delete never lands", Operation::remove, false},
        {"create lands", Operation::write, true},
        {"create never lands", Operation::write, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        secrets = std::make_shared<InMemorySecretStore>();
        SecretStore::setShared(secrets);
        secrets->seed(SecretStore::Keychain::dataProtection,
            {ProfileStore::profilesService(), work.id.toString(QUuid::WithoutBraces).toUpper(),
                QJsonDocument(toJson(work).toObject()).toJson(), true});
        closed = 0;
        auto store = start(ProfileSpace::defaultID());
        ASSERT_EQ(store->profiles().size(), 2);
        ProfileStore::makeContainer(ProfileSpace(work.id));
        ManageProfilesSheet manage(
            *store, [] {}, [] {});
        ProfileEditorSheet create(*store, std::nullopt, [&] { ++closed; });
        create.setName("Side");

        secrets->answerLate(c.operation, ProfileStore::profilesService());
        QString said;
        if (c.operation == Operation::remove) {
            manage.requestDelete(work);
            runTask(manage.deleteConfirmed());
            EXPECT_EQ(manage.deleteError(), std::nullopt) << "not told as a failure";
            said = manage.deleteNote().value_or(QString());
            EXPECT_EQ(manage.profiles().size(), 2);
            EXPECT_TRUE(manage.deletionUnconfirmed(work));
            EXPECT_FALSE(manage.canDelete(work)) << "one deletion at a time";
        } else {
            runTask(create.save());
            said = create.saveError().value_or(QString());
            EXPECT_EQ(said, ProfileEditorSheet::unconfirmedText());
            EXPECT_EQ(closed, 0);
        }
        EXPECT_TRUE(said.contains("couldn't confirm", Qt::CaseInsensitive)) << said.toStdString();
        for (const char *word : {"failed", "didn't keep", "wasn't"})
            EXPECT_FALSE(said.contains(word)) << word;

        QCoreApplication::processEvents(); // the doubt is heard and watched
        if (c.lands)
            secrets->landLate();
        else
            secrets->dropLate();
        clock->advance(ProfileStore::recheckInterval); // the window's quiet check hears the answer
        QCoreApplication::processEvents();

        if (c.operation == Operation::remove) {
            EXPECT_FALSE(manage.deletionUnconfirmed(work));
            const QString told = manage.deleteNote().value_or(QString());
            if (c.lands) {
                EXPECT_EQ(told, "\u201CWork\u201D was deleted once the system keyring answered.");
                EXPECT_EQ(manage.profiles().size(), 1);
                EXPECT_FALSE(QFile::exists(ProfileSpace(work.id).storePath())) << "no data left behind, unnamed";
            } else {
                EXPECT_TRUE(told.contains("still has")) << told.toStdString();
                EXPECT_EQ(manage.profiles().size(), 2);
                EXPECT_TRUE(manage.canDelete(work)) << "deletable again";
                EXPECT_TRUE(QFile::exists(ProfileSpace(work.id).storePath()));
            }
        } else if (c.lands) {
            // Created after all: the save goes on to the switch and the sheet closes, once only.
            ASSERT_TRUE(uitest::waitUntil([&] { return closed == 1; }));
            ASSERT_EQ(store->profiles().size(), 3);
            EXPECT_EQ(store->activeID(), store->profiles().last().id);
        } else {
            EXPECT_EQ(create.saveError(),
                "The system keyring didn't keep the profile, so nothing was saved. Press Create to try again.");
            EXPECT_EQ(store->profiles().size(), 2);
            EXPECT_EQ(closed, 0);
            // Trying again makes one profile, not a second beside a late one.
            runTask(create.save());
            EXPECT_EQ(closed, 1);
            EXPECT_EQ(store->profiles().size(), 3);
        }
        store.reset();
        ProfileSpace::setCurrent(ProfileSpace());
    }
    KeyringAnswers::shared().note(Status::success);
}

// Choosing, from the menu, a profile whose deletion waits for the keyring opens nothing, and says
// so rather than nothing.
TEST_F(ProfileKeyringTest, PickingAProfileWhoseDeletionWaitsSaysSo)
{
    auto store = start(ProfileSpace::defaultID());
    ProfileStore::makeContainer(ProfileSpace(work.id));
    secrets->answerLate(InMemorySecretStore::Operation::remove, ProfileStore::profilesService());
    EXPECT_THROW(runTask(store->deleteProfile(work)), ProfileDeletionUnconfirmedError);

    QWidget window;
    auto *model = new ProfileSwitcher(*store, [] { }, [] { });
    auto *widget = new ProfileSwitcherWidget(model, &window);
    model->setParent(widget);
    int told = 0;
    QObject::connect(model, &ProfileSwitcher::switchFailed, [&] { ++told; });
    widget->rebuildMenu();
    QAction *item = nullptr;
    for (QAction *action : widget->profileMenu()->actions()) {
        if (action->text() == "Work")
            item = action;
    }
    ASSERT_TRUE(item);
    item->trigger();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(model->switchError(),
        "\u201CWork\u201D can't be opened: Brevano is deleting it and waits for the system keyring to confirm "
        "that. Once the keyring answers, the deletion finishes, or the profile stays and can be opened again.");
    QCoreApplication::processEvents();
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
    secrets->dropLate();
    KeyringAnswers::shared().note(Status::success);
}

} // namespace
