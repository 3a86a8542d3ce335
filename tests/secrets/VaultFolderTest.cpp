/*
 * Checks how VaultFolder decides whether the folder at the chosen path is still the vault, from
 * the mount that holds it and from the mark file inside it. Drives are plugged in and unplugged by
 * passing a mount table as text with or without one line, so no test here mounts anything. The
 * tests of a refusal list the folder's entries before the call and compare them afterwards, which
 * shows a call that writes although it refuses. Tests that go through choose() run on a temporary
 * profile, because the choice is stored in UserDefaults and read back with record(); the others
 * build the record by hand and pass it in.
 */
#include "app/secrets/VaultFolder.h"

#include "app/core/UserDefaults.h"
#include "tests/support/StandIns.h"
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
#include <functional>
#include <unistd.h>

namespace {

// A mount table as /proc/self/mountinfo writes it: a space in a mount point is "\040".
const QString table = QStringLiteral("22 1 8:1 / / rw - ext4 /dev/vda rw\n"
                                     "30 22 0:40 / /mnt/usb rw - vfat /dev/sdb1 rw\n"
                                     "31 22 0:41 / /mnt/usb\\040disk rw - vfat /dev/sdc1 rw\n"
                                     "32 30 0:42 / /mnt/usb/inner rw - tmpfs none rw\n"
                                     "33 22 0:43 / /mnt/usb/inner rw - tmpfs other rw\n");

// The rows are picked where a simple text comparison would go wrong. "/mnt/usbx/Vault" begins with
// the text "/mnt/usb" but lies in another folder, so the answer is "/". "/mnt/usb disk/Vault"
// finds its mount only when the table's "\040" is read as a space. "/mnt/usb/inner" is listed
// twice, as when one mount covers another, and is contained in three mounts, of which the longest
// must win.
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
    // A mount table holds real paths, while the temporary folder may be reached through a link;
    // without the canonical path the mount point in the table might not match.
    const QString drive = QDir(temp.path()).canonicalPath() + "/drive";
    // The folder exists on disk in the "unplugged" rows too, so those can be told only by the
    // mount and not by a missing folder.
    ASSERT_TRUE(QDir().mkpath(drive + "/Vault"));
    const QString onlyRoot = QStringLiteral("22 1 8:1 / / rw - ext4 /dev/vda rw\n");
    // The added line alone makes the drive a mount of its own; without it the same path belongs to
    // "/".
    const QString withDrive = onlyRoot + QStringLiteral("40 22 0:50 / %1 rw - vfat /dev/sdb1 rw\n").arg(drive);
    const QString gone = QStringLiteral("The vault folder's drive isn't connected.");
    const QString missing = QStringLiteral("The vault folder isn't there any more.");
    // Two comparisons are at work: the recorded mount against the present one, and whether the
    // folder exists. With "drive" recorded and only "/" in the table, the mount has gone and the
    // drive is blamed. With the drive in the table but no "Gone" folder on it, the folder is
    // blamed. A record of "/" made while the drive was away doesn't refuse the drive once it is
    // mounted: the answer is then the drive, not the recorded "/".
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
        // Holds either the mount that was answered or the text of the error, so one expectation
        // serves both kinds of row. An exception of another type isn't caught and fails the test.
        QString answer;
        try {
            answer = VaultFolder::checkChosen(row.root, row.recorded, row.table);
        } catch (const VaultFolder::Error &error) {
            answer = error.userMessage();
        }
        EXPECT_TRUE(answer.startsWith(row.answer)) << answer.toStdString();
    }
}

// Adds nothing to its base. It is a suite of its own because GoogleTest wants one fixture class
// per suite, and the tests named VaultFolder are written without a fixture.
class VaultFolderChoiceTest : public testsupport::TempProfileTest
{ };

