/*
 * Drives EventQueue against in-memory defaults to pin down its order, its capacity and what it
 * stores. Rows enter through enqueue, peek hands out the oldest ones with the sequence number of
 * the last, and removeUpTo drops rows up to that number. Writing to the defaults happens apart
 * from these calls, so the tests call waitForPersist before they look at what was stored.
 * RecordingDefaults stands in for the storage where the number or content of single writes
 * matters.
 */
#include "VandrelAnalytics/src/EventQueue.h"

#include "AnalyticsTestSupport.h"

#include <QSemaphore>
#include <gtest/gtest.h>

using namespace analyticstest;
using vandrel::EventQueue;

namespace {

const QString kKey = QStringLiteral("VandrelAnalytics_queue");

// Records every write and can hold the writer back, to see what one persist contains.
class RecordingDefaults final : public vandrel::Defaults
{
public:
    QVariant value(const QString &key) const override { return inner.value(key); }
    bool setValue(const QString &key, const QVariant &value) override
    {
        // Tells the test that a write has arrived, its value already fixed, before the gate can
        // block it.
        entered.release();
        gate.acquire();
        // Giving the permit straight back keeps an open gate open, so later writes pass without
        // the test's help.
        gate.release();
        writes << value.toByteArray();
        return inner.setValue(key, value);
    }
    void remove(const QString &key) override
    {
        writes << QByteArray("<removed>");
        inner.remove(key);
    }
    bool sync() override { return true; }

    vandrel::MemoryDefaults inner;
    // Has no lock: tests read it only after waitForPersist, when no write is under way.
    QList<QByteArray> writes;
    QSemaphore gate {1};
    QSemaphore entered;
};

} // namespace

TEST(EventQueue, DropsTheOldestRowsBeyondCapacity)
{
    auto defaults = std::make_shared<vandrel::MemoryDefaults>();
    EventQueue queue(kKey, defaults, 5000);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(queue.enqueue(rowBytes(i)), 0);
    // The return value counts dropped rows: with 5000 held, row 5000 pushes out row 0 and row 1
    // becomes the oldest.
    EXPECT_EQ(queue.enqueue(rowBytes(5000)), 1);
    EXPECT_EQ(queue.count(), 5000);
    EXPECT_EQ(queue.peek(1)->rows.first(), rowBytes(1));

    EventQueue tiny(QStringLiteral("tiny"), defaults, 0); // raised to 1
    EXPECT_EQ(tiny.capacity(), 1);
}

TEST(EventQueue, PeekAndRemoveWorkBySequence)
{
    EventQueue queue(kKey, std::make_shared<vandrel::MemoryDefaults>(), 100);
    EXPECT_FALSE(queue.peek(10).has_value());
    for (int i = 0; i < 3; ++i)
        queue.enqueue(rowBytes(i));
    // A limit below 1 is raised to 1, so a queue that holds rows still hands one out.
    EXPECT_EQ(queue.peek(0)->rows.size(), 1);
    EXPECT_EQ(queue.peek(-5)->rows.size(), 1);

    const auto batch = queue.peek(10).value();
    EXPECT_EQ(batch.rows.size(), 3);
    queue.enqueue(rowBytes(3)); // arrives while the batch is in flight
    queue.removeUpTo(batch.lastSequence);
    ASSERT_EQ(queue.count(), 1);
    EXPECT_EQ(queue.peek(10)->rows.first(), rowBytes(3));
}

TEST(EventQueue, PersistsAsOneArrayAndRemovesTheKeyWhenEmpty)
{
    auto defaults = std::make_shared<vandrel::MemoryDefaults>();
    EventQueue queue(kKey, defaults, 100);
    queue.enqueue(rowBytes(1));
    queue.enqueue(rowBytes(2));
    queue.waitForPersist();
    EXPECT_EQ(defaults->data(kKey).value(), QByteArray("[") + rowBytes(1) + "," + rowBytes(2) + "]");

    const auto batch = queue.peek(10).value();
    queue.removeUpTo(batch.lastSequence);
    queue.waitForPersist();
    EXPECT_FALSE(defaults->value(kKey).isValid()); // never an empty array
}

TEST(EventQueue, RemovingNothingWritesNothing)
{
    auto defaults = std::make_shared<RecordingDefaults>();
    EventQueue queue(kKey, defaults, 100);
    for (int i = 0; i < 3; ++i)
        queue.enqueue(rowBytes(i));
    const quint64 first = queue.peek(1)->lastSequence;
    queue.removeUpTo(first);
    queue.waitForPersist();
    const qsizetype writes = defaults->writes.size();
    queue.removeUpTo(first); // lower than every remaining row's sequence
    queue.waitForPersist();
    EXPECT_EQ(queue.count(), 2);
    EXPECT_EQ(defaults->writes.size(), writes);
}

TEST(EventQueue, AppendsDuringAPendingPersistShareOneWrite)
{
    auto defaults = std::make_shared<RecordingDefaults>();
    EventQueue queue(kKey, defaults, 100);
    defaults->gate.acquire(); // the first persist takes its snapshot, then waits to write
    queue.enqueue(rowBytes(1));
    // Waits until the first write, holding row 1 alone, is inside setValue; without this, rows 2
    // and 3 could still join that snapshot and the count of two writes would not hold.
    defaults->entered.acquire();
    queue.enqueue(rowBytes(2));
    queue.enqueue(rowBytes(3));
    defaults->gate.release();
    queue.waitForPersist();
    ASSERT_EQ(defaults->writes.size(), 2);
    EXPECT_EQ(defaults->writes[1], QByteArray("[") + rowBytes(1) + "," + rowBytes(2) + "," + rowBytes(3) + "]");
}

TEST(EventQueue, LoadsWhatAnEarlierRunStored)
{
    struct Case
    {
        QByteArray stored;
        qint64 expectedCount;
    };
    QByteArray many = "[";
    for (int i = 0; i < 6000; ++i)
        many += (i ? "," : "") + rowBytes(i);
    many += "]";
    // Loading is all or nothing for content: the 2 beside a valid object costs the whole array,
    // giving 0. Excess rows are merely cut, so 6000 stored rows give 5000.
    const QList<Case> cases {
        {R"([{"a":1},{"b":"x"}])", 2},
        {R"([{"a":1},2])", 0},
        {R"({"a":1})", 0},
        {"not json", 0},
        {many, 5000},
    };
    for (const Case &c : cases) {
        auto defaults = std::make_shared<vandrel::MemoryDefaults>();
        defaults->setValue(kKey, c.stored);
        EventQueue queue(kKey, defaults, 5000);
        EXPECT_EQ(queue.count(), c.expectedCount) << c.stored.left(40).constData();
        queue.waitForPersist();
        EXPECT_EQ(defaults->data(kKey).value(), c.stored); // loading never rewrites
    }
    auto defaults = std::make_shared<vandrel::MemoryDefaults>();
    defaults->setValue(kKey, many);
    EventQueue queue(kKey, defaults, 5000);
    // Of rows 0 to 5999 the newest 5000 are kept, so the oldest one left is row 1000.
    EXPECT_EQ(queue.peek(1)->rows.first(), rowBytes(1000));
}
