#pragma once

#include "app/model/JsonCoding.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QUuid>
#include <optional>

// The coding shared by the records kept as JSON in a keyring slot (keystores, tokens, signing
// files): compact JSON bytes, and dates as seconds since 2001-01-01 00:00:00 UTC.
namespace SecretRecordCoding {

// The slot's secret read as a JSON document's object; nothing when the slot is empty or not JSON,
// or when the keyring could not be read.
std::optional<QJsonObject> loadObject(const QUuid &slot);
// The same, but a keyring that could not be read throws SecretStoreError instead of answering
// nothing.
std::optional<QJsonObject> fetchObject(const QUuid &slot);

// The record in a slot's object; nothing when there is none or it is not of T's shape.
template <typename T> std::optional<T> decode(const std::optional<QJsonObject> &object)
{
    if (!object)
        return std::nullopt;
    try {
        return fromJson<T>(*object);
    } catch (const JsonDecodeError &) {
        return std::nullopt;
    }
}

// The slot's record; nothing when it is absent, not JSON or not of T's shape.
template <typename T> std::optional<T> load(const QUuid &slot)
{
    return decode<T>(loadObject(slot));
}
// The same, but a keyring that could not be read throws SecretStoreError.
template <typename T> std::optional<T> fetch(const QUuid &slot)
{
    return decode<T>(fetchObject(slot));
}

// Stores the record's compact JSON as the slot's secret; throws SecretStoreError.
void save(const QJsonValue &record, const QUuid &slot);

double secondsSinceReference(const QDateTime &date);
// The date a stored number of seconds stands for; throws JsonDecodeError naming `key` when the
// value is not a finite number.
QDateTime dateFromSeconds(const QJsonValue &value, const QString &key);

} // namespace SecretRecordCoding