TEST_F(VaultFolderChoiceTest, ChoosingRecordsTheMountAndAnotherFolderHasNoRecord)
{
    const QString folder = folders.root() + "/chosen";
    ASSERT_TRUE(QDir().mkpath(folder));
    // Chosen with a slash at the end: the next line expects the location without it, and the
    // record is found under the plain path as well.
    VaultFolder::choose(folder + "/");
    EXPECT_EQ(VaultFolder::containerLocation(QString()), folder);
    const std::optional<QString> mount = VaultFolder::recordedMount(folder);
    ASSERT_TRUE(mount.has_value());
    // The expected mount is worked out from the machine's real table, since the temporary folder
    // may lie on any mount.
    EXPECT_EQ(*mount, VaultFolder::mountPointOf(QDir(folder).canonicalPath(), VaultFolder::mountTable()));
    // A record belongs to one folder. Asked for another path, it must answer nothing rather than
    // lend that path the chosen folder's mount.
    EXPECT_FALSE(VaultFolder::recordedMount(folders.root() + "/other").has_value());
}

TEST(VaultFolder, OnlyTheFoldersBelowTheChosenOneAreMade)
{
    QTemporaryDir temp;
    const QString root = temp.path() + "/vault";
    // The root itself is never made. If it were, an unplugged drive's place would be filled with a
    // plain folder on the disk below, and copies would go there.
    EXPECT_THROW(VaultFolder::makeFoldersBelow(root, root + "/Profiles/x/Projects"), VaultFolder::Error);
    EXPECT_FALSE(QFileInfo::exists(root));
    ASSERT_TRUE(QDir().mkpath(root));
    // The same call as the refused one; only the root's existence has changed, and now all three
    // levels below it are made.
    VaultFolder::makeFoldersBelow(root, root + "/Profiles/x/Projects");
    EXPECT_TRUE(QFileInfo(root + "/Profiles/x/Projects").isDir());
    // A target outside the root is refused although its parent exists and could be written to.
    EXPECT_THROW(VaultFolder::makeFoldersBelow(root, temp.path() + "/elsewhere"), VaultFolder::Error);
    EXPECT_FALSE(QFileInfo::exists(temp.path() + "/elsewhere"));
}



