/*
 * Checks how a project becomes the slot the renderer draws: first value by value through
 * ProjectSlot::make, then end to end through ProjectSlot::render. The first test fills a project
 * in memory with the ProjectScreens setters and reads slots back for different screens, platforms
 * and locales. The second saves a project, opens the store again and renders from what it finds
 * there, so the result depends on what was stored. Both leave German without some of its texts or
 * pictures, which brings the fallback to en-US into play.
 */
#include "app/compose/ProjectSlot.h"

#include "app/core/ProfileStore.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/ProjectPlatforms.h"
#include "app/model/ProjectScreens.h"
#include "tests/compose/TestImages.h"
#include "tests/support/TempProfile.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const LocaleCode en("en-US");
const LocaleCode de("de-DE");

// Sets one field and leaves the others at their defaults, so comparing whole styles tells which
// one a slot took.
TemplateOverrides colour(const char *hex)
{
    TemplateOverrides style;
    style.backgroundPrimaryHex = QString::fromLatin1(hex);
    return style;
}

} // namespace

TEST(ProjectSlot, TakesTheScreensStyleTextsTemplateAndIconFromTheProject)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("project");
    auto project = Project::make("Hiker", {TargetPlatform::ios, TargetPlatform::android}, {en, de}, en, "");
    const QUuid chosen = QUuid::createUuid();
    // Deliberately a different id from `chosen`: a slot that mixed up the project's template and
    // the screen's would show it.
    project->setTemplateID(QUuid::createUuid());
    project->setTemplateOverrides(colour("#112233"));
    project->setIconRelativePath(QStringLiteral("icon.png"));
    writeImage(QDir(folder).filePath("icon.png"), QSize(8, 8), Qt::red);
    TemplateOverrides poster = colour("#445566");
    poster.isMarketingRaw = true;
    ProjectScreens::setScreenOverrides(*project, folder, poster, TargetPlatform::ios, 2);
    // No platform is passed here, unlike for the style above: the template choice belongs to
    // screen 2 as such.
    ProjectScreens::setTemplateIDForScreen(*project, folder, chosen, 2);
    ProjectScreens::setHeadline(*project, folder, QStringLiteral("Plan"), 1, en);
    ProjectScreens::setHeadline(*project, folder, QStringLiteral("Planen"), 1, de);
    ProjectScreens::setSubtitle(*project, folder, QStringLiteral("Weekly"), 1, en);

    const auto first = ProjectSlot::make(*project, folder, TargetPlatform::ios, Orientation::landscape, 1, de);
    EXPECT_EQ(first.projectFolder, folder);
    EXPECT_EQ(first.platform, TargetPlatform::ios);
    EXPECT_EQ(first.orientation, Orientation::landscape);
    EXPECT_EQ(first.screen, 1);
    EXPECT_EQ(first.locale, de);
    EXPECT_EQ(first.defaultLocale, en);
    EXPECT_EQ(first.storedStyle, colour("#112233")); // no entry of its own: the project's style
    EXPECT_EQ(first.headline, "Planen");
    EXPECT_EQ(first.subtitle, "Weekly"); // the default locale's
    EXPECT_EQ(first.templateID, std::nullopt); // the project-wide id is not a screen's choice
    EXPECT_EQ(first.iconRelativePath, std::optional<QString>("icon.png"));

    const auto second = ProjectSlot::make(*project, folder, TargetPlatform::ios, Orientation::portrait, 2, en);
    EXPECT_EQ(second.storedStyle, poster);
    EXPECT_EQ(second.templateID, chosen);
    // Only screen 1 was given texts, so screen 2 gets an empty headline rather than its
    // neighbour's.
    EXPECT_EQ(second.headline, "");
    // Styles are per platform: Android's screen 2 follows the project's style.
    EXPECT_EQ(ProjectSlot::make(*project, folder, TargetPlatform::android, Orientation::portrait, 2, en).storedStyle,
        colour("#112233"));

    // An icon reached through a link out of the project folder is not read.
    writeImage(dir.filePath("outside.png"), QSize(8, 8), Qt::blue);
    // Asserted because a missing file could also end in no icon, and the check below would then
    // say nothing about links.
    ASSERT_TRUE(QFile::link(dir.filePath("outside.png"), QDir(folder).filePath("linked.png")));
    project->setIconRelativePath(QStringLiteral("linked.png"));
    EXPECT_EQ(ProjectSlot::make(*project, folder, TargetPlatform::ios, Orientation::portrait, 2, en).iconRelativePath,
        std::nullopt);
}

