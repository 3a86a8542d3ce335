/*
 * Takes a folder's identity with look(), changes what stands on disk, and then checks what look()
 * reports and whether remove() with the earlier identity deletes or refuses. The table test runs
 * its rows on the same root and user paths, so a row builds its tree, plants one change and clears
 * everything for the next. Files in the user folder act as canaries: they must outlive the
 * removal, whatever links lead to them. The other tests cover names that would leave the root, and
 * a root folder exchanged while an OwnFolder object is held.
 */
#include "app/core/OwnFolder.h"

#include "tests/support/TempProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

// Only the folder recorded is removed: whatever else stands at its place or on the way to it is
// left with everything it leads to, and a link inside goes as a link.
namespace {

class OwnFolderTest : public testsupport::TempProfileTest
{
protected:
    static void write(const QString &path)
    {
        // QFile creates the file but not its parent folders. A failed ASSERT below leaves only
        // this helper, so the calling test runs on.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write("canary");
    }
};

TEST_F(OwnFolderTest, OnlyTheRecordedFolderIsRemovedAndNothingIsFollowed)
{
    const QString root = folders.path("root");
    const QString user = folders.path("user");
    const QString target = root + "/Profiles/one";
    // user/one/keep.txt is for the row that turns root/Profiles into a link to user:
    // root/Profiles/one then resolves to user/one, a real folder with a file to lose.
    const QStringList canary {user + "/keep.txt", user + "/deep/keep.txt", user + "/one/keep.txt"};
    using State = OwnFolder::State;
    using Outcome = OwnFolder::Outcome;
    struct Row
    {
        const char *name;
        // Changes what stands at the target after its identity was taken.
        std::function<void()> plant;
        // The state alone does not decide the outcome: another folder at the same place is seen as
        // State::folder too, and only the identity makes remove() refuse it.
        State seen;
        Outcome removal;
        bool rootOnly = false;
    };
    const Row rows[] = {
        {"the folder itself, a link and a folder of links inside", [] {}, State::folder, Outcome::removed},
        {"swapped for a link to the user's folder",
            [&] {
                QDir(target).removeRecursively();
                QFile::link(user, target);
            },
            State::notOwn, Outcome::refused},
        {"swapped for another folder",
            [&] {
                // The old folder is moved aside and not deleted, so it keeps its inode number and
                // the new folder cannot be given the same one.
                QDir().rename(target, root + "/aside");
                write(target + "/keep.txt");
            },
            State::folder, Outcome::refused},
        {"a link on the way there",
            [&] {
                QDir().rename(root + "/Profiles", root + "/aside");
                QFile::link(user, root + "/Profiles");
            },
            State::notOwn, Outcome::refused},
        {"swapped for a pipe",
            [&] {
                // Opening a pipe for reading normally blocks until a writer comes, so a look that
                // simply opened the target would hang here.
                QDir(target).removeRecursively();
                ::mkfifo(QFile::encodeName(target).constData(), 0600);
            },
            State::notOwn, Outcome::refused},
        {"swapped for a link to /dev/zero",
            [&] {
                QDir(target).removeRecursively();
                QFile::link("/dev/zero", target);
            },
            State::notOwn, Outcome::refused},
        {"owned by another user", [&] { ::chown(QFile::encodeName(target).constData(), 65534, 65534); },
            State::notOwn, Outcome::refused, true},
        {"gone already", [&] { QDir(target).removeRecursively(); }, State::absent, Outcome::removed},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.rootOnly && ::geteuid() != 0) {
            std::cerr << "row skipped: only root can give a folder to another user here\n";
            continue;
        }
        for (const QString &path : canary)
            write(path);
        write(target + "/store/file.txt");
        // These three links lead to a folder, to a file and, from a subfolder, to a folder again.
        // Following one during the removal would cost a canary.
        ASSERT_TRUE(QFile::link(user, target + "/user"));
        ASSERT_TRUE(QFile::link(user + "/keep.txt", target + "/store/keep.txt"));
        QDir().mkpath(target + "/links");
        ASSERT_TRUE(QFile::link(user + "/deep", target + "/links/deep"));
        // Taken from a temporary object while the tree is untouched. Only before.identity is
        // carried past the change; the object that removes is opened afterwards.
        const OwnFolder::Look before = OwnFolder(root, {"Profiles", "one"}).look();
        ASSERT_EQ(before.state, State::folder);

        row.plant();
        const OwnFolder folder(root, {"Profiles", "one"});
        const OwnFolder::Look now = folder.look();
        EXPECT_EQ(now.state, row.seen);
        EXPECT_EQ(folder.remove(before.identity), row.removal);

        for (const QString &path : canary)
            EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString() << " is gone";
        // exists() follows links and says false for one that leads nowhere, so isSymLink() is
        // asked as well to know whether anything stands at the target.
        if (row.removal == Outcome::removed)
            EXPECT_FALSE(QFileInfo::exists(target) || QFileInfo(target).isSymLink());
        else
            EXPECT_TRUE(QFileInfo::exists(target) || QFileInfo(target).isSymLink()) << "left as it stands";
        // While this link stands, paths below Profiles lead into the user folder, so it goes
        // before the rest of the clean-up. QFile::remove then takes a link or a pipe at the target
        // and fails on a folder, which removeRecursively takes.
        if (QFileInfo(root + "/Profiles").isSymLink())
            QFile::remove(root + "/Profiles");
        QFile::remove(target);
        QDir(root).removeRecursively();
        QDir(user).removeRecursively();
    }
}

// The names below the root are plain names: nothing climbs out of the root.
TEST_F(OwnFolderTest, NamesThatLeaveTheRootAreNeverOpened)
{
    const QString root = folders.path("root");
    write(folders.path("keep.txt"));
    // The root does exist, so hasRoot() can only be false because of the names.
    QDir().mkpath(root);
    // An empty list names the root itself and "../root" leads back to it. Both stay within the
    // root as paths, yet they are refused like the names that climb out.
    for (const QStringList &below : {QStringList {".."}, QStringList {"a/.."}, QStringList {"."}, QStringList {""},
             QStringList {}, QStringList {"../root"}}) {
        SCOPED_TRACE(below.join('|').toStdString());
        const OwnFolder folder(root, below);
        EXPECT_FALSE(folder.hasRoot());
        EXPECT_EQ(folder.look().state, OwnFolder::State::notOwn);
        EXPECT_EQ(folder.remove({}), OwnFolder::Outcome::refused);
    }
    EXPECT_TRUE(QFileInfo::exists(folders.path("keep.txt")));
    EXPECT_TRUE(QFileInfo::exists(root));
}

} // namespace

namespace {

// What is read by the root's path (the vault's mark) is the opened folder's only while the same
// folder stands at the path: another one put there since is told.
TEST_F(OwnFolderTest, AnotherFolderPutAtTheRootsPathIsTold)
{
    const QString root = folders.path("root");
    QDir().mkpath(root);
    const OwnFolder folder(root, {"Projects"});
    EXPECT_TRUE(folder.rootStillThere());
    ASSERT_TRUE(QDir().rename(root, folders.path("away")));
    EXPECT_FALSE(folder.rootStillThere()) << "nothing there";
    QDir().mkpath(root);
    EXPECT_FALSE(folder.rootStillThere()) << "another folder there";
    QDir(root).removeRecursively();
    // Unlike a link below the root, one at the root's path is followed: "away" is the folder that
    // was opened, under its new name.
    ASSERT_TRUE(QFile::link(folders.path("away"), root));
    EXPECT_TRUE(folder.rootStillThere()) << "a link to the very folder leads to it";
}

} // namespace
