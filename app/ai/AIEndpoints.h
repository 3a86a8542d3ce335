#pragma once

#include "app/core/Utf8.h"
#include "app/core/BrevanoError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

// Where the two AI providers live and how long one request may take. The base URLs are settings
// whose defaults are the vendors' public hosts, so tests point them at a loopback fake.
namespace AIEndpoints {

QString anthropicBaseKey(); // "ai.anthropicURL"
QString includedAIBaseKey(); // "ai.includedAIURL"

QUrl anthropicBase();
QUrl includedAIBase();

// One request, from sending to the whole answer; 60 seconds unless a test shortens it.
std::chrono::milliseconds requestTimeout();
void setRequestTimeout(std::chrono::milliseconds timeout);

} // namespace AIEndpoints

// An answer body that is not JSON at all, as the JSON reader reports it.
class AIAnswerJsonError : public BrevanoError
{
public:
    explicit AIAnswerJsonError(QString readerMessage);
};

// The body read as JSON; throws AIAnswerJsonError when it is not JSON. The value may be any
// JSON value; the callers check its shape.
QJsonDocument readAnswerJson(const QByteArray &body);
