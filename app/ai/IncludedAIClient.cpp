/*
 * Sends one prompt, with an optional PNG and system text, to a hosted Gemini model and returns the
 * text of its first candidate. generate() reads the key and checks the URL before anything is
 * sent, awaits the request, and then goes through the status, the shape of the JSON, the usage
 * counts and the text in that order. A step that fails throws, so the later ones can rely on it.
 * The usage events built here carry the outcome, model name and token counts, not the prompt or
 * the answer.
 */
#include "app/ai/IncludedAIClient.h"

#include "app/ai/AIClient.h"
#include "app/ai/AIEndpoints.h"
#include "app/ai/Characters.h"
#include "app/core/HttpRequest.h"
#include "app/core/HttpResponse.h"
#include "app/core/RemoteConfig.h"
#include "app/core/Telemetry.h"
#include "app/model/JsonInteger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace IncludedAIClient {

namespace {

QByteArray requestBody(
    const QString &prompt, const std::optional<QByteArray> &image, int maxTokens, const std::optional<QString> &system)
{
    // The prompt is the first part and the image, if there is one, the second. JSON cannot hold
    // raw bytes, so the PNG goes as Base64, which turns every 3 bytes into 4 characters.
    QJsonArray parts {QJsonObject {{QStringLiteral("text"), prompt}}};
    if (image) {
        parts.append(QJsonObject {{QStringLiteral("inline_data"),
            QJsonObject {{QStringLiteral("mime_type"), QStringLiteral("image/png")},
                {QStringLiteral("data"), QString::fromLatin1(image->toBase64())}}}});
    }
    QJsonObject body {
        {QStringLiteral("contents"),
            QJsonArray {QJsonObject {{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("parts"), parts}}}},
        {QStringLiteral("generationConfig"), QJsonObject {{QStringLiteral("maxOutputTokens"), maxTokens}}},
    };
    // Without system text the field is left out altogether instead of being sent empty.
    if (system) {
        body.insert(QStringLiteral("systemInstruction"),
            QJsonObject {{QStringLiteral("parts"), QJsonArray {QJsonObject {{QStringLiteral("text"), *system}}}}});
    }
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// The model name goes into the path as it is; a name that is not a valid URL, or that would step
// out of its path segment (a "/", "?", "#" or "%"), is refused rather than sent elsewhere.
std::optional<QUrl> endpoint(const QString &model)
{
    for (QChar c : model) {
        if (c == u'/' || c == u'?' || c == u'#' || c == u'%' || c == u'\\')
            return std::nullopt;
    }
    QString base = AIEndpoints::includedAIBase().toString();
    // A base that ends in "/" would otherwise put a double slash before the version segment.
    while (base.endsWith(u'/'))
        base.chop(1);
    // Strict mode rejects a malformed URL, where the default mode would try to repair it.
    const QUrl url(base + QStringLiteral("/v1beta/models/") + model + QStringLiteral(":generateContent"), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

int tokenCount(const QJsonObject &usage, const QString &key)
{
    // A count that is missing or cannot be read as an integer is reported as 0, so the event still
    // goes out.
    return JsonInteger::readInt(usage.value(key)).value_or(0);
}

void reportUsage(const QVariantMap &properties)
{
    Telemetry::event(Telemetry::Event::aiGeneration, properties);
}

} // namespace

std::optional<QString> errorDetail(const QByteArray &body)
{
    QString detail;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A body that is not JSON gives an empty object here, so `error` is undefined and the
    // plain-text branch takes over.
    const QJsonValue error = document.object().value(QStringLiteral("error"));
    if (document.isObject() && error.isObject()) {
        QStringList pieces;
        // The order is fixed, giving "NOT_FOUND: no such model"; when one of the two is missing,
        // the other stands alone without the colon. An error object with neither gives no detail,
        // not the raw body.
        for (const QString &key : {QStringLiteral("status"), QStringLiteral("message")}) {
            const QJsonValue value = error.toObject().value(key);
            if (value.isString())
                pieces << value.toString();
        }
        detail = pieces.join(QStringLiteral(": "));
    } else {
        detail = strictUtf8(body).value_or(QString()).trimmed();
    }
    if (detail.isEmpty())
        return std::nullopt;
    return Characters::prefix(detail, 500);
}

QCoro::Task<QString> generate(QString prompt, std::optional<QByteArray> image, QString model, int maxTokens,
    std::optional<QString> system, std::shared_ptr<CancelToken> cancel)
{
    const QString key = remoteConfigString(QStringLiteral("gemini_api_key"));
    if (key.isEmpty())
        throw AIClientError::managedFailed(QStringLiteral("no key is configured for the included AI"));
    const std::optional<QUrl> url = endpoint(model);
    if (!url)
        throw AIClientError::managedFailed(QStringLiteral("the configured model name isn't usable in a URL"));

    HttpRequest request(*url, QByteArrayLiteral("POST"));
    request.timeout = AIEndpoints::requestTimeout();
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    // The key travels in a header, which keeps it out of the URL.
    request.headers.append({QByteArrayLiteral("x-goog-api-key"), key.toUtf8()});
    request.body = requestBody(prompt, image, maxTokens, system);

    auto call = Telemetry::data(std::move(request), cancel);
    const HttpResponse response = co_await std::move(call);
    if (!response.isHttp())
        throw AIClientError::managedFailed(QStringLiteral("the service gave a response we couldn't read"));
    if (!response.isSuccess()) {
        std::optional<QString> detail = errorDetail(response.body);
        reportUsage({{QStringLiteral("source"), QStringLiteral("managed")}, {QStringLiteral("outcome"), QStringLiteral("failed")}});
        throw AIClientError::managedHTTP(response.status, std::move(detail));
    }

    const QJsonDocument document = readAnswerJson(response.body);
    const QJsonObject top = document.object();
    const QJsonValue candidates = top.value(QStringLiteral("candidates"));
    // first() must not be called on an empty array, so that case becomes a null value. Each lookup
    // after it turns a wrong type into an empty object, so the whole path can be walked first and
    // checked once below.
    const QJsonValue first = candidates.toArray().isEmpty() ? QJsonValue() : candidates.toArray().first();
    const QJsonValue content = first.toObject().value(QStringLiteral("content"));
    const QJsonValue parts = content.toObject().value(QStringLiteral("parts"));
    const auto allObjects = [](const QJsonArray &array) {
        return std::all_of(array.begin(), array.end(), [](const QJsonValue &v) { return v.isObject(); });
    };
    const auto candidatesAreObjects = allObjects(candidates.toArray());
    // One malformed candidate rejects the answer, though only the first is read. all_of is true
    // for an empty array, hence the separate test for candidates; an empty list of parts passes
    // here and ends as the empty response further down.
    if (!document.isObject() || !candidates.isArray() || candidates.toArray().isEmpty() || !candidatesAreObjects
        || !content.isObject() || !parts.isArray() || !allObjects(parts.toArray()))
        throw AIClientError::managedFailed(QStringLiteral("the response didn't contain a result"));

    // Reported before the text is checked, so an answer that used tokens but holds no text is
    // still counted.
    const QJsonValue usage = top.value(QStringLiteral("usageMetadata"));
    if (usage.isObject()) {
        reportUsage({{QStringLiteral("source"), QStringLiteral("managed")}, {QStringLiteral("outcome"), QStringLiteral("success")},
            {QStringLiteral("model"), model},
            {QStringLiteral("input_tokens"), tokenCount(usage.toObject(), QStringLiteral("promptTokenCount"))},
            {QStringLiteral("output_tokens"), tokenCount(usage.toObject(), QStringLiteral("candidatesTokenCount"))}});
    }

    QString text;
    for (const QJsonValue &part : parts.toArray()) {
        const QJsonValue partText = part.toObject().value(QStringLiteral("text"));
        // Text parts are joined with nothing between them, "Hel" and "lo" giving "Hello"; parts
        // without text are skipped.
        if (partText.isString())
            text += partText.toString();
    }
    if (text.isEmpty())
        throw AIClientError::managedFailed(QStringLiteral("the model returned an empty response"));
    co_return text;
}

} // namespace IncludedAIClient
