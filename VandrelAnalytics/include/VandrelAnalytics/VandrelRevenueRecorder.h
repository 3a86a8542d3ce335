#pragma once

#include "VandrelAnalytics/Export.h"

#include <QFuture>
#include <QString>
#include <QVariantMap>
#include <optional>

// Records purchases the host reports on the revenue stream, as given: it checks nothing and talks
// to no store. One per process, used on the main thread. No operation throws.
class VANDREL_EXPORT VandrelRevenueRecorder
{
public:
    static VandrelRevenueRecorder &shared();

    bool isEnabled() const;

    void recordPurchase(const std::optional<QString> &userId, const QString &productId, const QString &productType,
        const std::optional<QString> &period, qint64 amountCents, const QString &currency, const QString &kind,
        const QString &status, const QString &externalProvider, const QString &externalId,
        const std::optional<QString> &errorCode, const std::optional<QVariantMap> &properties, bool debugOverride);

    QFuture<void> flush();
    void setEnabled(bool enabled);

    VandrelRevenueRecorder(const VandrelRevenueRecorder &) = delete;
    VandrelRevenueRecorder &operator=(const VandrelRevenueRecorder &) = delete;

private:
    VandrelRevenueRecorder() = default;
};
