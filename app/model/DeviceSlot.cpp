/*
 * Derives a project's screenshot rows and its screen limit from its platforms. Each slot starts
 * from the platform's store size, which is then turned to the orientation the project shows that
 * platform in.
 */
#include "app/model/DeviceSlot.h"

#include "app/model/Project.h"
#include "app/model/ProjectPlatforms.h"

#include <algorithm>

int StoreScreenLimit::of(const Project &project)
{
    const QList<TargetPlatform> platforms = project.platforms();
    // all_of is true for an empty list, so without the emptiness test a project with no platforms
    // would get Google Play's 8 instead of 10. One Apple platform among Google ones also gives 10.
    const bool onlyGoogle = !platforms.isEmpty()
        && std::all_of(platforms.cbegin(), platforms.cend(),
            [](TargetPlatform p) { return family(p) == PlatformFamily::google; });
    return onlyGoogle ? googlePlay : appStore;
}

QString DeviceSlot::id() const
{
    return rawValue(platform) + u'-' + baseSize.id;
}

DeviceSlot DeviceSlot::make(TargetPlatform platform, Orientation orientation)
{
    DeviceSlot slot;
    slot.platform = platform;
    slot.baseSize = screenshotSize(platform);
    slot.orientation = orientation;
    slot.orientedSize = slot.baseSize;
    // Turned exactly when the orientation and the size's own shape disagree.
    const bool landscape = orientation == Orientation::landscape;
    // A 1000 × 2000 base is not wide, so landscape swaps it to 2000 × 1000 and portrait leaves it
    // alone. A square size counts as not wide, and swapping it changes nothing.
    const bool wide = slot.baseSize.height < slot.baseSize.width;
    if (landscape != wide)
        std::swap(slot.orientedSize.width, slot.orientedSize.height);
    return slot;
}

QList<DeviceSlot> DeviceSlot::slots(const Project &project)
{
    QList<TargetPlatform> platforms = project.availablePlatforms();
    // Declaration order is the row order (Apple first, then phone, tablet, Chromebook).
    std::stable_sort(platforms.begin(), platforms.end(),
        [](TargetPlatform a, TargetPlatform b) { return static_cast<int>(a) < static_cast<int>(b); });
    QList<DeviceSlot> result;
    result.reserve(platforms.size());
    for (TargetPlatform p : platforms)
        result.append(make(p, ProjectPlatforms::orientation(project, p)));
    return result;
}

size_t qHash(const DeviceSlot &slot, size_t seed) noexcept
{
    // Hashes the same four members that the defaulted equality compares, so equal slots hash
    // equally.
    return qHashMulti(seed, rawValue(slot.platform), slot.baseSize, slot.orientedSize, rawValue(slot.orientation));
}
