#include "app/core/SessionInstance.h"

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
            if (!earlier.contains(asked) && asked->bytesToWrite() == 0 && holder.instance->isHeld())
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
