#include "app/core/ProfileLock.h"

#include "tests/support/TempProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTimer>
#include <QSysInfo>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Refusal = ProfileLock::Refusal;

class ProfileLockTest : public testsupport::TempProfileTest
{
protected:
    const ProfileSpace space;
    const QString lockPath = ProfileLock::lockPath(space);

    void SetUp() override { QDir().mkpath(QFileInfo(lockPath).absolutePath()); }
};

// A lock file as QLockFile writes it: process id, program name, host name.
void writeQLockFile(const QString &path, qint64 pid, const QString &host)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(pid) + "\nBrevano\n" + host.toUtf8() + "\n");
}

} // namespace

TEST_F(ProfileLockTest, OneHolderAtATimeUntilReleasedOrDestroyed)
{
    ProfileLock::Attempt first = ProfileLock::take(space);
    ASSERT_TRUE(first.lock);
    EXPECT_TRUE(first.lock->isHeld());

    const ProfileLock::Attempt second = ProfileLock::take(space);
    EXPECT_FALSE(second.lock);
    EXPECT_EQ(second.refusal, Refusal::held);

    first.lock->release();
    EXPECT_FALSE(first.lock->isHeld());
    first.lock->release(); // twice is harmless
    ProfileLock::Attempt third = ProfileLock::take(space);
    ASSERT_TRUE(third.lock);
    EXPECT_FALSE(ProfileLock::take(space).lock);

    third.lock.reset();
    EXPECT_TRUE(ProfileLock::take(space).lock);
    EXPECT_TRUE(QFileInfo(lockPath).isFile()) << "the file stays; only the lock on it counts";
}

// Run only as the child of the next test: holds the default profile's lock until it is killed (or
// its parent goes away).
TEST(ProfileLockHolder, DISABLED_HoldsTheLockUntilEnded)
{
    const ProfileLock::Attempt attempt = ProfileLock::take(ProfileSpace());
    ASSERT_TRUE(attempt.lock);
    std::printf("held\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) { }
}

TEST_F(ProfileLockTest, TheLockOfAKilledHolderIsFreeAtOnce)
{
    // The child shares this test's data folder through the environment.
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=ProfileLockHolder.DISABLED_HoldsTheLockUntilEnded")});
    ASSERT_TRUE(holder.waitForStarted());
    while (!holder.readAllStandardOutput().contains("held"))
        ASSERT_TRUE(holder.waitForReadyRead(60'000)) << holder.readAllStandardError().toStdString();

    const ProfileLock::Attempt whileHeld = ProfileLock::take(space);
    EXPECT_FALSE(whileHeld.lock);
    EXPECT_EQ(whileHeld.refusal, Refusal::held);

    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(60'000));
    EXPECT_TRUE(ProfileLock::take(space).lock) << "nothing is left to clean up after a killed holder";
}

// Whatever an earlier run, another computer or another program left at the lock's place: a lock
// file blocks nobody by being there, and anything that is not a plain file is refused at once,
// without following, reading or waiting on it.
TEST_F(ProfileLockTest, WhatIsLeftAtTheLocksPlaceNeverBlocksNorHangs)
{
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 deadPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());

    const std::optional<Refusal> taken = std::nullopt;
    struct Case
    {
        const char *name;
        std::function<void()> leave;
        std::optional<Refusal> refused;
    };
    const Case cases[] = {
        {"a crashed run's lock file", [&] { writeQLockFile(lockPath, deadPid, QSysInfo::machineHostName()); }, taken},
        {"another computer's lock file", [&] { writeQLockFile(lockPath, 1, QStringLiteral("elsewhere.example")); },
            taken},
        {"a lock file naming a running process",
            [&] { writeQLockFile(lockPath, ::getpid(), QSysInfo::machineHostName()); }, taken},
        // Only the owner's rights stop an ordinary user; root passes them.
        {"a read-only lock file",
            [&] {
                writeQLockFile(lockPath, 1, QString());
                QFile::setPermissions(lockPath, QFile::ReadOwner);
            },
            ::geteuid() == 0 ? taken : Refusal::cannotWrite},
        {"a link to an endless device", [&] { ASSERT_TRUE(QFile::link("/dev/zero", lockPath)); }, Refusal::notAFile},
        {"a link to nowhere", [&] { ASSERT_TRUE(QFile::link(lockPath + ".gone", lockPath)); }, Refusal::notAFile},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(lockPath).constData(), 0600), 0); },
            Refusal::notAFile},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(lockPath)); }, Refusal::notAFile},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.leave();
        const QFileInfo before(lockPath);
        const ProfileLock::Attempt attempt = ProfileLock::take(space);
        EXPECT_EQ(bool(attempt.lock), !c.refused);
        if (c.refused) {
            EXPECT_EQ(attempt.refusal, *c.refused);
            const QFileInfo after(lockPath);
            EXPECT_EQ(after.isSymLink(), before.isSymLink()) << "left as it was";
            EXPECT_EQ(after.isDir(), before.isDir());
            EXPECT_FALSE(QFileInfo::exists(lockPath + ".gone")) << "a link is not followed to make its target";
        }
        QFile::setPermissions(lockPath, QFile::ReadOwner | QFile::WriteOwner);
        if (QFileInfo(lockPath).isDir() && !QFileInfo(lockPath).isSymLink())
            QDir().rmdir(lockPath);
        else
            QFile::remove(lockPath);
    }
}

