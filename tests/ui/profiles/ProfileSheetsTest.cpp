#include "app/core/InMemorySecretStore.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/ProfileSpace.h"
#include "app/ui/profiles/ManageProfilesSheet.h"
#include "app/ui/profiles/ProfileEditorSheet.h"
#include "app/ui/profiles/ProfileSwitcher.h"
#include "tests/core/RunTask.h"
#include "tests/support/TempProfile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QDateTime>
#include <gtest/gtest.h>

using coretest::runTask;
using Status = SecretStore::Status;
using Operation = InMemorySecretStore::Operation;

namespace {

class ProfileSheetsTest : public testsupport::TempProfileTest
{
protected:
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    UserDefaults defaults {folders.path("config/defaults.json")};
    std::unique_ptr<ProfileStore> store = std::make_unique<ProfileStore>(secrets, defaults);
    int closed = 0;

    void TearDown() override { ProfileSpace::setCurrent(ProfileSpace()); }

    // A file where the other profiles' folders belong: every switch to one of them fails.
    void blockProfileFolders()
    {
        const QString profiles = ProfileSpace::baseFolder() + QStringLiteral("/Profiles");
        QDir().mkpath(ProfileSpace::baseFolder());
        QFile file(profiles);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("in the way");
    }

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
    ProfileEditorSheet sheet(*store, std::nullopt, [&] { ++closed; });
    struct Row
    {
        const char *typed;
        bool canSave;
        const char *initials;
    };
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

    sheet.setName(QStringLiteral(" "));
    sheet.submit();
    EXPECT_EQ(store->profiles().size(), 1);
    EXPECT_EQ(closed, 0);
}

TEST_F(ProfileSheetsTest, CreatingStoresTrimmedAndSwitches)
{
    ProfileEditorSheet *sheet = new ProfileEditorSheet(*store, std::nullopt, [&] { ++closed; });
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
    EXPECT_EQ(store->profiles().size(), 2);
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());

    QFile::remove(ProfileSpace::baseFolder() + QStringLiteral("/Profiles"));
    runTask(sheet.save());
    EXPECT_EQ(store->profiles().size(), 2);
    EXPECT_EQ(store->activeID(), store->profiles().last().id);
    EXPECT_EQ(closed, 1);
}

TEST_F(ProfileSheetsTest, EditingThePicture)
{
    const Profile work = store->createProfile(QStringLiteral("Work"), QByteArray("stored"));
    ProfileEditorSheet sheet(*store, work, [&] { ++closed; });
    EXPECT_EQ(sheet.title(), QStringLiteral("Edit Profile"));
    EXPECT_EQ(sheet.confirmTitle(), QStringLiteral("Save"));
    EXPECT_EQ(sheet.pictureButtonTitle(), QStringLiteral("Change Picture\u2026"));

    runTask(sheet.usePickedPicture({imageFile(QStringLiteral("broken.png"), false)}));
    EXPECT_TRUE(sheet.imageError());
    EXPECT_EQ(sheet.imageData(), QByteArray("stored"));
    runTask(sheet.usePickedPicture({imageFile(QStringLiteral("good.png"), true)}));
    EXPECT_FALSE(sheet.imageError());
    ASSERT_TRUE(sheet.imageData());
    EXPECT_NE(*sheet.imageData(), QByteArray("stored"));
    runTask(sheet.usePickedPicture({}));
    EXPECT_FALSE(sheet.imageError());

    // Remove then Cancel keeps the stored picture; Remove then Save drops it.
    sheet.removePicture();
    sheet.cancel();
    EXPECT_EQ(store->profiles().last().imageData, QByteArray("stored"));
    ProfileEditorSheet again(*store, store->profiles().last(), [&] { ++closed; });
    again.removePicture();
    runTask(again.save());
    EXPECT_FALSE(store->profiles().last().imageData);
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
    store->updateProfile(ProfileSpace::defaultID(), QStringLiteral("Home"), std::nullopt);
    sheet.requestDelete(work);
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
    sheet.requestDelete(work);
    runTask(sheet.deleteConfirmed());
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
    EXPECT_EQ(store->profiles().size(), 1);
    EXPECT_FALSE(sheet.deleteError());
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
    blockProfileFolders();
    ProfileSwitcher switcher(*store, [] { }, [] { });
    runTask(switcher.choose(work.id));
    EXPECT_TRUE(switcher.switchError());
    EXPECT_EQ(switcher.activeProfile().id, ProfileSpace::defaultID());
}

TEST_F(ProfileSheetsTest, SwitcherRefreshListsProfilesMadeElsewhere)
{
    ProfileSwitcher switcher(*store, [] { }, [] { });
    // Another computer adds a profile to the shared keyring.
    ProfileStore::saveProfile(*secrets,
        Profile {QUuid::createUuid(), QStringLiteral("From another computer"), std::nullopt,
            QDateTime::currentDateTimeUtc()});
    EXPECT_EQ(switcher.profiles().size(), 1);
    switcher.refresh();
    EXPECT_EQ(switcher.profiles().size(), 2);
}
