#include "app/secrets/VaultFolder.h"

#include "app/core/UserDefaults.h"
#include "tests/support/TempProfile.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>
#include <thread>
#include <vector>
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



QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void writeMark(const QString &folder, const QString &id)
{
    QFile file(folder + "/" + VaultFolder::markFileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"vault\":\"" + id.toUtf8() + "\"}\n");
}


// Whether a copy may go into the chosen folder: only where it is the vault. A folder chosen with
// this version carries the recorded mark; one chosen with an earlier version gets its mark only
// where that is certain, and never while its drive may be away. What fails writes nothing.
TEST(VaultFolder, ACopyGoesOnlyWhereTheFolderIsTheVault)
{
    const QString mark = QStringLiteral("6f1d3c52-8a5e-4b7e-9d2a-0c4b1e7f9a31");
    const QString otherMark = QStringLiteral("0a9b8c7d-6e5f-4a3b-8c1d-2e3f4a5b6c7d");
    const QString profile = QStringLiteral("Profiles/2b4f6d8e-1a3c-4e5f-9a7b-8c9d0e1f2a3b/Projects");
    enum class Holds { nothing, thisProfilesVault, anotherProfilesVault };
    enum class Answer { copies, driveGone, notTheVault, unconfirmed };
    const struct
    {
        const char *name;
        bool driveMounted; // else the bare mount point of the disk below
        std::optional<VaultFolder::Record> recorded; // {mount, mark, confirmed}; folder filled in
        std::optional<QString> carried; // the mark the folder carries now
        Holds holds;
        Answer answer;
    } rows[] = {
        {"this version, drive present", true, VaultFolder::Record {{}, "drive", mark}, mark, Holds::nothing,
            Answer::copies},
        {"this version, unplugged", false, VaultFolder::Record {{}, "drive", mark}, std::nullopt, Holds::nothing,
            Answer::driveGone},
        {"this version, another drive with a vault of its own", true, VaultFolder::Record {{}, "drive", mark},
            otherMark, Holds::thisProfilesVault, Answer::notTheVault},
        {"this version, another drive without a mark", true, VaultFolder::Record {{}, "drive", mark}, std::nullopt,
            Holds::thisProfilesVault, Answer::notTheVault},
        {"this version, chosen while the mark could not be placed", true,
            VaultFolder::Record {{}, "drive", {}, true}, std::nullopt, Holds::nothing, Answer::copies},
        {"earlier version, drive present with this profile's vault", true, std::nullopt, std::nullopt,
            Holds::thisProfilesVault, Answer::copies},
        {"earlier version, drive present with another profile's vault", true, std::nullopt, std::nullopt,
            Holds::anotherProfilesVault, Answer::copies},
        {"earlier version, marked by another Brevano", true, std::nullopt, otherMark, Holds::nothing,
            Answer::copies},
        {"earlier version, unplugged at the first copy", false, std::nullopt, std::nullopt, Holds::nothing,
            Answer::unconfirmed},
        {"earlier version, drive present but nothing in it yet", true, std::nullopt, std::nullopt, Holds::nothing,
            Answer::unconfirmed},
        {"earlier version, its mount recorded, unplugged", false, VaultFolder::Record {{}, "drive", {}},
            std::nullopt, Holds::nothing, Answer::driveGone},
        {"earlier version, the disk below recorded while unplugged", false, VaultFolder::Record {{}, "/", {}},
            std::nullopt, Holds::nothing, Answer::unconfirmed},
        {"earlier version, the disk below recorded, plugged in since", true, VaultFolder::Record {{}, "/", {}},
            std::nullopt, Holds::thisProfilesVault, Answer::copies},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir temp;
        const QString drive = QDir(temp.path()).canonicalPath() + "/drive";
        ASSERT_TRUE(QDir().mkpath(drive));
        const QString onlyRoot = QStringLiteral("22 1 8:1 / / rw - ext4 /dev/vda rw\n");
        const QString table
            = row.driveMounted ? onlyRoot + QStringLiteral("40 22 0:50 / %1 rw - vfat /dev/sdb1 rw\n").arg(drive) : onlyRoot;
        if (row.carried)
            writeMark(drive, *row.carried);
        if (row.holds != Holds::nothing) {
            const QString copy = drive + "/" + (row.holds == Holds::thisProfilesVault ? profile : QStringLiteral("Projects"))
                + "/7c1e2d3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f";
            ASSERT_TRUE(QDir().mkpath(copy));
            QFile record(copy + "/project.json");
            ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        }
        std::optional<VaultFolder::Record> recorded = row.recorded;
        if (recorded) {
            recorded->folder = drive;
            if (recorded->mount == "drive")
                recorded->mount = drive;
        }
        const QStringList before = entriesOf(drive);

        std::optional<VaultFolder::Record> kept;
        QString message;
        std::optional<VaultFolder::Error::Kind> kind;
        try {
            kept = VaultFolder::checkIdentity(drive, recorded, drive + "/" + profile, table);
        } catch (const VaultFolder::Error &error) {
            message = error.userMessage();
            kind = error.kind();
        }
        switch (row.answer) {
        case Answer::copies:
            ASSERT_TRUE(kept.has_value()) << message.toStdString();
            EXPECT_FALSE(kept->mark.isEmpty());
            EXPECT_EQ(VaultFolder::markIn(drive), kept->mark) << "the folder carries the mark that is kept";
            if (row.recorded && !row.recorded->mark.isEmpty())
                EXPECT_EQ(kept->mark, row.recorded->mark);
            if (row.carried)
                EXPECT_EQ(kept->mark, *row.carried) << "a mark the folder carries is taken over";
            EXPECT_EQ(kept->mount, drive);
            EXPECT_EQ(kept->folder, drive);
            break;
        case Answer::driveGone:
            EXPECT_TRUE(message.startsWith("The vault folder's drive isn't connected.")) << message.toStdString();
            break;
        case Answer::notTheVault:
            EXPECT_EQ(kind, VaultFolder::Error::Kind::notTheVault);
            EXPECT_EQ(message,
                "The drive at the vault folder's place isn't the one you chose, so nothing was copied to it. Connect "
                "the vault's drive, or choose the vault folder again.");
            break;
        case Answer::unconfirmed:
            EXPECT_EQ(kind, VaultFolder::Error::Kind::unconfirmed);
            EXPECT_TRUE(message.startsWith("Brevano can't be sure the vault folder is the one you chose"))
                << message.toStdString();
            break;
        }
        if (row.answer != Answer::copies) {
            EXPECT_FALSE(kept.has_value());
            EXPECT_EQ(entriesOf(drive), before) << "nothing is written where the copy is refused";
        }
        EXPECT_EQ(kind.has_value() && *kind != VaultFolder::Error::Kind::other,
            row.answer == Answer::notTheVault || row.answer == Answer::unconfirmed)
            << "only choosing the folder again settles it";
    }
}