class ProjectSlotRender : public testsupport::TempProfileTest
{
};

// A stored sample project with a tiny screenshot per platform renders every platform's slot to a
// PNG of exactly the slot's size, in the orientation the project keeps for it.
TEST_F(ProjectSlotRender, EveryPlatformSlotOfASampleProjectRendersAtItsSize)
{
    const QString storePath = folders.path("store/Brevano.store");
    // Besides the store's path, only the id leaves the block below. Container and project go out
    // of scope there, so the later find() works on a newly opened container.
    QUuid id;
    {
        auto container = ModelContainer::open(storePath);
        container->mainContext()->setAutosaveDelay(std::nullopt);
        auto project = Project::make("Hiker", allCases<TargetPlatform>(), {en, de}, en, "");
        id = project->id();
        container->mainContext()->insert(project);
        // render() takes no folder, unlike make(), so the screenshots have to lie in the folder
        // ProfileStore gives for this project.
        const QString folder = ProfileStore::projectFolder(*project);
        ProjectScreens::setHeadline(*project, folder, QStringLiteral("Every trail, offline"), 1, en);
        ProjectScreens::setSubtitle(*project, folder, QStringLiteral("Maps that keep up"), 1, de);
        ProjectPlatforms::setOrientation(*project, Orientation::landscape, TargetPlatform::android);
        for (const TargetPlatform platform : allCases<TargetPlatform>()) {
            const ScreenshotSize size = screenshotSize(platform);
            // Source folders are named by the size's id, export folders further down by the
            // platform's raw value. The division is in whole numbers: sides of 1080 and 2400
            // become 27 and 60.
            writeImage(QDir(folder).filePath("screenshots/source/" + size.id + "/en-US/01-screen.png"),
                QSize(size.width / 40, size.height / 40), QColor(230, 235, 240));
        }
        container->mainContext()->save();
    }

    auto container = ModelContainer::open(storePath);
    container->mainContext()->setAutosaveDelay(std::nullopt);
    const auto stored = container->mainContext()->find<Project>(id);
    ASSERT_TRUE(stored);
    for (const TargetPlatform platform : allCases<TargetPlatform>()) {
        SCOPED_TRACE(rawValue(platform).toStdString());
        const Orientation orientation = ProjectPlatforms::orientation(*stored, platform);
        const QString destination = folders.path("export/screenshots/" + rawValue(platform) + "/de-DE/01-screen.png");
        // German has no screenshot of its own: the default locale's is used.
        ASSERT_NO_THROW(ProjectSlot::render(*stored, platform, orientation, 1, de, destination));
        const ScreenshotSize size = screenshotSize(platform);
        const bool landscape = orientation == Orientation::landscape;
        // Keeps the sides if the size already lies the way the orientation asks, and swaps them
        // otherwise. For landscape, 1080 × 2400 gives true == false, so 2400 × 1080 is expected.
        const QSize expected = (landscape == (size.width >= size.height)) ? QSize(size.width, size.height)
                                                                          : QSize(size.height, size.width);
        QImageReader reader(destination);
        EXPECT_EQ(reader.format(), "png");
        EXPECT_EQ(reader.size(), expected);
    }
    // The loop takes its expectation from the stored orientation, so it would still pass if
    // landscape were lost in saving. These fixed numbers would not.
    EXPECT_EQ(QImageReader(folders.path("export/screenshots/android/de-DE/01-screen.png")).size(), QSize(2400, 1080));
}
