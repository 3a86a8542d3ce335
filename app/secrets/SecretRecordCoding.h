#pragma once

#include "app/core/SecretRead.h"
#include "app/model/JsonCoding.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUuid>
#include <optional>

// The coding shared by the records kept as JSON in a keyring slot (keystores, tokens, signing
// files): compact JSON bytes, and dates as seconds since 2001-01-01 00:00:00 UTC.
namespace SecretRecordCoding {

// The slot's secret bytes (a legacy copy is moved across): found, none, or the keyring cannot tell.
SecretRead<QByteArray> secret(const QUuid &slot);

// The record kept in a slot. None only when the keyring answered that the slot is empty. Bytes
// that are not JSON, or not of T's shape, are a record the program cannot read: that answers
// "cannot tell" (`failed`), never none, so nobody takes a damaged record for a free slot and
// writes over it.
template <typename T> SecretRead<T> decode(const SecretRead<QByteArray> &bytes)
{
    if (!bytes.isFound())
        return bytes.template withoutValueAs<T>();
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.value(), &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject())
        return SecretRead<T>::cannotTell(SecretStore::Status::failed);
    try {
        return SecretRead<T>::found(fromJson<T>(document.object()));
    } catch (const JsonDecodeError &) {
        return SecretRead<T>::cannotTell(SecretStore::Status::failed);
    }
}
template <typename T> SecretRead<T> read(const QUuid &slot)
{
    return decode<T>(secret(slot));
}

// Stores the record's compact JSON as the slot's secret; throws SecretStoreError.
void save(const QJsonValue &record, const QUuid &slot);

double secondsSinceReference(const QDateTime &date);
// The date a stored number of seconds stands for; throws JsonDecodeError naming `key` when the
// value is not a finite number.
QDateTime dateFromSeconds(const QJsonValue &value, const QString &key);

} // namespace SecretRecordCoding
