#pragma once

#include "app/core/BrevanoError.h"
#include "app/core/CancelToken.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

// One request to the Anthropic Messages API with the user's own API key or subscription token,
// told apart by the token's prefix. Used by the router and by the AI settings to test a typed
// token. Stateless; main thread.
namespace AnthropicClient {

class APIError : public BrevanoError
{
public:
    enum class Kind { http, decode, noCredential };

    static APIError http(int status, const QString &body);
    static APIError decode(const QString &reason);
    static APIError noCredential();

    Kind kind() const noexcept { return m_kind; }
    int status() const noexcept { return m_status; }
    const QString &body() const noexcept { return m_body; }
    const QString &reason() const noexcept { return m_reason; }

private:
    APIError(Kind kind, QString message, int status, QString body, QString reason);

    Kind m_kind;
    int m_status = 0;
    QString m_body;
    QString m_reason;
};

// The prefix of Anthropic's subscription (OAuth) access tokens.
QString subscriptionTokenPrefix(); // "sk-ant-oat"

// Returns the text of the answer's first text block, unchanged. Without a token the stored Claude
// token is used; with neither, noCredential before any traffic, and SecretStoreError when the
// keyring cannot tell whether a token is stored. Throws APIError, NetworkError, Cancelled or
// AIAnswerJsonError.
QCoro::Task<QString> send(QString prompt, std::optional<QByteArray> image, QString model, int maxTokens,
    std::optional<QString> system, std::optional<QString> token, std::shared_ptr<CancelToken> cancel);

} // namespace AnthropicClient
