#include "app/core/ProfileSwitchQueue.h"
#include "tests/core/RunTask.h"
#include "tests/support/Gate.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <stdexcept>

// One switch at a time: requests made while it runs join it or take its place, and only the
// callers whose request it still makes hear how it ended.
namespace {

using Queue = ProfileSwitchQueue;
using coretest::runTask;

// A runner held at its gate, as a switch waits for the old profile's work; it records the target
// it made and throws when asked to.
class ProfileSwitchQueueTest : public ::testing::Test
{
protected:
    QCoro::Task<void> run()
    {
        ++runs;
        co_await gate->wait();
        made.push_back(queue.current().target);
        const bool fail = failWith.has_value();
        queue.settle();
        if (fail)
            throw std::runtime_error(*failWith);
    }

    // A caller of `request`: whether it returned, and what it heard.
    struct Caller
    {
        bool returned = false;
        std::optional<std::string> heard;
    };
    QCoro::Task<void> ask(Queue::Request request, Caller &caller)
    {
        try {
            co_await queue.request(std::move(request));
        } catch (const std::exception &error) {
            caller.heard = error.what();
        }
        caller.returned = true;
    }

    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    std::unique_ptr<testsupport::Gate> gate = std::make_unique<testsupport::Gate>();
    int runs = 0;
    std::vector<QUuid> made;
    std::optional<std::string> failWith;
    Queue queue {[this] { return run(); }};
};

TEST_F(ProfileSwitchQueueTest, TheSwitchBeginsFromTheEventLoopNotInsideItsCaller)
{
    int switching = 0;
    QObject::connect(&queue, &Queue::switchingChanged, [&] { ++switching; });
    Caller caller;
    ask({a}, caller);
    EXPECT_TRUE(queue.isSwitching());
    EXPECT_EQ(switching, 1);
    EXPECT_EQ(runs, 0) << "not begun under the caller's own call";
    while (runs == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    gate->open();
    while (!caller.returned)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(made, std::vector<QUuid> {a});
    EXPECT_FALSE(queue.isSwitching());
    EXPECT_EQ(switching, 2);
}

// Asked again while it runs: the same profile joins it, another takes its place; the replaced
// caller returns without a word, the others hear how it ended.
TEST_F(ProfileSwitchQueueTest, TheLatestChoiceWinsAndTheSameChoiceJoins)
{
    failWith = "could not open";
    Caller first, again, latest;
    ask({a}, first);
    while (runs == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ask({a}, again);
    ask({b}, latest);
    gate->open();
    while (!first.returned || !again.returned || !latest.returned)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(runs, 1) << "one switch";
    EXPECT_EQ(made, std::vector<QUuid> {b});
    EXPECT_EQ(first.heard, std::nullopt) << "its request was replaced";
    EXPECT_EQ(again.heard, std::nullopt);
    EXPECT_EQ(latest.heard, "could not open");
}

// What the store does by itself never takes the place of the user's choice; the user's request for
// the same profile makes the switch the user's (its `goesOn` no longer asked).
TEST_F(ProfileSwitchQueueTest, ASwitchByItselfNeverReplacesTheUsersChoice)
{
    Caller user, byItself;
    ask({a, Queue::UnsavedChanges::keep, Queue::Origin::user}, user);
    ask({b, Queue::UnsavedChanges::keep, Queue::Origin::byItself}, byItself);
    EXPECT_TRUE(byItself.returned) << "turned away at once";
    EXPECT_EQ(queue.current().target, a);

    Caller quiet, chosen;
    gate->open();
    while (!user.returned)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    gate = std::make_unique<testsupport::Gate>();
    ask({b, Queue::UnsavedChanges::keep, Queue::Origin::byItself, [] { return false; }}, quiet);
    ask({b, Queue::UnsavedChanges::discard, Queue::Origin::user}, chosen);
    EXPECT_EQ(queue.current().origin, Queue::Origin::user);
    EXPECT_EQ(queue.current().unsaved, Queue::UnsavedChanges::discard);
    EXPECT_FALSE(queue.current().goesOn);
    gate->open();
    while (!quiet.returned || !chosen.returned)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(made, (std::vector<QUuid> {a, b}));
}

// Once the runner has settled its switch, a request makes a switch of its own, even while the
// first runner is still finishing.
TEST_F(ProfileSwitchQueueTest, ARequestAfterTheSwitchSettledMakesASwitchOfItsOwn)
{
    Caller first;
    ask({a}, first);
    gate->open();
    while (made.empty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_FALSE(queue.isSwitching());
    gate = std::make_unique<testsupport::Gate>();
    gate->open();
    runTask(queue.request({b}));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(made, (std::vector<QUuid> {a, b}));
    EXPECT_TRUE(first.returned);
}

} // namespace
