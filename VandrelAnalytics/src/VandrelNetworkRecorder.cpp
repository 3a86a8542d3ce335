/*
 * Records network requests on the networkRequests stream of the shared AnalyticsCore. log()
 * bundles its arguments for logNetworkRequest(), while flush() and setEnabled() act on that
 * stream's own pipeline. The object holds no state of its own.
 */
#include "VandrelAnalytics/VandrelNetworkRecorder.h"

#include "Futures.h"
#include "Recorders.h"

VandrelNetworkRecorder &VandrelNetworkRecorder::shared()
{
    static VandrelNetworkRecorder *instance = new VandrelNetworkRecorder;
    return *instance;
}

// Asks the core about the stream, whereas setEnabled() addresses the pipeline, so changes to
// either path need the other in view.
bool VandrelNetworkRecorder::isEnabled() const
{
    return vandrel::AnalyticsCore::shared().isStreamEnabled(vandrel::IngestStream::networkRequests);
}

void VandrelNetworkRecorder::log(const QString &endpoint, const QString &httpMethod, std::optional<int> httpStatus,
    qint64 durationMs, const std::optional<QString> &screen, std::optional<qint64> requestSizeBytes,
    const std::optional<QVariantMap> &requestBody, std::optional<qint64> responseSizeBytes,
    const std::optional<QVariantMap> &responseBody, const std::optional<QString> &errorMessage,
    const std::optional<QString> &errorSignature, const std::optional<QVariantMap> &properties, bool debugOverride)
{
    // The braces fill the fields by position. Neighbours of the same type, such as errorMessage
    // and errorSignature, could be swapped without a compile error, so keep this order equal to
    // the struct's. No enabled check is made before the call.
    vandrel::logNetworkRequest(vandrel::AnalyticsCore::shared(),
        {endpoint, httpMethod, httpStatus, durationMs, screen, requestSizeBytes, requestBody, responseSizeBytes,
            responseBody, errorMessage, errorSignature, properties, debugOverride});
}

QFuture<void> VandrelNetworkRecorder::flush()
{
    return vandrel::futureFrom([](std::function<void()> done) {
        vandrel::AnalyticsCore::shared().pipeline(vandrel::IngestStream::networkRequests).flush(std::move(done));
    });
}

void VandrelNetworkRecorder::setEnabled(bool enabled)
{
    vandrel::AnalyticsCore::shared().pipeline(vandrel::IngestStream::networkRequests).setEnabled(enabled);
}
