#include "app/core/CancelToken.h"
#include "app/core/Clock.h"
#include "tests/support/ManualClock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(ManualClock, SleepersWakeOnlyWhenTimePassesTheirWakeTime)
{
    testsupport::ManualClock clock;
    bool woke = false;
    // The sleeper gets what it needs as arguments: a capturing lambda's closure would be gone
    // (a temporary) by the time the coroutine resumes.
    const auto sleeper = [](testsupport::ManualClock &clock, bool &woke) -> QCoro::Task<void> {
        co_await clock.sleep(3s);
        woke = true;
    };
    auto task = sleeper(clock, woke);
    clock.advance(2s);
    EXPECT_FALSE(woke);
    clock.advance(1s);
    EXPECT_TRUE(woke);
    EXPECT_EQ(clock.sleeperCount(), 0);
}

TEST(SystemClock, SleepResumes)
{
    QCoro::waitFor(Clock::system()->sleep(1ms));
    SUCCEED();
}

TEST(CancelToken, CheckThrowsOnlyOnceCancelled)
{
    auto token = CancelToken::make();
    int signals = 0;
    QObject::connect(token.get(), &CancelToken::cancelled, [&] { ++signals; });
    EXPECT_NO_THROW(CancelToken::check(token));
    EXPECT_NO_THROW(CancelToken::check(nullptr));
    token->cancel();
    token->cancel();
    EXPECT_THROW(CancelToken::check(token), Cancelled);
    EXPECT_EQ(signals, 1);
}
