/*
 * Supplies the base addresses and request timeout for AI calls, and reads their JSON answers. Each
 * address comes from a user setting with a public service address as fallback.
 */
#include "app/ai/AIEndpoints.h"

#include "app/core/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

namespace AIEndpoints {

namespace {

// Returns a reference so that getter and setter share one value, 60 seconds until changed. It
// lasts for the process and is not stored.
std::chrono::milliseconds &timeoutValue()
{
    static std::chrono::milliseconds value = std::chrono::seconds(60);
    return value;
}

} // namespace

QString anthropicBaseKey()
{
    return QStringLiteral("ai.anthropicURL");
}

QString includedAIBaseKey()
{
    return QStringLiteral("ai.includedAIURL");
}

QUrl anthropicBase()
{
    return urlSetting(anthropicBaseKey(), QStringLiteral("https://api.anthropic.com"));
}

QUrl includedAIBase()
{
    return urlSetting(includedAIBaseKey(), QStringLiteral("https://generativelanguage.googleapis.com"));
}

std::chrono::milliseconds requestTimeout()
{
    return timeoutValue();
}

void setRequestTimeout(std::chrono::milliseconds timeout)
{
    timeoutValue() = timeout;
}

} // namespace AIEndpoints

// The user sees the fixed sentence; the parser's message is passed along as the detail.
AIAnswerJsonError::AIAnswerJsonError(QString readerMessage)
    : BrevanoError(QStringLiteral("The AI service sent an answer that couldn't be read."), std::move(readerMessage))
{ }

QJsonDocument readAnswerJson(const QByteArray &body)
{
    QJsonParseError error {};
    QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // An empty body is a parse error too, so it throws instead of yielding a null document.
    if (error.error != QJsonParseError::NoError)
        throw AIAnswerJsonError(error.errorString());
    return document;
}

