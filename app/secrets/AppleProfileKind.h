#pragma once

#include "app/model/RawValue.h"

#include <QString>

// The kind of an Apple provisioning profile: it picks the profile type at App Store Connect and
// the keyring slot the profile is kept in.
enum class AppleProfileKind {
    ios,
    mac,
    tv,
};

QString rawValue(AppleProfileKind kind);
template <> std::optional<AppleProfileKind> fromRaw<AppleProfileKind>(QStringView text);
template <> const QList<AppleProfileKind> &allCases<AppleProfileKind>();
