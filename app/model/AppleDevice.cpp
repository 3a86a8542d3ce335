/*
 * Gives each Apple device its stored text, symbol name and translated title, and reduces a list of
 * platforms to the devices they belong to. Reading a text back searches the list of all cases
 * through rawValue, so a new device has to be added to both.
 */
#include "app/model/AppleDevice.h"

#include "app/model/TargetPlatform.h"

#include <QCoreApplication>
#include <algorithm>

QString rawValue(AppleDevice device)
{
    switch (device) {
    case AppleDevice::iphone:
        return QStringLiteral("iphone");
    case AppleDevice::mac:
        return QStringLiteral("mac");
    case AppleDevice::tv:
        return QStringLiteral("tv");
    case AppleDevice::vision:
        return QStringLiteral("vision");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

template <> std::optional<AppleDevice> fromRaw<AppleDevice>(QStringView text)
{
    for (AppleDevice device : allCases<AppleDevice>()) {
        // The match is exact, case included: "iPhone" gives nothing.
        if (text == rawValue(device))
            return device;
    }
    return std::nullopt;
}

template <> const QList<AppleDevice> &allCases<AppleDevice>()
{
    // Built once and kept for the whole run, so the returned reference stays valid.
    static const QList<AppleDevice> cases {AppleDevice::iphone, AppleDevice::mac, AppleDevice::tv, AppleDevice::vision};
    return cases;
}

QString sfSymbol(AppleDevice device)
{
    switch (device) {
    case AppleDevice::iphone:
        return QStringLiteral("iphone");
    case AppleDevice::mac:
        // Symbol names are separate from the stored texts: the Mac is "mac" there and "macbook"
        // here.
        return QStringLiteral("macbook");
    case AppleDevice::tv:
        return QStringLiteral("appletv");
    case AppleDevice::vision:
        return QStringLiteral("visionpro");
    }
    return {};
}

QString title(AppleDevice device)
{
    switch (device) {
    case AppleDevice::iphone:
        return QCoreApplication::translate("AppleDevice", "iPhone and iPad");
    case AppleDevice::mac:
        return QCoreApplication::translate("AppleDevice", "Mac");
    case AppleDevice::tv:
        return QCoreApplication::translate("AppleDevice", "Apple TV");
    case AppleDevice::vision:
        return QCoreApplication::translate("AppleDevice", "Vision Pro");
    }
    return {};
}

QList<AppleDevice> appleDevices(const QList<TargetPlatform> &platforms)
{
    // True when at least one of the wanted platforms is in the list.
    const auto has = [&platforms](std::initializer_list<TargetPlatform> wanted) {
        return std::any_of(wanted.begin(), wanted.end(), [&platforms](TargetPlatform p) { return platforms.contains(p); });
    };
    QList<AppleDevice> devices;
    // Each device is tested once, so the input's order and duplicates do not matter: tvos, ipados,
    // ios gives iphone, tv.
    if (has({TargetPlatform::ios, TargetPlatform::iphoneDuo, TargetPlatform::ipados, TargetPlatform::watchos}))
        devices.append(AppleDevice::iphone);
    if (has({TargetPlatform::macos}))
        devices.append(AppleDevice::mac);
    if (has({TargetPlatform::tvos}))
        devices.append(AppleDevice::tv);
    if (has({TargetPlatform::visionos}))
        devices.append(AppleDevice::vision);
    return devices;
}
