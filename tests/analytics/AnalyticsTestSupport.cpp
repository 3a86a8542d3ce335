/*
 * Supplies the hand-driven clock, fake identity sources and waiting helpers from which analytics
 * tests build and observe a core. CoreFixture passes its shared fakes to the cores it makes, so
 * two cores from one fixture see the same clock, defaults and stored id. Scheduled callbacks run
 * only inside TestClock::advance, while work posted to the Qt event loop runs when waitUntil spins
 * it. Results are read back as parsed rows.
 */
#include "AnalyticsTestSupport.h"

#include "VandrelAnalytics/src/Console.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace analyticstest {

namespace {
// Handle to one scheduled callback. It shares the flag with the Pending entry, so destroying the
// handle cancels the callback; the dead entry stays in the list until advance sweeps it.
class TestTimer final : public vandrel::ClockTimer
{
public:
    explicit TestTimer(std::shared_ptr<bool> alive)
        : m_alive(std::move(alive))
    { }
    ~TestTimer() override { *m_alive = false; }

private:
    std::shared_ptr<bool> m_alive;
};
} // namespace

TestClock::TestClock(QDateTime start)
    : m_now(std::move(start))
{ }

std::unique_ptr<vandrel::ClockTimer> TestClock::schedule(
    std::chrono::milliseconds delay, std::function<void()> callback)
{
    auto alive = std::make_shared<bool>(true);
    m_pending.push_back({m_now.addMSecs(delay.count()), m_order++, std::move(callback), alive});
    return std::make_unique<TestTimer>(alive);
}

void TestClock::advance(std::chrono::milliseconds duration)
{
    // The target is fixed before any callback runs. A callback that reschedules itself every 4 s
    // under advance(10s) runs at 4 and 8; the one due at 12 stays pending and the clock ends at
    // 10.
    const QDateTime target = m_now.addMSecs(duration.count());
    for (;;) {
        // Swept on each pass, because a callback may have destroyed the timer of another entry.
        std::erase_if(m_pending, [](const Pending &p) { return !*p.alive; });
        auto next = std::min_element(m_pending.begin(), m_pending.end(),
            [](const Pending &a, const Pending &b) { return a.at != b.at ? a.at < b.at : a.order < b.order; });
        if (next == m_pending.end() || next->at > target)
            break;
        // Taken out of the list before it runs: the callback may call schedule, whose push_back
        // can reallocate the vector and invalidate `next`.
        Pending due = std::move(*next);
        m_pending.erase(next);
        // After set() has jumped past a due time, the late callback must not turn the clock back.
        m_now = std::max(m_now, due.at);
        if (*due.alive)
            due.callback();
    }
    m_now = target;
}

int TestClock::pendingCount() const
{
    return int(std::count_if(m_pending.begin(), m_pending.end(), [](const Pending &p) { return *p.alive; }));
}

qint64 TestClock::nextDelayMs() const
{
    qint64 best = -1;
    for (const Pending &p : m_pending) {
        if (!*p.alive)
            continue;
        const qint64 delay = m_now.msecsTo(p.at);
        if (best < 0 || delay < best)
            best = delay;
    }
    return best;
}

VandrelPersonIdRead FakePersonIdStore::read()
{
    ++reads;
    if (failRead)
        return VandrelPersonIdRead::cannotTell(-25291);
    // An item that exists but is empty reads as none, yet write still treats it as a duplicate and
    // keeps it.
    if (!itemExists || !item || item->isEmpty())
        return VandrelPersonIdRead::none();
    return VandrelPersonIdRead::found(*item);
}

void FakePersonIdStore::write(const QString &id)
{
    // Counted before the failure check, so the counter holds attempts, not successes.
    ++writes;
    if (failWrite)
        throw VandrelPersonIdStoreError(-25291);
    if (itemExists)
        return; // a duplicate is kept
    itemExists = true;
    item = id;
}

void FakeICloudFetcher::fetchUserRecordName(const QString &container, std::function<void(Result)> done)
{
    requestedContainers << container;
    // The answer is copied now, so changing `answer` later does not affect a request already made.
    QTimer::singleShot(0, [done = std::move(done), answer = answer] { done(answer); });
}