// A mark is placed once: two writers that mark one folder at the same moment end with one mark,
// and a folder that cannot be written says so.
TEST(VaultFolder, AFolderGetsOneMarkAndKeepsIt)
{
    QTemporaryDir temp;
    const QString folder = temp.path() + "/vault";
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(VaultFolder::markIn(folder), std::nullopt);
    QStringList marks;
    std::vector<std::thread> writers;
    QMutex mutex;
    for (int i = 0; i < 8; ++i) {
        writers.emplace_back([&] {
            const QString placed = VaultFolder::placeMark(folder);
            QMutexLocker locker(&mutex);
            marks.append(placed);
        });
    }
    for (std::thread &writer : writers)
        writer.join();
    marks.removeDuplicates();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(VaultFolder::markIn(folder), marks.first());
    EXPECT_EQ(entriesOf(folder), QStringList {VaultFolder::markFileName()}) << "no staging file is left";
    EXPECT_EQ(VaultFolder::placeMark(folder), marks.first());

    // Not a mark at its name: the folder cannot be marked, and what is there stays.
    const QString foreign = temp.path() + "/foreign";
    ASSERT_TRUE(QDir().mkpath(foreign + "/" + VaultFolder::markFileName()));
    EXPECT_THROW(VaultFolder::placeMark(foreign), VaultFolder::Error);
    EXPECT_TRUE(QFileInfo(foreign + "/" + VaultFolder::markFileName()).isDir());
}

// Records of earlier versions still read: their mount keeps telling an unplugged drive, and a
// record of this version keeps "folder" and "mount" where they were.
TEST_F(VaultFolderChoiceTest, RecordsOfEveryVersionRead)
{
    const QString folder = folders.root() + "/chosen";
    UserDefaults::standard().setValue(
        VaultFolder::volumeKey(), QJsonObject {{"folder", folder}, {"mount", "/media/usb"}});
    const std::optional<VaultFolder::Record> earlier = VaultFolder::record(folder);
    ASSERT_TRUE(earlier.has_value());
    EXPECT_EQ(*earlier, (VaultFolder::Record {folder, "/media/usb", {}, false}));
    EXPECT_EQ(VaultFolder::recordedMount(folder), QStringLiteral("/media/usb"));

    ASSERT_TRUE(QDir().mkpath(folder));
    VaultFolder::choose(folder);
    const QJsonObject stored = UserDefaults::standard().value(VaultFolder::volumeKey())->toObject();
    EXPECT_EQ(stored.value("folder").toString(), folder);
    EXPECT_TRUE(stored.value("mount").toString().startsWith('/'));
    const std::optional<VaultFolder::Record> chosen = VaultFolder::record(folder);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_TRUE(chosen->confirmed);
    EXPECT_EQ(VaultFolder::markIn(folder), chosen->mark) << "chosen, the folder carries its mark";

    // Chosen again (the user confirms it), the mark it carries stays: another computer's Brevano
    // that shares the folder keeps finding its vault.
    const QString mark = chosen->mark;
    VaultFolder::choose(folder);
    EXPECT_EQ(VaultFolder::record(folder)->mark, mark);
}

} // namespace
