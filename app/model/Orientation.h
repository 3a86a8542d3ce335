#pragma once

#include "app/model/JsonCoding.h"
#include "app/model/RawValue.h"

#include <QHashFunctions>
#include <QString>

// Whether a project shows a platform's screenshots upright or on their side. The raw text is
// also the identifier.
enum class Orientation {
    portrait,
    landscape,
};

QString rawValue(Orientation orientation);
template <> std::optional<Orientation> fromRaw<Orientation>(QStringView text);
template <> const QList<Orientation> &allCases<Orientation>();

QJsonValue toJson(Orientation orientation);
void fromJson(const QJsonValue &json, Orientation &out);

inline size_t qHash(Orientation orientation, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(orientation), seed);
}
