#pragma once

#include "app/model/Orientation.h"
#include "app/model/ScreenshotSize.h"
#include "app/model/TargetPlatform.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

class Project;

// How many screenshots a store takes per device and language: the App Store 10, Google Play 8.
struct StoreScreenLimit
{
    static constexpr int appStore = 10;
    static constexpr int googlePlay = 8;

    static constexpr int of(PlatformFamily family) { return family == PlatformFamily::apple ? appStore : googlePlay; }
    static int of(TargetPlatform platform) { return of(family(platform)); }
    // The most screens a project can fill: the App Store's limit when it targets any App Store
    // platform (or none at all), Google Play's when it targets only Google Play platforms.
    static int of(const Project &project);
};

// One device row of the screenshots tab: the platform, the store size its pictures are made at
// (`baseSize.id` names the device folder), that size turned to the slot's orientation, and the
// orientation the project shows the device in.
struct DeviceSlot
{
    TargetPlatform platform = TargetPlatform::ios;
    ScreenshotSize baseSize;
    ScreenshotSize orientedSize;
    Orientation orientation = Orientation::portrait;

    // The platform's raw value, "-" and the size id ("ios-iphone"); the same for both orientations.
    QString id() const;

    // The slot of a platform shown in `orientation`.
    static DeviceSlot make(TargetPlatform platform, Orientation orientation);

    // The project's slots: its available platforms (Google Play's only while "enable_google" is
    // on), Apple platforms first in declaration order, each in the project's orientation for it.
    static QList<DeviceSlot> slots(const Project &project);

    friend bool operator==(const DeviceSlot &, const DeviceSlot &) = default;
};

size_t qHash(const DeviceSlot &slot, size_t seed = 0) noexcept;
