// How the process ends: termination signals as requests through the event loop, a signal ignored
// at start (nohup) left ignored, and an end within a bound once the profile has been let go. Each
// case runs in a child process of its own, so this program's own signals stay as they were.
#include "app/core/OwnedThread.h"
#include "app/core/ProcessExit.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QThreadPool>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <set>
#include <string_view>
#include <unistd.h>

namespace {

std::set<int> openDescriptors()
{
    std::set<int> fds;
    for (const QString &name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
        fds.insert(name.toInt());
    return fds;
}

QProcess *startChild(const QString &test, const QStringList &wrapper = {})
{
    auto *child = new QProcess;
    QStringList arguments = wrapper;
    arguments << QCoreApplication::applicationFilePath() << QStringLiteral("--gtest_also_run_disabled_tests")
              << QStringLiteral("--gtest_filter=ProcessExitChild.") + test;
    const QString program = arguments.takeFirst();
    child->start(program, arguments);
    return child;
}

} // namespace

// Run only as a child of the tests below: says how its signals are handled.
TEST(ProcessExitChild, DISABLED_TellsHowSignalsAreHandled)
{
    QObject context;
    int quits = 0;
    const std::set<int> before = openDescriptors();
    ProcessExit::quitOnTerminationSignals(&context, [&quits] { ++quits; });
    for (const int fd : openDescriptors())
        if (!before.contains(fd))
            std::printf("new descriptor %s\n", (::fcntl(fd, F_GETFD) & FD_CLOEXEC) ? "close-on-exec" : "inherited");
    struct sigaction hup = {};
    sigaction(SIGHUP, nullptr, &hup);
    std::printf("SIGHUP %s\n", hup.sa_handler == SIG_IGN ? "ignored" : "handled");
    // Two at once are two requests: the second one is what ends a hanging shutdown.
    std::raise(SIGTERM);
    std::raise(SIGINT);
    while (quits < 2)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("quit requests %d\n", quits);
    std::fflush(stdout);
}

// Run only as a child of the tests below: lets go of the profile while a worker that the
// application's end waits for hangs for ever.
TEST(ProcessExitChild, DISABLED_LetsGoWhileAWorkerHangs)
{
    static QObject context;
    ProcessExit::quitOnTerminationSignals(&context, [] { });
    static std::promise<void> never;
    QThreadPool::globalInstance()->start([] { never.get_future().wait(); });
    const bool bySignal = qEnvironmentVariable("BREVANO_TEST_END") == QLatin1String("signal");
    ProcessExit::endWithin(bySignal ? std::chrono::milliseconds(std::chrono::hours(1)) : std::chrono::milliseconds(50));
    std::printf("released\n");
    std::fflush(stdout);
}

// Every termination signal asks to quit, each once; one that was ignored when the program started
// (nohup) stays ignored; and the pipe the handler writes to is not handed to the programs started
// from here.
TEST(ProcessExitTest, TerminationSignalsAskToQuitAndAnIgnoredHangupStaysIgnored)
{
    const struct Case
    {
        const char *name;
        QStringList wrapper;
        const char *hangup;
    } cases[] = {
        {"a plain start", {}, "SIGHUP handled"},
        {"a start under nohup", {QStringLiteral("nohup")}, "SIGHUP ignored"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QProcess> child(startChild(QStringLiteral("DISABLED_TellsHowSignalsAreHandled"), c.wrapper));
        ASSERT_TRUE(child->waitForFinished(60'000));
        const QByteArray out = child->readAllStandardOutput();
        EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
        EXPECT_TRUE(out.contains(c.hangup)) << out.toStdString();
        EXPECT_TRUE(out.contains("quit requests 2")) << out.toStdString();
        EXPECT_TRUE(out.contains("new descriptor close-on-exec")) << out.toStdString();
        EXPECT_FALSE(out.contains("new descriptor inherited")) << out.toStdString();
    }
}

// Once the store is closed and the profile free, a worker the application's end would wait for
// (a vault copy into a folder that stopped answering) no longer holds the process: it ends within
// the bound, or at once on a further termination signal.
TEST(ProcessExitTest, OnceTheProfileIsLetGoTheProcessEndsWhateverStillRuns)
{
    for (const char *way : {"bound", "signal"}) {
        SCOPED_TRACE(way);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("BREVANO_TEST_END"), QString::fromLatin1(way));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_also_run_disabled_tests"),
                QStringLiteral("--gtest_filter=ProcessExitChild.DISABLED_LetsGoWhileAWorkerHangs")});
        ASSERT_TRUE(child.waitForStarted());
        while (!child.readAllStandardOutput().contains("released"))
            ASSERT_TRUE(child.waitForReadyRead(60'000)) << child.readAllStandardError().toStdString();
        if (std::string_view(way) == "signal")
            ::kill(pid_t(child.processId()), SIGTERM);
        EXPECT_TRUE(child.waitForFinished(60'000)) << "the process still runs";
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0);
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
        }
    }
}

namespace {

bool isRunning(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH);
}

// Work that runs until it is asked to stop (or, when `deaf`, for ever).
struct Waiting
{
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;

    void run(bool deaf)
    {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this, deaf] { return stopping && !deaf; });
    }
    void stop()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
    }
};

} // namespace

