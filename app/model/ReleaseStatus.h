#pragma once

#include "app/model/JsonCoding.h"
#include "app/model/RawValue.h"

#include <QHashFunctions>
#include <QString>

// Where a release stands in its workflow.
enum class ReleaseStatus {
    draft,
    rendered,
    uploadedToASC,
    uploadedToPlay,
    live,
    released,
};

QString rawValue(ReleaseStatus value);
template <> std::optional<ReleaseStatus> fromRaw<ReleaseStatus>(QStringView text);
template <> const QList<ReleaseStatus> &allCases<ReleaseStatus>();

QJsonValue toJson(ReleaseStatus value);
void fromJson(const QJsonValue &json, ReleaseStatus &out);

// The text of the releases tab's status badge and menu ("Uploaded to ASC", ...).
QString label(ReleaseStatus status);

inline size_t qHash(ReleaseStatus value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}
