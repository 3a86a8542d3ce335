#pragma once

#include "app/model/RawValue.h"

#include <QHashFunctions>
#include <QString>

// What an upload does at one position of a store slot.
enum class ScreenAction {
    keep, // leave the live screenshot; upload nothing
    replace, // delete the live screenshot and upload the local one
    add, // upload the local one; nothing to delete
    remove, // delete the live screenshot; upload nothing
    resend, // delete and upload again although equal, so the slot keeps its order
    skip, // the local screenshot is not sent
};

QString rawValue(ScreenAction action);
template <> std::optional<ScreenAction> fromRaw<ScreenAction>(QStringView text);
template <> const QList<ScreenAction> &allCases<ScreenAction>();

inline size_t qHash(ScreenAction action, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(action), seed);
}
