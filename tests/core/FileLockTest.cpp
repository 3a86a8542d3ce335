#include "app/core/FileLock.h"

#include "tests/support/TempProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Outcome = FileLock::Outcome;

namespace {

// Run only as the child of the tests below: locks the file or folder named in its environment
// and holds it until its standard input closes (or it is killed).
TEST(FileLockHolder, DISABLED_HoldsUntilEnded)
{
    const QString path = qEnvironmentVariable("BREVANO_TEST_LOCK_PATH");
    const FileLock lock = QFileInfo(path).isDir() ? FileLock::onFolder(path) : FileLock::onFile(path);
    ASSERT_TRUE(lock.isHeld());
    std::printf("held\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) { }
}

// Another process holding `path` until `end`.
class Holder
{
public:
    explicit Holder(const QString &path)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("BREVANO_TEST_LOCK_PATH"), path);
        m_process.setProcessEnvironment(environment);
        m_process.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_also_run_disabled_tests"),
                QStringLiteral("--gtest_filter=FileLockHolder.DISABLED_HoldsUntilEnded")});
    }
    ~Holder() { end(); }

    bool holds()
    {
        if (!m_process.waitForStarted())
            return false;
        while (!m_output.contains("held")) {
            if (!m_process.waitForReadyRead(60'000))
                return false;
            m_output += m_process.readAllStandardOutput();
        }
        return true;
    }
    // The holder ends as a process does, its lock going with it.
    void end()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(60'000))
            m_process.kill();
        m_process.waitForFinished(60'000);
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

class FileLockTest : public testsupport::TempProfileTest
{
protected:
    QString file = folders.path(QStringLiteral("locks/place.lock"));
    QString folder = folders.path(QStringLiteral("locks/folder"));

    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder)); }
};

} // namespace

// What one attempt finds, for a file and a folder alike: free places are taken, a place another
// open holds (in this process or another) is busy with or without a bounded wait, and what is not
// the kind of place asked for is never followed, read or waited on.
TEST_F(FileLockTest, WhatAnAttemptFinds)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(folders.path(QStringLiteral("locks/pipe"))).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(folder, folders.path(QStringLiteral("locks/link"))));
    struct Case
    {
        const char *name;
        QString path;
        bool onFolder;
        enum { nobody, thisProcess, otherProcess } holder;
        std::chrono::milliseconds wait;
        Outcome outcome;
    };
    const Case cases[] = {
        {"free file, made when missing", file, false, Case::nobody, 0ms, Outcome::held},
        {"free folder", folder, true, Case::nobody, 0ms, Outcome::held},
        {"file held by another open here", file, false, Case::thisProcess, 0ms, Outcome::busy},
        {"folder held by another open here", folder, true, Case::thisProcess, 0ms, Outcome::busy},
        {"file held by another process", file, false, Case::otherProcess, 0ms, Outcome::busy},
        {"folder held by another process", folder, true, Case::otherProcess, 0ms, Outcome::busy},
        {"a bounded wait runs out", file, false, Case::otherProcess, 20ms, Outcome::busy},
        {"a bounded wait on a folder runs out", folder, true, Case::thisProcess, 20ms, Outcome::busy},
        {"a folder where a file should be", folder, false, Case::nobody, 0ms, Outcome::notAFile},
        {"a pipe where a file should be", folders.path(QStringLiteral("locks/pipe")), false, Case::nobody, 0ms,
            Outcome::notAFile},
        {"a link where a file should be", folders.path(QStringLiteral("locks/link")), false, Case::nobody, 0ms,
            Outcome::notAFile},
        {"a missing folder", folders.root() + QStringLiteral("/nowhere"), true, Case::nobody, 0ms, Outcome::failed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto take = [&c] {
            return c.onFolder ? FileLock::onFolder(c.path, c.wait) : FileLock::onFile(c.path, c.wait);
        };
        FileLock here;
        std::unique_ptr<Holder> other;
        if (c.holder == Case::thisProcess) {
            here = c.onFolder ? FileLock::onFolder(c.path) : FileLock::onFile(c.path);
            ASSERT_TRUE(here.isHeld());
        } else if (c.holder == Case::otherProcess) {
            other = std::make_unique<Holder>(c.path);
            ASSERT_TRUE(other->holds());
        }
        FileLock lock = take();
        EXPECT_EQ(lock.outcome(), c.outcome);
        EXPECT_EQ(lock.isHeld(), c.outcome == Outcome::held);
        lock.release();
        here.release();
        if (other)
            other->end();
        if (c.outcome == Outcome::busy)
            EXPECT_TRUE(take().isHeld()) << "free once the holder let go";
    }
    EXPECT_TRUE(QFileInfo(folders.path(QStringLiteral("locks/link"))).isSymLink()) << "the link was left alone";
}

// A wait with a bound ends as soon as the holder's process ends: its lock goes with it, whatever
// is left on disk.
TEST_F(FileLockTest, AWaitEndsWhenTheHolderEnds)
{
    for (const QString &path : {file, folder}) {
        SCOPED_TRACE(path.toStdString());
        Holder holder(path);
        ASSERT_TRUE(holder.holds());
        const bool onFolder = path == folder;
        auto waiting = std::async(std::launch::async, [&] {
            const FileLock lock = onFolder ? FileLock::onFolder(path, 10min) : FileLock::onFile(path, 10min);
            return lock.outcome();
        });
        EXPECT_EQ(waiting.wait_for(0s), std::future_status::timeout) << "held meanwhile";
        holder.end();
        EXPECT_EQ(waiting.get(), Outcome::held);
    }
}

// A lock knows whether its file is still the one at the path: one removed or replaced since is not.
TEST_F(FileLockTest, TellsWhetherItsFileIsStillAtThePath)
{
    FileLock lock = FileLock::onFile(file);
    ASSERT_TRUE(lock.isHeld());
    EXPECT_TRUE(lock.isAt(file));
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_FALSE(lock.isAt(file));
    FileLock next = FileLock::onFile(file);
    EXPECT_TRUE(next.isHeld()) << "a new file at the path is another lock";
    EXPECT_FALSE(lock.isAt(file));
    EXPECT_TRUE(next.isAt(file));

    FileLock moved = std::move(next);
    EXPECT_TRUE(moved.isHeld());
    EXPECT_FALSE(next.isHeld());
    moved.release();
    moved.release();
    EXPECT_FALSE(moved.isHeld());
    EXPECT_TRUE(FileLock::onFile(file).isHeld());
}

// Shared holders of a file keep each other company and keep an exclusive one out, which can tell
// that someone holds it; once the last of them lets go, it is free.
TEST_F(FileLockTest, SharedHoldersKeepOnlyAnExclusiveOneOut)
{
    FileLock first = FileLock::onFile(file, 0ms, FileLock::Mode::shared);
    FileLock second = FileLock::onFile(file, 0ms, FileLock::Mode::shared);
    ASSERT_TRUE(first.isHeld());
    EXPECT_TRUE(second.isHeld());
    EXPECT_EQ(FileLock::onFile(file).outcome(), Outcome::busy);
    first.release();
    EXPECT_EQ(FileLock::onFile(file).outcome(), Outcome::busy);
    second.release();
    FileLock exclusive = FileLock::onFile(file);
    ASSERT_TRUE(exclusive.isHeld());
    EXPECT_EQ(FileLock::onFile(file, 0ms, FileLock::Mode::shared).outcome(), Outcome::busy);
}
