/*
 * Records purchases on the revenue stream of the shared AnalyticsCore, separately from the other
 * streams. recordPurchase() bundles its arguments for the free function of the same name, and the
 * remaining calls query or control the stream.
 */
#include "VandrelAnalytics/VandrelRevenueRecorder.h"

#include "Futures.h"
#include "Recorders.h"

VandrelRevenueRecorder &VandrelRevenueRecorder::shared()
{
    static VandrelRevenueRecorder *instance = new VandrelRevenueRecorder;
    return *instance;
}

bool VandrelRevenueRecorder::isEnabled() const
{
    return vandrel::AnalyticsCore::shared().isStreamEnabled(vandrel::IngestStream::revenue);
}

void VandrelRevenueRecorder::recordPurchase(const std::optional<QString> &userId, const QString &productId,
    const QString &productType, const std::optional<QString> &period, qint64 amountCents, const QString &currency,
    const QString &kind, const QString &status, const QString &externalProvider, const QString &externalId,
    const std::optional<QString> &errorCode, const std::optional<QVariantMap> &properties, bool debugOverride)
{
    // The vandrel:: prefix is needed, since the plain name would find this member. Fields are
    // filled by position, and the five texts from currency to externalId share a type, so a wrong
    // order would compile and mix up the record.
    vandrel::recordPurchase(vandrel::AnalyticsCore::shared(),
        {userId, productId, productType, period, amountCents, currency, kind, status, externalProvider, externalId,
            errorCode, properties, debugOverride});
}

QFuture<void> VandrelRevenueRecorder::flush()
{
    // Flushes the revenue pipeline alone; rows waiting in other streams are not asked for.
    return vandrel::futureFrom([](std::function<void()> done) {
        vandrel::AnalyticsCore::shared().pipeline(vandrel::IngestStream::revenue).flush(std::move(done));
    });
}

void VandrelRevenueRecorder::setEnabled(bool enabled)
{
    vandrel::AnalyticsCore::shared().pipeline(vandrel::IngestStream::revenue).setEnabled(enabled);
}
