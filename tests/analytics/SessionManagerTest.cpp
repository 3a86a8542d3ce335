/*
 * Tests the session rules by handing the manager explicit times, so nothing here waits or reads
 * the system clock. touch() starts or continues a session and says which, adding the session it
 * replaced if that one's end was not yet reported. endSession() reports an end with its counters,
 * and isNewDay() and markOpened() track daily opens. The state lives in a defaults store, which
 * some tests fill beforehand to imitate what an earlier run left behind.
 */
#include "VandrelAnalytics/src/SessionManager.h"

#include <gtest/gtest.h>

using vandrel::SessionManager;
using Kind = SessionManager::Transition::Kind;

namespace {

const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// The store is declared before the manager because the manager's initializer uses it, and members
// are initialized in declaration order.
struct Sessions
{
    std::shared_ptr<vandrel::MemoryDefaults> defaults = std::make_shared<vandrel::MemoryDefaults>();
    SessionManager manager {defaults, 1800};
};

} // namespace

TEST(SessionManager, TimeoutIsStrict)
{
    Sessions s;
    const auto first = s.manager.touch(t0);
    EXPECT_EQ(first.kind, Kind::started);
    EXPECT_EQ(first.number, 1);
    EXPECT_FALSE(first.replaced);
    EXPECT_EQ(first.sessionId, first.sessionId.toUpper());

    const auto continued = s.manager.touch(t0.addSecs(1799));
    EXPECT_EQ(continued.kind, Kind::continued);
    EXPECT_EQ(continued.sessionId, first.sessionId);

    // The gap is measured from the last touch at 1799 s, not from the start. A gap of exactly 1800
    // s already ends the session; only a shorter one continues it.
    const auto next = s.manager.touch(t0.addSecs(1799 + 1800));
    EXPECT_EQ(next.kind, Kind::started);
    EXPECT_EQ(next.number, 2);
    ASSERT_TRUE(next.replaced);
    // Ended at its last activity, timed from its start.
    EXPECT_EQ(*next.replaced, (SessionManager::Ended {first.sessionId, 1'799'000, 0, 0, t0.addSecs(1799)}));

    EXPECT_EQ(s.manager.touch(t0.addSecs(100)).kind, Kind::continued); // a clock that went back is recent
}

TEST(SessionManager, ASessionFromBeforeNumberingCountsAsTheFirst)
{
    Sessions s;
    // An id is stored but no number. That session is taken as number 1, so the one started now
    // gets 2.
    s.defaults->setValue(QStringLiteral("VandrelAnalytics_sessionId"), QStringLiteral("OLD"));
    const auto t = s.manager.touch(t0);
    EXPECT_EQ(t.number, 2);
    EXPECT_FALSE(t.replaced); // no last activity was stored
}

TEST(SessionManager, EndIsReportedOncePerResumption)
{
    Sessions s;
    const QString id = s.manager.touch(t0).sessionId;
    s.manager.recordScreen();
    s.manager.recordClick();
    s.manager.recordClick();

    const auto ended = s.manager.endSession(t0.addSecs(600));
    ASSERT_TRUE(ended);
    EXPECT_EQ(*ended, (SessionManager::Ended {id, 600'000, 1, 2, t0.addSecs(600)}));
    EXPECT_FALSE(s.manager.endSession(t0.addSecs(601))); // two resigns: one end

    // Back within the timeout: same session, and its next end is measured from the first start.
    EXPECT_EQ(s.manager.touch(t0.addSecs(900)).kind, Kind::continued);
    const auto again = s.manager.endSession(t0.addSecs(1200));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->sessionId, id);
    // 1200 s from t0; counting from the resumption at 900 s would give 300'000.
    EXPECT_EQ(again->durationMs, 1'200'000);

    // After the reported end, a touch past the timeout replaces it without a second end.
    const auto next = s.manager.touch(t0.addSecs(1200 + 1800));
    EXPECT_EQ(next.kind, Kind::started);
    EXPECT_FALSE(next.replaced);
}

TEST(SessionManager, DailyOpenFollowsTheLocalCalendarDay)
{
    Sessions s;
    // One minute before midnight: 30 s later is still the same day, while 00:01 is a new one after
    // only two minutes. The date decides, not 24 elapsed hours.
    const QDateTime lateEvening(QDate(2027, 3, 10), QTime(23, 59), Qt::LocalTime);
    EXPECT_TRUE(s.manager.isNewDay(lateEvening));
    s.manager.markOpened(lateEvening);
    EXPECT_FALSE(s.manager.isNewDay(lateEvening.addSecs(30)));
    EXPECT_TRUE(s.manager.isNewDay(QDateTime(QDate(2027, 3, 11), QTime(0, 1), Qt::LocalTime)));
}

TEST(SessionManager, MistypedStoredValuesCountAsAbsent)
{
    Sessions s;
    // An integer id, a text date and a text number are all ignored. Numbering therefore starts at
    // 1, whereas a usable stored id would have made this session number 2.
    s.defaults->setValue(QStringLiteral("VandrelAnalytics_sessionId"), qint64(5));
    s.defaults->setValue(QStringLiteral("VandrelAnalytics_lastEventAt"), QStringLiteral("yesterday"));
    s.defaults->setValue(QStringLiteral("VandrelAnalytics_sessionNumber"), QStringLiteral("seven"));
    const auto t = s.manager.touch(t0);
    EXPECT_EQ(t.kind, Kind::started);
    EXPECT_EQ(t.number, 1);
    EXPECT_TRUE(s.manager.endSession(t0.addSecs(1)).has_value());
}

TEST(SessionManager, DurationsRoundToTheNearestMillisecondAndNeverGoNegative)
{
    // 0.0078125 s is 7.8125 ms, which truncation would turn into 7. The next value, 1234.4 ms,
    // rounds down.
    EXPECT_EQ(SessionManager::durationMs(0.0078125), 8);
    EXPECT_EQ(SessionManager::durationMs(1.2344), 1234);
    EXPECT_EQ(SessionManager::durationMs(-3), 0);
}
