#pragma once

#include "app/model/LocaleCode.h"

#include <QHashFunctions>
#include <QString>

// The key of one store slot: the store's own name of the set (an App Store display type such as
// "APP_IPHONE_67", or a Google Play image type such as "phoneScreenshots") and the locale.
struct StoreSlot
{
    QString slot;
    LocaleCode locale;

    friend bool operator==(const StoreSlot &, const StoreSlot &) = default;
};

inline size_t qHash(const StoreSlot &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.slot, key.locale.rawValue);
}
