#include "app/secrets/VaultFolder.h"

#include "app/core/UserDefaults.h"
#include "tests/support/TempProfile.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

// A mount table as /proc/self/mountinfo writes it: a space in a mount point is "\040".
const QString table = QStringLiteral("22 1 8:1 / / rw - ext4 /dev/vda rw\n"
                                     "30 22 0:40 / /mnt/usb rw - vfat /dev/sdb1 rw\n"
                                     "31 22 0:41 / /mnt/usb\\040disk rw - vfat /dev/sdc1 rw\n"
                                     "32 30 0:42 / /mnt/usb/inner rw - tmpfs none rw\n"
                                     "33 22 0:43 / /mnt/usb/inner rw - tmpfs other rw\n");

TEST(VaultFolder, TheMountThatHoldsAPathIsTheLongestThatContainsIt)
{
    const struct
    {
        const char *path;
        const char *mount;
    } rows[] = {
        {"/home/ana/Vault", "/"},
        {"/mnt/usb", "/mnt/usb"},
        {"/mnt/usb/Vault", "/mnt/usb"},
        {"/mnt/usbx/Vault", "/"},
        {"/mnt/usb disk/Vault", "/mnt/usb disk"},
        {"/mnt/usb/inner/Vault", "/mnt/usb/inner"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(VaultFolder::mountPointOf(row.path, table), row.mount) << row.path;
}

// The chosen folder against the mount that held it when it was chosen. A drive that is unplugged
// leaves its mount point as a plain folder of the disk below: that folder is not the vault.
TEST(VaultFolder, TheChosenFolderMustStillStandOnTheMountItWasChosenOn)
{
    QTemporaryDir temp;
    const QString drive = QDir(temp.path()).canonicalPath() + "/drive";
    ASSERT_TRUE(QDir().mkpath(drive + "/Vault"));
    const QString onlyRoot = QStringLiteral("22 1 8:1 / / rw - ext4 /dev/vda rw\n");
    const QString withDrive = onlyRoot + QStringLiteral("40 22 0:50 / %1 rw - vfat /dev/sdb1 rw\n").arg(drive);
    const QString gone = QStringLiteral("The vault folder's drive isn't connected.");
    const QString missing = QStringLiteral("The vault folder isn't there any more.");
    const struct
    {
        const char *name;
        QString root;
        std::optional<QString> recorded;
        QString table;
        QString answer; // the mount answered, or the start of the error
    } rows[] = {
        {"on the drive", drive, drive, withDrive, drive},
        {"drive unplugged, the bare mount point", drive, drive, onlyRoot, gone},
        {"a folder on the drive, unplugged", drive + "/Vault", drive, onlyRoot, gone},
        {"a folder on the drive that is gone", drive + "/Gone", drive, withDrive, missing},
        {"a folder gone from the disk", drive + "/Gone", QStringLiteral("/"), onlyRoot, missing},
        {"chosen before anything was recorded", drive, std::nullopt, withDrive, drive},
        {"recorded while unplugged, plugged in since", drive, QStringLiteral("/"), withDrive, drive},
        {"on the system disk", drive + "/Vault", QStringLiteral("/"), onlyRoot, QStringLiteral("/")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QString answer;
        try {
            answer = VaultFolder::checkChosen(row.root, row.recorded, row.table);
        } catch (const VaultFolder::Error &error) {
            answer = error.userMessage();
        }
        EXPECT_TRUE(answer.startsWith(row.answer)) << answer.toStdString();
    }
}

class VaultFolderChoiceTest : public testsupport::TempProfileTest
{ };

TEST_F(VaultFolderChoiceTest, ChoosingRecordsTheMountAndAnotherFolderHasNoRecord)
{
    const QString folder = folders.root() + "/chosen";
    ASSERT_TRUE(QDir().mkpath(folder));
    VaultFolder::choose(folder + "/");
    EXPECT_EQ(VaultFolder::containerLocation(QString()), folder);
    const std::optional<QString> mount = VaultFolder::recordedMount(folder);
    ASSERT_TRUE(mount.has_value());
    EXPECT_EQ(*mount, VaultFolder::mountPointOf(QDir(folder).canonicalPath(), VaultFolder::mountTable()));
    EXPECT_FALSE(VaultFolder::recordedMount(folders.root() + "/other").has_value());
}

TEST(VaultFolder, OnlyTheFoldersBelowTheChosenOneAreMade)
{
    QTemporaryDir temp;
    const QString root = temp.path() + "/vault";
    EXPECT_THROW(VaultFolder::makeFoldersBelow(root, root + "/Profiles/x/Projects"), VaultFolder::Error);
    EXPECT_FALSE(QFileInfo::exists(root));
    ASSERT_TRUE(QDir().mkpath(root));
    VaultFolder::makeFoldersBelow(root, root + "/Profiles/x/Projects");
    EXPECT_TRUE(QFileInfo(root + "/Profiles/x/Projects").isDir());
    EXPECT_THROW(VaultFolder::makeFoldersBelow(root, temp.path() + "/elsewhere"), VaultFolder::Error);
    EXPECT_FALSE(QFileInfo::exists(temp.path() + "/elsewhere"));
}

} // namespace
