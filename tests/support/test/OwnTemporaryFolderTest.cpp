/*
 * Checks the program's own temporary folder from inside and from outside. The second test starts
 * this same executable again with a single child test, which litters on purpose and records what
 * it left in a notes folder; once that program has ended, the outer test reads the notes and
 * checks that all of it is gone. The child tests are disabled, so an ordinary run passes them by.
 */
#include "tests/support/TempProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// The program's temporary folder is its own: made for it in the one it was given, handed to what
// it starts.
TEST(OwnTemporaryFolder, IsTheProgramsOwn)
{
    const QString own = qEnvironmentVariable("BREVANO_TEST_TEMP");
    ASSERT_FALSE(own.isEmpty());
    EXPECT_EQ(QDir::tempPath(), QDir(own).absolutePath());
    QTemporaryDir made;
    EXPECT_TRUE(made.path().startsWith(own + u'/'));
}

// Started again as a program of its own, a test that leaves a kept folder, a folder it cannot
// write to and a process running behind it, then ends without any destructor: nothing of it is
// left once the program has ended.
TEST(OwnTemporaryFolder, GoesWithTheProgramHoweverItEnds)
{
    for (const char *ending : {"QuickExit", "Crash"}) {
        SCOPED_TRACE(ending);
        QTemporaryDir given;
        // Lies outside the given folder, so the notes survive the cleaning and do not spoil the
        // check that the given folder is empty.
        QTemporaryDir notes;
        ASSERT_TRUE(given.isValid() && notes.isValid());
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With the variable still set, the new program would take itself for a child and make no
        // folder of its own.
        environment.remove(QStringLiteral("BREVANO_TEST_TEMP"));
        environment.insert(QStringLiteral("TMPDIR"), given.path());
        environment.insert(QStringLiteral("BREVANO_TEST_NOTES"), notes.path());
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        // The ending completes the test's name: "Crash" picks DISABLED_LeavesAllCrash.
        program.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_also_run_disabled_tests"),
                QStringLiteral("--gtest_filter=OwnTemporaryFolderChild.DISABLED_LeavesAll") + QLatin1String(ending)});
        // The process started here is the one that waits and cleans up, so its end means the
        // cleaning is over.
        ASSERT_TRUE(program.waitForFinished(-1));
        const QString log = QString::fromLocal8Bit(program.readAll());
        if (QLatin1String(ending) == QLatin1String("Crash"))
            EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << log.toStdString();
        else
            EXPECT_TRUE(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0) << log.toStdString();

        QFile written(notes.filePath(QStringLiteral("left")));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << log.toStdString();
        // The path and the process id with one newline between them, and none at the end, give
        // exactly two parts.
        const QList<QByteArray> left = written.readAll().split('\n');
        ASSERT_EQ(left.size(), 2);
        // Proves that the litter really lay in the given folder; otherwise finding it empty would
        // show nothing.
        EXPECT_TRUE(left.at(0).startsWith(QFile::encodeName(given.path()) + "/")) << left.at(0).data();
        EXPECT_TRUE(QDir(given.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << QDir(given.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(u' ').toStdString();
        const pid_t running = pid_t(left.at(1).toLong());
        // An id of 0 would make kill address this test's own process group. Signal 0 below sends
        // nothing and only asks whether the process exists.
        ASSERT_GT(running, 0);
        EXPECT_TRUE(::kill(running, 0) != 0 && errno == ESRCH) << "the process it left still runs";
    }
}

void leaveAll()
{
    QTemporaryDir kept;
    // Otherwise the folder would be removed on return from this function, before the program ends.
    kept.setAutoRemove(false);
    QFile(kept.filePath(QStringLiteral("note.txt"))).open(QIODevice::WriteOnly);
    // The inner folder matters: an ordinary user cannot remove an entry from a folder without
    // write permission, so the cleaning has to open up "locked" first.
    QDir(kept.path()).mkpath(QStringLiteral("locked/inside"));
    ::chmod(QFile::encodeName(kept.filePath(QStringLiteral("locked"))).constData(), S_IRUSR | S_IXUSR);
    qint64 behind = 0;
    // Sleeps for ten minutes, so it is gone by the check only if something ended it.
    QProcess::startDetached(QStringLiteral("sleep"), {QStringLiteral("600")}, {}, &behind);
    QFile notes(qEnvironmentVariable("BREVANO_TEST_NOTES") + QStringLiteral("/left"));
    if (notes.open(QIODevice::WriteOnly))
        notes.write(QFile::encodeName(kept.path()) + '\n' + QByteArray::number(behind));
}

TEST(OwnTemporaryFolderChild, DISABLED_LeavesAllQuickExit)
{
    leaveAll();
    // Skips destructors and exit handlers, yet reports success, which the outer test expects.
    std::_Exit(0);
}

TEST(OwnTemporaryFolderChild, DISABLED_LeavesAllCrash)
{
    leaveAll();
    // Ends by SIGABRT, which the waiting process must pass on for the outer test to see a crash.
    std::abort();
}

} // namespace