// Users clear "stale" lock files, and syncing or restoring a data folder removes or replaces
// them, or the whole folder: the running holder keeps the profile all the same, until it lets go.
TEST_F(ProfileLockTest, ALockFileRemovedOrReplacedUnderItsHolderStillHoldsTheProfile)
{
    const QString base = ProfileSpace::baseFolder();
    const QString away = base + ".away";
    const auto swapBack = [&] {
        ASSERT_TRUE(QDir(base).removeRecursively());
        ASSERT_TRUE(QDir().rename(away, base));
    };
    const struct Case
    {
        const char *name;
        std::function<void()> change;
        std::function<void()> undo;
    } cases[] = {
        {"the whole data folder swapped for a copy",
            [&] {
                ASSERT_TRUE(QDir().rename(base, away));
                ASSERT_TRUE(QDir().mkpath(base));
                ASSERT_TRUE(QFile::copy(away + "/" + QFileInfo(lockPath).fileName(), lockPath));
            },
            swapBack},
        {"the whole data folder swapped for an empty one",
            [&] {
                ASSERT_TRUE(QDir().rename(base, away));
                ASSERT_TRUE(QDir().mkpath(base));
            },
            swapBack},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(lockPath)); }},
        {"replaced by a restored copy",
            [&] {
                const QString restored = lockPath + ".restored";
                ASSERT_TRUE(QFile::copy(lockPath, restored));
                ASSERT_EQ(::rename(QFile::encodeName(restored).constData(), QFile::encodeName(lockPath).constData()), 0);
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProfileLock::Attempt holder = ProfileLock::take(space);
        ASSERT_TRUE(holder.lock);
        c.change();
        const ProfileLock::Attempt second = ProfileLock::take(space);
        EXPECT_FALSE(second.lock);
        EXPECT_EQ(second.refusal, Refusal::held);
        holder.lock.reset();
        EXPECT_TRUE(ProfileLock::take(space).lock) << "free again once the holder lets go";
        if (c.undo)
            c.undo();
    }
}

// The system takes a connection even for a holder that is stopped or hung: only the holder's own
// answer counts as coming forward. A holder that is not listening yet is still starting, and one
// that is quitting says so and keeps the asker until it has let go.
TEST_F(ProfileLockTest, WhatAHolderAnswersASecondStart)
{
    using Answer = ProfileLock::Answer;
    const std::chrono::milliseconds noPatience(0);
    {
        ProfileLock::Attempt holder = ProfileLock::take(space);
        ASSERT_TRUE(holder.lock);
        EXPECT_EQ(ProfileLock::askHolderToComeForward(space, noPatience), Answer::notListening);
        int cameForward = 0;
        QObject::connect(holder.lock.get(), &ProfileLock::comeForwardRequested, [&] { ++cameForward; });
        holder.lock->listenForSecondStarts();
        EXPECT_EQ(ProfileLock::askHolderToComeForward(space, noPatience), Answer::cameForward);
        EXPECT_EQ(cameForward, 1);

        holder.lock->answerQuitting();
        EXPECT_EQ(ProfileLock::askHolderToComeForward(space, noPatience), Answer::quitting);
        // Asked with patience, the answer comes once the holder lets go (here as soon as it has
        // answered).
        const QList<QLocalSocket *> earlier = holder.lock->findChildren<QLocalSocket *>();
        QTimer letGo;
        QObject::connect(&letGo, &QTimer::timeout, [&] {
            if (!holder.lock)
                return;
            for (QLocalSocket *asked : holder.lock->findChildren<QLocalSocket *>())
                if (!earlier.contains(asked) && asked->property("answered").toBool() && asked->bytesToWrite() == 0)
                    return holder.lock.reset();
        });
        letGo.start(0);
        EXPECT_EQ(ProfileLock::askHolderToComeForward(space, std::chrono::hours(1)), Answer::quitting);
        EXPECT_FALSE(holder.lock);
        EXPECT_EQ(cameForward, 1) << "a quitting holder brings no window forward";
    }
    // Listening, but never answering: what a stopped holder looks like from outside.
    QLocalServer silent;
    QLocalServer::removeServer(ProfileLock::socketName(space));
    ASSERT_TRUE(silent.listen(ProfileLock::socketName(space)));
    silent.setMaxPendingConnections(0);
    EXPECT_EQ(ProfileLock::askHolderToComeForward(space, noPatience), Answer::silent);
}
