/*
 * Drives the profile sheets and the profile switcher against a real ProfileStore whose keyring
 * lives in memory and whose files lie in a temporary folder. The tests call the sheet and switcher
 * methods directly, run their coroutines with runTask, and then read the outcome from the store,
 * from callback counters or from recorded alerts. Failures are staged from outside: a refused
 * keyring write, a plain file where a folder belongs, a renamed database table, a held lock, an
 * immutable file. Work that continues from the event loop is awaited with waitUntil, and waiting
 * for copies runs on a manual clock. Process-wide state, such as the current profile space, the
 * file reveal handler and the shared vault sync, is put back after use.
 */
#include "app/core/InMemorySecretStore.h"
#include "app/core/ProfileLock.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/ProfileSpace.h"
#include "app/ui/kit/FileReveal.h"
#include "app/ui/profiles/ManageProfilesSheet.h"
#include "app/ui/profiles/ProfileEditorSheet.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/secrets/VaultSync.h"
#include "app/ui/profiles/ProfileSwitcher.h"
#include "app/ui/profiles/ProfileSwitcherWidget.h"
#include "tests/core/RunTask.h"
#include "tests/ui/core/WaitUntil.h"
#include "tests/ui/kit/KitFakes.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempProfile.h"
#include "tests/ui/core/WaitUntil.h"

#include <QDir>
#include <QPointer>
#include <QFile>
#include <QImage>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using coretest::runTask;
using Status = SecretStore::Status;
using Operation = InMemorySecretStore::Operation;

