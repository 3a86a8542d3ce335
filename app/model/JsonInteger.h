#pragma once

#include <QJsonValue>
#include <QtGlobal>
#include <optional>

// JSON numbers arrive as doubles. Whole numbers are read here only: a fraction, or a value outside
// the target type's range (1e300), reads as the wrong type instead of converting undefinedly.
namespace JsonInteger {

std::optional<qint64> read(const QJsonValue &value);
std::optional<int> readInt(const QJsonValue &value);

} // namespace JsonInteger
