#include "app/ai/AnthropicClient.h"

#include "app/ai/AIClient.h"
#include "app/ai/AIEndpoints.h"
#include "app/core/HttpRequest.h"
#include "app/core/HttpResponse.h"
#include "app/core/Telemetry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace AnthropicClient {

APIError::APIError(Kind kind, QString message, int status, QString body, QString reason)
    : BrevanoError(std::move(message))
    , m_kind(kind)
    , m_status(status)
    , m_body(std::move(body))
    , m_reason(std::move(reason))
{ }

APIError APIError::http(int status, const QString &body)
{
    return APIError(Kind::http,
        QStringLiteral("Anthropic API returned HTTP ") + QString::number(status) + QStringLiteral(": ") + body, status,
        body, {});
}

APIError APIError::decode(const QString &reason)
{
    return APIError(Kind::decode, QStringLiteral("Couldn't parse Anthropic response: ") + reason, 0, {}, reason);
}

APIError APIError::noCredential()
{
    return APIError(Kind::noCredential, QStringLiteral("No Claude token. Add one in Settings → AI."), 0, {}, {});
}

QString subscriptionTokenPrefix()
{
    return QStringLiteral("sk-ant-oat");
}

namespace {

QByteArray requestBody(const QString &prompt, const std::optional<QByteArray> &image, const QString &model,
    int maxTokens, const std::optional<QString> &system)
{
    QJsonObject message {{QStringLiteral("role"), QStringLiteral("user")}};
    if (image) {
        const QJsonObject source {{QStringLiteral("type"), QStringLiteral("base64")},
            {QStringLiteral("media_type"), QStringLiteral("image/png")},
            {QStringLiteral("data"), QString::fromLatin1(image->toBase64())}};
        message.insert(QStringLiteral("content"),
            QJsonArray {QJsonObject {{QStringLiteral("type"), QStringLiteral("image")}, {QStringLiteral("source"), source}},
                QJsonObject {{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), prompt}}});
    } else {
        message.insert(QStringLiteral("content"), prompt);
    }
    QJsonObject body {{QStringLiteral("model"), model}, {QStringLiteral("max_tokens"), maxTokens},
        {QStringLiteral("messages"), QJsonArray {message}}};
    if (system)
        body.insert(QStringLiteral("system"), *system);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QString firstText(const HttpResponse &response)
{
    const QJsonDocument document = readAnswerJson(response.body);
    const QJsonValue content = document.object().value(QStringLiteral("content"));
    if (!document.isObject() || !content.isArray())
        throw APIError::decode(QStringLiteral("missing content array"));
    for (const QJsonValue &block : content.toArray()) {
        const QJsonObject object = block.toObject();
        if (object.value(QStringLiteral("type")) == QStringLiteral("text") && object.value(QStringLiteral("text")).isString())
            return object.value(QStringLiteral("text")).toString();
    }
    throw APIError::decode(QStringLiteral("no text block in content"));
}

} // namespace

QCoro::Task<QString> send(QString prompt, std::optional<QByteArray> image, QString model, int maxTokens,
    std::optional<QString> system, std::optional<QString> token, std::shared_ptr<CancelToken> cancel)
{
    // A token the keyring cannot show now may well be kept: the keyring is named, not the token.
    const std::optional<QString> credential = token ? token : AIClient::claudeToken().valueOrThrow();
    if (!credential)
        throw APIError::noCredential();

    QUrl url = AIEndpoints::anthropicBase();
    url.setPath(url.path().chopped(url.path().endsWith(u'/') ? 1 : 0) + QStringLiteral("/v1/messages"));
    HttpRequest request(url, QByteArrayLiteral("POST"));
    request.timeout = AIEndpoints::requestTimeout();
    request.headers.append({QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json")});
    request.headers.append({QByteArrayLiteral("anthropic-version"), QByteArrayLiteral("2023-06-01")});
    if (credential->startsWith(subscriptionTokenPrefix())) {
        request.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + credential->toUtf8()});
        request.headers.append({QByteArrayLiteral("anthropic-beta"), QByteArrayLiteral("oauth-2025-04-20")});
    } else {
        request.headers.append({QByteArrayLiteral("x-api-key"), credential->toUtf8()});
    }
    request.body = requestBody(prompt, image, model, maxTokens, system);

    auto call = Telemetry::data(std::move(request), cancel);
    const HttpResponse response = co_await std::move(call);
    if (!response.isHttp())
        throw APIError::http(0, QStringLiteral("non-HTTP response"));
    if (!response.isSuccess())
        throw APIError::http(response.status, strictUtf8(response.body).value_or(QString()));
    co_return firstText(response);
}

} // namespace AnthropicClient
