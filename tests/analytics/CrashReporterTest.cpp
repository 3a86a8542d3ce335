/*
 * Exercises crash capture with real crashes in forked children, and crash reporting with files
 * that are either left by such a child or written by the test. A child shares no memory with its
 * parent after the fork, so the parent judges it by its wait status and by the files in a
 * temporary folder. The reporter tests turn files or caught errors into rows on the crashes
 * stream, then check the rows and which files remain. A file may go only once its row is stored,
 * and many checks rest on that order.
 */
#include "AnalyticsTestSupport.h"
#include "VandrelAnalytics/src/CrashCapture.h"
#include "VandrelAnalytics/src/CrashReporterCore.h"
#include "VandrelAnalytics/src/Signatures.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// These tests crash child processes on purpose: the crash handler under test, not the
// sanitizer's own, must see the fatal signals.
extern "C" const char *__asan_default_options()
{
    // The sanitizer runtime calls this hook while it starts, before any test code could set
    // options. A value of 0 leaves that signal without a sanitizer handler.
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0";
}
#endif
#endif

using namespace analyticstest;
using vandrel::CrashReporterCore;
using vandrel::IngestStream;
namespace crash = vandrel::crash;

namespace {

// Only the crashes, debug and test mode switches vary between tests. The constructor arguments are
// positional and several neighbours are booleans, so a swapped pair would still compile.
VandrelAnalyticsConfig crashConfig(bool crashes = true, bool isDebug = false, bool testMode = false)
{
    return VandrelAnalyticsConfig(QStringLiteral("proj"), true, false, crashes, false, std::nullopt, testMode, isDebug,
        5, 1800, QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("k"));
}

// Runs `body` in a forked child and answers its wait status; the child never returns here.
int runInChild(const std::function<void()> &body)
{
    // The child inherits a copy of the stdio buffers; text still waiting in them could otherwise
    // be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        // Ends the child without exit handlers or static destructors, which belong to the parent's
        // test run. A body that simply returns is therefore seen as a normal exit with code 0.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

QStringList jsonFiles(const QString &folder)
{
    // QDir name filters ignore case unless QDir::CaseSensitive is given, so this would also list a
    // name ending in .JSON. The test that has such a file lists the whole folder instead.
    return QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a content check fails on the comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed ASSERT returns from this helper only; the failure is recorded, but the calling test
    // goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Fails the write of raw bytes, as a full disk would.
class UnwritableQueueDefaults final : public vandrel::Defaults
{
public:
    QVariant value(const QString &key) const override { return inner.value(key); }
    bool setValue(const QString &key, const QVariant &value) override
    {
        // Refuses by value type, not by key: strings such as the session id are still stored,
        // while the queue's bytes are not. The false returned here is the only sign of failure,
        // because sync still answers true.
        if (value.typeId() == QMetaType::QByteArray)
            return false;
        return inner.setValue(key, value);
    }
    void remove(const QString &key) override { inner.remove(key); }
    bool sync() override { return true; }
    vandrel::MemoryDefaults inner;
};

} // namespace

TEST(CrashCapture, ScreenNamesAreStoredReadyToCopyIntoAFile)
{
    // Quotes, backslashes and tabs are dropped, not replaced: the two spaces in "Hero  screen1"
    // stood on either side of the backslash. The limit is 255 UTF-8 bytes and never splits a
    // character. After 254 letters, the two bytes of é would make 256, so the text ends there, and
    // the z behind it is lost although it would have fitted alone.
    const QList<QPair<std::optional<QString>, QString>> cases {
        {std::nullopt, QString()},
        {QStringLiteral("Edit \"Hero\" \\ screen\t1"), QStringLiteral("Edit Hero  screen1")},
        {QString(300, u'a'), QString(255, u'a')},
        {QString(254, u'a') + QStringLiteral("éz"), QString(254, u'a')}, // é would pass byte 255
        {QStringLiteral("Café 👩‍💻"), QStringLiteral("Café 👩‍💻")},
    };
    for (const auto &[name, stored] : cases)
        EXPECT_EQ(crash::sanitizeCrashScreenName(name), stored) << name.value_or("<none>").toStdString();

    // The screen is set through free functions and is not tied to an object, so it has to be
    // cleared explicitly.
    crash::setCrashScreen(QStringLiteral("listing"));
    EXPECT_EQ(crash::currentCrashScreen(), "listing");
    crash::setCrashScreen(std::nullopt);
    EXPECT_EQ(crash::currentCrashScreen(), QString());
}

TEST(CrashCapture, AFatalSignalWritesItsFileAndStillEndsTheProcess)
{
    QTemporaryDir folder;
    const int status = runInChild([&] {
        // The folder and the screen are handed over before the handlers are armed, because a
        // signal handler may use only async-signal-safe calls and cannot allocate or format text
        // with Qt when the crash comes.
        crash::prepareSignalSafeBuffers(folder.path());
        crash::setCrashScreen(QStringLiteral("editor"));
        crash::armSignalHandlers();
        // Both the pointer and its target are volatile, so the compiler can neither assume the
        // null value nor drop the store, and the fault really happens.
        volatile int *volatile nowhere = nullptr;
        *nowhere = 1;
    });
    // The process must still die from the signal itself; a handler that exited after writing its
    // file would fail here.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    const QStringList files = jsonFiles(folder.path());
    ASSERT_EQ(files.size(), 1);
    const auto match = QRegularExpression(QStringLiteral(R"(^crash_signal_(\d+)_(\d+)\.json$)")).match(files[0]);
    ASSERT_TRUE(match.hasMatch()) << files[0].toStdString();
    EXPECT_EQ(match.captured(2).toInt(), SIGSEGV);
    const QByteArray t = match.captured(1).toLatin1();
    EXPECT_NEAR(t.toLongLong(), QDateTime::currentSecsSinceEpoch(), 60);
    // Compared byte for byte, so member order and spacing count too. The time is taken from the
    // file name, which means that the name and the content must carry the same second.
    EXPECT_EQ(readFile(folder.filePath(files[0])),
        "{\"kind\":\"signal\",\"is_fatal\":true,\"signal\":" + QByteArray::number(SIGSEGV)
            + ",\"occurred_at_unix\":" + t + ",\"crash_signature\":\"signal_" + QByteArray::number(SIGSEGV)
            + "\",\"screen\":\"editor\",\"_needs_enrichment\":true}");
}

TEST(CrashCapture, EarlierHandlersStillRunAndIgnoredSignalsStayIgnored)
{
    QTemporaryDir folder;
    const int chained = runInChild([&] {
        struct sigaction previous
        {
        };
        // The exit code 42 can come only from this handler, and it ends the process at once. The
        // file found below must therefore have been written before the earlier handler was called.
        previous.sa_handler = [](int) { _exit(42); };
        sigaction(SIGBUS, &previous, nullptr);
        crash::prepareSignalSafeBuffers(folder.path());
        crash::setCrashScreen(std::nullopt);
        // Armed after the earlier handler is in place, since arming can only chain to what is
        // already installed.
        crash::armSignalHandlers();
        raise(SIGBUS);
    });
    ASSERT_TRUE(WIFEXITED(chained));
    EXPECT_EQ(WEXITSTATUS(chained), 42);
    const QStringList files = jsonFiles(folder.path());
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].endsWith(QStringLiteral("_%1.json").arg(SIGBUS)));
    EXPECT_FALSE(readFile(folder.filePath(files[0])).contains("\"screen\"")); // no screen: no member

