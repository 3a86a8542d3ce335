#pragma once

#include "app/model/RawValue.h"

#include <QHashFunctions>
#include <QString>

// The Apple devices a release or a listing copy can be set apart for. `iphone` covers iPhone
// and iPad. The release engine names it ReleaseSwitch::AppleDevice.
enum class AppleDevice {
    iphone,
    mac,
    tv,
    vision,
};

QString rawValue(AppleDevice device);
template <> std::optional<AppleDevice> fromRaw<AppleDevice>(QStringView text);
template <> const QList<AppleDevice> &allCases<AppleDevice>();

// Display title in the user's language: "iPhone and iPad", "Mac", "Apple TV", "Vision Pro".
QString title(AppleDevice device);
// Name of the symbol shown for the device (mapped to our own icons by the UI).
QString sfSymbol(AppleDevice device);

inline size_t qHash(AppleDevice device, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(device), seed);
}

enum class TargetPlatform;
// The Apple devices the platforms ship to, in device order: iphone (for iPhone, iPhone Duo, iPad
// or Apple Watch), mac, tv, vision. The Google platforms add nothing.
QList<AppleDevice> appleDevices(const QList<TargetPlatform> &platforms);
