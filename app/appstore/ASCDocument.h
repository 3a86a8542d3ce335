#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <cmath>
#include <limits>
#include <optional>

// Reading App Store Connect's JSON:API answers: a value counts only when present and of the
// expected JSON type; anything else reads as missing, and each operation decides what a
// missing piece means.
namespace ASCDocument {

// The answer as JSON; throws ASCAPI::InvalidJSON when the body is not JSON.
QJsonValue parse(const QByteArray &body);

// An answer body as UTF-8 text (for error details), or empty when it is not valid UTF-8.
QString utf8OrEmpty(const QByteArray &body);

inline std::optional<QJsonObject> object(const QJsonValue &value)
{
    return value.isObject() ? std::optional(value.toObject()) : std::nullopt;
}

inline std::optional<QJsonObject> object(const QJsonObject &object, QLatin1StringView key)
{
    return ASCDocument::object(object.value(key));
}

inline std::optional<QString> string(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// The array under `key`; empty when it is missing or not an array.
inline QJsonArray arrayOrEmpty(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isArray() ? value.toArray() : QJsonArray();
}

// A whole number; 2.5 or a text is missing.
inline std::optional<qint64> integer(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::floor(number) || std::fabs(number) > 9.007199254740992e15)
        return std::nullopt;
    return qint64(number);
}

inline std::optional<double> number(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? std::optional(value.toDouble()) : std::nullopt;
}

// An array whose every element is an object; missing when any element is not.
inline std::optional<QJsonArray> objectArray(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return std::nullopt;
    }
    return array;
}

// `data` of a list answer: the top level must be an object whose `data` is an array of objects.
inline std::optional<QJsonArray> dataArray(const QJsonValue &document)
{
    const auto top = object(document);
    if (!top)
        return std::nullopt;
    return objectArray(top->value(QLatin1StringView("data")));
}

// `data.id` of a single-resource answer.
inline std::optional<QString> dataID(const QJsonValue &document)
{
    const auto top = object(document);
    if (!top)
        return std::nullopt;
    const auto data = object(*top, QLatin1StringView("data"));
    if (!data)
        return std::nullopt;
    return string(*data, QLatin1StringView("id"));
}

// The id of the first resource in `data` whose attribute `key` matches `value`.
inline std::optional<QString> idWhereAttribute(
    const QJsonArray &data, QLatin1StringView key, const QString &value, Qt::CaseSensitivity sensitivity)
{
    for (const QJsonValue &element : data) {
        const QJsonObject resource = element.toObject();
        const auto attributes = object(resource, QLatin1StringView("attributes"));
        const auto found = attributes ? string(*attributes, key) : std::nullopt;
        const auto id = string(resource, QLatin1StringView("id"));
        if (found && id && found->compare(value, sensitivity) == 0)
            return id;
    }
    return std::nullopt;
}

// A JSON:API resource identifier object: {"type": …, "id": …}.
inline QJsonObject identifier(const QString &type, const QString &id)
{
    return QJsonObject {{QStringLiteral("type"), type}, {QStringLiteral("id"), id}};
}

// A relationship member: {"data": {"type": …, "id": …}}.
inline QJsonObject relationship(const QString &type, const QString &id)
{
    return QJsonObject {{QStringLiteral("data"), identifier(type, id)}};
}

} // namespace ASCDocument
