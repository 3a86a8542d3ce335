#pragma once

#include "VandrelAnalytics/VandrelPersonIdStore.h"
#include "VandrelAnalytics/src/AnalyticsCore.h"
#include "VandrelAnalytics/src/Clock.h"
#include "VandrelAnalytics/src/Defaults.h"
#include "VandrelAnalytics/src/DeviceContext.h"
#include "VandrelAnalytics/src/ICloudIdentity.h"
#include "VandrelAnalytics/src/Json.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace analyticstest {

using namespace std::chrono_literals;

// A clock that moves only when the test says so; due callbacks run, in order, inside `advance`.
class TestClock final : public vandrel::Clock
{
public:
    explicit TestClock(QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));

    QDateTime now() const override { return m_now; }
    std::unique_ptr<vandrel::ClockTimer> schedule(
        std::chrono::milliseconds delay, std::function<void()> callback) override;

    void advance(std::chrono::milliseconds duration);
    void set(const QDateTime &moment) { m_now = moment; }
    int pendingCount() const;
    // Milliseconds until the earliest pending callback; -1 when none.
    qint64 nextDelayMs() const;

private:
    struct Pending
    {
        QDateTime at;
        quint64 order = 0;
        std::function<void()> callback;
        std::shared_ptr<bool> alive;
    };
    QDateTime m_now;
    std::vector<Pending> m_pending;
    quint64 m_order = 0;
};

// A keyring stand-in: holds one item, can be told to fail.
class FakePersonIdStore final : public VandrelPersonIdStore
{
public:
    std::optional<QString> item;
    bool itemExists = false;
    bool failRead = false;
    bool failWrite = false;
    int reads = 0;
    int writes = 0;

    VandrelPersonIdRead read() override;
    void write(const QString &id) override;
};

// An identity fetcher that answers what the test says, after an event-loop turn.
class FakeICloudFetcher final : public vandrel::ICloudUserRecordFetching
{
public:
    Result answer = vandrel::ICloudIdentityError::unavailable;
    QStringList requestedContainers;
    void fetchUserRecordName(const QString &container, std::function<void(Result)> done) override;
};

vandrel::DeviceContext testContext();

struct CoreFixture
{
    std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
    std::shared_ptr<vandrel::Defaults> defaults = std::make_shared<vandrel::MemoryDefaults>();
    std::shared_ptr<FakePersonIdStore> personIds = std::make_shared<FakePersonIdStore>();
    std::shared_ptr<FakeICloudFetcher> iCloud = std::make_shared<FakeICloudFetcher>();
    vandrel::DeviceContext context = testContext();

    std::unique_ptr<vandrel::AnalyticsCore> makeCore();
};

// Every row queued on a stream, parsed, oldest first.
QList<QVariantMap> queuedRows(vandrel::AnalyticsCore &core, vandrel::IngestStream stream);
QStringList eventNames(const QList<QVariantMap> &rows);

// Spins the event loop until `done` holds or the time runs out; returns whether it held.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 60'000);
// Configures the core and waits for the keyring's answer about the person id.
void configureAndResolve(vandrel::AnalyticsCore &core, const VandrelAnalyticsConfig &config);
// Flushes and waits for the flush to finish.
void flushAndWait(vandrel::StreamPipeline &pipeline);

// The rows inside an ingest request body.
QList<QVariantMap> rowsOfBody(const QByteArray &body);
QByteArray rowBytes(int index, int padding = 0);

// Captures the framework's debug lines while it lives.
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    QStringList lines;
};

} // namespace analyticstest