    QTemporaryDir quiet;
    const int ignored = runInChild([&] {
        // Ignored before arming. With the signal still ignored, raise returns and the child
        // reaches its own exit code 7; no file may appear.
        signal(SIGPIPE, SIG_IGN);
        crash::prepareSignalSafeBuffers(quiet.path());
        crash::armSignalHandlers();
        raise(SIGPIPE);
        _exit(7);
    });
    ASSERT_TRUE(WIFEXITED(ignored));
    EXPECT_EQ(WEXITSTATUS(ignored), 7);
    EXPECT_TRUE(jsonFiles(quiet.path()).isEmpty());
}

TEST(CrashReporter, AnUncaughtExceptionLeavesExactlyOneFileWhichTheNextLaunchQueues)
{
    QTemporaryDir folder;
    const int status = runInChild([&] {
        CoreFixture f;
        auto core = f.makeCore();
        core->configure(crashConfig());
        core->trackScreen(QStringLiteral("publish"), std::nullopt, false);
        CrashReporterCore reporter(*core, folder.path());
        reporter.install();
        // An exception that leaves a thread function goes to std::terminate, which ends in
        // SIGABRT. Thrown directly in this body, it could be caught by GoogleTest, whose frames
        // the forked child inherits.
        std::thread([] { throw std::runtime_error("boom"); }).join();
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);

    const QStringList files = jsonFiles(folder.path());
    ASSERT_EQ(files.size(), 1) << files.join(',').toStdString(); // the abort that followed wrote nothing
    // This pattern cannot match a crash_signal_ name, so it also shows that the file came from the
    // exception path and not from the signal handler.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^crash_\d{13}_[0-9A-F-]{36}\.json$)")).match(files[0]).hasMatch());
    const QVariantMap written = vandrel::json::parseObject(readFile(folder.filePath(files[0]))).value();
    EXPECT_EQ(written.value("kind").toString(), "nsexception");
    EXPECT_EQ(written.value("is_fatal").toBool(), true);
    EXPECT_EQ(written.value("exception_class").toString(), "std::runtime_error");
    EXPECT_EQ(written.value("exception_message").toString(), "boom");
    EXPECT_EQ(written.value("screen").toString(), "publish");
    // The debug flag is not in the file; it is added when the row is queued, as the check on the
    // queued row below shows.
    EXPECT_FALSE(written.contains("is_debug"));
    EXPECT_FALSE(written.contains("properties"));

    // The next launch: the row is queued, completed, and the file goes.
    CoreFixture f;
    // A new fixture has its own empty defaults, as a separate process would. The session id
    // expected below is thus the one of this launch, not of the launch that crashed.
    auto core = f.makeCore();
    core->configure(crashConfig());
    CrashReporterCore reporter(*core, folder.path(), false);
    reporter.install();
    ASSERT_TRUE(waitUntil([&] { return jsonFiles(folder.path()).isEmpty(); }));
    const auto rows = queuedRows(*core, IngestStream::crashes);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("exception_class").toString(), "std::runtime_error");
    EXPECT_EQ(rows[0].value("is_debug").toBool(), false);
    EXPECT_EQ(rows[0].value("session_id").toString(), f.defaults->string("VandrelAnalytics_sessionId").value());
}

