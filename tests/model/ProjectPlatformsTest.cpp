/*
 * Checks how platforms are added to and removed from a project, and what has to go along with a
 * removed one. Removal spans three places that must stay in step: the project's maps, the media
 * files in its folder and the publish manifest saved there. The tests fill these places, call the
 * function and read all three back. Fixed times passed in by the caller show whether a call
 * counted as a change.
 */
#include "app/model/ProjectPlatforms.h"

#include "MediaTree.h"
#include "app/model/Project.h"
#include "app/model/PublishManifest.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using mediatree::files;
using mediatree::touch;
namespace PP = ProjectPlatforms;

namespace {

const LocaleCode en("en-US");
const QDateTime created = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
// Differs from the creation time, so updatedAt() tells whether an edit was recorded or refused.
const QDateTime later = created.addSecs(60);

std::shared_ptr<Project> makeProject(QList<TargetPlatform> platforms)
{
    return Project::make("Hiker", std::move(platforms), {en, LocaleCode("de-DE")}, en, "", Listing::empty(),
        QUuid::createUuid(), created);
}

void writeManifest(const QString &folder, const QStringList &keys)
{
    // Keys have the form store|platform|locale, such as "asc|ios|en-US". Only the keys matter to
    // these tests, so the entries share one value.
    PublishManifest manifest;
    for (const QString &key : keys)
        manifest.entries.insert(key, {created, 2, PublishManifest::Source::upload});
    PublishManifest::save(manifest, folder);
}

} // namespace

TEST(ProjectPlatforms, AddingTwiceKeepsOneEntryAndTouchesTheDateOnce)
{
    auto project = makeProject({TargetPlatform::ios});
    PP::addPlatform(*project, TargetPlatform::android, later);
    // The second call passes a later time, yet updatedAt() keeps the first one, because adding a
    // platform the project already has is no edit.
    PP::addPlatform(*project, TargetPlatform::android, later.addSecs(60));
    EXPECT_EQ(project->platforms(), (QList<TargetPlatform> {TargetPlatform::ios, TargetPlatform::android}));
    EXPECT_EQ(project->updatedAt(), later);
}

TEST(ProjectPlatforms, RefusedRemovalsChangeNothing)
{
    QTemporaryDir dir;
    touch(dir.path(), "screenshots/source/iphone/en-US/01-screen.png");
    writeManifest(dir.path(), {"asc|ios|en-US"});
    auto project = makeProject({TargetPlatform::ios});
    // A project keeps at least one platform, so its last one cannot be removed. The next call is
    // refused for another reason: android was never in the project.
    EXPECT_FALSE(PP::removePlatform(*project, dir.path(), TargetPlatform::ios, later));
    EXPECT_FALSE(PP::removePlatform(*project, dir.path(), TargetPlatform::android, later));
    EXPECT_EQ(project->platforms(), QList<TargetPlatform> {TargetPlatform::ios});
    EXPECT_EQ(project->updatedAt(), created);
    // The manifest lies in the same folder but is not counted by files(), so only the screenshot
    // is left to count.
    EXPECT_EQ(files(dir.path()).size(), 1);
    EXPECT_EQ(PublishManifest::load(dir.path()).entries.keys(), QStringList {"asc|ios|en-US"});
}

