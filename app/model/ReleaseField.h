#pragma once

#include "app/model/RawValue.h"

#include <QString>

// The two per-release texts, as the release editor names them. Their identity is the raw value.
enum class ReleaseField {
    whatsNew,
    promoText,
};

QString rawValue(ReleaseField field);
template <> std::optional<ReleaseField> fromRaw<ReleaseField>(QStringView text);
template <> const QList<ReleaseField> &allCases<ReleaseField>();
