/*
 * Builds the git pane through gitPaneScreen for an iOS project and its release, then looks inside
 * the returned widget tree for a LocalReleaseSectionWidget whose model carries that same project
 * and platform.
 */
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/ui/GitPaneScreens.h"
#include "app/ui/localrelease/LocalReleaseSection.h"
#include "app/ui/localrelease/LocalReleaseSectionWidget.h"
#include "tests/ui/git/GitTestSupport.h"

#include <memory>

namespace {

class GitPaneScreensTest : public gittest::GitScreenTest
{
};

TEST_F(GitPaneScreensTest, ThePaneHostsTheRealLocalReleaseSection)
{
    auto project = Project::make(QStringLiteral("Lumen"), {TargetPlatform::ios}, {LocaleCode(QStringLiteral("en-US"))},
        LocaleCode(QStringLiteral("en-US")), {});
    context().insert(project);
    auto release = Release::make(QStringLiteral("1.0"));
    context().insert(release);
    release->setProject(project);
    std::unique_ptr<QWidget> pane(gitPaneScreen(context(), project, release));
    auto *section = pane->findChild<LocalReleaseSectionWidget *>();
    // A fatal assertion, since the lines after it dereference section and a null would crash the
    // test run.
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->model()->project(), project);
    EXPECT_EQ(section->model()->platforms(), QList {ReleasePlatform::ios});
}

} // namespace
