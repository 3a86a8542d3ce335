/*
 * Holds the table of preview forms by platform, picks the size a video should have and words the
 * rule shown for a device. The order of the sizes in the table matters, because the choice takes
 * the first that fits.
 */
#include "app/model/AppPreviewSpec.h"

#include <QCoreApplication>
#include <QStringList>

AppPreviewSpec::PixelSize AppPreviewSpec::expectedSize(
    bool forLandscape, const QList<PixelSize> &sizes, bool landscapeOnly)
{
    // A landscape-only device overrides the video's own orientation: an upright video for the Mac
    // still gets 1920 by 1080.
    const bool wantLandscape = forLandscape || landscapeOnly;
    for (const PixelSize &size : sizes) {
        // A square size counts as upright, matching isLandscape, which needs the width to be
        // larger.
        if (wantLandscape ? size.isLandscape() : size.height >= size.width)
            return size;
    }
    // An empty list gives 0 by 0 instead of reading a missing element.
    return sizes.isEmpty() ? PixelSize {} : sizes.first();
}

std::optional<AppPreviewSpec> AppPreviewSpec::spec(TargetPlatform platform)
{
    // Upright comes first, so it also leads in the summary text.
    const QList<PixelSize> phone {{886, 1920}, {1920, 886}};
    switch (platform) {
    case TargetPlatform::ios:
        return AppPreviewSpec {QStringLiteral("IPHONE_67"), phone, false};
    case TargetPlatform::iphoneDuo:
        return AppPreviewSpec {QStringLiteral("IPHONE_DUO"), phone, false};
    case TargetPlatform::ipados:
        return AppPreviewSpec {QStringLiteral("IPAD_PRO_3GEN_129"), {{1200, 1600}, {1600, 1200}}, false};
    case TargetPlatform::macos:
        return AppPreviewSpec {QStringLiteral("DESKTOP"), {{1920, 1080}}, true};
    case TargetPlatform::tvos:
        return AppPreviewSpec {QStringLiteral("APPLE_TV"), {{1920, 1080}}, true};
    case TargetPlatform::visionos:
        return AppPreviewSpec {QStringLiteral("APPLE_VISION_PRO"), {{3840, 2160}}, true};
    // Listed one by one without a default, so the compiler can warn when a new platform is not
    // handled.
    case TargetPlatform::watchos:
    case TargetPlatform::android:
    case TargetPlatform::androidTablet:
    case TargetPlatform::chromeOS:
        break;
    }
    return std::nullopt;
}

QString AppPreviewSpec::sizeText(PixelSize size)
{
    return QString::number(size.width) + QChar(0x00D7) + QString::number(size.height);
}

QString AppPreviewSpec::summary() const
{
    QStringList texts;
    for (const PixelSize &size : sizes)
        texts << sizeText(size);
    const QString joined = texts.join(QCoreApplication::translate("AppPreviewSpec", " or "));
    //: %1 the accepted sizes, %2 the most previews per device
    return QCoreApplication::translate("AppPreviewSpec", "%1 \u00B7 15 to 30 s \u00B7 up to 500 MB \u00B7 %2 max")
        .arg(joined)
        .arg(maxPreviews);
}