// Run only as a child of the test below: leaves a thread of its own, a pool's work and a child
// process running, and ends its work as the program's end does.
TEST(ProcessExitChild, DISABLED_EndsItsWork)
{
    const bool deaf = qEnvironmentVariable("BREVANO_TEST_THREAD") == QLatin1String("deaf");
    static Waiting waiting;
    OwnedThread([deaf] { waiting.run(deaf); }, [] { waiting.stop(); })
        .release();
    static QThreadPool pool;
    ProcessExit::waitAtEnd(&pool);
    std::promise<void> started;
    pool.start([&started] { started.set_value(); });
    started.get_future().wait();
    QProcess sleeper;
    const ProcessExit::EndsWithProcess endsWithUs(sleeper);
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(sleeper.waitForStarted());
    std::printf("child %lld\n", sleeper.processId());
    std::fflush(stdout);
    ProcessExit::endWork(7, deaf ? std::chrono::milliseconds(200) : std::chrono::minutes(5));
    std::printf("threads left %d\n", OwnedThread::running());
    std::printf("ended work\n");
    std::fflush(stdout);
}

// The program's end asks its own threads to stop and joins them, waits for its pools and ends its
// children; should a thread not stop within the bound, the process ends at once with its status
// rather than run its statics' destructors under that thread.
TEST(ProcessExitTest, TheEndStopsAndJoinsWhatRunsOrEndsAtOnceWhenItCannot)
{
    for (const char *thread : {"listening", "deaf"}) {
        SCOPED_TRACE(thread);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("BREVANO_TEST_THREAD"), QString::fromLatin1(thread));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_also_run_disabled_tests"),
                QStringLiteral("--gtest_filter=ProcessExitChild.DISABLED_EndsItsWork")});
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(child.waitForFinished(5 * 60 * 1000));
        const QByteArray out = child.readAllStandardOutput();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        const qsizetype at = out.indexOf("child ");
        ASSERT_GE(at, 0) << out.toStdString() << child.readAllStandardError().toStdString();
        const qint64 sleeper = out.mid(at + 6, out.indexOf('\n', at) - at - 6).toLongLong();
        EXPECT_FALSE(isRunning(sleeper)) << "the child process outlived the end";
        if (isRunning(sleeper))
            ::kill(pid_t(sleeper), SIGKILL);
        if (std::string_view(thread) == "listening") {
            EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
            EXPECT_TRUE(out.contains("threads left 0\nended work")) << out.toStdString();
        } else {
            EXPECT_EQ(child.exitCode(), 7) << "ended at once with its status";
            EXPECT_FALSE(out.contains("ended work")) << out.toStdString();
        }
    }
}

// Run only as a child of the test below: the quit begins with a short bound, a pool's work hangs
// for ever (a vault copy on a frozen drive), and whatever waits after the quit waits far longer
// than the bound: the end itself with an hour's bound, or a main thread that hangs once the
// profile is let go.
TEST(ProcessExitChild, DISABLED_QuitsWhileAPoolWaits)
{
    ProcessExit::quitBegun(std::chrono::milliseconds(100));
    static QThreadPool pool;
    ProcessExit::waitAtEnd(&pool);
    static std::promise<void> kept;
    static const std::shared_future<void> never = kept.get_future().share();
    std::promise<void> started;
    pool.start([&started] {
        started.set_value();
        never.wait();
    });
    started.get_future().wait();
    std::printf("holding\n");
    std::fflush(stdout);
    if (qEnvironmentVariable("BREVANO_TEST_WAIT") == QLatin1String("hang")) {
        ProcessExit::endWithin(std::chrono::hours(1));
        never.wait();
    }
    ProcessExit::endWork(7, std::chrono::hours(1));
    std::printf("ended work\n");
    std::fflush(stdout);
}

// The end's bound runs from the quit: neither the end's own wait for a pool nor the bound given
// once the profile is let go outlives it, however much longer they were asked to wait.
TEST(ProcessExitTest, TheEndsBoundRunsFromTheQuitWhateverAPoolWaitsOn)
{
    const struct Case
    {
        const char *wait;
        int code;
    } cases[] = {{"end", 7}, {"hang", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wait);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("BREVANO_TEST_WAIT"), QString::fromLatin1(c.wait));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_also_run_disabled_tests"),
                QStringLiteral("--gtest_filter=ProcessExitChild.DISABLED_QuitsWhileAPoolWaits")});
        ASSERT_TRUE(child.waitForStarted());
        // Far less than the hour asked for, and no figure the test depends on.
        EXPECT_TRUE(child.waitForFinished(5 * 60 * 1000)) << "the process waited past the end's bound";
        const QByteArray out = child.readAllStandardOutput();
        EXPECT_TRUE(out.contains("holding")) << out.toStdString() << child.readAllStandardError().toStdString();
        EXPECT_FALSE(out.contains("ended work")) << "ended at once, before any destructor";
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), c.code);
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
        }
    }
}
