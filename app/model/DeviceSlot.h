#pragma once

#include "app/model/Orientation.h"
#include "app/model/ScreenshotSize.h"
#include "app/model/TargetPlatform.h"

// One device row of the screenshots tab: the platform, the store size its pictures are made at
// (`baseSize.id` names the device folder) and the orientation taken for a picture whose size
// cannot be read.
struct DeviceSlot
{
    TargetPlatform platform = TargetPlatform::ios;
    ScreenshotSize baseSize;
    Orientation orientation = Orientation::portrait;

    friend bool operator==(const DeviceSlot &, const DeviceSlot &) = default;
};
