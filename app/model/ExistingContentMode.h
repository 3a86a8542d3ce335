#pragma once

#include "app/model/RawValue.h"

#include <QString>

// What a publish does with content a store already holds: send only what changed, add to it,
// or replace it.
enum class ExistingContentMode {
    changedOnly,
    append,
    replace,
};

QString rawValue(ExistingContentMode mode);
template <> std::optional<ExistingContentMode> fromRaw<ExistingContentMode>(QStringView text);
template <> const QList<ExistingContentMode> &allCases<ExistingContentMode>();
