#pragma once

#include "app/model/JsonCoding.h"
#include "app/model/RawValue.h"

#include <QHashFunctions>
#include <QString>

// The two App Store creative-image slots. The raw text is also the identifier and the first
// half of the project's creative-line keys ("header|en-US").
enum class CreativePlacement {
    header,
    searchResults,
};

QString rawValue(CreativePlacement placement);
template <> std::optional<CreativePlacement> fromRaw<CreativePlacement>(QStringView text);
template <> const QList<CreativePlacement> &allCases<CreativePlacement>();

QJsonValue toJson(CreativePlacement placement);
void fromJson(const QJsonValue &json, CreativePlacement &out);

inline size_t qHash(CreativePlacement placement, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(placement), seed);
}
