/*
 * Chooses a provider for each AI text request and defines the errors shown when the included one
 * fails. complete() prefers the included AI when remote configuration has its key, and otherwise
 * uses the stored Claude token. It may fetch the configuration again before choosing, then awaits
 * the client, reports the outcome and returns the text or rethrows. isReady() makes the same
 * choice without sending anything or fetching settings.
 */
#include "app/ai/AIClient.h"

#include "app/ai/AIEndpoints.h"
#include "app/ai/AnthropicClient.h"
#include "app/ai/IncludedAIClient.h"
#include "app/core/NetworkError.h"
#include "app/core/RemoteConfig.h"
#include "app/core/Telemetry.h"
#include "app/core/UserDefaults.h"
#include "app/secrets/KeychainStore.h"


AIClientError::AIClientError(
    Kind kind, QString message, QString reason, int status, std::optional<QString> httpDetail)
    : BrevanoError(std::move(message), httpDetail.value_or(reason))
    , m_kind(kind)
    , m_reason(std::move(reason))
    , m_status(status)
    , m_httpDetail(std::move(httpDetail))
{ }

AIClientError AIClientError::managedFailed(const QString &reason)
{
    return AIClientError(
        Kind::managedFailed, QStringLiteral("The included AI couldn't finish: ") + reason, reason, 0, std::nullopt);
}

// The user's message depends on the status alone; the detail is kept apart and never becomes part
// of that text.
AIClientError AIClientError::managedHTTP(int status, std::optional<QString> detail)
{
    return AIClientError(Kind::managedHTTP, httpMessage(status), {}, status, std::move(detail));
}

AIClientError AIClientError::managedUnavailable()
{
    return AIClientError(Kind::managedUnavailable,
        QStringLiteral("The included AI isn't available right now. It comes back on its own — try again in a moment."),
        {}, 0, std::nullopt);
}

// Shares its kind with managedUnavailable(), so code that tests kind() treats both alike and only
// the message differs.
AIClientError AIClientError::managedOffline()
{
    return AIClientError(
        Kind::managedUnavailable, NetworkError::defaultMessage(NetworkError::Kind::offline), {}, 0, std::nullopt);
}

QString AIClientError::httpMessage(int status)
{
    if (status == 401 || status == 403)
        return QStringLiteral("The included AI isn't set up correctly on our side. Try again later.");
    if (status == 429)
        return QStringLiteral("The included AI is busy right now. Try again in a moment.");
    if (status >= 500 && status <= 599)
        return QStringLiteral("The included AI had a temporary problem. Try again.");
    // Reached by statuses without a text of their own, for example 400 or 404.
    return QStringLiteral("The included AI couldn't finish that request. Try again.");
}

