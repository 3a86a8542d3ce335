#pragma once

#include "AnalyticsCore.h"
#include "Internal.h"

#include <QString>
#include <QVariantMap>
#include <optional>

namespace vandrel {

// One finished or failed HTTP request of the host, as the network recorder receives it.
struct VANDREL_INTERNAL NetworkRequestLog
{
    QString endpoint;
    QString httpMethod;
    std::optional<int> httpStatus;
    qint64 durationMs = 0;
    std::optional<QString> screen;
    std::optional<qint64> requestSizeBytes;
    std::optional<QVariantMap> requestBody;
    std::optional<qint64> responseSizeBytes;
    std::optional<QVariantMap> responseBody;
    std::optional<QString> errorMessage;
    std::optional<QString> errorSignature;
    std::optional<QVariantMap> properties;
    bool debugOverride = false;
};

// One purchase, as the host describes it.
struct VANDREL_INTERNAL PurchaseLog
{
    std::optional<QString> userId;
    QString productId;
    QString productType;
    std::optional<QString> period;
    qint64 amountCents = 0;
    QString currency;
    QString kind;
    QString status;
    QString externalProvider;
    QString externalId;
    std::optional<QString> errorCode;
    std::optional<QVariantMap> properties;
    bool debugOverride = false;
};

VANDREL_INTERNAL void logNetworkRequest(AnalyticsCore &core, const NetworkRequestLog &request);
VANDREL_INTERNAL void recordPurchase(AnalyticsCore &core, const PurchaseLog &purchase);

} // namespace vandrel
