#pragma once

#include "app/model/RawValue.h"

#include <QHashFunctions>
#include <QString>

// How the local screenshot at one position of a store slot compares with the live one there.
enum class ScreenChange {
    same, // both exist and were judged equal
    changed, // both exist and were judged different
    new_, // a local screenshot with no live one at this position (raw text "new")
    removed, // a live screenshot with no local one at this position
};

QString rawValue(ScreenChange change);
template <> std::optional<ScreenChange> fromRaw<ScreenChange>(QStringView text);
template <> const QList<ScreenChange> &allCases<ScreenChange>();

inline size_t qHash(ScreenChange change, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(change), seed);
}
