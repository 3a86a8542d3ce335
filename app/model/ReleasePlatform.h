#pragma once

#include "app/model/JsonCoding.h"
#include "app/model/RawValue.h"

#include <QHashFunctions>
#include <QString>

// The app platform of a release target or local release source: an Xcode build for Apple's stores
// or a Gradle build for Google Play.
enum class ReleasePlatform {
    ios,
    android,
};

QString rawValue(ReleasePlatform value);
template <> std::optional<ReleasePlatform> fromRaw<ReleasePlatform>(QStringView text);
template <> const QList<ReleasePlatform> &allCases<ReleasePlatform>();

QJsonValue toJson(ReleasePlatform value);
void fromJson(const QJsonValue &json, ReleasePlatform &out);

inline size_t qHash(ReleasePlatform value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}
