#pragma once

#include "app/core/BrevanoError.h"
#include "app/core/CancelToken.h"
#include "app/core/SecretRead.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

// The error of the included AI and of the router's provider choice. Its user message is the
// text screens show; the included AI's own reason or detail never holds a key.
class AIClientError : public BrevanoError
{
public:
    enum class Kind { managedFailed, managedHTTP, managedUnavailable };

    static AIClientError managedFailed(const QString &reason);
    static AIClientError managedHTTP(int status, std::optional<QString> detail);
    static AIClientError managedUnavailable();
    // Unavailable because the computer seems to be offline (the same kind, its own text).
    static AIClientError managedOffline();

    Kind kind() const noexcept { return m_kind; }
    const QString &reason() const noexcept { return m_reason; }
    int status() const noexcept { return m_status; }
    const std::optional<QString> &httpDetail() const noexcept { return m_httpDetail; }

    // The text shown for a failed status of the included AI.
    static QString httpMessage(int status);

private:
    AIClientError(Kind kind, QString message, QString reason, int status, std::optional<QString> httpDetail);

    Kind m_kind;
    QString m_reason;
    int m_status = 0;
    std::optional<QString> m_httpDetail;
};

// Every AI text request of the program goes through `complete`, which picks the provider for this
// one request (the included AI whenever remote configuration has its key, else the user's own
// Anthropic token), reports the outcome to usage analytics and returns the answer unchanged.
// Also holds the user's own Anthropic settings. Stateless; main thread.
namespace AIClient {

QString anthropicModelKey(); // "ai.model.anthropic"
QString defaultAnthropicModel(); // "claude-haiku-4-5"
QString defaultIncludedModel(); // "gemini-3.1-flash-lite"

// Throws whatever the chosen client throws, SecretStoreError when the keyring cannot tell whether
// the user's token is kept (and the included AI has no key), or AIClientError::managedUnavailable
// when neither provider can be used (`managedOffline` when the remote settings that carry the
// included AI's key could not be fetched for lack of a connection, at start and again now). A null
// cancel token never cancels.
QCoro::Task<QString> complete(QString prompt, std::optional<QByteArray> image, int maxTokens,
    std::optional<QString> system, std::shared_ptr<CancelToken> cancel);

// The stored Claude token as stored (not trimmed): found, none (missing, not UTF-8 or empty), or
// the keyring cannot tell (locked, not answering): the token may well be there, so the user is
// told about the keyring, never asked for a token.
SecretRead<QString> claudeToken();
// Whether a provider can take a request: found when the included AI has its key or a Claude token
// is stored, none when neither, cannot tell when there is no included key and the keyring cannot
// say whether a token is kept.
SecretPresence isReady();
// Requests of `complete` not answered yet: an AI run is in progress while this is above 0.
int requestsInFlight();
// The stored model name; the default when nothing or an empty text is stored.
QString anthropicModel();
// Stores the name trimmed; an empty name stores the default.
void setAnthropicModel(const QString &name);

} // namespace AIClient
