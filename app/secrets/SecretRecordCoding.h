#pragma once

#include "app/core/SecretRead.h"
#include "app/secrets/RecordRead.h"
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
// "damaged" (named by `noun`), never none, so nobody takes a damaged record for a free slot and
// writes over it, and never "cannot tell", since the keyring did answer.
template <typename T> RecordRead<T> decode(const SecretRead<QByteArray> &bytes, const QString &noun)
{
    if (!bytes.isFound())
        return RecordRead<T>::from(bytes.template withoutValueAs<T>());
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.value(), &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject())
        return RecordRead<T>::damaged(noun);
    try {
        return RecordRead<T>::found(fromJson<T>(document.object()));
    } catch (const JsonDecodeError &) {
        return RecordRead<T>::damaged(noun);
    }
}
template <typename T> RecordRead<T> read(const QUuid &slot, const QString &noun)
{
    return decode<T>(secret(slot), noun);
}
// The record that kept bytes stand for, when they decode as one.
template <typename T> std::optional<T> decoded(const QByteArray &kept)
{
    const auto read = decode<T>(SecretRead<QByteArray>::found(kept), QString());
    return read.isFound() ? std::optional<T>(read.value()) : std::nullopt;
}

// Copies what the slot holds now to a keyring item of its own beside it ("<slot>.damaged", then
// "<slot>.damaged-2" and so on; an existing copy is never overwritten), so a record that cannot be
// read is not lost when it is replaced. The copy stays in the keyring, never in a file: the bytes
// may hold a password or a token. Nothing is copied when the slot is empty, nor when a copy of the
// same bytes is kept already (a try again after a copy the keyring had not confirmed). Returns the
// copy's account name (empty when nothing was copied); throws SecretStoreError when the keyring
// cannot tell or refuses, SecretWriteUnconfirmed when it did not confirm the copy (which the
// keyring layer looks at again once the keyring answers), and then the caller must not replace the
// record.
QString keepAside(const QUuid &slot);
// Removes every copy kept aside beside the slot: they go with their slot, since a copy may hold
// the slot's token. Throws SecretStoreError when the keyring cannot list or refuses (a copy may
// then stay), SecretWriteUnconfirmed when a removal was not confirmed.
void removeKeptAside(const QUuid &slot);
// Whether a keyring account names a copy kept aside beside the slot.
bool isKeptAsideOf(const QString &account, const QUuid &slot);

// Stores the record's compact JSON as the slot's secret; throws SecretStoreError.
void save(const QJsonValue &record, const QUuid &slot);

double secondsSinceReference(const QDateTime &date);
// The date a stored number of seconds stands for; throws JsonDecodeError naming `key` when the
// value is not a finite number.
QDateTime dateFromSeconds(const QJsonValue &value, const QString &key);

} // namespace SecretRecordCoding
