#include "app/core/SessionHandOver.h"

#include "tests/support/ManualClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>

#include <sys/stat.h>

using SessionHandOver::Launch;

namespace {

// A start's telling, recorded.
struct Told
{
    QStringList failures;
    QStringList waited;
    SessionHandOver::Telling telling()
    {
        return {[this](const QString &, const QString &message) { failures << message; },
            [this](const QString &message) -> std::function<void()> {
                waited << message;
                return [] { };
            }};
    }
};

// Moves the clock on by `step` whenever the start sleeps on it, and says how far it went.
class Mover
{
public:
    Mover(testsupport::ManualClock &clock, std::chrono::milliseconds step, std::function<void(std::chrono::milliseconds)> at)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [&clock, step, at, this] {
            if (clock.sleeperCount() == 0)
                return;
            m_moved += step;
            clock.advance(step);
            if (at)
                at(m_moved);
        });
        m_timer.start(0);
    }
    std::chrono::milliseconds moved() const { return m_moved; }

private:
    QTimer m_timer;
    std::chrono::milliseconds m_moved {0};
};

} // namespace

// A Brevano that holds the session but is still starting (its socket made, not answering yet) is
// waited for on the clock: without a word for the first 3 s, then saying so; it hands over once the
// holder answers, and a holder that never does is told as one that does not answer at the patience.
TEST(SessionHandOver, AHolderStillStartingIsWaitedForOnTheClock)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
    const QStringList folders {runtime.path()};
    for (const bool answersAt5s : {true, false}) {
        SCOPED_TRACE(answersAt5s ? "answers after 5 s" : "never answers");
        const QString session = QStringLiteral("test:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        SessionInstance::Attempt holder = SessionInstance::claim(session, folders);
        ASSERT_EQ(holder.claim, SessionInstance::Claim::taken);
        auto clock = std::make_shared<testsupport::ManualClock>();
        Told told;
        std::chrono::milliseconds toldAt {-1};
        Mover mover(*clock, std::chrono::milliseconds(100), [&](std::chrono::milliseconds moved) {
            if (toldAt.count() < 0 && !told.waited.isEmpty())
                toldAt = moved;
            if (answersAt5s && moved == std::chrono::seconds(5))
                holder.instance->answerSecondStarts();
        });
        SessionHandOver::SessionOptions options;
        options.session = session;
        options.folders = folders;
        options.clock = clock;
        const SessionHandOver::SessionStart second = SessionHandOver::claimSession(told.telling(), options);
        EXPECT_EQ(told.waited, QStringList {SessionHandOver::waitingForStartingSessionMessage()});
        EXPECT_GE(toldAt, std::chrono::seconds(3));
        EXPECT_LE(toldAt, std::chrono::milliseconds(3200));
        if (answersAt5s) {
            EXPECT_EQ(second.launch, Launch::handedOver);
            EXPECT_TRUE(told.failures.isEmpty());
            EXPECT_LE(mover.moved(), std::chrono::milliseconds(5200));
        } else {
            EXPECT_EQ(second.launch, Launch::refused);
            EXPECT_EQ(told.failures, QStringList {SessionHandOver::unansweredSessionMessage()});
            EXPECT_GE(mover.moved(), std::chrono::minutes(1));
            EXPECT_TRUE(second.lateAnswer) << "it keeps asking the one that does not answer";
        }
    }
}

// A runtime folder that takes no socket is known on the first look, whatever the patience: the
// start never waits on the clock for a socket that cannot come.
TEST(SessionHandOver, AFolderThatTakesNoSocketIsNeverWaitedFor)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString good = runtime.path() + "/good";
    const QString deep = runtime.path() + "/" + QString(100, 'z');
    for (const QString &folder : {good, deep}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    }
    const QString session = QStringLiteral("test:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto clock = std::make_shared<testsupport::ManualClock>();
    Told told;
    SessionHandOver::SessionOptions options;
    options.session = session;
    options.folders = QStringList {deep, good};
    options.clock = clock;
    const SessionHandOver::SessionStart first = SessionHandOver::claimSession(told.telling(), options);
    ASSERT_EQ(first.launch, Launch::shown);
    ASSERT_TRUE(first.instance);
    EXPECT_EQ(first.instance->folder(), good);
    first.instance->answerSecondStarts();
    const SessionHandOver::SessionStart second = SessionHandOver::claimSession(told.telling(), options);
    EXPECT_EQ(second.launch, Launch::handedOver);
    EXPECT_EQ(clock->sleeperCount(), 0);
    EXPECT_TRUE(told.failures.isEmpty());
    EXPECT_TRUE(told.waited.isEmpty());
}
