/*
 * Edits a project's platform list and answers which orientation each platform's screenshots use.
 * Adding only extends the list, while removing also clears what is stored under the platform: its
 * orientation, its entries in the style map, its folders on disk and its publish-manifest marks.
 * Orientation is resolved in steps, from fixed platforms through the stored choice to the default.
 * Callers can ask platformHasContent before removePlatform, which itself does not check for
 * content.
 */
#include "app/model/ProjectPlatforms.h"

#include "app/model/MediaFiles.h"
#include "app/model/Project.h"
#include "app/model/PublishManifest.h"
#include "app/model/ScreenFiles.h"

namespace ProjectPlatforms {

void addPlatform(Project &project, TargetPlatform platform, const QDateTime &now)
{
    if (project.platforms().contains(platform))
        return;
    // Changed on a copy and set back whole, because the project is only altered through its
    // setters.
    QList<TargetPlatform> platforms = project.platforms();
    platforms.append(platform);
    project.setPlatforms(platforms);
    project.setUpdatedAt(now);
}

bool removePlatform(Project &project, const QString &projectFolder, TargetPlatform platform, const QDateTime &now)
{
    if (!project.platforms().contains(platform) || project.platforms().size() < 2)
        return false;
    QList<TargetPlatform> platforms = project.platforms();
    platforms.removeAll(platform);
    project.setPlatforms(platforms);

    if (auto orientations = project.platformOrientations()) {
        orientations->remove(platform);
        project.setPlatformOrientations(orientations->isEmpty() ? std::nullopt : orientations);
    }
    if (auto styles = project.templateOverridesByDeviceScreen()) {
        // The bar closes the platform's name, so a platform whose raw value merely begins with
        // this one keeps its styles.
        const QString prefix = rawValue(platform) + QLatin1Char('|');
        styles->removeIf([&prefix](const auto &it) { return it.key().startsWith(prefix); });
        project.setTemplateOverridesByDeviceScreen(styles->isEmpty() ? std::nullopt : styles);
    }
    ScreenFiles::removePlatformFolders(projectFolder, platform);
    PublishManifest::mark(projectFolder, platform, std::nullopt);
    project.setUpdatedAt(now);
    return true;
}

bool platformHasContent(const Project &project, const QString &projectFolder, TargetPlatform platform)
{
    // Only styles keyed to this platform count here; the project-wide style and a stored
    // orientation do not.
    if (const auto &styles = project.templateOverridesByDeviceScreen()) {
        const QString prefix = rawValue(platform) + QLatin1Char('|');
        for (const QString &key : styles->keys()) {
            if (key.startsWith(prefix))
                return true;
        }
    }
    // Media folders go by the id of the screenshot size, whereas style keys go by the platform's
    // raw value.
    const QString device = screenshotSize(platform).id;
    for (const LocaleCode &locale : project.locales()) {
        if (!MediaFiles::sourceScreenshotFiles(projectFolder, device, locale).isEmpty()
            || !MediaFiles::previewFiles(projectFolder, device, locale).isEmpty())
            return true;
    }
    return false;
}

Orientation defaultOrientation(TargetPlatform platform)
{
    switch (platform) {
    case TargetPlatform::ios:
    case TargetPlatform::iphoneDuo:
    case TargetPlatform::android:
    case TargetPlatform::watchos:
        return Orientation::portrait;
    case TargetPlatform::ipados:
    case TargetPlatform::macos:
    case TargetPlatform::tvos:
    case TargetPlatform::visionos:
    case TargetPlatform::androidTablet:
    case TargetPlatform::chromeOS:
        return Orientation::landscape;
    }
    // Reached only by a value outside the enumerators. With no default label above, compilers can
    // warn when a new platform is left out.
    return Orientation::portrait;
}

Orientation orientation(const Project &project, TargetPlatform platform)
{
    // The two fixed platforms come before the lookup because setOrientation stores a choice for
    // them as well.
    if (platform == TargetPlatform::watchos)
        return Orientation::portrait;
    if (platform == TargetPlatform::visionos)
        return Orientation::landscape;
    if (const auto &stored = project.platformOrientations()) {
        const auto it = stored->constFind(platform);
        if (it != stored->cend())
            return *it;
    }
    return defaultOrientation(platform);
}

void setOrientation(Project &project, Orientation orientation, TargetPlatform platform)
{
    // Starts from the existing choices, or an empty map when there are none, so other platforms
    // keep theirs.
    auto stored = project.platformOrientations().value_or(QMap<TargetPlatform, Orientation> {});
    stored.insert(platform, orientation);
    project.setPlatformOrientations(stored);
}

bool hasIPhoneOrIPad(const Project &project)
{
    const QList<TargetPlatform> &platforms = project.platforms();
    return platforms.contains(TargetPlatform::ios) || platforms.contains(TargetPlatform::iphoneDuo)
        || platforms.contains(TargetPlatform::ipados);
}

} // namespace ProjectPlatforms
