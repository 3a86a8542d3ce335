/*
 * Turns a platform into the Google Play image types that receive its screenshots, with an empty
 * list for a platform that has none.
 */
#include "app/play/PlayImageTypes.h"

QStringList playImageTypes(TargetPlatform platform)
{
    switch (platform) {
    case TargetPlatform::android:
    case TargetPlatform::chromeOS:
        return {QStringLiteral("phoneScreenshots")};
    case TargetPlatform::androidTablet:
        // Two types, so screenshotGroup sends each tablet file twice.
        return {QStringLiteral("tenInchScreenshots"), QStringLiteral("sevenInchScreenshots")};
    case TargetPlatform::ios:
    case TargetPlatform::iphoneDuo:
    case TargetPlatform::ipados:
    case TargetPlatform::macos:
    case TargetPlatform::watchos:
    case TargetPlatform::tvos:
    case TargetPlatform::visionos:
        break;
    }
    return {};
}
