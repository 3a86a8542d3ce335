#pragma once

#include "app/model/JsonCoding.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QUuid>
#include <optional>

// How the persistent store writes the plain values of the five persistent classes into a row's
// JSON: identifiers as lower-case text, dates as milliseconds since 1970 (exact, no time zone),
// bytes as Base64, 64-bit integers as JSON integers. Kept in a namespace of its own so the
// project's other JSON formats (backups, exports) stay free to choose theirs.
namespace PersistentCoding {

QJsonValue uuid(const QUuid &id);
QUuid uuidFrom(const QJsonValue &json); // throws JsonDecodeError

QJsonValue date(const QDateTime &when);
QDateTime dateFrom(const QJsonValue &json);

QJsonValue bytes(const QByteArray &data);
QByteArray bytesFrom(const QJsonValue &json);

QJsonValue integer(qint64 number);
qint64 integerFrom(const QJsonValue &json);

QJsonValue uuidMap(const QMap<QString, QUuid> &map);
QMap<QString, QUuid> uuidMapFrom(const QJsonValue &json);

// Writes `value` under `key`, or removes the key when the value is absent.
template <typename T, typename Encode>
void put(QJsonObject &object, const QString &key, const std::optional<T> &value, Encode encode)
{
    if (value)
        object.insert(key, encode(*value));
    else
        object.remove(key);
}

} // namespace PersistentCoding
