#include "StreamPipeline.h"

#include "Console.h"

#include <cmath>

namespace vandrel {

double Backoff::delay(int consecutiveFailures, double loopInterval)
{
    const int failures = std::clamp(consecutiveFailures, 0, 32);
    return std::min(300.0, std::ldexp(1.0, failures) * std::max(loopInterval, 1.0));
}

StreamPipeline::StreamPipeline(IngestStream stream, std::unique_ptr<EventQueue> queue, std::shared_ptr<Clock> clock)
    : m_stream(stream)
    , m_queue(std::move(queue))
    , m_clock(std::move(clock))
{ }

StreamPipeline::~StreamPipeline() = default;

void StreamPipeline::enqueue(const Row &row)
{
    if (!m_enabled.load())
        return;
    const auto bytes = json::write(row);
    if (!bytes) {
        console::log(QStringLiteral("[%1] dropped a row that is not valid JSON").arg(rawValue(m_stream)));
        return;
    }
    const qint64 dropped = m_queue->enqueue(*bytes);
    if (dropped > 0)
        console::log(
            QStringLiteral("[%1] queue cap reached — dropped %2 oldest row(s)").arg(rawValue(m_stream)).arg(dropped));
}

void StreamPipeline::flush(std::function<void()> done)
{
    if (m_flushing || !m_uploader) {
        if (done)
            done();
        return;
    }
    m_flushing = true;
    if (done)
        m_flushWaiters.push_back(std::move(done));
    sendNextBatch();
}

void StreamPipeline::sendNextBatch()
{
    const auto batch = m_queue->peek(m_batchSize);
    if (!batch || !m_uploader) {
        finishFlush();
        return;
    }
    QPointer<StreamPipeline> self(this);
    m_uploader->upload(m_stream, batch->rows, [self, batch = *batch](UploadOutcome outcome) {
        if (self)
            self->handleOutcome(batch, outcome);
    });
}

void StreamPipeline::handleOutcome(const EventQueue::Batch &batch, UploadOutcome outcome)
{
    const QString wire = rawValue(m_stream);
    switch (outcome.kind) {
    case UploadOutcome::Kind::delivered:
        m_queue->removeUpTo(batch.lastSequence);
        m_backoff.consecutiveFailures = 0;
        sendNextBatch();
        return;
    case UploadOutcome::Kind::rejected: {
        m_queue->removeUpTo(batch.lastSequence);
        m_backoff.consecutiveFailures = 0;
        const int status = outcome.httpStatus.value_or(0);
        if (status == 401)
            console::logOnce(QStringLiteral("invalid-key"),
                QStringLiteral("invalid or revoked project key (HTTP 401) — rows are being dropped. "
                               "Check the projectKey passed to configure()."));
        else
            console::log(
                QStringLiteral("[%1] dropped %2 row(s): HTTP %3").arg(wire).arg(batch.rows.size()).arg(status));
        sendNextBatch();
        return;
    }
    case UploadOutcome::Kind::retry: {
        m_backoff.consecutiveFailures = std::min(m_backoff.consecutiveFailures + 1, 32);
        const QString reason = outcome.httpStatus ? QStringLiteral("HTTP %1").arg(*outcome.httpStatus)
                                                  : QStringLiteral("transport error");
        const auto seconds = qint64(Backoff::delay(m_backoff.consecutiveFailures, m_loopInterval));
        console::log(QStringLiteral("[%1] upload failed (%2) — retrying in %3 s").arg(wire, reason).arg(seconds));
        finishFlush();
        return;
    }
    }
}

void StreamPipeline::finishFlush()
{
    m_flushing = false;
    auto waiters = std::move(m_flushWaiters);
    m_flushWaiters.clear();
    for (auto &waiter : waiters)
        waiter();
}

void StreamPipeline::setEnabled(bool enabled)
{
    m_enabled.store(enabled);
    if (enabled) {
        if (m_uploader)
            startLoop(m_loopInterval);
    } else {
        stopLoop();
        m_queue->removeAll();
    }
}

void StreamPipeline::setUploader(std::optional<Uploader> uploader)
{
    m_uploader = std::move(uploader);
}

void StreamPipeline::startLoop(double interval)
{
    m_loopInterval = interval;
    stopLoop();
    if (m_enabled.load())
        scheduleNextLoop();
}

void StreamPipeline::stopLoop()
{
    // A loop flush still under way finishes, but its loop does not go on.
    ++m_loopGeneration;
    m_loopTimer.reset();
}

void StreamPipeline::scheduleNextLoop()
{
    const auto delay = std::chrono::milliseconds(qint64(std::llround(currentDelay() * 1000.0)));
    QPointer<StreamPipeline> self(this);
    const quint64 generation = m_loopGeneration;
    m_loopTimer = m_clock->schedule(delay, [self, generation] {
        if (!self || self->m_loopGeneration != generation)
            return;
        // The loop waits for its flush before it sleeps again.
        self->flush([self, generation] {
            if (self && self->m_loopGeneration == generation)
                self->scheduleNextLoop();
        });
    });
}

} // namespace vandrel
