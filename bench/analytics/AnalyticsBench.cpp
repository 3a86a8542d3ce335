// Enqueue throughput of the per-stream queue and the cost of persisting a full queue.
#include "VandrelAnalytics/src/Clock.h"
#include "VandrelAnalytics/src/Defaults.h"
#include "VandrelAnalytics/src/EventQueue.h"
#include "VandrelAnalytics/src/Json.h"
#include "VandrelAnalytics/src/StreamPipeline.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A typical event row: the device fields, a screen and two properties (about 600 bytes).
vandrel::Row typicalRow(int n)
{
    vandrel::Row row;
    row.set(QStringLiteral("event_name"), QStringLiteral("publish_started"));
    row.set(QStringLiteral("category"), QStringLiteral("custom"));
    row.set(QStringLiteral("occurred_at"), QStringLiteral("2027-01-15T08:00:00.123Z"));
    row.set(QStringLiteral("device_id"), QStringLiteral("0B5E6F0A-7C1D-4F3E-9A2B-6C8D0E1F2A3B"));
    row.set(QStringLiteral("session_id"), QStringLiteral("A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF"));
    row.set(QStringLiteral("platform"), QStringLiteral("linux"));
    row.set(QStringLiteral("os_name"), QStringLiteral("Debian GNU/Linux"));
    row.set(QStringLiteral("os_version"), QStringLiteral("12.0"));
    row.set(QStringLiteral("device_model"), QStringLiteral("ThinkPad X1 Carbon Gen 11"));
    row.set(QStringLiteral("device_brand"), QStringLiteral("LENOVO"));
    row.set(QStringLiteral("device_type"), QStringLiteral("desktop"));
    row.set(QStringLiteral("sdk_version"), QStringLiteral("0.4.0"));
    row.set(QStringLiteral("locale"), QStringLiteral("en_US"));
    row.set(QStringLiteral("timezone"), QStringLiteral("Europe/Berlin"));
    row.set(QStringLiteral("is_debug"), false);
    row.set(QStringLiteral("app_id"), QStringLiteral("com.vandrelstudio.Brevano"));
    row.set(QStringLiteral("app_version"), QStringLiteral("1.3.0"));
    row.set(QStringLiteral("person_id"), QStringLiteral("5d1c0b7e-3f2a-4c6d-8e9f-0a1b2c3d4e5f"));
    row.set(QStringLiteral("screen_name"), QStringLiteral("publish"));
    // n only sets locale_count, so rows made with 1 and with 3 differ in a single digit.
    row.set(QStringLiteral("properties"),
        QVariantMap {{QStringLiteral("destination"), QStringLiteral("both")}, {QStringLiteral("locale_count"), n},
            {QStringLiteral("distribution"), QStringLiteral("website")}});
    return row;
}

void BM_EventQueueEnqueue(benchmark::State &state)
{
    // Serialised once, before the timed loop, so the figure covers enqueue alone and not the JSON
    // writing. MemoryDefaults keeps the disk out of it as well.
    const QByteArray row = vandrel::json::write(typicalRow(1)).value();
    auto defaults = std::make_shared<vandrel::MemoryDefaults>();
    vandrel::EventQueue queue(QStringLiteral("VandrelAnalytics_queue"), defaults, 5000);
    for (auto _ : state)
        benchmark::DoNotOptimize(queue.enqueue(row));
    // Timing ended with the loop, so waiting here adds nothing to the result. It lets outstanding
    // persisting finish before the queue goes away.
    queue.waitForPersist();
    state.SetItemsProcessed(state.iterations());
    // Counts the serialised row only: 1000 iterations of a 600-byte row make 600,000 bytes.
    state.SetBytesProcessed(state.iterations() * row.size());
}
BENCHMARK(BM_EventQueueEnqueue);

// A row as the recorders hand it over: checked, serialised, then queued.
void BM_PipelineEnqueue(benchmark::State &state)
{
    auto defaults = std::make_shared<vandrel::MemoryDefaults>();
    // The pipeline takes ownership of the queue, which is why the wait below reaches it through
    // pipeline.queue().
    vandrel::StreamPipeline pipeline(vandrel::IngestStream::events,
        std::make_unique<vandrel::EventQueue>(QStringLiteral("VandrelAnalytics_queue"), defaults, 5000),
        vandrel::Clock::system());
    // Kept as a Row, not as bytes, so every iteration pays for the serialising that
    // BM_EventQueueEnqueue leaves out.
    const vandrel::Row row = typicalRow(3);
    for (auto _ : state)
        pipeline.enqueue(row);
    pipeline.queue().waitForPersist();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PipelineEnqueue);

void BM_PersistFullQueue(benchmark::State &state)
{
    // Declared first so that it is destroyed last: the folder is removed only after the queue and
    // the file defaults that use it are gone.
    QTemporaryDir folder;
    auto defaults = std::make_shared<vandrel::FileDefaults>(folder.path());
    vandrel::EventQueue queue(QStringLiteral("VandrelAnalytics_queue"), defaults, 5000);
    const QByteArray row = vandrel::json::write(typicalRow(1)).value();
    // Fills the queue to the 5000 it was built with, outside the timed loop.
    for (int i = 0; i < 5000; ++i)
        queue.enqueue(row);
    // Persisting started by the filling has to be over first, or it would overlap with the first
    // timed persistNow().
    queue.waitForPersist();
    for (auto _ : state)
        benchmark::DoNotOptimize(queue.persistNow());
    // Each row counts with one extra byte, so a 600-byte row gives 5000 × 601 = 3,005,000 bytes
    // per iteration.
    state.SetBytesProcessed(state.iterations() * 5000 * (row.size() + 1));
}
BENCHMARK(BM_PersistFullQueue)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Takes the flags it knows out of argc and argv, so it has to run before the benchmarks are
    // chosen and started.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
