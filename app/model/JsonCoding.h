#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

// Stored JSON (projects, backups) that does not have the shape its type expects. The text is
// for the log; callers decide what the user is told.
class JsonDecodeError : public std::runtime_error
{
public:
    explicit JsonDecodeError(const QString &what)
        : std::runtime_error(what.toStdString())
    { }
};

// Every value type of the model encodes with an overload `QJsonValue toJson(const T &)` and
// decodes with `void fromJson(const QJsonValue &, T &)`, which throws JsonDecodeError. The
// generic containers below build on those overloads (found by argument-dependent lookup).

inline QJsonValue toJson(const QString &text)
{
    return text;
}
void fromJson(const QJsonValue &json, QString &out);

inline QJsonValue toJson(int number)
{
    return number;
}
void fromJson(const QJsonValue &json, int &out);

inline QJsonValue toJson(bool flag)
{
    return flag;
}
void fromJson(const QJsonValue &json, bool &out);

// A set of texts is an array; written sorted so the same set always gives the same bytes.
QJsonValue toJson(const QSet<QString> &texts);
void fromJson(const QJsonValue &json, QSet<QString> &out);

template <typename T> T fromJson(const QJsonValue &json)
{
    T out {};
    fromJson(json, out);
    return out;
}

template <typename T> QJsonValue toJson(const QList<T> &items)
{
    QJsonArray array;
    for (const T &item : items)
        array.append(toJson(item));
    return array;
}

template <typename T> void fromJson(const QJsonValue &json, QList<T> &out)
{
    if (!json.isArray())
        throw JsonDecodeError(QStringLiteral("expected an array"));
    const QJsonArray array = json.toArray();
    QList<T> items;
    items.reserve(array.size());
    for (const QJsonValue &element : array)
        items.append(fromJson<T>(element));
    out = std::move(items);
}

// Maps keyed by plain text are JSON objects.
template <typename V> QJsonValue toJson(const QMap<QString, V> &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), toJson(it.value()));
    return object;
}

template <typename V> void fromJson(const QJsonValue &json, QMap<QString, V> &out)
{
    if (!json.isObject())
        throw JsonDecodeError(QStringLiteral("expected an object"));
    const QJsonObject object = json.toObject();
    QMap<QString, V> map;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        try {
            map.insert(it.key(), fromJson<V>(it.value()));
        } catch (const JsonDecodeError &error) {
            throw JsonDecodeError(it.key() + QStringLiteral(": ") + QString::fromUtf8(error.what()));
        }
    }
    out = std::move(map);
}

namespace JsonCoding {

// A key that must be present; the error names the key.
template <typename T> void readRequired(const QJsonObject &object, const QString &key, T &out)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        throw JsonDecodeError(QStringLiteral("missing key \"%1\"").arg(key));
    try {
        fromJson(*it, out);
    } catch (const JsonDecodeError &error) {
        throw JsonDecodeError(key + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }
}

// A key that may be absent (or null); a present value of the wrong kind still fails.
template <typename T> void readOptional(const QJsonObject &object, const QString &key, std::optional<T> &out)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull()) {
        out.reset();
        return;
    }
    T value {};
    readRequired(object, key, value);
    out = std::move(value);
}

template <typename T> void writeOptional(QJsonObject &object, const QString &key, const std::optional<T> &value)
{
    if (value)
        object.insert(key, toJson(*value));
}

} // namespace JsonCoding
