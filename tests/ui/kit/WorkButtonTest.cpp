/*
 * Runs the work button's phase sequence on a manual clock, so that seconds of waiting pass
 * instantly and change times can be compared exactly. Timeline supplies the phase storage, the
 * fake work and the clock, and notes when each phase was set. Most tests drive WorkButton::run
 * directly through that binding; the last one clicks a real button, which keeps its own phase and
 * uses just the timeline's work and clock.
 */
#include "app/ui/kit/WorkButton.h"
#include "tests/support/ManualClock.h"

#include <QCoroTask>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The binding and the action capture this, so a Timeline must stay in place and outlive the runs
// started with it.
struct Timeline
{
    std::shared_ptr<testsupport::ManualClock> clock = std::make_shared<testsupport::ManualClock>();
    WorkPhase phase = WorkPhase::idle;
    QList<std::pair<qint64, WorkPhase>> changes; // milliseconds after the start, on the continuous clock
    // Must be declared after clock, because members are initialised in declaration order and this
    // one reads it.
    std::chrono::nanoseconds start = clock->elapsed();
    int calls = 0;

    WorkPhaseBinding binding()
    {
        return {[this] { return phase; },
            [this](WorkPhase next) {
                phase = next;
                changes.append({std::chrono::duration_cast<std::chrono::milliseconds>(clock->elapsed() - start).count(), next});
            }};
    }

    WorkAction action(std::chrono::milliseconds duration, bool result)
    {
        // The captures live in the lambda object, not in the coroutine frame, and result is read
        // after the wait. The lambda object therefore has to exist until the coroutine has
        // finished.
        return [this, duration, result]() -> QCoro::Task<bool> {
            ++calls;
            auto wait = clock->sleep(duration);
            co_await std::move(wait);
            co_return result;
        };
    }

    // Advances in 10 ms steps, since changes are stamped with the clock's current time and a
    // single large jump would blur them. A total that is not a multiple of 10 is rounded up: 15 ms
    // advances 20.
    void runFor(std::chrono::milliseconds total)
    {
        for (auto t = 0ms; t < total; t += 10ms)
            clock->advance(10ms);
    }
};

} // namespace

