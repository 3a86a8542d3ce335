#pragma once

#include "app/model/JsonCoding.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

// The plain values of `project.json`: identifiers as upper-case canonical text, dates as
// whole-second UTC ISO 8601 text ("2025-03-01T09:30:00Z"). Readers throw JsonDecodeError.
namespace BackupCoding {

QJsonValue uuid(const QUuid &id);
QUuid uuidFrom(const QJsonValue &json);

QJsonValue date(const QDateTime &when);
// An internet date-time with a zone ("Z" or an offset); no fraction of a second.
QDateTime dateFrom(const QJsonValue &json);

// Writes the key only when the value is present.
void putText(QJsonObject &object, const QString &key, const std::optional<QString> &value);
void putUuid(QJsonObject &object, const QString &key, const std::optional<QUuid> &value);

// Reads a key that must be present (a null counts as present and is left to `read`); errors name
// the key.
void required(const QJsonObject &object, const QString &key, const std::function<void(const QJsonValue &)> &read);
// Reads a key that may be absent or null; `read` runs only for another value.
void optional(const QJsonObject &object, const QString &key, const std::function<void(const QJsonValue &)> &read);

} // namespace BackupCoding