namespace {

// Runs a statement on a store file behind the application's back.
void rawExec(const QString &storePath, const QString &statement)
{
    {
        // The connection lives in a block of its own because Qt wants every QSqlDatabase and
        // QSqlQuery that uses a connection gone before removeDatabase. Without the inner braces
        // the removal would warn and leave the query invalid.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(storePath);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

// Gives each test a fresh store with just the main profile in it. Members initialize in the order
// they are declared, so the keyring and the defaults have to stay above the store, which is built
// from them.
class ProfileSheetsTest : public testsupport::TempProfileTest
{
protected:
    // Shared with the store, so a test can make keyring writes fail, or write to the keyring past
    // the store, while the store is in use.
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    UserDefaults defaults {folders.path("config/defaults.json")};
    std::unique_ptr<ProfileStore> store = std::make_unique<ProfileStore>(secrets, defaults);
    // Counts how often a sheet asked to be closed. A test that expects the sheet to stay open
    // checks that this is still 0.
    int closed = 0;

    // The current space is process-wide and tests switch profiles, so it is set back to the main
    // profile's space. Otherwise the next test would start in a profile that belonged to this one.
    void TearDown() override { ProfileSpace::setCurrent(ProfileSpace()); }

    // The profile menu as the window holds it: the widget over its model, which goes with it.
    ProfileSwitcher *switcherIn(QWidget &window)
    {
        auto *switcher = new ProfileSwitcher(*store, [] { }, [] { });
        auto *widget = new ProfileSwitcherWidget(switcher, &window);
        // With the widget as parent, destroying the window destroys the widget and then the
        // switcher, so callers own nothing but the window.
        switcher->setParent(widget);
        return switcher;
    }

    // A file where the other profiles' folders belong: every switch to one of them fails.
    void blockProfileFolders()
    {
        // A directory cannot be made beneath a regular file, so anything that needs a folder under
        // this path fails until the file is removed. The base folder is made first because opening
        // the file would not create it.
        const QString profiles = ProfileSpace::baseFolder() + QStringLiteral("/Profiles");
        QDir().mkpath(ProfileSpace::baseFolder());
        QFile file(profiles);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("in the way");
    }

    // Writes a picture file into the test's folder and returns its path. The valid one is a real
    // 600 by 300 PNG; the other opens with the PNG signature but holds no image after it, so it
    // has to fail on decoding and not on its name or first bytes.
    QString imageFile(const QString &name, bool valid)
    {
        const QString path = folders.path(name);
        if (valid) {
            QImage image(600, 300, QImage::Format_RGB32);
            image.fill(Qt::red);
            image.save(path, "PNG");
        } else {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("\x89PNG\r\n\x1a\n broken");
        }
        return path;
    }
};

} // namespace

TEST_F(ProfileSheetsTest, EditorNameRules)
{
    // Passing nullopt opens the sheet for a new profile; passing a profile, as later tests do,
    // opens it for editing. Titles and button texts depend on this.
    ProfileEditorSheet sheet(*store, std::nullopt, [&] { ++closed; });
    struct Row
    {
        const char *typed;
        bool canSave;
        const char *initials;
    };
    // Whitespace, line breaks included, counts as no name: saving is off and the initials fall
    // back to "?". Initials come from at most two words, so "  acme corp ltd  " gives "AC" and the
    // third word adds nothing, while "solo" gives "S".
    const Row rows[] = {
        {"", false, "?"},
        {"   \n ", false, "?"},
        {"  acme corp ltd  ", true, "AC"},
        {"solo", true, "S"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.typed);
        sheet.setName(QString::fromUtf8(row.typed));
        EXPECT_EQ(sheet.canSave(), row.canSave);
        EXPECT_EQ(sheet.previewProfile().initials(), QString::fromUtf8(row.initials));
    }
    EXPECT_EQ(sheet.title(), QStringLiteral("New Profile"));
    EXPECT_EQ(sheet.confirmTitle(), QStringLiteral("Create"));
    EXPECT_EQ(sheet.pictureButtonTitle(), QStringLiteral("Choose Picture\u2026"));

    // Submitting is held to the same rule as canSave: with a blank name nothing is stored and the
    // sheet is not closed, so the list keeps its one profile.
    sheet.setName(QStringLiteral(" "));
    sheet.submit();
    EXPECT_EQ(store->profiles().size(), 1);
    EXPECT_EQ(closed, 0);
}

TEST_F(ProfileSheetsTest, CreatingStoresTrimmedAndSwitches)
{
    ProfileEditorSheet *sheet = new ProfileEditorSheet(*store, std::nullopt, [&] { ++closed; });
    // The guard turns null if the sheet is destroyed while saving, and deleting null does nothing.
    // The delete at the end therefore works whether or not the sheet still exists.
    QPointer<ProfileEditorSheet> guard(sheet);
    sheet->setName(QStringLiteral("  Work  "));
    runTask(sheet->save());
    ASSERT_EQ(store->profiles().size(), 2);
    EXPECT_EQ(store->profiles().last().name, QStringLiteral("Work"));
    EXPECT_EQ(store->activeID(), store->profiles().last().id);
    EXPECT_EQ(closed, 1);
    delete guard;
}

TEST_F(ProfileSheetsTest, CreatingWhileBusyStoresButDoesNotSwitch)
{
    // Busy holds back the switch but not the creation. Saving still counts as done, so the sheet
    // closes although the main profile stays active.
    store->beginBusy();
    ProfileEditorSheet sheet(*store, std::nullopt, [&] { ++closed; });
    sheet.setName(QStringLiteral("Later"));
    runTask(sheet.save());
    EXPECT_EQ(store->profiles().size(), 2);
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
    EXPECT_EQ(closed, 1);
}

TEST_F(ProfileSheetsTest, ARefusedKeyringWriteKeepsTheSheetOpenWithTheError)
{
    // Makes keyring writes answer "locked". The profile must then not show up in the store's list
    // either, which is why the size is checked as well as the error.
    secrets->setFailure(Operation::write, Status::locked);
    ProfileEditorSheet sheet(*store, std::nullopt, [&] { ++closed; });
    sheet.setName(QStringLiteral("Work"));
    runTask(sheet.save());
    EXPECT_EQ(closed, 0);
    ASSERT_TRUE(sheet.saveError());
    EXPECT_FALSE(sheet.saveError()->isEmpty());
    EXPECT_EQ(store->profiles().size(), 1);

    // Editing an existing profile: the same.
    ProfileEditorSheet edit(*store, Profile::personal(), [&] { ++closed; });
    edit.setName(QStringLiteral("Home"));
    runTask(edit.save());
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(edit.saveError());
    // The refused edit must not leak into memory: the list still shows the old name, not the
    // "Home" that could not be written.
    EXPECT_EQ(store->profiles().first().name, QStringLiteral("Personal"));
}

TEST_F(ProfileSheetsTest, AFailedSwitchAfterCreateShowsTheErrorAndRetriesOnlyTheSwitch)
{
    blockProfileFolders();
    ProfileEditorSheet sheet(*store, std::nullopt, [&] { ++closed; });
    sheet.setName(QStringLiteral("Work"));
    runTask(sheet.save());
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(sheet.saveError());
    EXPECT_FALSE(sheet.isSaving());
    // The profile was stored before the switch failed, so the list already holds two. The sheet
    // has to remember this for its next save.
    EXPECT_EQ(store->profiles().size(), 2);
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());

    // With the obstacle gone the same sheet saves again. A size of 2, not 3, shows that the retry
    // reused the stored profile and went straight to the switch.
    QFile::remove(ProfileSpace::baseFolder() + QStringLiteral("/Profiles"));
    runTask(sheet.save());
    EXPECT_EQ(store->profiles().size(), 2);
    EXPECT_EQ(store->activeID(), store->profiles().last().id);
    EXPECT_EQ(closed, 1);
}

TEST_F(ProfileSheetsTest, EditingThePicture)
{
    // The bytes need not be a picture: the store and the sheet hand them on unchanged, which makes
    // it easy to tell the old picture from a newly picked one.
    const Profile work = store->createProfile(QStringLiteral("Work"), QByteArray("stored"));
    ProfileEditorSheet sheet(*store, work, [&] { ++closed; });
    EXPECT_EQ(sheet.title(), QStringLiteral("Edit Profile"));
    EXPECT_EQ(sheet.confirmTitle(), QStringLiteral("Save"));
    EXPECT_EQ(sheet.pictureButtonTitle(), QStringLiteral("Change Picture\u2026"));

    // A file that cannot be decoded sets the error but leaves the earlier picture in place. The
    // next good pick clears the error and replaces the bytes.
    runTask(sheet.usePickedPicture({imageFile(QStringLiteral("broken.png"), false)}));
    EXPECT_TRUE(sheet.imageError());
    EXPECT_EQ(sheet.imageData(), QByteArray("stored"));
    runTask(sheet.usePickedPicture({imageFile(QStringLiteral("good.png"), true)}));
    EXPECT_FALSE(sheet.imageError());
    ASSERT_TRUE(sheet.imageData());
    EXPECT_NE(*sheet.imageData(), QByteArray("stored"));
    // An empty list stands for a file dialog that was dismissed, which is not an error.
    runTask(sheet.usePickedPicture({}));
    EXPECT_FALSE(sheet.imageError());

    // Remove then Cancel keeps the stored picture; Remove then Save drops it.
    sheet.removePicture();
    sheet.cancel();
    EXPECT_EQ(store->profiles().last().imageData, QByteArray("stored"));
    // Built from the store's own copy, so it starts with the picture that the cancelled removal
    // left untouched.
    ProfileEditorSheet again(*store, store->profiles().last(), [&] { ++closed; });
    again.removePicture();
    runTask(again.save());
    EXPECT_FALSE(store->profiles().last().imageData);
    // Cancelling the first sheet and saving the second each closed once. Saving an edit, unlike
    // creating, does not switch to the profile.
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
}

TEST_F(ProfileSheetsTest, ManageSheetTexts)
{
    int newProfile = 0;
    ManageProfilesSheet sheet(*store, [&] { ++closed; }, [&] { ++newProfile; });
    EXPECT_EQ(sheet.profiles().size(), 1);
    EXPECT_FALSE(sheet.canDelete(sheet.profiles().first()));
    EXPECT_EQ(sheet.mainProfileNote(),
        QStringLiteral("Personal is your main profile and can't be deleted. You can rename it."));

    const Profile work = store->createProfile(QStringLiteral("Work"), std::nullopt);
    sheet.requestDelete(work);
    EXPECT_EQ(sheet.deleteTitle(), QStringLiteral("Delete \u201CWork\u201D?"));
    EXPECT_TRUE(sheet.deleteMessage().startsWith(QStringLiteral("Erases this profile's projects")));
    sheet.cancelDelete();
    EXPECT_FALSE(sheet.pendingDelete());

    runTask(store->switchTo(work.id));
    // Renaming the main profile while Work is active shows that the message takes the main
    // profile's present name instead of a fixed "Personal".
    store->updateProfile(ProfileSpace::defaultID(), QStringLiteral("Home"), std::nullopt);
    sheet.requestDelete(work);
    // The first 55 characters end inside the name, after "Hom". The next check starts at "Home",
    // so the two overlap and cover the join between the sentences.
    EXPECT_EQ(sheet.deleteMessage().left(55), QStringLiteral("You're using this profile, so you'll be switched to Hom"));
    EXPECT_TRUE(sheet.deleteMessage().contains(QStringLiteral("Home first. Then it erases")));
    sheet.cancelDelete();

    sheet.newProfile();
    sheet.close();
    EXPECT_EQ(newProfile, 1);
    EXPECT_EQ(closed, 1);
}

TEST_F(ProfileSheetsTest, OnlyTheActiveProfileIsHeldWhileARunIsBusy)
{
    const Profile work = store->createProfile(QStringLiteral("Work"), std::nullopt);
    const Profile side = store->createProfile(QStringLiteral("Side"), std::nullopt);
    runTask(store->switchTo(work.id));
    ManageProfilesSheet sheet(*store, [] { }, [] { });
    // Busy protects the profile the run is working in, here Work. Side is not in use, so it can
    // still be deleted, and the three profiles become two.
    store->beginBusy();
    EXPECT_FALSE(sheet.canDelete(work));
    EXPECT_EQ(sheet.deleteTooltip(work),
        QStringLiteral("This profile can be deleted once the current publish or release finishes."));
    EXPECT_TRUE(sheet.canDelete(side));
    EXPECT_EQ(sheet.deleteTooltip(side), QStringLiteral("Delete profile"));

    sheet.requestDelete(side);
    runTask(sheet.deleteConfirmed());
    EXPECT_FALSE(sheet.deleting());
    EXPECT_EQ(store->profiles().size(), 2);
    store->endBusy();
}

TEST_F(ProfileSheetsTest, DeletingTheActiveProfileSwitchesToTheMainOne)
{
    const Profile work = store->createProfile(QStringLiteral("Work"), std::nullopt);
    runTask(store->switchTo(work.id));
    ManageProfilesSheet sheet(*store, [] { }, [] { });
    // Deleting takes two steps: requestDelete marks the profile as pending, and deleteConfirmed
    // acts on the pending one. Calling the second alone would have nothing to delete.
    sheet.requestDelete(work);
    runTask(sheet.deleteConfirmed());
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
    EXPECT_EQ(store->profiles().size(), 1);
    EXPECT_FALSE(sheet.deleteError());
}

// A file the system will not let go of (immutable), so the profile's folder stays after its
// deletion; false where this filesystem or user cannot make one.
static bool holdFast(const QString &path, bool hold)
{
    // Read access is enough, since the flags are changed through ioctl and not by writing to the
    // file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // The flags are read first and just the one bit is changed, so other attributes of the
        // file survive. Setting this bit needs a privilege that ordinary users lack, and not every
        // filesystem knows it; either case ends in false.
        flags = hold ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// A deletion that leaves the profile's folder behind names it and offers to show it, where the
// user can remove what is left; a deletion that leaves nothing offers nothing.
TEST_F(ProfileSheetsTest, AFolderLeftBehindCanBeShown)
{
    const Profile work = store->createProfile(QStringLiteral("Work"), std::nullopt);
    const QString folder = *ProfileSpace(work.id).folder();
    // The folder is made by hand so that there is a place for the stuck file before the profile
    // has ever been opened.
    QDir().mkpath(folder);
    const QString stuck = folder + QStringLiteral("/stuck");
    QFile file(stuck);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    if (!holdFast(stuck, true))
        GTEST_SKIP() << "this filesystem or user cannot make a file immutable";
    QStringList revealed;
    // The handler is process-wide, so the previous one is kept and put back at the end. This one
    // records the path and reports success instead of opening a file manager.
    const auto previous = FileReveal::setHandler([&](const QString &path) {
        revealed << path;
        return true;
    });
    ManageProfilesSheet sheet(*store, [] { }, [] { });
    sheet.requestDelete(work);
    runTask(sheet.deleteConfirmed());
    // Released before the first ASSERT, because a failed ASSERT leaves the test at once and would
    // strand a file that the temporary folder's cleanup cannot remove.
    holdFast(stuck, false);
    ASSERT_TRUE(sheet.deleteError());
    EXPECT_TRUE(sheet.deleteError()->contains(QDir::toNativeSeparators(folder))) << sheet.deleteError()->toStdString();
    EXPECT_EQ(sheet.leftBehindFolder(), QDir::toNativeSeparators(folder));
    EXPECT_TRUE(sheet.showLeftBehind());
    EXPECT_EQ(revealed, QStringList {QDir::toNativeSeparators(folder)});
    // Dismissing the error also forgets the folder, so the offer to show it does not outlive the
    // message.
    sheet.clearDeleteError();
    EXPECT_FALSE(sheet.leftBehindFolder());

    const Profile side = store->createProfile(QStringLiteral("Side"), std::nullopt);
    sheet.requestDelete(side);
    runTask(sheet.deleteConfirmed());
    EXPECT_FALSE(sheet.deleteError());
    EXPECT_FALSE(sheet.leftBehindFolder());
    FileReveal::setHandler(previous);
    QDir(folder).removeRecursively();
}

TEST_F(ProfileSheetsTest, SwitcherLabelAndState)
{
    int newProfile = 0, manage = 0;
    ProfileSwitcher switcher(*store, [&] { ++newProfile; }, [&] { ++manage; });
    EXPECT_EQ(switcher.activeProfile().name, QStringLiteral("Personal"));
    EXPECT_EQ(switcher.accessibleName(), QStringLiteral("Profile: Personal"));
    EXPECT_TRUE(switcher.isEnabled());
    EXPECT_EQ(switcher.opacity(), 1.0);
    EXPECT_EQ(switcher.tooltip(), QStringLiteral("Switch profile. Each profile keeps its own projects, keys and backups."));

    store->beginBusy();
    EXPECT_FALSE(switcher.isEnabled());
    // Busy is read live: the same switcher object turns disabled and half transparent on beginBusy
    // and recovers after endBusy, without being rebuilt.
    EXPECT_EQ(switcher.opacity(), 0.5);
    EXPECT_EQ(switcher.tooltip(), QStringLiteral("Profiles can be switched once the current publish or release finishes."));
    store->endBusy();

    const Profile work = store->createProfile(QStringLiteral("Work"), std::nullopt);
    runTask(switcher.choose(work.id));
    EXPECT_EQ(switcher.activeProfile().id, work.id);
    EXPECT_TRUE(switcher.isActive(work));

    switcher.newProfile();
    switcher.manageProfiles();
    EXPECT_EQ(newProfile, 1);
    EXPECT_EQ(manage, 1);
}

TEST_F(ProfileSheetsTest, SwitcherShowsAFailedSwitch)
{
    const Profile work = store->createProfile(QStringLiteral("Work"), std::nullopt);
    // The switch fails after the choice is made, so the switcher must keep the main profile as
    // active and carry the error.
    blockProfileFolders();
    ProfileSwitcher switcher(*store, [] { }, [] { });
    runTask(switcher.choose(work.id));
    EXPECT_TRUE(switcher.switchError());
    EXPECT_EQ(switcher.activeProfile().id, ProfileSpace::defaultID());
}

// The switcher tells a refused switch over its window, and asks (as quit does) before a switch
// would lose changes that cannot be saved: Retry saves and switches once the store takes writes
// again, Switch Without Saving goes without them.
TEST_F(ProfileSheetsTest, SwitcherTellsARefusalAndAsksBeforeDroppingChanges)
{
    kittest::RecordedAlerts alerts;
    const Profile work = store->createProfile(QStringLiteral("Work"), std::nullopt);
    QWidget window;
    ProfileSwitcher *switcher = switcherIn(window);

    {
        // Another Brevano has Work open.
        const ProfileLock::Attempt elsewhere = ProfileLock::take(ProfileSpace(work.id));
        // The lock is held until this block ends. The cases below switch to Work for real, which
        // would be refused if it were still taken.
        ASSERT_TRUE(elsewhere.lock);
        runTask(switcher->choose(work.id));
        ASSERT_EQ(alerts.shown.size(), 1);
        EXPECT_EQ(alerts.shown[0].over, &window);
        EXPECT_EQ(alerts.shown[0].alert.title, QStringLiteral("Profile not switched"));
        EXPECT_TRUE(alerts.shown[0].alert.message.contains(QStringLiteral("\u201CWork\u201D")))
            << alerts.shown[0].alert.message.toStdString();
        alerts.answer(0);
        QCoreApplication::processEvents();
        // Answering the alert clears the error, so the same refusal is not told twice.
        EXPECT_FALSE(switcher->switchError());
    }

    // Both cases first answer Retry while the store is still broken. They part at the second
    // question: one repairs the table and retries, the other gives the changes up. The last field
    // says whether the credential must be found on disk afterwards.
    const struct Case
    {
        const char *name;
        QString lastAnswer;
        bool stored;
    } cases[] = {
        {"retry once the store works", QStringLiteral("Retry"), true},
        {"switch without saving", QStringLiteral("Switch Without Saving"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        alerts.shown.clear();
        // Fetched again in each pass, because the previous pass switched away from the main
        // profile and back.
        ModelContext *context = store->container()->mainContext();
        auto credential = CredentialSet::make(QString::fromUtf8(c.name), CredentialType::github);
        context->insert(credential);
        // With its table renamed, the credential cannot be written, so the context keeps unsaved
        // changes. A default ProfileSpace names the main profile whichever one is active, so the
        // same path serves to undo the rename after the switch.
        rawExec(ProfileSpace().storePath(), QStringLiteral("ALTER TABLE \"CredentialSet\" RENAME TO \"Moved\""));

        runTask(switcher->choose(work.id));
        ASSERT_EQ(alerts.shown.size(), 1);
        const Alert question = alerts.shown[0].alert;
        EXPECT_EQ(alerts.shown[0].over, &window);
        EXPECT_EQ(question.title, QStringLiteral("Your latest changes aren't saved"));
        EXPECT_TRUE(question.message.endsWith(QStringLiteral("If you switch now, these changes are lost.")));
        QStringList titles;
        for (const auto &button : question.shownButtons())
            titles << button.title;
        EXPECT_EQ(titles, (QStringList {"Switch Without Saving", "Retry"}));
        // There is no button for Escape: dismissing the question would leave it open whether the
        // changes may be dropped.
        EXPECT_EQ(question.escapeButton(), -1) << "only an answer ends the question";
        EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());

        // Retry while saving still fails asks again (the store tries from the event loop).
        alerts.answer(1);
        ASSERT_TRUE(uitest::waitUntil([&] { return alerts.shown.size() == 2; }));
        EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
        EXPECT_TRUE(context->hasChanges());

        if (c.stored)
            rawExec(ProfileSpace().storePath(), QStringLiteral("ALTER TABLE \"Moved\" RENAME TO \"CredentialSet\""));
        // The answer is given by its position among the shown buttons: "Switch Without Saving" is
        // 0 and "Retry" is 1.
        alerts.answer(titles.indexOf(c.lastAnswer));
        ASSERT_TRUE(uitest::waitUntil([&] { return store->activeID() == work.id; }));
        if (!c.stored)
            rawExec(ProfileSpace().storePath(), QStringLiteral("ALTER TABLE \"Moved\" RENAME TO \"CredentialSet\""));
        {
            // A second container over the same file reads what reached the disk. Asking the old
            // context would prove nothing, since the credential was inserted there in both cases.
            const auto reopened = ProfileStore::makeContainer(ProfileSpace());
            EXPECT_EQ(bool(reopened.container->mainContext()->find<CredentialSet>(credential->id())), c.stored);
        }
        // Back on the main profile for the next case.
        runTask(switcher->choose(ProfileSpace::defaultID()));
        ASSERT_EQ(store->activeID(), ProfileSpace::defaultID());
    }
}

// Saved while the question is open (the save notice's Retry once space is back): nothing would be
// lost any more, so the question goes and the switch goes on; a late answer to it does nothing.
TEST_F(ProfileSheetsTest, SwitcherQuestionGoesOnceTheChangesAreSavedMeanwhile)
{
    kittest::RecordedAlerts alerts;
    const Profile work = store->createProfile(QStringLiteral("Work"), std::nullopt);
    QWidget window;
    ProfileSwitcher *switcher = switcherIn(window);
    // Guards the later checks: if the switcher were destroyed while its question is being
    // resolved, the test stops here instead of using a dangling pointer.
    QPointer<ProfileSwitcher> watched(switcher);
    int resolved = 0;
    QObject::connect(switcher, &ProfileSwitcher::unsavedChangesQuestionResolved, [&resolved] { ++resolved; });

    ModelContext *context = store->container()->mainContext();
    // Autosave is off, so the saves this test calls itself decide when the changes reach the
    // store, and no timer can resolve the question early.
    context->setAutosaveDelay(std::nullopt);
    auto credential = CredentialSet::make(QStringLiteral("Kept"), CredentialType::github);
    context->insert(credential);
    rawExec(ProfileSpace().storePath(), QStringLiteral("ALTER TABLE \"CredentialSet\" RENAME TO \"Moved\""));
    runTask(switcher->choose(work.id));
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(switcher->askingFor(), work.id);

    // A save that fails again changes nothing: the question stays.
    EXPECT_THROW(context->save(), PersistenceError);
    QCoreApplication::processEvents();
    EXPECT_EQ(resolved, 0);
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());

    rawExec(ProfileSpace().storePath(), QStringLiteral("ALTER TABLE \"Moved\" RENAME TO \"CredentialSet\""));
    context->save();
    // The signal arrives during save itself, with no event loop in between. The switch that
    // follows does need the loop, hence the waitUntil below.
    EXPECT_EQ(resolved, 1);
    ASSERT_TRUE(watched);
    EXPECT_FALSE(switcher->askingFor());
    ASSERT_TRUE(uitest::waitUntil([&] { return store->activeID() == work.id; }));
    {
        const auto reopened = ProfileStore::makeContainer(ProfileSpace());
        EXPECT_TRUE(reopened.container->mainContext()->find<CredentialSet>(credential->id()));
    }

    // The question's late answer (it was on its way) switches nothing and asks nothing.
    alerts.answer(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(store->activeID(), work.id);
    EXPECT_EQ(alerts.shown.size(), 1);
}

TEST_F(ProfileSheetsTest, SwitcherRefreshListsProfilesMadeElsewhere)
{
    ProfileSwitcher switcher(*store, [] { }, [] { });
    // Another computer adds a profile to the shared keyring.
    ProfileStore::saveProfile(*secrets,
        Profile {QUuid::createUuid(), QStringLiteral("From another computer"), std::nullopt,
            QDateTime::currentDateTimeUtc()});
    // The profile was written to the keyring past the store, so the list stays at one until
    // refresh reads the keyring again.
    EXPECT_EQ(switcher.profiles().size(), 1);
    switcher.refresh();
    EXPECT_EQ(switcher.profiles().size(), 2);
}

// A switch waits for the old profile's copies to the vault folder only as long as a quit does,
// and meanwhile the capsule says what it waits for; a second choice takes the first one's place.
TEST_F(ProfileSheetsTest, SwitcherShowsTheBackupItWaitsFor)
{
    using namespace std::chrono_literals;
    // With a manual clock the debounce, the quit limit and a copy of 24 hours pass when the test
    // advances it, so nothing here waits in real time.
    auto clock = std::make_shared<testsupport::ManualClock>();
    VaultSync &vault = VaultSync::shared();
    vault.setClock(clock);
    auto copyEnded = std::make_shared<bool>(false);
    vault.setUpload([clock, copyEnded](std::shared_ptr<Project>) -> QCoro::Task<void> {
        // A copy into a folder that does not answer.
        co_await clock->sleep(24h);
        *copyEnded = true;
    });
    // Runs before a switch and is awaited by it. It gives pending copies at most quitLimit, so a
    // hung copy delays the switch but cannot block it.
    store->setBeforeSwitch([] { return VaultSync::shared().flushPending(VaultSync::quitLimit); });
    ModelContext *context = store->container()->mainContext();
    auto project = Project::make(QStringLiteral("Hung"), {TargetPlatform::ios}, {LocaleCode(QStringLiteral("en-US"))},
        LocaleCode(QStringLiteral("en-US")), QString());
    context->insert(project);
    context->save();
    vault.schedule(project);
    // Scheduling alone starts no copy; moving the clock past the debounce makes the copy due, so
    // there is something for the switch to wait on.
    clock->advance(VaultSync::debounce);

    const Profile work = store->createProfile(QStringLiteral("Work"), std::nullopt);
    QWidget window;
    auto *switcher = new ProfileSwitcher(*store, [] { }, [] { });
    auto *widget = new ProfileSwitcherWidget(switcher, &window);
    switcher->setParent(widget);
    bool switched = false;
    // The coroutine takes its values as parameters and captures nothing. The lambda is a temporary
    // that is gone once the call returns, so captures would dangle after the first suspension,
    // while parameters are kept in the coroutine's own frame.
    [](ProfileSwitcher *s, QUuid id, bool *done) -> QCoro::Task<void> {
        co_await s->choose(id);
        *done = true;
    }(switcher, work.id, &switched);
    const QString waiting = QStringLiteral("Backing up \u201CHung\u201D to your vault folder\u2026");
    // The switch begins from the event loop.
    ASSERT_TRUE(uitest::waitUntil([&] { return switcher->busyText().has_value(); }));
    EXPECT_EQ(switcher->busyText(), waiting);
    EXPECT_EQ(widget->toolTip(), waiting);
    EXPECT_TRUE(widget->isEnabled()) << "the user may change their mind";
    // Back to the profile in use: the switch under way goes nowhere.
    bool rechosen = false;
    [](ProfileSwitcher *s, bool *done) -> QCoro::Task<void> {
        co_await s->choose(ProfileSpace::defaultID());
        *done = true;
    }(switcher, &rechosen);
    QCoreApplication::processEvents();
    EXPECT_FALSE(switched || rechosen) << "both wait for the old profile's copies";

    // The copy still hangs, but its time is up. Both choices now finish, and since the second
    // named the profile already in use, no switch takes place.
    clock->advance(VaultSync::quitLimit);
    ASSERT_TRUE(uitest::waitUntil([&] { return switched && rechosen; }));
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID()) << "the latest choice wins";
    EXPECT_FALSE(switcher->busyText());
    EXPECT_FALSE(switcher->switchError());
    EXPECT_TRUE(widget->isEnabled());

    // The hung copy ends, and the shared vault sync is left as it was found.
    clock->advance(24h);
    // The copy must end before the upload function is taken away, because the suspended coroutine
    // reads its captures from that function object when it resumes.
    ASSERT_TRUE(uitest::waitUntil([&] { return *copyEnded; }));
    QCoreApplication::processEvents();
    vault.setUpload({});
    vault.setClock({});
}