// Everything in the folder, sorted by name so that two lists can be compared directly. Hidden is
// needed for the mark, whose name starts with a dot, and System for links that lead nowhere and
// for pipes, which QDir otherwise leaves out.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Writes the mark file by hand instead of through placeMark(), so that a test can give a folder
// any id. The file is closed when the function returns, so the bytes are on hand for the next
// check. A failed ASSERT leaves only this helper; the calling test goes on with the failure noted.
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
    // What the folder already contains besides a mark. With no mark recorded or carried, an
    // existing copy is what lets a folder that was never confirmed count as the vault.
    enum class Holds { nothing, thisProfilesVault, anotherProfilesVault };
    // The first means the check returns a record; each of the others is a refusal with its own
    // message.
    enum class Answer { copies, driveGone, notTheVault, markMissing, unconfirmed };
    // The rows pair a record with what is found. Take the two that recorded "/" and no mark: with
    // the drive away the present mount is "/" too, so the mounts agree, yet nothing shows that
    // this is the vault, and the answer is unconfirmed. With the drive mounted and a copy on it,
    // the folder gets its mark and the kept mount changes from "/" to the drive. Where the drive
    // itself was recorded, its absence is certain and is told as such.
    const struct
    {
        const char *name;
        bool driveMounted; // else the bare mount point of the disk below
        // The temporary path isn't known when the table is written, so the folder stays empty and
        // the mount says "drive"; the loop fills in both. A record with confirmed set and no mark
        // is enough for a copy even into an empty folder.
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
            Holds::thisProfilesVault, Answer::markMissing},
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
        // A copy is a folder named by a project id with a project.json in it. Opening the file for
        // writing creates it, and an empty one is enough here. This profile's copies lie under
        // Profiles/<id>/Projects, the other profile's under Projects at the top.
        if (row.holds != Holds::nothing) {
            const QString copy = drive + "/" + (row.holds == Holds::thisProfilesVault ? profile : QStringLiteral("Projects"))
                + "/7c1e2d3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f";
            ASSERT_TRUE(QDir().mkpath(copy));
            QFile record(copy + "/project.json");
            ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        }
        // The rows are const, so the paths go into a copy of the record.
        std::optional<VaultFolder::Record> recorded = row.recorded;
        if (recorded) {
            recorded->folder = drive;
            if (recorded->mount == "drive")
                recorded->mount = drive;
        }
        // Taken after the row's own files are in place, so that any later difference comes from
        // the check.
        const QStringList before = entriesOf(drive);

        // Either this is set, when the check returns, or the message and the kind are, when it
        // throws.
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
            // Stops here when the check refused, since the lines below read the record; the
            // refusal's text then says why.
            ASSERT_TRUE(kept.has_value()) << message.toStdString();
            EXPECT_FALSE(kept->mark.isEmpty());
            // The mark is read back from the folder. If the record and the file disagreed, the
            // next check would take the vault for another drive.
            EXPECT_EQ(VaultFolder::markIn(drive), kept->mark) << "the folder carries the mark that is kept";
            // A mark that was recorded is kept as it is, never exchanged for a new one.
            if (row.recorded && !row.recorded->mark.isEmpty())
                EXPECT_EQ(kept->mark, row.recorded->mark);
            if (row.carried)
                EXPECT_EQ(kept->mark, *row.carried) << "a mark the folder carries is taken over";
            // The mount in the record is the present one, also where "/" or nothing was recorded
            // before.
            EXPECT_EQ(kept->mount, drive);
            EXPECT_EQ(kept->folder, drive);
            break;
        case Answer::driveGone:
            EXPECT_TRUE(message.startsWith("The vault folder's drive isn't connected.")) << message.toStdString();
            break;
        case Answer::notTheVault:
            EXPECT_EQ(kind, VaultFolder::Error::Kind::notTheVault);
            // Compared in full, since this text must say both that nothing was copied and what the
            // user can do.
            EXPECT_EQ(message,
                "The drive at the vault folder's place isn't the one you chose. Nothing was copied to it. Connect the "
                "vault's drive, or choose the vault folder again.");
            break;
        case Answer::markMissing:
            EXPECT_EQ(kind, VaultFolder::Error::Kind::markMissing);
            EXPECT_TRUE(message.startsWith("The folder at the vault folder's place doesn't carry the vault's mark"))
                << message.toStdString();
            break;
        case Answer::unconfirmed:
            EXPECT_EQ(kind, VaultFolder::Error::Kind::unconfirmed);
            EXPECT_TRUE(message.startsWith("Brevano can't be sure the vault folder is the one you chose"))
                << message.toStdString();
            break;
        }
        // A refusal must leave no mark behind: one written to the wrong folder would make that
        // folder pass as the vault later.
        if (row.answer != Answer::copies) {
            EXPECT_FALSE(kept.has_value());
            EXPECT_EQ(entriesOf(drive), before) << "nothing is written where the copy is refused";
        }
        // The drive that isn't connected comes with the kind "other", because plugging it in is
        // enough. The other three refusals last until the user chooses the folder again, and a
        // caller can tell them apart by the kind.
        EXPECT_EQ(kind.has_value() && *kind != VaultFolder::Error::Kind::other,
            row.answer == Answer::notTheVault || row.answer == Answer::markMissing || row.answer == Answer::unconfirmed)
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
    // A folder without a mark gives nothing and no error.
    EXPECT_EQ(VaultFolder::markIn(folder), std::nullopt);
    QStringList marks;
    std::vector<std::thread> writers;
    QMutex mutex;
    for (int i = 0; i < 8; ++i) {
        // The lock covers only the list. Were it taken before placeMark(), the writers would run
        // one after another and never meet.
        writers.emplace_back([&] {
            const QString placed = VaultFolder::placeMark(folder);
            QMutexLocker locker(&mutex);
            marks.append(placed);
        });
    }
    // All writers must be done before the list is read without the lock, and a std::thread
    // destroyed while still joinable ends the program.
    for (std::thread &writer : writers)
        writer.join();
    // One entry left means that each writer was given the same mark, also those that came too late
    // to place their own.
    marks.removeDuplicates();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(VaultFolder::markIn(folder), marks.first());
    EXPECT_EQ(entriesOf(folder), QStringList {VaultFolder::markFileName()}) << "no staging file is left";
    // Placing again answers the mark that is there and doesn't make another.
    EXPECT_EQ(VaultFolder::placeMark(folder), marks.first());

    // Not a mark at its name: the folder cannot be marked, and what is there stays.
    const QString foreign = temp.path() + "/foreign";
    // A folder at the mark's name can neither be read as a mark nor be replaced by one.
    ASSERT_TRUE(QDir().mkpath(foreign + "/" + VaultFolder::markFileName()));
    EXPECT_THROW(VaultFolder::placeMark(foreign), VaultFolder::Error);
    EXPECT_TRUE(QFileInfo(foreign + "/" + VaultFolder::markFileName()).isDir());
}

