/*
 * Turns plain values into row JSON and back, as the helpers that the PersistentColumn
 * specialisations call. A reading function first checks the JSON type and throws JsonDecodeError
 * on a mismatch, so the caller can mark that one property as unreadable and keep the rest of the
 * row. The map pair reuses the identifier pair for its values.
 */
#include "app/model/PersistentCoding.h"

#include "app/model/JsonInteger.h"

#include <QTimeZone>

namespace PersistentCoding {

QJsonValue uuid(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces);
}

QUuid uuidFrom(const QJsonValue &json)
{
    if (!json.isString())
        throw JsonDecodeError(QStringLiteral("expected an identifier"));
    const QUuid id = QUuid::fromString(json.toString());
    // QUuid::fromString gives the null id both for malformed text and for the written-out null id,
    // so the text itself decides which of the two it was.
    if (id.isNull() && json.toString() != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        throw JsonDecodeError(QStringLiteral("not an identifier"));
    return id;
}

QJsonValue date(const QDateTime &when)
{
    return QJsonValue(when.toMSecsSinceEpoch());
}

QDateTime dateFrom(const QJsonValue &json)
{
    if (!json.isDouble())
        throw JsonDecodeError(QStringLiteral("expected a date"));
    return QDateTime::fromMSecsSinceEpoch(json.toInteger(), Qt::UTC);
}

QJsonValue bytes(const QByteArray &data)
{
    return QString::fromLatin1(data.toBase64());
}

QByteArray bytesFrom(const QJsonValue &json)
{
    if (!json.isString())
        throw JsonDecodeError(QStringLiteral("expected Base64 text"));
    // Without the abort option Qt skips characters outside the alphabet, and damaged text would
    // decode to wrong bytes without an error.
    auto decoded = QByteArray::fromBase64Encoding(json.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw JsonDecodeError(QStringLiteral("not Base64"));
    return *decoded;
}

QJsonValue integer(qint64 number)
{
    return QJsonValue(number);
}

qint64 integerFrom(const QJsonValue &json)
{
    if (!json.isDouble())
        throw JsonDecodeError(QStringLiteral("expected an integer"));
    // A 64-bit integer such as 9007199254740993 has no exact double, so one that the JSON holds as
    // an integer is taken from the variant. Other numbers must pass JsonInteger::read.
    const QVariant variant = json.toVariant();
    if (variant.typeId() == QMetaType::LongLong || variant.typeId() == QMetaType::Int)
        return variant.toLongLong();
    const auto number = JsonInteger::read(json);
    if (!number)
        throw JsonDecodeError(QStringLiteral("expected a whole number"));
    return *number;
}

QJsonValue uuidMap(const QMap<QString, QUuid> &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), uuid(it.value()));
    return object;
}

QMap<QString, QUuid> uuidMapFrom(const QJsonValue &json)
{
    if (!json.isObject())
        throw JsonDecodeError(QStringLiteral("expected an object"));
    QMap<QString, QUuid> map;
    const QJsonObject object = json.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        map.insert(it.key(), uuidFrom(it.value()));
    return map;
}

} // namespace PersistentCoding