vandrel::DeviceContext testContext()
{
    vandrel::DeviceContext c;
    c.deviceId = QStringLiteral("11111111-2222-3333-4444-555555555555");
    c.osName = QStringLiteral("Debian GNU/Linux");
    c.osVersion = QStringLiteral("12.0");
    c.deviceModel = QStringLiteral("Test Machine");
    c.deviceBrand = QStringLiteral("Test Vendor");
    c.deviceType = QStringLiteral("desktop");
    c.appId = QStringLiteral("com.vandrelstudio.Brevano");
    c.appVersion = QStringLiteral("1.3");
    c.appBuild = QStringLiteral("9");
    c.locale = QStringLiteral("en_US");
    c.deviceLanguage = QStringLiteral("en-US");
    c.region = QStringLiteral("US");
    c.timezone = QStringLiteral("Europe/Berlin");
    c.screenResolution = QStringLiteral("2880x1800");
    return c;
}

std::unique_ptr<vandrel::AnalyticsCore> CoreFixture::makeCore()
{
    vandrel::AnalyticsCore::Environment env;
    env.clock = clock;
    env.defaults = defaults;
    env.makeTransport = [] { return std::make_shared<vandrel::NetworkTransport>(); };
    env.personIdStore = personIds;
    env.iCloudFetcher = iCloud;
    env.context = context;
    return std::make_unique<vandrel::AnalyticsCore>(std::move(env));
}

QList<QVariantMap> queuedRows(vandrel::AnalyticsCore &core, vandrel::IngestStream stream)
{
    QList<QVariantMap> rows;
    const auto batch = core.pipeline(stream).queue().peek(1'000'000);
    if (!batch)
        return rows;
    // A row that does not parse becomes an empty map, so the number of rows still matches the
    // batch.
    for (const QByteArray &bytes : batch->rows)
        rows << vandrel::json::parseObject(bytes).value_or(QVariantMap());
    return rows;
}

QStringList eventNames(const QList<QVariantMap> &rows)
{
    QStringList names;
    for (const QVariantMap &row : rows)
        names << row.value(QStringLiteral("event_name")).toString();
    return names;
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // Measured in real time; TestClock has no influence on this limit.
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

void configureAndResolve(vandrel::AnalyticsCore &core, const VandrelAnalyticsConfig &config)
{
    bool resolved = false;
    // Connected before configure, so that an answer given during the call is not missed.
    const auto connection = QObject::connect(
        &core, &vandrel::AnalyticsCore::personIdResolved, [&resolved] { resolved = true; });
    core.configure(config);
    EXPECT_TRUE(waitUntil([&] { return resolved; }));
    // The lambda refers to a local variable, so it must not outlive this function.
    QObject::disconnect(connection);
}

void flushAndWait(vandrel::StreamPipeline &pipeline)
{
    bool finished = false;
    pipeline.flush([&finished] { finished = true; });
    waitUntil([&] { return finished; });
}

QList<QVariantMap> rowsOfBody(const QByteArray &body)
{
    QList<QVariantMap> rows;
    const auto object = vandrel::json::parseObject(body);
    if (!object)
        return rows;
    for (const QVariant &row : object->value(QStringLiteral("p_rows")).toList())
        rows << row.toMap();
    return rows;
}

QByteArray rowBytes(int index, int padding)
{
    // rowBytes(7, 3) gives {"n":7,"pad":"xxx"}, 19 bytes: 15 fixed, plus the digits, plus the
    // padding.
    return QByteArray(R"({"n":)") + QByteArray::number(index) + R"(,"pad":")" + QByteArray(padding, 'x') + R"("})";
}

ConsoleCapture::ConsoleCapture()
{
    vandrel::console::setSinkForTesting([this](const QString &line) { lines << line; });
}

ConsoleCapture::~ConsoleCapture()
{
    // The sink captured `this`, so it has to go before the object does.
    vandrel::console::setSinkForTesting({});
    vandrel::console::setDebugLogging(false);
}

} // namespace analyticstest
