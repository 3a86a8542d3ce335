#pragma once

#include "app/core/CancelToken.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

// One request to the included AI (the Generative Language API's generateContent), authenticated
// with the key that only remote configuration supplies. Reports the model and token counts of
// every answer with usage metadata. Stateless; main thread.
namespace IncludedAIClient {

// Throws AIClientError, NetworkError, Cancelled or AIAnswerJsonError.
QCoro::Task<QString> generate(QString prompt, std::optional<QByteArray> image, QString model, int maxTokens,
    std::optional<QString> system, std::shared_ptr<CancelToken> cancel);

// The detail of a failed status, read from its body: the error object's "status: message", else
// the body's trimmed text; at most 500 characters; none when empty.
std::optional<QString> errorDetail(const QByteArray &body);

} // namespace IncludedAIClient
