/*
 * Maps each profile kind to its stored text and back, with rawValue as the single source of the
 * spelling.
 */
#include "app/secrets/AppleProfileKind.h"

QString rawValue(AppleProfileKind kind)
{
    switch (kind) {
    case AppleProfileKind::ios:
        return QStringLiteral("ios");
    case AppleProfileKind::mac:
        return QStringLiteral("mac");
    case AppleProfileKind::tv:
        return QStringLiteral("tv");
    }
    return {};
}

template <> std::optional<AppleProfileKind> fromRaw<AppleProfileKind>(QStringView text)
{
    // Compares exactly, case included: "ios" gives the kind, while "iOS" or an unknown text gives
    // nothing instead of a default.
    for (const AppleProfileKind kind : allCases<AppleProfileKind>()) {
        if (rawValue(kind) == text)
            return kind;
    }
    return std::nullopt;
}

template <> const QList<AppleProfileKind> &allCases<AppleProfileKind>()
{
    static const QList<AppleProfileKind> cases {AppleProfileKind::ios, AppleProfileKind::mac, AppleProfileKind::tv};
    return cases;
}
