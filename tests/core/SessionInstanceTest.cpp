#include "app/core/SessionInstance.h"

#include "app/core/RuntimeFolder.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempProfile.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTimer>
#include <QUuid>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

using Answer = SessionInstance::Answer;
using Claim = SessionInstance::Claim;

// A session of the test's own, so no other test (nor a Brevano of the person running the tests)
// shares it.
QString freshSession()
{
    return QStringLiteral("test:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QProcess *startChild(const QString &test, const QString &session)
{
    auto *child = new QProcess;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("BREVANO_TEST_SESSION"), session);
    child->setProcessEnvironment(environment);
    child->start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=SessionChild.") + test});
    return child;
}

} // namespace

// A terminal and the desktop's menu of one session name the same display, however it is written;
// another display (ssh's forwarding, a second X server) is another session.
TEST(SessionInstance, ASessionIsNamedByItsDisplay)
{
    const struct Case
    {
        QByteArray display;
        QByteArray wayland;
        QString session;
    } cases[] = {
        {":0", "", QStringLiteral("x11::0")},
        {":0.0", "", QStringLiteral("x11::0")},
        {"unix:0.1", "", QStringLiteral("x11::0")},
        {"localhost:10.0", "", QStringLiteral("x11:localhost:10")},
        {":1", "", QStringLiteral("x11::1")},
        {":0", "wayland-0", QStringLiteral("wayland:wayland-0")},
        {"", "wayland-1", QStringLiteral("wayland:wayland-1")},
        {"", "", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.display.toStdString() + " / " + c.wayland.toStdString());
        EXPECT_EQ(SessionInstance::sessionOf({"", c.display, c.wayland}), c.session);
    }
    EXPECT_NE(
        SessionInstance::socketPath(QStringLiteral("x11::0")), SessionInstance::socketPath(QStringLiteral("x11::1")));
    EXPECT_TRUE(QFileInfo(SessionInstance::lockPath(QStringLiteral("x11::0")))
                    .fileName()
                    .startsWith(QStringLiteral("brevano-%1-session-").arg(::getuid())));
}

// One holder a session; a second start hears nothing until the holder answers (it is still
// starting), then that it came forward, then that it is quitting, held until it has let go.
TEST(SessionInstance, OneHolderASessionAndWhatItAnswers)
{
    const QString session = freshSession();
    SessionInstance::Attempt holder = SessionInstance::claim(session);
    ASSERT_EQ(holder.claim, Claim::taken);
    ASSERT_TRUE(holder.instance);
    EXPECT_EQ(SessionInstance::claim(session).claim, Claim::held);
    EXPECT_EQ(SessionInstance::claim(freshSession()).claim, Claim::taken) << "another session is free";

    const std::chrono::milliseconds noPatience(0);
    EXPECT_EQ(SessionInstance::askToComeForward(session, noPatience), Answer::notListening);
    int cameForward = 0;
    QObject::connect(holder.instance.get(), &SessionInstance::comeForwardRequested, [&] { ++cameForward; });
    holder.instance->answerSecondStarts();
    EXPECT_EQ(SessionInstance::askToComeForward(session, noPatience), Answer::cameForward);
    EXPECT_EQ(cameForward, 1);

    holder.instance->answerQuitting();
    // Let go once the asker has heard that it is quitting.
    const QList<QLocalSocket *> earlier = holder.instance->findChildren<QLocalSocket *>();
    QTimer letGo;
    QObject::connect(&letGo, &QTimer::timeout, [&] {
        for (QLocalSocket *asked : holder.instance->findChildren<QLocalSocket *>())
            if (!earlier.contains(asked) && asked->property("answered").toBool() && asked->bytesToWrite() == 0
                && holder.instance->isHeld())
                return holder.instance->release();
    });
    letGo.start(0);
    bool waited = false;
    EXPECT_EQ(
        SessionInstance::askToComeForward(session, std::chrono::hours(1), [&] { waited = true; }), Answer::quitting);
    EXPECT_TRUE(waited) << "the asker is told what it waits for";
    EXPECT_EQ(cameForward, 1) << "a quitting holder brings no window forward";
    EXPECT_FALSE(holder.instance->isHeld());
    EXPECT_EQ(SessionInstance::claim(session).claim, Claim::taken) << "free once let go";
}

