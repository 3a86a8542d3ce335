#pragma once

#include "app/model/JsonCoding.h"
#include "app/model/RawValue.h"

#include <QHashFunctions>
#include <QString>

// What happens after a build uploads: straight to review or release, to testers only, or nothing
// beyond the upload.
enum class ReleaseSubmission {
    automatic,
    testFlight,
    manual,
};

QString rawValue(ReleaseSubmission value);
template <> std::optional<ReleaseSubmission> fromRaw<ReleaseSubmission>(QStringView text);
template <> const QList<ReleaseSubmission> &allCases<ReleaseSubmission>();

QJsonValue toJson(ReleaseSubmission value);
void fromJson(const QJsonValue &json, ReleaseSubmission &out);

inline size_t qHash(ReleaseSubmission value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}