TEST(CrashReporter, PendingFilesAreCompletedQueuedAndOnlyThenDeleted)
{
    QTemporaryDir folder;
    const QString dir = folder.path();
    // The three object files cover the enrichment flag. True fills in the device and app members,
    // false keeps the file's own device id, and the string "yes" does not count as true.
    writeFile(dir + "/crash_signal_1800000000_11.json",
        R"({"kind":"signal","is_fatal":true,"signal":11,"occurred_at_unix":1800000000,)"
        R"("crash_signature":"signal_11","_needs_enrichment":true})");
    writeFile(dir + "/crash_1_A.json", R"({"kind":"nsexception","device_id":"old-device","_needs_enrichment":false})");
    writeFile(dir + "/crash_2_B.json", R"({"kind":"nsexception","_needs_enrichment":"yes"})");
    // Content that is not a JSON object, here nothing at all and then an array, yields no row, but
    // the file is deleted all the same. So five files go, three rows appear and two files stay.
    writeFile(dir + "/crash_3_C.json", "");
    writeFile(dir + "/crash_4_D.json", "[1,2]");
    writeFile(dir + "/notes.txt", "left alone");
    writeFile(dir + "/crash_5_E.JSON", "{}");

    CoreFixture f;
    auto core = f.makeCore();
    core->setUserId(QStringLiteral("u-7"));
    core->configure(crashConfig());
    CrashReporterCore reporter(*core, dir, false);
    reporter.processPendingCrashes();

    // Stored before the files went, without waiting for the queue's own writer.
    const auto stored = f.defaults->data(QStringLiteral("VandrelAnalytics_crash_queue"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(QDir(dir).entryList(QDir::Files, QDir::Name), (QStringList {"crash_5_E.JSON", "notes.txt"}));

    const auto rows = queuedRows(*core, IngestStream::crashes);
    ASSERT_EQ(rows.size(), 3);
    QVariantMap signalRow, completeRow, stringFlagRow;
    // The rows are told apart by their content, so the test does not depend on the order in which
    // the files were read.
    for (const QVariantMap &row : rows) {
        if (row.value("kind") == QStringLiteral("signal"))
            signalRow = row;
        else if (row.value("device_id") == QStringLiteral("old-device"))
            completeRow = row;
        else
            stringFlagRow = row;
    }
    const QString session = f.defaults->string("VandrelAnalytics_sessionId").value();
    // The whole map is compared, so a leftover occurred_at_unix or _needs_enrichment would fail as
    // well. The Unix time 1800000000 has become the UTC text 2027-01-15T08:00:00.000Z.
    const QVariantMap expectedSignal {
        {"kind", "signal"},
        {"is_fatal", true},
        {"signal", 11},
        {"crash_signature", "signal_11"},
        {"occurred_at", "2027-01-15T08:00:00.000Z"},
        {"device_id", f.context.deviceId},
        {"platform", "linux"},
        {"app_version", "1.3"},
        {"app_build", "9"},
        {"os_version", "12.0"},
        {"device_model", "Test Machine"},
        {"is_debug", false},
        {"session_id", session},
        {"user_id", "u-7"},
    };
    EXPECT_EQ(signalRow, expectedSignal);
    // Even a row that needs no enrichment receives the debug flag, session and user, but its
    // device id is kept and no platform or app members are added.
    EXPECT_EQ(completeRow,
        (QVariantMap {{"kind", "nsexception"}, {"device_id", "old-device"}, {"is_debug", false},
            {"session_id", session}, {"user_id", "u-7"}}));
    EXPECT_FALSE(stringFlagRow.contains("_needs_enrichment"));
    EXPECT_FALSE(stringFlagRow.contains("device_id"));
}

TEST(CrashReporter, FilesStayWhenTheirRowsCannotBeStored)
{
    QTemporaryDir folder;
    writeFile(folder.filePath("crash_signal_1_6.json"), R"({"kind":"signal","_needs_enrichment":true})");
    CoreFixture f;
    // Replaced before makeCore, which copies the pointer into the core's environment; a later
    // change would not reach the core.
    f.defaults = std::make_shared<UnwritableQueueDefaults>();
    auto core = f.makeCore();
    core->configure(crashConfig());
    CrashReporterCore reporter(*core, folder.path(), false);
    reporter.processPendingCrashes();
    // The row could not be stored, so the file is the only remaining copy of the crash and must
    // survive.
    EXPECT_EQ(jsonFiles(folder.path()).size(), 1);
}

TEST(CrashReporter, InstallsOnlyWhenTheCrashesStreamRecords)
{
    struct Case
    {
        const char *name;
        std::optional<VandrelAnalyticsConfig> config;
        bool disablePipeline;
        bool installed;
    };
    // A debug configuration installs only together with test mode. The "pipeline disabled" case
    // uses the same configuration as "release", so the pipeline's own switch alone makes the
    // difference.
    const QList<Case> cases {
        {"not configured", std::nullopt, false, false},
        {"crashes off", crashConfig(false), false, false},
        {"debug", crashConfig(true, true, false), false, false},
        {"debug in test mode", crashConfig(true, true, true), false, true},
        {"pipeline disabled", crashConfig(), true, false},
        {"release", crashConfig(), false, true},
    };
    for (const Case &c : cases) {
        QTemporaryDir folder;
        writeFile(folder.filePath("crash_signal_1_6.json"), R"({"kind":"signal"})");
        CoreFixture f;
        auto core = f.makeCore();
        if (c.config)
            core->configure(*c.config);
        if (c.disablePipeline)
            core->pipeline(IngestStream::crashes).setEnabled(false);
        CrashReporterCore reporter(*core, folder.path(), false);
        reporter.install();
        // A second call must leave the same result as a single one.
        reporter.install();
        EXPECT_EQ(reporter.isInstalled(), c.installed) << c.name;
        // The condition never holds, so this just runs the event loop for about 30 ms. File
        // handling that was deferred gets its chance, which gives meaning to the cases where the
        // file has to stay.
        waitUntil([] { return false; }, 30);
        EXPECT_EQ(jsonFiles(folder.path()).isEmpty(), c.installed) << c.name; // files wait for an install
    }
}

TEST(CrashReporter, ReportQueuesACaughtErrorRow)
{
    QTemporaryDir folder;
    CoreFixture f;
    auto core = f.makeCore();
    core->setUserId(QStringLiteral("u-1"));
    core->configure(crashConfig());
    CrashReporterCore reporter(*core, folder.path(), false);

    const QStringList frames {QStringLiteral("Brevano PublishRun::start()+0x1a"), QStringLiteral("Brevano main+0x10")};
    // One property of each sort: plain text is kept, the value under Authorization is replaced
    // while its key stays, and the QDateTime is left out of the row.
    reporter.report(QStringLiteral("Telemetry::ReportedError"), QStringLiteral("UploadError (asc 3) at publish"),
        frames, QStringLiteral("caught_error"), QStringLiteral("publish"),
        QVariantMap {{QStringLiteral("context"), QStringLiteral("PublishSheet.runStoreUpload")},
            {QStringLiteral("Authorization"), QStringLiteral("Bearer abc")},
            {QStringLiteral("when"), QDateTime::currentDateTimeUtc()}},
        false);
    // With its only property left out, the row must have no "properties" member at all, rather
    // than an empty one. The missing screen is likewise omitted.
    reporter.report(QStringLiteral("E"), QStringLiteral("m"), {}, QStringLiteral("caught_error"), std::nullopt,
        QVariantMap {{QStringLiteral("when"), QDateTime::currentDateTimeUtc()}}, false);

    const auto rows = queuedRows(*core, IngestStream::crashes);
    ASSERT_EQ(rows.size(), 2);
    const QVariantMap &row = rows[0];
    EXPECT_EQ(row.value("kind").toString(), "caught_error");
    EXPECT_EQ(row.value("is_fatal").toBool(), false);
    // The signature is built from the class, the kind and the joined frames. The message is not
    // part of it, so reports that differ only in their message share a signature.
    EXPECT_EQ(row.value("crash_signature").toString(),
        vandrel::signatures::crashSignature(
            QStringLiteral("Telemetry::ReportedError"), QStringLiteral("caught_error"), frames.join('\n')));
    EXPECT_EQ(row.value("stack_trace").toString(), frames.join('\n'));
    EXPECT_EQ(row.value("user_id").toString(), "u-1");
    EXPECT_EQ(row.value("screen").toString(), "publish");
    EXPECT_EQ(row.value("properties").toMap(),
        (QVariantMap {{"context", "PublishSheet.runStoreUpload"}, {"Authorization", "<redacted>"}}));
    EXPECT_FALSE(rows[1].contains("screen"));
    EXPECT_FALSE(rows[1].contains("properties"));

    reporter.setEnabled(false);
    reporter.report(
        QStringLiteral("E"), QStringLiteral("m"), {}, QStringLiteral("k"), std::nullopt, std::nullopt, true);
    // Switching the reporter off must do more than reject the new report: the two rows queued
    // earlier may no longer be returned either.
    EXPECT_TRUE(queuedRows(*core, IngestStream::crashes).isEmpty());
}