namespace AIClient {

namespace {

void reportOutcome(const QString &source, bool success)
{
    Telemetry::event(Telemetry::Event::aiGeneration,
        {{QStringLiteral("source"), source}, {QStringLiteral("outcome"), success ? "success" : "failed"}});
}

} // namespace

QString anthropicModelKey()
{
    return QStringLiteral("ai.model.anthropic");
}

QString defaultAnthropicModel()
{
    return QStringLiteral("claude-haiku-4-5");
}

QString defaultIncludedModel()
{
    return QStringLiteral("gemini-3.1-flash-lite");
}

SecretPresence isReady()
{
    if (!remoteConfigString(QStringLiteral("gemini_api_key")).isEmpty())
        return SecretPresence::found({});
    // map() replaces the token with an empty value, so the caller learns whether one exists but
    // never receives it. The none and cannot-tell answers stay distinct.
    return claudeToken().map([](const QString &) { return std::monostate {}; });
}

namespace {

// A plain int, so requests must start and end on the same thread.
int inFlight = 0;

// Counts a request from its start to its answer, however it ends.
struct InFlight
{
    InFlight() { ++inFlight; }
    ~InFlight() { --inFlight; }
    // A copy would lower the count a second time without having raised it.
    InFlight(const InFlight &) = delete;
    InFlight &operator=(const InFlight &) = delete;
};

} // namespace

int requestsInFlight()
{
    return inFlight;
}

// The arguments are taken by value because the coroutine outlives the calling expression;
// references to temporaries would dangle after the first suspension.
QCoro::Task<QString> complete(QString prompt, std::optional<QByteArray> image, int maxTokens,
    std::optional<QString> system, std::shared_ptr<CancelToken> cancel)
{
    // Lives in the coroutine frame, so the count stays raised while the request is suspended.
    const InFlight counted;
    // The included AI's key comes with the remote settings. When their fetch found no connection,
    // a request fetches them again: the AI comes back with the connection, and while there is none
    // the user is told so rather than to wait.
    bool offline = false;
    // All three conditions are needed: a key or token makes the fetch pointless, and a fetch that
    // failed for another reason is not repeated here.
    if (remoteConfigString(QStringLiteral("gemini_api_key")).isEmpty() && !claudeToken().isFound()
        && RemoteConfig::shared().lastFetchFoundNoConnection()) {
        try {
            co_await RemoteConfig::shared().fetchAndActivate();
        } catch (const std::exception &) {
            // The fetch error goes no further. Only whether the connection was missing is kept, to
            // choose the message below.
            offline = RemoteConfig::shared().lastFetchFoundNoConnection();
        }
    }
    // Read after the fetch, which may just have delivered the key. The choice is fixed here, so
    // the outcome is reported for the provider actually used.
    const bool managed = !remoteConfigString(QStringLiteral("gemini_api_key")).isEmpty();
    const QString source = managed ? QStringLiteral("managed") : QStringLiteral("claude");
    try {
        QString text;
        if (managed) {
            QString model = remoteConfigString(QStringLiteral("ai_model"));
            if (model.isEmpty())
                model = defaultIncludedModel();
            auto task = IncludedAIClient::generate(prompt, image, model, maxTokens, system, cancel);
            text = co_await std::move(task);
        } else {
            // Read once here and handed on, so the request does not ask the keyring again.
            const std::optional<QString> token = claudeToken().valueOrThrow();
            // valueOrThrow() has already thrown if the keyring could not tell, so an empty
            // optional means that no usable token is stored.
            if (!token)
                throw offline ? AIClientError::managedOffline() : AIClientError::managedUnavailable();
            const QString model = anthropicModel();
            auto task = AnthropicClient::send(prompt, image, model, maxTokens, system, token, cancel);
            text = co_await std::move(task);
        }
        reportOutcome(source, true);
        co_return text;
    } catch (const std::exception &error) {
        // Also covers a missing token or a keyring failure, which are thrown inside the try and so
        // count as failed "claude" requests.
        reportOutcome(source, false);
        // Errors from the user's own Claude account are counted as failed but not reported in
        // detail.
        if (managed)
            Telemetry::reportError(error, QStringLiteral("ai.managed"), std::nullopt, true);
        // Rethrows the original exception, so callers can still catch its concrete type.
        throw;
    }
}

SecretRead<QString> claudeToken()
{
    const SecretRead<QByteArray> bytes = KeychainStore::read(KeychainStore::Account::anthropicOAuthAccessToken);
    // Carries over why there is no value, so a locked keyring is not mistaken for a missing token.
    if (!bytes.isFound())
        return bytes.withoutValueAs<QString>();
    // Stored bytes that are empty or not valid UTF-8 count as no token.
    const std::optional<QString> text = bytes.value().isEmpty() ? std::nullopt : strictUtf8(bytes.value());
    return text ? SecretRead<QString>::found(*text) : SecretRead<QString>::none();
}

QString anthropicModel()
{
    const std::optional<QString> stored = UserDefaults::standard().stringValue(anthropicModelKey());
    if (!stored || stored->isEmpty())
        return defaultAnthropicModel();
    return *stored;
}

void setAnthropicModel(const QString &name)
{
    QString trimmed = name.trimmed();
    // Tested after trimming, so a name of spaces also stores the default. The default is then
    // saved as text, and a later change of the built-in default does not reach that user.
    if (trimmed.isEmpty())
        trimmed = defaultAnthropicModel();
    UserDefaults::standard().setValue(anthropicModelKey(), trimmed);
}

} // namespace AIClient
