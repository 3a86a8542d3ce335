/*
 * Strict decoders for the basic JSON kinds: a value of the wrong kind throws instead of being
 * converted, and the output is assigned only after the checks pass.
 */
#include "app/model/JsonCoding.h"

#include <algorithm>
#include <cmath>
#include <limits>

void fromJson(const QJsonValue &json, QString &out)
{
    if (!json.isString())
        throw JsonDecodeError(QStringLiteral("expected a string"));
    out = json.toString();
}

void fromJson(const QJsonValue &json, int &out)
{
    const double number = json.toDouble(std::nan(""));
    // The range is tested before the cast, since converting an out-of-range double to int is
    // undefined. 3.0 is accepted as 3, while 3.5 throws.
    if (!json.isDouble() || std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        throw JsonDecodeError(QStringLiteral("expected a whole number"));
    out = static_cast<int>(number);
}

void fromJson(const QJsonValue &json, bool &out)
{
    if (!json.isBool())
        throw JsonDecodeError(QStringLiteral("expected true or false"));
    out = json.toBool();
}

QJsonValue toJson(const QSet<QString> &texts)
{
    // QSet iterates in no fixed order, hence the sort.
    QStringList sorted(texts.cbegin(), texts.cend());
    std::sort(sorted.begin(), sorted.end());
    return QJsonArray::fromStringList(sorted);
}

void fromJson(const QJsonValue &json, QSet<QString> &out)
{
    QList<QString> items;
    fromJson(json, items);
    // Repeated texts in the array collapse into one entry without an error.
    out = QSet<QString>(items.cbegin(), items.cend());
}
