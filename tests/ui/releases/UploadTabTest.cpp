/*
 * Checks which release the upload screen works on, how that release is titled, and when the pane
 * beside the picker is built again. The fixture holds the selection and counts the requests to
 * open What's New, both reached through callbacks given to the tab. Choosing a version writes the
 * selection, while merely working out the target only reads it.
 */
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandMenuField.h"
#include "app/ui/releases/UploadTab.h"
#include "app/ui/releases/UploadTabWidget.h"
#include "tests/support/TempProfile.h"

#include <QApplication>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

class UploadTabTest : public testsupport::TempProfileTest
{
protected:
    std::unique_ptr<ModelContainer> container;
    std::shared_ptr<Project> project;
    std::optional<QUuid> selection;
    int openedWhatsNew = 0;

    void SetUp() override
    {
        container = ModelContainer::open(folders.path(QStringLiteral("store/Test.store")));
        project = Project::make(QStringLiteral("Alpha"), {TargetPlatform::ios}, {LocaleCode(QStringLiteral("en-US"))},
            LocaleCode(QStringLiteral("en-US")), QString());
        container->mainContext()->insert(project);
    }

    // The caller takes ownership: a test either wraps the tab in a unique_ptr or hands it to the
    // widget.
    UploadTab *make()
    {
        return new UploadTab(
            project, [this] { return selection; }, [this](std::optional<QUuid> id) { selection = id; },
            [this] { ++openedWhatsNew; });
    }

    // The build number is optional, so a release without one can be set up too.
    std::shared_ptr<Release> add(const QString &version, const std::optional<QString> &build, qint64 seconds)
    {
        Release::Values values;
        values.version = version;
        values.appStoreBuildNumber = build;
        values.createdAt = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        auto release = Release::make(values);
        container->mainContext()->insert(release);
        release->setProject(project);
        return release;
    }
};

} // namespace

TEST_F(UploadTabTest, TheTargetIsTheSelectionElseTheNewestAndNeverWritesIt)
{
    std::unique_ptr<UploadTab> tab(make());
    EXPECT_EQ(tab->targetRelease(), nullptr);
    // The request is passed on even when the project has no release to show.
    tab->openWhatsNew();
    EXPECT_EQ(openedWhatsNew, 1);
    const auto old = add(QStringLiteral("1.0.0"), QStringLiteral("7"), 100);
    const auto newest = add(QStringLiteral("1.1.0"), std::nullopt, 200);
    EXPECT_EQ(tab->targetRelease(), newest);
    EXPECT_EQ(selection, std::nullopt);
    selection = QUuid::createUuid(); // a deleted release
    // An unknown id falls back to the newest release here, whereas the release list's
    // selectedRelease gives null for one.
    EXPECT_EQ(tab->targetRelease(), newest);
    tab->choose(*old);
    EXPECT_EQ(selection, old->id());
    EXPECT_EQ(tab->targetRelease(), old);
}

TEST_F(UploadTabTest, VersionTitlesUseTheMainStore)
{
    std::unique_ptr<UploadTab> tab(make());
    // Blanks around the number are trimmed in the title, and a number made only of blanks drops
    // the brackets altogether.
    const auto release = add(QStringLiteral("2.0.0"), QStringLiteral(" 12 "), 100);
    EXPECT_EQ(tab->versionTitle(*release), QStringLiteral("Version 2.0.0 (12)"));
    release->setAppStoreBuildNumber(QStringLiteral("  "));
    EXPECT_EQ(tab->versionTitle(*release), QStringLiteral("Version 2.0.0"));
    // With Android alone, the title takes both version and number from the Play Store values,
    // 2.0.1 and 30, and no longer uses 2.0.0.
    project->setPlatforms({TargetPlatform::android});
    release->setPlayStoreVersion(QStringLiteral("2.0.1"));
    release->setPlayStoreBuildNumber(QStringLiteral("30"));
    EXPECT_EQ(tab->versionTitle(*release), QStringLiteral("Version 2.0.1 (30)"));
}

TEST_F(UploadTabTest, ChoosingAnotherVersionBuildsAFreshGitPane)
{
    const auto old = add(QStringLiteral("1.0.0"), QStringLiteral("7"), 100);
    add(QStringLiteral("1.1.0"), QStringLiteral("8"), 200);
    QList<QString> built;
    // The factory notes the version of each pane it is asked for, so the list shows how often and
    // for which release a pane was built. The first call comes while the widget is constructed,
    // for the newest release.
    UploadTabWidget widget(make(), [&built](std::shared_ptr<Project>, std::shared_ptr<Release> release) {
        built.append(release->version());
        return new QWidget();
    });
    EXPECT_EQ(built, QList<QString> {QStringLiteral("1.1.0")});
    EXPECT_EQ(widget.versionPicker()->value(), QStringLiteral("Version 1.1.0 (8)"));
    // The picker is as tall as the buttons of the pane beside it.
    const BrandSecondaryButton button(QStringLiteral("Choose folder"));
    const QMargins glow = BrandSecondaryButtonStyle::margins();
    // The button's size hint includes room for its glow above and below, which the picker lacks,
    // so both margins are taken off before comparing.
    EXPECT_EQ(widget.versionPicker()->row()->sizeHint().height(), button.sizeHint().height() - glow.top() - glow.bottom());
    const auto actions = widget.versionPicker()->menu()->actions();
    ASSERT_EQ(actions.size(), 2);
    // The menu lists the newest release first, so index 1 is the older one. Triggering it writes
    // the selection and asks the factory for a second pane.
    actions[1]->trigger();
    EXPECT_EQ(selection, old->id());
    EXPECT_EQ(built, (QList<QString> {QStringLiteral("1.1.0"), QStringLiteral("1.0.0")}));
}
