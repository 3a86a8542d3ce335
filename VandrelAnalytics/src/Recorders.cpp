#include "Recorders.h"

#include "RowFormat.h"
#include "Sanitize.h"
#include "Signatures.h"

namespace vandrel {

void logNetworkRequest(AnalyticsCore &core, const NetworkRequestLog &r)
{
    if (!core.shouldRecord(IngestStream::networkRequests, r.debugOverride))
        return;
    const QDateTime moment = core.now();
    const std::optional<QString> userId = core.userId();
    const std::optional<QString> sessionId = core.sessionIdForRow(moment);

    std::optional<QString> signature = r.errorSignature;
    if (!signature && (!r.httpStatus || *r.httpStatus >= 400))
        signature = signatures::networkErrorSignature(r.endpoint, r.httpStatus);

    const DeviceContext &c = core.context();
    Row row;
    row.set(QStringLiteral("occurred_at"), occurredAt(moment));
    row.set(QStringLiteral("device_id"), c.deviceId);
    row.set(QStringLiteral("platform"), platformName());
    row.set(QStringLiteral("endpoint"), r.endpoint);
    row.set(QStringLiteral("http_method"), r.httpMethod.toUpper());
    row.set(QStringLiteral("duration_ms"), r.durationMs);
    row.set(QStringLiteral("os_version"), c.osVersion);
    row.set(QStringLiteral("is_debug"), core.config()->isDebug());
    auto text = [&row](const char *key, const std::optional<QString> &value) {
        if (value)
            row.set(QString::fromLatin1(key), *value);
    };
    auto number = [&row](const char *key, std::optional<qint64> value) {
        if (value)
            row.set(QString::fromLatin1(key), *value);
    };
    auto object = [&row](const char *key, const std::optional<QVariantMap> &value) {
        if (auto safe = sanitize::redactedForRow(value))
            row.set(QString::fromLatin1(key), *safe);
    };
    text("session_id", sessionId);
    text("user_id", userId);
    text("app_version", c.appVersion);
    text("app_build", c.appBuild);
    text("screen", r.screen);
    number("http_status", r.httpStatus ? std::optional<qint64>(*r.httpStatus) : std::nullopt);
    number("request_size_bytes", r.requestSizeBytes);
    number("response_size_bytes", r.responseSizeBytes);
    object("request_body", r.requestBody);
    object("response_body", r.responseBody);
    text("error_message", r.errorMessage);
    text("error_signature", signature);
    object("properties", r.properties);
    core.pipeline(IngestStream::networkRequests).enqueue(row);
}

void recordPurchase(AnalyticsCore &core, const PurchaseLog &p)
{
    if (!core.shouldRecord(IngestStream::revenue, p.debugOverride))
        return;
    const QDateTime moment = core.now();
    const std::optional<QString> userId = p.userId ? p.userId : core.userId();
    const std::optional<QString> sessionId = core.sessionIdForRow(moment);

    const DeviceContext &c = core.context();
    Row row;
    row.set(QStringLiteral("occurred_at"), occurredAt(moment));
    row.set(QStringLiteral("device_id"), c.deviceId);
    row.set(QStringLiteral("platform"), platformName());
    row.set(QStringLiteral("product_id"), p.productId);
    row.set(QStringLiteral("product_type"), p.productType);
    row.set(QStringLiteral("amount_cents"), p.amountCents);
    row.set(QStringLiteral("currency"), p.currency);
    row.set(QStringLiteral("kind"), p.kind);
    row.set(QStringLiteral("status"), p.status);
    row.set(QStringLiteral("external_provider"), p.externalProvider);
    row.set(QStringLiteral("external_id"), p.externalId);
    row.set(QStringLiteral("is_debug"), core.config()->isDebug());
    if (userId)
        row.set(QStringLiteral("user_id"), *userId);
    if (sessionId)
        row.set(QStringLiteral("session_id"), *sessionId);
    if (c.appVersion)
        row.set(QStringLiteral("app_version"), *c.appVersion);
    if (p.period)
        row.set(QStringLiteral("period"), *p.period);
    if (p.errorCode)
        row.set(QStringLiteral("error_code"), *p.errorCode);
    if (auto safe = sanitize::redactedForRow(p.properties))
        row.set(QStringLiteral("properties"), *safe);
    core.pipeline(IngestStream::revenue).enqueue(row);
}

} // namespace vandrel
