#pragma once

#include "app/model/JsonCoding.h"
#include "app/model/RawValue.h"

#include <QHashFunctions>
#include <QString>

// What the App Store does with a version once it is approved. Only derived from a target's stored
// text, never encoded on its own.
enum class AppStoreReleaseMode {
    manual,
    automatic,
    scheduled,
};

QString rawValue(AppStoreReleaseMode value);
template <> std::optional<AppStoreReleaseMode> fromRaw<AppStoreReleaseMode>(QStringView text);
template <> const QList<AppStoreReleaseMode> &allCases<AppStoreReleaseMode>();

inline size_t qHash(AppStoreReleaseMode value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}
