#pragma once

#include "app/model/JsonCoding.h"
#include "app/model/RawValue.h"

#include <QHashFunctions>
#include <QString>

// What starts the release workflow: pushing a version tag, or every push or merge to the default
// branch.
enum class ReleaseTrigger {
    tag,
    mainPush,
};

QString rawValue(ReleaseTrigger value);
template <> std::optional<ReleaseTrigger> fromRaw<ReleaseTrigger>(QStringView text);
template <> const QList<ReleaseTrigger> &allCases<ReleaseTrigger>();

QJsonValue toJson(ReleaseTrigger value);
void fromJson(const QJsonValue &json, ReleaseTrigger &out);

inline size_t qHash(ReleaseTrigger value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}
