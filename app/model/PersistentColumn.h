#pragma once

#include "app/model/PersistentCoding.h"

#include <optional>
#include <type_traits>

// How one persisted property of a given type is written into a row and read back. Plain values
// (identifiers, dates, bytes, 64-bit integers) go through PersistentCoding; every other type
// through its own toJson/fromJson overloads. A type that is stored differently specialises this
// next to the class that stores it.
template <typename T> struct PersistentColumn
{
    static QJsonValue encode(const T &value) { return toJson(value); }
    static T decode(const QJsonValue &json) { return fromJson<T>(json); }
};

template <> struct PersistentColumn<QUuid>
{
    static QJsonValue encode(const QUuid &value) { return PersistentCoding::uuid(value); }
    static QUuid decode(const QJsonValue &json) { return PersistentCoding::uuidFrom(json); }
};

template <> struct PersistentColumn<QDateTime>
{
    static QJsonValue encode(const QDateTime &value) { return PersistentCoding::date(value); }
    static QDateTime decode(const QJsonValue &json) { return PersistentCoding::dateFrom(json); }
};

template <> struct PersistentColumn<QByteArray>
{
    static QJsonValue encode(const QByteArray &value) { return PersistentCoding::bytes(value); }
    static QByteArray decode(const QJsonValue &json) { return PersistentCoding::bytesFrom(json); }
};

template <> struct PersistentColumn<qint64>
{
    static QJsonValue encode(qint64 value) { return PersistentCoding::integer(value); }
    static qint64 decode(const QJsonValue &json) { return PersistentCoding::integerFrom(json); }
};

template <> struct PersistentColumn<QMap<QString, QUuid>>
{
    static QJsonValue encode(const QMap<QString, QUuid> &value) { return PersistentCoding::uuidMap(value); }
    static QMap<QString, QUuid> decode(const QJsonValue &json) { return PersistentCoding::uuidMapFrom(json); }
};

namespace PersistentCoding {

// Writes one property under `key`; an absent optional removes the key.
template <typename T> void writeColumn(QJsonObject &row, const QString &key, const T &value)
{
    row.insert(key, PersistentColumn<T>::encode(value));
}

template <typename T> void writeColumn(QJsonObject &row, const QString &key, const std::optional<T> &value)
{
    put(row, key, value, [](const T &v) { return PersistentColumn<T>::encode(v); });
}

// Reads one stored value into `slot` (throws JsonDecodeError).
template <typename T> void readColumn(const QJsonValue &json, T &slot)
{
    slot = PersistentColumn<T>::decode(json);
}

template <typename T> void readColumn(const QJsonValue &json, std::optional<T> &slot)
{
    slot = PersistentColumn<T>::decode(json);
}

} // namespace PersistentCoding
