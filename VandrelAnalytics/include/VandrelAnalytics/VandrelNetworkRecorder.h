#pragma once

#include "VandrelAnalytics/Export.h"

#include <QFuture>
#include <QString>
#include <QVariantMap>
#include <optional>

// Turns one finished or failed HTTP request of the host into one row of the network-requests
// stream. The caller measures; bodies and properties are redacted before they are stored.
// One per process, used on the main thread. No operation throws.
class VANDREL_EXPORT VandrelNetworkRecorder
{
public:
    static VandrelNetworkRecorder &shared();

    bool isEnabled() const;

    void log(const QString &endpoint, const QString &httpMethod, std::optional<int> httpStatus, qint64 durationMs,
        const std::optional<QString> &screen, std::optional<qint64> requestSizeBytes,
        const std::optional<QVariantMap> &requestBody, std::optional<qint64> responseSizeBytes,
        const std::optional<QVariantMap> &responseBody, const std::optional<QString> &errorMessage,
        const std::optional<QString> &errorSignature, const std::optional<QVariantMap> &properties, bool debugOverride);

    QFuture<void> flush();
    void setEnabled(bool enabled);

    VandrelNetworkRecorder(const VandrelNetworkRecorder &) = delete;
    VandrelNetworkRecorder &operator=(const VandrelNetworkRecorder &) = delete;

private:
    VandrelNetworkRecorder() = default;
};