// Run only as a child of the tests below: claims the session, answers, says so, and holds it until
// its standard input closes (or it is killed).
TEST(SessionChild, DISABLED_HoldsTheSession)
{
    SessionInstance::Attempt attempt = SessionInstance::claim(qEnvironmentVariable("BREVANO_TEST_SESSION"));
    ASSERT_EQ(attempt.claim, Claim::taken);
    attempt.instance->answerSecondStarts();
    std::printf("answering\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) { }
}

// Run only as a child of the tests below: waits for a line, then claims the session at once and
// says how it went.
TEST(SessionChild, DISABLED_ClaimsOnASignal)
{
    std::printf("ready\n");
    std::fflush(stdout);
    std::getchar();
    const SessionInstance::Attempt attempt = SessionInstance::claim(qEnvironmentVariable("BREVANO_TEST_SESSION"));
    std::printf("%s\n", attempt.claim == Claim::taken ? "taken" : "held");
    std::fflush(stdout);
    while (std::getchar() != EOF) { }
}

// A holder killed outright leaves its socket behind: the next start takes the session at once,
// hears nobody rather than a dead end while it starts, and is asked as any holder once it answers.
TEST(SessionInstance, ASocketLeftByAKilledHolderBlocksNothing)
{
    const QString session = freshSession();
    std::unique_ptr<QProcess> holder(startChild(QStringLiteral("DISABLED_HoldsTheSession"), session));
    ASSERT_TRUE(holder->waitForStarted());
    while (!holder->readAllStandardOutput().contains("answering"))
        ASSERT_TRUE(holder->waitForReadyRead(60'000)) << holder->readAllStandardError().toStdString();
    EXPECT_EQ(SessionInstance::claim(session).claim, Claim::held);
    holder->kill();
    ASSERT_TRUE(holder->waitForFinished(60'000));
    ASSERT_TRUE(QFileInfo::exists(SessionInstance::socketPath(session))) << "the killed holder's socket is left";

    EXPECT_EQ(SessionInstance::askToComeForward(session, std::chrono::milliseconds(0)), Answer::notListening);
    SessionInstance::Attempt next = SessionInstance::claim(session);
    ASSERT_EQ(next.claim, Claim::taken);
    EXPECT_EQ(SessionInstance::askToComeForward(session, std::chrono::milliseconds(0)), Answer::notListening);
    next.instance->answerSecondStarts();
    EXPECT_EQ(SessionInstance::askToComeForward(session, std::chrono::milliseconds(0)), Answer::cameForward);
}

// Starts at the same moment: exactly one of them holds the session.
TEST(SessionInstance, OfStartsAtOnceOneHoldsTheSession)
{
    const QString session = freshSession();
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < 4; ++i) {
        starts.emplace_back(startChild(QStringLiteral("DISABLED_ClaimsOnASignal"), session));
        ASSERT_TRUE(starts.back()->waitForStarted());
    }
    for (const auto &start : starts)
        while (!start->readAllStandardOutput().contains("ready"))
            ASSERT_TRUE(start->waitForReadyRead(60'000)) << start->readAllStandardError().toStdString();
    for (const auto &start : starts)
        start->write("\n");
    int taken = 0;
    int held = 0;
    for (const auto &start : starts) {
        QByteArray said;
        while (!said.contains('\n')) {
            ASSERT_TRUE(start->waitForReadyRead(60'000)) << start->readAllStandardError().toStdString();
            said += start->readAllStandardOutput();
        }
        taken += said.contains("taken");
        held += said.contains("held");
    }
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(held, 3);
    for (const auto &start : starts) {
        start->closeWriteChannel();
        EXPECT_TRUE(start->waitForFinished(60'000));
    }
}

namespace {

constexpr uid_t strangerUid = 48'611;

bool makeFolder(const QString &path, mode_t mode)
{
    return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

class SessionFolders : public testsupport::TempProfileTest
{ };

// A runtime folder that is not the user's own, or cannot take the session's socket, is left at
// once for the next (Brevano's own), by the first start and by every later one alike: the second
// start finds the first there and hands over, without waiting for a socket that never comes, and
// the reason names the folder.
TEST_F(SessionFolders, AFolderThatIsNotTheUsersOrTakesNoSocketIsLeftForTheNext)
{
    const QString good = folders.path("own");
    ASSERT_TRUE(makeFolder(good, 0700));
    std::unique_ptr<testsupport::SmallDisk> disk;
    std::optional<FileLock> foreignLock;
    const QString session = freshSession();
    const struct Case
    {
        const char *name;
        std::function<QString()> make; // empty: skipped, with the reason in `skipped`
        const char *words;
    } cases[] = {
        {"a folder another user made",
            [&] {
                const QString folder = folders.path("theirs");
                return makeFolder(folder, 0700) && ::chown(QFile::encodeName(folder).constData(), strangerUid, strangerUid) == 0
                    ? folder
                    : QString();
            },
            "belongs to another user"},
        {"a folder open to others", [&] {
             const QString folder = folders.path("open");
             return makeFolder(folder, 0777) ? folder : QString();
         }, "not 0700"},
        {"a link to a folder", [&] {
             const QString link = folders.root() + "/link";
             return makeFolder(folders.path("target"), 0700) && QFile::link(folders.path("target"), link) ? link : QString();
         }, "is a link"},
        {"a folder too long for a socket", [&] {
             const QString folder = folders.path(QString(80, 'l') + "/" + QString(20, 'm'));
             return makeFolder(folder, 0700) ? folder : QString();
         }, "too long a path"},
        {"a folder of the user's with another user's lock in it, held", [&] {
             const QString folder = folders.path("planted");
             if (!makeFolder(folder, 0700))
                 return QString();
             foreignLock.emplace(FileLock::onFile(SessionInstance::lockPath(session, folder)));
             return foreignLock->isHeld()
                     && ::chown(QFile::encodeName(SessionInstance::lockPath(session, folder)).constData(), strangerUid,
                            strangerUid)
                         == 0
                 ? folder
                 : QString();
         }, "another user's lock"},
        {"a read-only folder", [&] {
             const QString folder = folders.path("readonly");
             disk = std::make_unique<testsupport::SmallDisk>(folder, 64 * 1024);
             return disk->mounted() && disk->setReadOnly(true) ? folder : QString();
         }, "read-only"},
        {"a full folder that has the lock file from an earlier run", [&] {
             const QString folder = folders.path("full");
             disk = std::make_unique<testsupport::SmallDisk>(folder, 256 * 1024, 8);
             if (!disk->mounted())
                 return QString();
             { FileLock earlier = FileLock::onFile(SessionInstance::lockPath(session, folder)); }
             // Every file the disk holds is taken.
             for (int i = 0; i < 16; ++i)
                 QFile(folder + QStringLiteral("/filler-%1").arg(i)).open(QIODevice::WriteOnly);
             return folder;
         }, "can't take a socket"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        disk.reset();
        foreignLock.reset();
        const QString bad = c.make();
        if (bad.isEmpty()) {
            std::printf("[ SKIPPED  ] %s: cannot be made here (no right to mount or chown)\n", c.name);
            continue;
        }
        const QStringList tried {bad, good};
        SessionInstance::Attempt first = SessionInstance::claim(session, tried);
        ASSERT_EQ(first.claim, Claim::taken) << first.refusals.join('\n').toStdString();
        EXPECT_EQ(first.folder, good);
        ASSERT_EQ(first.refusals.size(), 1);
        EXPECT_TRUE(first.refusals.first().contains(bad)) << first.refusals.first().toStdString();
        EXPECT_TRUE(first.refusals.first().contains(QString::fromUtf8(c.words))) << first.refusals.first().toStdString();
        first.instance->answerSecondStarts();

        const SessionInstance::Attempt second = SessionInstance::claim(session, tried);
        EXPECT_EQ(second.claim, Claim::held);
        EXPECT_EQ(second.folder, good);
        EXPECT_EQ(SessionInstance::askToComeForward(session, std::chrono::milliseconds(0), {}, second.folder),
            Answer::cameForward);
        EXPECT_FALSE(QFileInfo::exists(SessionInstance::socketPath(session, bad)) && !QFileInfo(bad).isSymLink())
            << "nothing of the session's is made there";

        // With no folder left that takes it, the claim says so at once, naming the folder.
        first.instance->release();
        const SessionInstance::Attempt none = SessionInstance::claim(session, QStringList {bad});
        EXPECT_EQ(none.claim, Claim::unavailable);
        ASSERT_EQ(none.refusals.size(), 1);
        EXPECT_TRUE(none.refusals.first().contains(bad));
    }
}

// A socket where another user's program answers (it made it and then became that user, as a
// program of another user's would answer) is never obeyed: its "come forward" is not taken.
TEST_F(SessionFolders, AnotherUsersAnswerIsNeverObeyed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can start a program as another user here";
    const QString folder = folders.path("run");
    ASSERT_TRUE(makeFolder(folder, 0711));
    const QString path = folder + "/answers";
    const QByteArray native = QFile::encodeName(path);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only plain system calls from here.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
            || ::chmod(native.constData(), 0777) != 0 || ::setgid(strangerUid) != 0 || ::setuid(strangerUid) != 0
            || ::listen(fd, 4) != 0)
            ::_exit(1);
        (void)::write(ready[1], "r", 1);
        for (;;) {
            const int asked = ::accept(fd, nullptr, nullptr);
            if (asked >= 0) {
                (void)::write(asked, "1", 1);
                ::close(asked);
            }
        }
    }
    ::close(ready[1]);
    char said = 0;
    ASSERT_EQ(::read(ready[0], &said, 1), 1) << "the other user's program did not start";
    ::close(ready[0]);
    EXPECT_EQ(ComeForwardServer::ask(path, QStringLiteral("x11::0"), std::chrono::milliseconds(0)), Answer::notOurs);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}
