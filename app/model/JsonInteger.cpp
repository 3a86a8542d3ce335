#include "app/model/JsonInteger.h"

#include <cmath>
#include <limits>

namespace JsonInteger {

std::optional<qint64> read(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 2^63 is exact as a double; every double below it and at least -2^63 fits a qint64.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(number) || number != std::trunc(number) || number < -limit || number >= limit)
        return std::nullopt;
    return qint64(number);
}

std::optional<int> readInt(const QJsonValue &value)
{
    const auto number = read(value);
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*number);
}

} // namespace JsonInteger