TEST(WorkButton, RunShowsWorkingAtLeastAMomentAndDoneOnlyAfterSuccess)
{
    struct Row
    {
        const char *name;
        std::chrono::milliseconds duration;
        bool result;
        QList<std::pair<qint64, WorkPhase>> expected;
    };
    // Working lasts at least 600 ms even when the work takes 100, and done then stays for 1400:
    // 600 + 1400 = 2000, and 2040 + 1400 = 3440. Failed work goes straight to idle without passing
    // through done.
    const Row rows[] = {
        {"quick success", 100ms, true, {{0, WorkPhase::working}, {600, WorkPhase::done}, {2000, WorkPhase::idle}}},
        {"slow success", 2000ms, true, {{0, WorkPhase::working}, {2040, WorkPhase::done}, {3440, WorkPhase::idle}}},
        {"quick failure", 100ms, false, {{0, WorkPhase::working}, {600, WorkPhase::idle}}},
        {"slow failure", 3000ms, false, {{0, WorkPhase::working}, {3040, WorkPhase::idle}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Timeline timeline;
        QCoro::connect(WorkButton::run(timeline.binding(), timeline.action(row.duration, row.result), timeline.clock),
            timeline.clock.get(), [] {});
        timeline.runFor(5000ms);
        EXPECT_EQ(timeline.changes, row.expected);
        EXPECT_EQ(timeline.calls, 1);
    }
}

TEST(WorkButton, SettingTheWallClockDuringTheWorkChangesNothing)
{
    for (const std::chrono::milliseconds shift : {-std::chrono::milliseconds(1h), std::chrono::milliseconds(1h)}) {
        SCOPED_TRACE(shift.count());
        Timeline timeline;
        WorkAction action = [&timeline, shift]() -> QCoro::Task<bool> {
            auto wait = timeline.clock->sleep(100ms);
            co_await std::move(wait);
            // The shift lands at 100 ms, inside the 600 ms minimum. A minimum measured by wall
            // time would end at once or last an hour longer; the expected times match the
            // unshifted quick success.
            timeline.clock->shiftWallClock(shift);
            co_return true;
        };
        QCoro::connect(WorkButton::run(timeline.binding(), action, timeline.clock), timeline.clock.get(), [] {});
        timeline.runFor(3000ms);
        EXPECT_EQ(timeline.changes,
            (QList<std::pair<qint64, WorkPhase>> {{0, WorkPhase::working}, {600, WorkPhase::done}, {2000, WorkPhase::idle}}));
    }
}

TEST(WorkButton, RunLeavesAWorkingPhaseAndAChangedDonePhaseAlone)
{
    Timeline timeline;
    // With the phase already working, a run must neither start the action nor write a phase.
    timeline.phase = WorkPhase::working;
    QCoro::connect(WorkButton::run(timeline.binding(), timeline.action(10ms, true), timeline.clock), timeline.clock.get(), [] {});
    timeline.runFor(100ms);
    EXPECT_EQ(timeline.calls, 0);
    EXPECT_TRUE(timeline.changes.isEmpty());

    // The caller puts the phase back to idle during the done wait: the run does not touch it again.
    Timeline reset;
    QCoro::connect(WorkButton::run(reset.binding(), reset.action(10ms, true), reset.clock), reset.clock.get(), [] {});
    reset.runFor(1000ms);
    ASSERT_EQ(reset.phase, WorkPhase::done);
    // This write is recorded as well, so the three changes are working, done and this idle. A late
    // idle from the run itself, due at 2000 ms, would make four.
    reset.binding().set(WorkPhase::idle);
    reset.runFor(3000ms);
    EXPECT_EQ(reset.changes.size(), 3);

    // A new run started from done: the earlier run's done wait finds working and leaves it.
    Timeline again;
    QCoro::connect(WorkButton::run(again.binding(), again.action(10ms, true), again.clock), again.clock.get(), [] {});
    again.runFor(1000ms);
    ASSERT_EQ(again.phase, WorkPhase::done);
    // Starts at 1000 ms, while the first run's done wait is still due to end at 2000.
    QCoro::connect(WorkButton::run(again.binding(), again.action(3000ms, true), again.clock), again.clock.get(), [] {});
    // Now at 2500 ms, past the end of that earlier wait but before the second action finishes at
    // 4000.
    again.runFor(1500ms);
    EXPECT_EQ(again.phase, WorkPhase::working);
    again.runFor(4000ms);
    EXPECT_EQ(again.phase, WorkPhase::idle);
    EXPECT_EQ(again.calls, 2);
}

TEST(WorkButton, IgnoresClicksUntilIdleWithoutLookingDisabled)
{
    Timeline timeline;
    WorkButton button({QStringLiteral("Render"), QStringLiteral("photo"), QStringLiteral("Rendering\u2026"),
                          QStringLiteral("Rendered")},
        timeline.action(100ms, true), timeline.clock);
    EXPECT_EQ(button.text(), QStringLiteral("Render"));
    button.click();
    EXPECT_EQ(button.phase(), WorkPhase::working);
    EXPECT_EQ(button.glyph(), KitButton::Glyph::spinner);
    EXPECT_EQ(button.text(), QStringLiteral("Rendering\u2026"));
    EXPECT_TRUE(button.isEnabled());
    // Clicked while working, and again below while done; the single call counted at the end shows
    // that both were ignored.
    button.click();
    timeline.runFor(700ms);
    EXPECT_EQ(button.phase(), WorkPhase::done);
    EXPECT_EQ(button.symbol(), QStringLiteral("checkmark"));
    EXPECT_EQ(button.text(), QStringLiteral("Rendered"));
    button.click();
    // Brings the clock to 2200 ms, past the 2000 at which quick work returns to idle.
    timeline.runFor(1500ms);
    EXPECT_EQ(button.phase(), WorkPhase::idle);
    EXPECT_EQ(button.symbol(), QStringLiteral("photo"));
    EXPECT_EQ(timeline.calls, 1);
}
