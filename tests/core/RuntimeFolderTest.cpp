#include "app/core/RuntimeFolder.h"

#include "tests/support/SmallDisk.h"
#include "tests/support/TempProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using RuntimeFolder::Fault;

namespace {

// A uid no account of the machine has: a folder given to it is another user's.
constexpr uid_t strangerUid = 48'611;

bool makeFolder(const QString &path, mode_t mode)
{
    return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

bool giveAway(const QString &path)
{
    return ::lchown(QFile::encodeName(path).constData(), strangerUid, strangerUid) == 0;
}

} // namespace

class RuntimeFolderTest : public testsupport::TempProfileTest
{ };

// Only a real folder of the user's own, 0700, with room for a socket's path, is taken; each other
// kind is named for what it is.
TEST_F(RuntimeFolderTest, OnlyAFolderOfTheUsersOwnIsTaken)
{
    const QString good = folders.path("good");
    ASSERT_TRUE(makeFolder(good, 0700));
    const struct Case
    {
        const char *name;
        std::function<QString()> make; // empty: skipped
        Fault fault;
        const char *words;
    } cases[] = {
        {"the user's own folder", [&] { return good; }, Fault::none, ""},
        {"nothing there", [&] { return folders.root() + "/missing"; }, Fault::missing, "is missing"},
        {"a file",
            [&] {
                QFile file(folders.root() + "/file");
                return file.open(QIODevice::WriteOnly) ? file.fileName() : QString();
            },
            Fault::notAFolder, "is not a folder"},
        {"a link to the user's own folder",
            [&] {
                const QString link = folders.root() + "/link";
                return QFile::link(good, link) ? link : QString();
            },
            Fault::link, "is a link"},
        {"a pipe",
            [&] {
                const QString fifo = folders.root() + "/fifo";
                return ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 ? fifo : QString();
            },
            Fault::notAFolder, "is not a folder"},
        {"a link to /dev/zero",
            [&] {
                const QString link = folders.root() + "/zero";
                return QFile::link("/dev/zero", link) ? link : QString();
            },
            Fault::link, "is a link"},
        {"a folder open to others",
            [&] {
                const QString open = folders.path("open");
                return makeFolder(open, 0755) ? open : QString();
            },
            Fault::wrongMode, "has mode 755, not 0700"},
        {"a folder the user cannot write",
            [&] {
                const QString shut = folders.path("shut");
                return makeFolder(shut, 0500) ? shut : QString();
            },
            Fault::wrongMode, "has mode 500, not 0700"},
        {"a folder another user made",
            [&] {
                const QString theirs = folders.path("theirs");
                return makeFolder(theirs, 0700) && giveAway(theirs) ? theirs : QString();
            },
            Fault::notOwned, "belongs to another user"},
        {"a folder whose path leaves no room for a socket",
            [&] {
                const QString deep = folders.path(QString(90, 'd') + "/" + QString(30, 'e'));
                return makeFolder(deep, 0700) ? deep : QString();
            },
            Fault::tooLong, "too long a path"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = c.make();
        if (folder.isEmpty()) {
            ADD_FAILURE() << "the case could not be made here";
            continue;
        }
        const RuntimeFolder::Check found = RuntimeFolder::check(folder);
        EXPECT_EQ(found.fault, c.fault);
        EXPECT_TRUE(RuntimeFolder::describe(found).contains(QString::fromUtf8(c.words)))
            << RuntimeFolder::describe(found).toStdString();
    }
}

// A folder on a read-only disk takes no socket: it is left out before any start tries it.
TEST_F(RuntimeFolderTest, AFolderOnAReadOnlyDiskIsLeftOut)
{
    const QString folder = folders.path("readonly");
    testsupport::SmallDisk disk(folder, 256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a small disk here";
    ASSERT_TRUE(disk.setReadOnly(true));
    EXPECT_EQ(RuntimeFolder::check(folder).fault, Fault::readOnly);
    ASSERT_TRUE(disk.setReadOnly(false));
    EXPECT_EQ(RuntimeFolder::check(folder).fault, Fault::none);
}

// Brevano's own folder is made once, with a name nobody guesses, and found again through the record
// in the user's cache; a recorded folder that is no longer the user's own (gone after a restart and
// made again by someone else, or a link), or a record that is not a plain file, is never used: a
// new folder is made.
TEST_F(RuntimeFolderTest, BrevanosOwnFolderIsFoundAgainAndNeverAnotherUsers)
{
    // A short name, so the folder made in it still has room for a socket.
    QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/r-XXXXXX"));
    ASSERT_TRUE(temporary.isValid());
    const auto own = [&] { return RuntimeFolder::own(nullptr, temporary.path()); };
    const std::optional<QString> first = own();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->startsWith(temporary.path() + QStringLiteral("/brevano-%1-").arg(::geteuid())));
    EXPECT_TRUE(RuntimeFolder::check(*first).isFine());
    EXPECT_EQ(own(), first) << "found again";

    const struct Case
    {
        const char *name;
        std::function<bool(const QString &recorded)> spoil;
    } cases[] = {
        {"the folder given to another user", [](const QString &recorded) { return giveAway(recorded); }},
        {"the folder replaced by a link",
            [&](const QString &recorded) {
                return QDir(recorded).removeRecursively() && QFile::link(temporary.path(), recorded);
            }},
        {"the folder opened to others",
            [](const QString &recorded) { return ::chmod(QFile::encodeName(recorded).constData(), 0777) == 0; }},
        {"the record replaced by a pipe",
            [](const QString &) {
                const QByteArray record = QFile::encodeName(RuntimeFolder::recordPath());
                return ::unlink(record.constData()) == 0 && ::mkfifo(record.constData(), 0600) == 0;
            }},
        {"the record replaced by a link to /dev/zero",
            [](const QString &) {
                const QByteArray record = QFile::encodeName(RuntimeFolder::recordPath());
                return ::unlink(record.constData()) == 0 && ::symlink("/dev/zero", record.constData()) == 0;
            }},
    };
    QString recorded = *first;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.spoil(recorded));
        const std::optional<QString> next = own();
        ASSERT_TRUE(next);
        EXPECT_NE(*next, recorded);
        EXPECT_TRUE(RuntimeFolder::check(*next).isFine());
        EXPECT_EQ(own(), next) << "the new one is recorded";
        EXPECT_TRUE(QFileInfo(RuntimeFolder::recordPath()).isFile()) << "the record is a plain file again";
        EXPECT_FALSE(QFileInfo(RuntimeFolder::recordPath()).isSymLink());
        recorded = *next;
    }
}

// Without the desktop's runtime folder (su, ssh) or with one that is not the user's own, the
// process's runtime folder is Brevano's own; a good one is taken as it is.
TEST_F(RuntimeFolderTest, TheDesktopsFolderIsTakenOnlyWhenItIsTheUsersOwn)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const bool had = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const QString good = folders.path("run/good");
    const QString open = folders.path("run/open");
    ASSERT_TRUE(makeFolder(good, 0700));
    ASSERT_TRUE(makeFolder(open, 0777));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(good));
    EXPECT_EQ(RuntimeFolder::current(), good);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open));
    QString why;
    EXPECT_FALSE(RuntimeFolder::desktop(&why));
    EXPECT_TRUE(why.contains(open)) << why.toStdString();
    const QString fallback = RuntimeFolder::current();
    EXPECT_FALSE(fallback.isEmpty());
    EXPECT_NE(fallback, open);
    EXPECT_TRUE(RuntimeFolder::check(fallback).isFine());
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(RuntimeFolder::current(), fallback) << "the same own folder, found again";
    QDir(fallback).removeRecursively();
    had ? qputenv("XDG_RUNTIME_DIR", saved) : qunsetenv("XDG_RUNTIME_DIR");
}
