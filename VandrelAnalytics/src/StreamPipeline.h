#pragma once

#include "Clock.h"
#include "EventQueue.h"
#include "IngestStream.h"
#include "Internal.h"
#include "Json.h"
#include "Uploader.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vandrel {

// How far a stream's loop has backed off: uploads in a row that ended in a retry, 0 to 32.
struct VANDREL_INTERNAL Backoff
{
    int consecutiveFailures = 0;
    // min(300, 2^failures × max(interval, 1)) seconds.
    static double delay(int consecutiveFailures, double loopInterval);
};

// Binds one stream's queue to the uploader: accepts rows, runs a timed loop that sends the queue
// in batches, acts on the back end's answer for each batch and backs off while it fails.
// Everything but `enqueue` belongs to the main thread.
class VANDREL_INTERNAL StreamPipeline : public QObject
{
    Q_OBJECT
public:
    StreamPipeline(IngestStream stream, std::unique_ptr<EventQueue> queue, std::shared_ptr<Clock> clock);
    ~StreamPipeline() override;

    IngestStream stream() const { return m_stream; }
    EventQueue &queue() { return *m_queue; }

    // Any thread. Drops the row when the stream is off or the row is not valid JSON.
    void enqueue(const Row &row);

    // Sends batches until the queue is empty or an upload must be retried; `done` runs when it has
    // finished (at once when a flush is already running or there is no uploader).
    void flush(std::function<void()> done = {});

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled.load(); }

    void setUploader(std::optional<Uploader> uploader);
    bool hasUploader() const { return m_uploader.has_value(); }
    // Restarts the loop with this base interval (seconds); no loop while disabled.
    void startLoop(double interval);
    void stopLoop();
    bool isLooping() const { return m_loopTimer != nullptr; }

    int batchSize() const { return m_batchSize; }
    double loopInterval() const { return m_loopInterval; }
    int consecutiveFailures() const { return m_backoff.consecutiveFailures; }
    bool isFlushing() const { return m_flushing; }
    // The loop's next pause, in seconds.
    double currentDelay() const { return Backoff::delay(m_backoff.consecutiveFailures, m_loopInterval); }

private:
    void scheduleNextLoop();
    void sendNextBatch();
    void finishFlush();
    void handleOutcome(const EventQueue::Batch &batch, UploadOutcome outcome);

    const IngestStream m_stream;
    std::unique_ptr<EventQueue> m_queue;
    std::shared_ptr<Clock> m_clock;
    std::optional<Uploader> m_uploader;
    const int m_batchSize = 200;
    std::atomic<bool> m_enabled {true};
    Backoff m_backoff;
    bool m_flushing = false;
    std::vector<std::function<void()>> m_flushWaiters;
    std::unique_ptr<ClockTimer> m_loopTimer;
    quint64 m_loopGeneration = 0;
    double m_loopInterval = 5.0;
};

} // namespace vandrel