// Records of earlier versions still read: their mount keeps telling an unplugged drive, and a
// record of this version keeps "folder" and "mount" where they were.
TEST_F(VaultFolderChoiceTest, RecordsOfEveryVersionRead)
{
    const QString folder = folders.root() + "/chosen";
    // Written straight into the settings with the two keys of an earlier record. The folder
    // doesn't exist yet at this point, so record() must answer from the settings alone. The keys
    // that are absent read as an empty mark and as not confirmed.
    UserDefaults::standard().setValue(
        VaultFolder::volumeKey(), QJsonObject {{"folder", folder}, {"mount", "/media/usb"}});
    const std::optional<VaultFolder::Record> earlier = VaultFolder::record(folder);
    ASSERT_TRUE(earlier.has_value());
    EXPECT_EQ(*earlier, (VaultFolder::Record {folder, "/media/usb", {}, false}));
    EXPECT_EQ(VaultFolder::recordedMount(folder), QStringLiteral("/media/usb"));

    ASSERT_TRUE(QDir().mkpath(folder));
    VaultFolder::choose(folder);
    // The stored JSON is looked at directly, because record() would hide a renamed key.
    const QJsonObject stored = UserDefaults::standard().value(VaultFolder::volumeKey())->toObject();
    EXPECT_EQ(stored.value("folder").toString(), folder);
    // The real mount differs between machines; what can be expected everywhere is an absolute
    // path.
    EXPECT_TRUE(stored.value("mount").toString().startsWith('/'));
    const std::optional<VaultFolder::Record> chosen = VaultFolder::record(folder);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_TRUE(chosen->confirmed);
    EXPECT_EQ(VaultFolder::markIn(folder), chosen->mark) << "chosen, the folder carries its mark";

    // Chosen again (the user confirms it), the mark it carries stays: another computer's Brevano
    // that shares the folder keeps finding its vault.
    const QString mark = chosen->mark;
    // A new mark here would leave the other computer with a record that no longer fits the folder,
    // and it would be refused as another drive.
    VaultFolder::choose(folder);
    EXPECT_EQ(VaultFolder::record(folder)->mark, mark);
}

