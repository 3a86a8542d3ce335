#pragma once

#include "app/model/JsonCoding.h"
#include "app/model/RawValue.h"

#include <QHashFunctions>
#include <QString>

// How an iOS build is signed: by the build tools, or with a certificate and profile the user
// supplies.
enum class ReleaseSigning {
    automatic,
    manual,
};

QString rawValue(ReleaseSigning value);
template <> std::optional<ReleaseSigning> fromRaw<ReleaseSigning>(QStringView text);
template <> const QList<ReleaseSigning> &allCases<ReleaseSigning>();

QJsonValue toJson(ReleaseSigning value);
void fromJson(const QJsonValue &json, ReleaseSigning &out);

inline size_t qHash(ReleaseSigning value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}
