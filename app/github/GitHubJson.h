#pragma once

#include "app/github/GitHubClient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

// Reading GitHub's answers: a member of the wrong JSON type counts as missing.
namespace GitHubJson {

// The object, or GitHubError::bodyShape "response is not an object".
QJsonObject requireObject(const QJsonValue &value);
bool isArrayOfObjects(const QJsonValue &value);
// A JSON number with no fractional part.
bool isInteger(const QJsonValue &value);
std::optional<QString> text(const QJsonObject &object, QStringView key);

// GET through the REST core, the answer parsed as JSON.
QCoro::Task<QJsonValue> get(QString path, QString token, GitHubClient::QueryItems query);

} // namespace GitHubJson