// What stands at the mark's name where the vault's mark was recorded, as a copy and a read of the
// vault tell it: another drive's mark, no mark, a damaged one and something that never was a mark
// are each named for what they are, and nothing is written.
TEST(VaultFolder, WhatStandsAtTheMarksNameIsToldForWhatItIs)
{
    const QString mark = QStringLiteral("6f1d3c52-8a5e-4b7e-9d2a-0c4b1e7f9a31");
    using State = VaultFolder::Mark::State;
    using Kind = VaultFolder::Error::Kind;
    // How the row's bytes are used: markOf wraps them as the id of a well-formed mark, while
    // bytes, unreadable and large write them as they are.
    enum class Put { markOf, bytes, unreadable, folder, link, large };
    const struct
    {
        const char *name;
        std::optional<Put> put; // nothing: no file at the mark's name
        QByteArray bytes;
        // The state describes only what stands at the name, and the refusal below also compares it
        // with the record. Another drive's mark is therefore "carried" and still refused.
        State state;
        std::optional<Kind> refused; // nothing: the folder is the vault
        // The two texts part only for another drive's mark, where one speaks of copying and the
        // other of restoring. A damaged mark and a foreign object share the kind markDamaged, and
        // the text tells them apart. Size matters as well: 48 zero bytes count as a damaged mark,
        // 8192 bytes as something that never was one.
        const char *copyText; // the start of what a copy tells
        const char *readText; // the start of what a read tells
    } rows[] = {
        {"the vault's own mark", Put::markOf, mark.toUtf8(), State::carried, std::nullopt, "", ""},
        {"another drive's mark", Put::markOf, "0a9b8c7d-6e5f-4a3b-8c1d-2e3f4a5b6c7d", State::carried, Kind::notTheVault,
            "The drive at the vault folder's place isn't the one you chose. Nothing was copied to it.",
            "The drive at the vault folder's place isn't the one you chose. No backup is restored from it."},
        {"no mark", std::nullopt, {}, State::missing, Kind::markMissing,
            "The folder at the vault folder's place doesn't carry the vault's mark",
            "The folder at the vault folder's place doesn't carry the vault's mark"},
        {"an empty mark file", Put::bytes, "", State::damaged, Kind::markDamaged,
            "The vault folder's mark (its hidden file \u201C.brevano-vault\u201D) is damaged",
            "The vault folder's mark (its hidden file \u201C.brevano-vault\u201D) is damaged"},
        {"a cut mark file", Put::bytes, "{\"vault\":\"6f1d3c52-8a5e", State::damaged, Kind::markDamaged,
            "The vault folder's mark (its hidden file \u201C.brevano-vault\u201D) is damaged",
            "The vault folder's mark (its hidden file \u201C.brevano-vault\u201D) is damaged"},
        {"zeros where the mark was", Put::bytes, QByteArray(48, '\0'), State::damaged, Kind::markDamaged,
            "The vault folder's mark (its hidden file \u201C.brevano-vault\u201D) is damaged",
            "The vault folder's mark (its hidden file \u201C.brevano-vault\u201D) is damaged"},
        // Root reads it all the same: then it is told as the garbled file it also is.
        {"a mark file that cannot be read", Put::unreadable, "garbled", State::damaged, Kind::markDamaged,
            "The vault folder's mark (its hidden file \u201C.brevano-vault\u201D) is damaged",
            "The vault folder's mark (its hidden file \u201C.brevano-vault\u201D) is damaged"},
        {"a folder at the mark's name", Put::folder, {}, State::foreign, Kind::markDamaged,
            "Something that isn't Brevano's mark stands at \u201C.brevano-vault\u201D in the vault folder",
            "Something that isn't Brevano's mark stands at \u201C.brevano-vault\u201D in the vault folder"},
        {"a link at the mark's name", Put::link, {}, State::foreign, Kind::markDamaged,
            "Something that isn't Brevano's mark stands at \u201C.brevano-vault\u201D in the vault folder",
            "Something that isn't Brevano's mark stands at \u201C.brevano-vault\u201D in the vault folder"},
        {"a large file at the mark's name", Put::large, QByteArray(8192, 'x'), State::foreign, Kind::markDamaged,
            "Something that isn't Brevano's mark stands at \u201C.brevano-vault\u201D in the vault folder",
            "Something that isn't Brevano's mark stands at \u201C.brevano-vault\u201D in the vault folder"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir temp;
        const QString drive = QDir(temp.path()).canonicalPath() + "/drive";
        ASSERT_TRUE(QDir().mkpath(drive));
        const QString at = drive + "/" + VaultFolder::markFileName();
        if (row.put == Put::markOf) {
            writeMark(drive, QString::fromUtf8(row.bytes));
        } else if (row.put == Put::folder) {
            ASSERT_TRUE(QDir().mkpath(at));
        } else if (row.put == Put::link) {
            // There is no notes.txt in this folder, so the link leads nowhere. A check that
            // follows links would report no mark at all; the expected answer is that something
            // foreign stands there.
            ASSERT_EQ(::symlink("notes.txt", QFile::encodeName(at).constData()), 0);
        } else if (row.put) {
            // Reached by the three kinds that write a plain file. A row with no value skips every
            // branch and leaves the name free.
            QFile file(at);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(row.bytes);
            file.close();
            // The permissions are taken away only after the bytes are written and the file is
            // closed.
            if (row.put == Put::unreadable)
                ASSERT_TRUE(file.setPermissions(QFileDevice::Permissions()));
        }
        EXPECT_EQ(VaultFolder::markAt(drive).state, row.state);
        const QStringList before = entriesOf(drive);
        const QString onlyRoot = QStringLiteral("22 1 8:1 / / rw - ext4 /dev/vda rw\n");
        // The record names "/" and the table holds only "/", so the mount always agrees and the
        // mark alone decides. Confirmed is set, which shows that an earlier confirmation doesn't
        // excuse a wrong or missing mark.
        const VaultFolder::Record recorded {drive, "/", mark, true};
        // Runs one check and gives back its refusal, or nothing when it passes, so that both
        // checks can be compared in the same way.
        const auto refusedWith = [&](const std::function<void()> &check) -> std::optional<VaultFolder::Error> {
            try {
                check();
            } catch (const VaultFolder::Error &error) {
                return error;
            }
            return std::nullopt;
        };
        // Both checks get the same folder and record: the first is asked before a copy is written,
        // the second before a backup is read. They must agree on whether the folder is refused and
        // on the kind.
        const std::optional<VaultFolder::Error> copy
            = refusedWith([&] { VaultFolder::checkIdentity(drive, recorded, drive + "/Projects", onlyRoot); });
        const std::optional<VaultFolder::Error> read = refusedWith(
            [&] { VaultFolder::checkNotAnotherFolder(drive, recorded, VaultFolder::Purpose::read); });
        // These stop the test on a mismatch, because the block below reads both errors without
        // asking again.
        ASSERT_EQ(copy.has_value(), row.refused.has_value());
        ASSERT_EQ(read.has_value(), row.refused.has_value());
        if (row.refused) {
            EXPECT_EQ(copy->kind(), *row.refused);
            EXPECT_EQ(read->kind(), *row.refused);
            EXPECT_TRUE(copy->asksForFolder());
            EXPECT_TRUE(copy->userMessage().startsWith(QString::fromUtf8(row.copyText))) << copy->userMessage().toStdString();
            EXPECT_TRUE(read->userMessage().startsWith(QString::fromUtf8(row.readText))) << read->userMessage().toStdString();
        }
        // One comparison after both checks covers them together. The "no mark" row matters most:
        // no mark may be added while the folder is being refused.
        EXPECT_EQ(entriesOf(drive), before) << "nothing is written";
        QFile::setPermissions(at, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// The user chooses the vault folder again, as the refusal asks: a missing or damaged mark gets a
// new one in its place (the damaged file kept beside it), a mark the folder carries is taken
// over, and anything at the mark's name
// that never was a mark (a folder, a link, a large file: the user's) stays as it was, the choice
// telling why the folder could not be marked. The choice is kept in every case.
TEST_F(VaultFolderChoiceTest, ChoosingTheFolderAgainMendsOnlyADamagedMark)
{
    const QString otherMark = QStringLiteral("0a9b8c7d-6e5f-4a3b-8c1d-2e3f4a5b6c7d");
    enum class Put { nothing, mark, bytes, unreadable, folder, link, large };
    // What the choice must lead to: a mark made now, the carried one taken over, or the object
    // left in place and the folder without a mark.
    enum class Then { newMark, sameMark, kept };
    const struct
    {
        const char *name;
        Put put;
        QByteArray bytes;
        Then then;
    } rows[] = {
        {"no mark", Put::nothing, {}, Then::newMark},
        {"another vault's mark", Put::mark, otherMark.toUtf8(), Then::sameMark},
        {"an empty mark file", Put::bytes, "", Then::newMark},
        {"a cut mark file", Put::bytes, "{\"vau", Then::newMark},
        {"a mark file that cannot be read", Put::unreadable, "garbled", Then::newMark},
        {"a folder at the mark's name", Put::folder, {}, Then::kept},
        {"a link at the mark's name", Put::link, {}, Then::kept},
        {"a large file at the mark's name", Put::large, QByteArray(8192, 'x'), Then::kept},
    };
    int n = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // All rows share one profile, so each gets its own folder; a record left by the row before
        // can't be taken for this one's.
        const QString folder = folders.root() + "/chosen-" + QString::number(++n);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString at = folder + "/" + VaultFolder::markFileName();
        // A file of the user's that must come through each row unchanged. It is also where the
        // link row's link leads, so a mark written through that link would show up in it.
        const QString notes = folder + "/notes.txt";
        {
            QFile file(notes);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("the user's");
        }
        switch (row.put) {
        case Put::nothing:
            break;
        case Put::mark:
            writeMark(folder, QString::fromUtf8(row.bytes));
            break;
        case Put::folder:
            // The folder isn't left empty, so that its contents can be checked at the end as well
            // as its name.
            ASSERT_TRUE(QDir().mkpath(at + "/inside"));
            break;
        case Put::link:
            ASSERT_EQ(::symlink("notes.txt", QFile::encodeName(at).constData()), 0);
            break;
        // These three differ only in their bytes and in the permissions taken away after writing.
        case Put::bytes:
        case Put::unreadable:
        case Put::large: {
            QFile file(at);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(row.bytes);
            file.close();
            if (row.put == Put::unreadable)
                ASSERT_TRUE(file.setPermissions(QFileDevice::Permissions()));
            break;
        }
        }
        const QStringList before = entriesOf(folder);

        // Trouble with the mark is returned and not thrown, since the choice itself still counts.
        const std::optional<VaultFolder::Error> trouble = VaultFolder::choose(folder);

        const std::optional<VaultFolder::Record> chosen = VaultFolder::record(folder);
        // Checked before looking at the outcome, because the record must exist in the rows with
        // trouble too.
        ASSERT_TRUE(chosen.has_value()) << "the choice is kept";
        EXPECT_TRUE(chosen->confirmed);
        EXPECT_EQ(VaultFolder::containerLocation(QString()), folder);
        switch (row.then) {
        case Then::newMark:
        case Then::sameMark:
            // The text after << is evaluated only when the expectation fails, which is when there
            // is an error to read.
            EXPECT_FALSE(trouble.has_value()) << trouble->userMessage().toStdString();
            EXPECT_EQ(VaultFolder::markAt(folder).state, VaultFolder::Mark::State::carried);
            // The file and the record must hold the same id, or the very next check would refuse
            // the folder just chosen.
            EXPECT_EQ(VaultFolder::markIn(folder), chosen->mark);
            if (row.then == Then::sameMark)
                EXPECT_EQ(chosen->mark, otherMark);
            // An unreadable file is handled like a garbled one: it is moved aside, which needs no
            // right to read it.
            if (row.put == Put::bytes || row.put == Put::unreadable) {
                // What stood there may be the user's: it is kept beside the mark, never removed.
                const QStringList entries = entriesOf(folder);
                // The order is fixed by the sorting in entriesOf(): the mark's name, the longer
                // name that begins with it, then notes.txt. The count is asserted first because
                // at() must not go past the end.
                ASSERT_EQ(entries.size(), 3) << entries.join(' ').toStdString();
                EXPECT_EQ(entries.at(0), VaultFolder::markFileName());
                EXPECT_TRUE(entries.at(1).startsWith(VaultFolder::markFileName() + ".damaged-")) << entries.at(1).toStdString();
                EXPECT_EQ(entries.at(2), "notes.txt");
                QFile aside(folder + "/" + entries.at(1));
                // The file set aside may still be without permissions, so they are given back
                // before it is read.
                aside.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
                EXPECT_EQ(aside.readAll(), row.bytes);
            } else {
                // With no damaged file there is nothing to set aside, so the mark and notes.txt
                // are all the folder holds.
                EXPECT_EQ(entriesOf(folder), (QStringList {VaultFolder::markFileName(), "notes.txt"}))
                    << "nothing beside the mark is left or touched";
            }
            break;
        case Then::kept:
            ASSERT_TRUE(trouble.has_value());
            EXPECT_EQ(trouble->kind(), VaultFolder::Error::Kind::markDamaged);
            EXPECT_TRUE(trouble->userMessage().startsWith("Something that isn't Brevano's mark stands at"))
                << trouble->userMessage().toStdString();
            // Confirmed with an empty mark: the record says that the user chose the folder, but
            // there is no id to compare it with.
            EXPECT_TRUE(chosen->mark.isEmpty());
            EXPECT_EQ(entriesOf(folder), before) << "what the user put there stays";
            break;
        }
        // Read in each row, whatever became of the mark.
        QFile kept(notes);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "the user's");
        if (row.put == Put::folder)
            EXPECT_TRUE(QFileInfo::exists(at + "/inside"));
        // symLinkTarget() answers with an absolute path, so the link made with the relative
        // "notes.txt" compares equal to the full path.
        if (row.put == Put::link)
            EXPECT_EQ(QFileInfo(at).symLinkTarget(), notes);
        // The full 8192 bytes show that the file was neither cut nor replaced by a mark of a few
        // dozen bytes.
        if (row.put == Put::large)
            EXPECT_EQ(QFileInfo(at).size(), 8192);
    }
}

// What a user or another program can put at the mark's name is never followed, waited on or read
// whole: a link to a file elsewhere that holds a mark is not this folder's mark, a pipe does not
// hold the choice, a link to /dev/zero is not read. Each stays as it was, and the choice says why
// the folder could not be marked.
TEST_F(VaultFolderChoiceTest, WhatStandsAtTheMarksNameIsNeverFollowedWaitedOnOrReadWhole)
{
    // Lies outside the folders being chosen, for what the links lead to.
    const QString elsewhere = folders.root() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString outsideMark = QStringLiteral("5d6e7f80-91a2-4b3c-8d4e-5f60718293a4");
    // A peak only grows, so the difference at the end covers all rows at once and counts only what
    // goes beyond the level reached so far.
    const qint64 before = testsupport::peakResidentBytes();
    int n = 0;
    for (const testsupport::StandInRow &row : testsupport::standIns()) {
        SCOPED_TRACE(row.name);
        const QString folder = folders.root() + "/stand-in-" + QString::number(++n);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString at = folder + "/" + VaultFolder::markFileName();
        // The text handed over is a well-formed mark, so following a link to it would give a valid
        // id and not merely an unreadable file.
        testsupport::putStandIn(row.kind, at, elsewhere, "{\"vault\":\"" + outsideMark.toUtf8() + "\"}\n");
        const QStringList entries = entriesOf(folder);

        EXPECT_EQ(VaultFolder::markAt(folder).state, VaultFolder::Mark::State::foreign);
        // Nothing is answered, rather than the id that a link's target holds.
        EXPECT_EQ(VaultFolder::markIn(folder), std::nullopt);
        // Recorded with the mark the link leads to: still refused, as no mark of this folder's.
        const VaultFolder::Record recorded {folder, QString(), outsideMark, true};
        EXPECT_THROW(VaultFolder::checkNotAnotherFolder(folder, recorded, VaultFolder::Purpose::read), VaultFolder::Error);

        // If this opened a pipe in the ordinary way it would wait for a writer that never comes,
        // and the test would hang here instead of failing.
        const std::optional<VaultFolder::Error> trouble = VaultFolder::choose(folder);
        ASSERT_TRUE(trouble.has_value());
        EXPECT_EQ(trouble->kind(), VaultFolder::Error::Kind::markDamaged);
        EXPECT_TRUE(trouble->userMessage().startsWith("Something that isn't Brevano's mark stands at"))
            << trouble->userMessage().toStdString();
        EXPECT_TRUE(VaultFolder::record(folder)->mark.isEmpty());
        // Shows that the name is still taken and that no file was set aside: only damaged marks
        // are moved, not foreign objects.
        EXPECT_EQ(entriesOf(folder), entries) << "what stands there stays";
    }
    // Reading /dev/zero to its end would never finish and would take memory all the while. The
    // limit of 16 MiB, 16,777,216 bytes, leaves room for the ordinary growth of the test itself.
    EXPECT_LT(testsupport::peakResidentBytes() - before, 16LL * 1024 * 1024) << "nothing was read whole";
}

} // namespace