TEST(ProjectPlatforms, RemovingIpadCleansUpOnlyIpad)
{
    QTemporaryDir dir;
    auto project = makeProject({TargetPlatform::ios, TargetPlatform::ipados});
    // Keys have the form platform|screen. Both ipados entries must go, and the ios entry for the
    // same screen number must stay.
    project->setTemplateOverridesByDeviceScreen(
        QMap<QString, TemplateOverrides> {{"ipados|1", {}}, {"ipados|2", {}}, {"ios|1", {}}});
    project->setPlatformOrientations(
        QMap<TargetPlatform, Orientation> {{TargetPlatform::ipados, Orientation::portrait}});
    for (const char *path : {"screenshots/source/ipad/en-US/01-screen.png", "screenshots/rendered/ipad/x.png",
             "videos/ipad/de-DE/01-preview.mov", "screenshots/source/iphone/en-US/01-screen.png",
             "videos/iphone/en-US/01-preview.mov", "feature-graphic/en-US/feature.png"})
        touch(dir.path(), path);
    writeManifest(dir.path(), {"asc|ipados|en-US", "asc|ipados|de-DE", "asc|ios|en-US"});

    EXPECT_TRUE(PP::removePlatform(*project, dir.path(), TargetPlatform::ipados, later));
    EXPECT_EQ(project->platforms(), QList<TargetPlatform> {TargetPlatform::ios});
    EXPECT_EQ(project->templateOverridesByDeviceScreen()->keys(), QStringList {"ios|1"});
    // The ipados entry was the only one, and a map that loses its last entry becomes absent rather
    // than empty.
    EXPECT_FALSE(project->platformOrientations().has_value());
    // Source, rendered and video files of the iPad are gone in whatever locale they were, while
    // the feature graphic, which belongs to no device folder, stays.
    EXPECT_EQ(files(dir.path()).keys(),
        (QStringList {"feature-graphic/en-US/feature.png", "screenshots/source/iphone/en-US/01-screen.png",
            "videos/iphone/en-US/01-preview.mov"}));
    EXPECT_EQ(PublishManifest::load(dir.path()).entries.keys(), QStringList {"asc|ios|en-US"});
    EXPECT_EQ(project->updatedAt(), later);
}

TEST(ProjectPlatforms, ContentIsAStyleOrAFileOfTheProjectsLocales)
{
    QTemporaryDir dir;
    auto project = makeProject({TargetPlatform::ios, TargetPlatform::android});
    EXPECT_FALSE(PP::platformHasContent(*project, dir.path(), TargetPlatform::android));
    touch(dir.path(), "screenshots/source/android-phone/fr-FR/01-screen.png"); // not a project locale
    // The locale is right here, but a text file is not media and does not count as content.
    touch(dir.path(), "screenshots/source/android-phone/en-US/notes.txt");
    EXPECT_FALSE(PP::platformHasContent(*project, dir.path(), TargetPlatform::android));
    touch(dir.path(), "videos/android-phone/de-DE/01-preview.mp4");
    EXPECT_TRUE(PP::platformHasContent(*project, dir.path(), TargetPlatform::android));

    // No ios file exists, so the style entry alone makes the platform count as having content.
    project->setTemplateOverridesByDeviceScreen(QMap<QString, TemplateOverrides> {{"ios|4", {}}});
    EXPECT_TRUE(PP::platformHasContent(*project, dir.path(), TargetPlatform::ios));
}

TEST(ProjectPlatforms, OrientationsFollowTheStoredChoiceExceptWatchAndVision)
{
    auto project = makeProject({TargetPlatform::ipados});
    EXPECT_EQ(PP::orientation(*project, TargetPlatform::ipados), Orientation::landscape);
    // Android and chromeOS are not platforms of this project, and still get their default
    // orientation.
    EXPECT_EQ(PP::orientation(*project, TargetPlatform::android), Orientation::portrait);
    EXPECT_EQ(PP::orientation(*project, TargetPlatform::chromeOS), Orientation::landscape);
    PP::setOrientation(*project, Orientation::portrait, TargetPlatform::ipados);
    EXPECT_EQ(PP::orientation(*project, TargetPlatform::ipados), Orientation::portrait);
    PP::setOrientation(*project, Orientation::portrait, TargetPlatform::visionos);
    PP::setOrientation(*project, Orientation::landscape, TargetPlatform::watchos);
    EXPECT_EQ(PP::orientation(*project, TargetPlatform::visionos), Orientation::landscape);
    EXPECT_EQ(PP::orientation(*project, TargetPlatform::watchos), Orientation::portrait);
    // The choices for visionos and watchos are stored like the iPad one, but reading ignores them
    // and returns the fixed orientation.
    EXPECT_EQ(project->platformOrientations()->size(), 3);
    // Setting an orientation takes no time argument and leaves the date alone, unlike adding or
    // removing a platform.
    EXPECT_EQ(project->updatedAt(), created);
}
