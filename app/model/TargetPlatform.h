#pragma once

#include "app/model/JsonCoding.h"
#include "app/model/RawValue.h"
#include "app/model/ScreenshotSize.h"

#include <QHashFunctions>
#include <QString>

// One device slot of a store listing. Declaration order is the order of allCases.
enum class TargetPlatform {
    ios,
    iphoneDuo,
    ipados,
    macos,
    watchos,
    tvos,
    visionos,
    android,
    androidTablet,
    chromeOS,
};

// The store a platform is published to: App Store (apple) or Google Play (google).
enum class PlatformFamily {
    apple,
    google,
};

QString rawValue(TargetPlatform platform);
template <> std::optional<TargetPlatform> fromRaw<TargetPlatform>(QStringView text);
template <> const QList<TargetPlatform> &allCases<TargetPlatform>();

QString displayName(TargetPlatform platform);
// Name of the symbol shown for the platform (mapped to our own icons by the UI).
QString sfSymbol(TargetPlatform platform);
ScreenshotSize screenshotSize(TargetPlatform platform);
PlatformFamily family(TargetPlatform platform);

QJsonValue toJson(TargetPlatform platform);
void fromJson(const QJsonValue &json, TargetPlatform &out);

inline size_t qHash(TargetPlatform platform, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(platform), seed);
}

QString rawValue(PlatformFamily family);
template <> std::optional<PlatformFamily> fromRaw<PlatformFamily>(QStringView text);

QJsonValue toJson(PlatformFamily family);
void fromJson(const QJsonValue &json, PlatformFamily &out);

inline size_t qHash(PlatformFamily family, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(family), seed);
}
