#include "app/core/ProfileStore.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"
#include "app/ui/kit/AnimationPolicy.h"
#include "app/ui/screenshots/ScreenshotsTab.h"
#include "app/ui/screenshots/ScreenshotsTabWidget.h"
#include "tests/support/TempProfile.h"
#include "tests/ui/kit/KitFakes.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <gtest/gtest.h>

namespace {

const LocaleCode en("en-US");
const LocaleCode de("de-DE");

class ScreenshotsTabWidgetTest : public testsupport::TempProfileTest
{
};

TEST_F(ScreenshotsTabWidgetTest, LanguageMenuDeleteQuestionAndHostedPlaces)
{
    auto project = Project::make("Sample", {TargetPlatform::ios}, {de, en}, en, "");
    ScreenshotsTab tab(project);
    ProjectScreens::setScreenName(*project, "Hero", 2);
    int hosted = 0;
    ScreenshotsTabWidget::Hosted places;
    places.quickDesignCard = [&](ScreenshotsTab &) {
        ++hosted;
        return new QWidget;
    };
    kittest::RecordedAlerts alerts;
    ScreenshotsTabWidget widget(&tab, places);
    EXPECT_EQ(hosted, 1);

    // The menu lists the project's languages in its own order and follows the tab.
    auto *menu = widget.findChild<QComboBox *>("language");
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->count(), 2);
    EXPECT_TRUE(menu->itemText(0).endsWith(LocaleCode::displayName(de)));
    EXPECT_EQ(menu->currentIndex(), 1);

    // Asking to delete shows the question; "Delete" removes the screen.
    tab.askDelete(2);
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.first().alert.title, "Delete Screen 2?");
    alerts.answer(0);
    EXPECT_FALSE(tab.confirmingDeleteScreen());
    EXPECT_FALSE(project->screenNames());
    EXPECT_EQ(tab.screenCount(), 1);
}

} // namespace

namespace {

TEST_F(ScreenshotsTabWidgetTest, EachVisitMovesOldDeviceFoldersToTheirCurrentNames)
{
    // The editor keeps its tab pages and hides them between visits.
    auto project = Project::make("Sample", {TargetPlatform::ios}, {en}, en, "");
    ScreenshotsTab tab(project);
    QWidget page;
    auto *widget = new ScreenshotsTabWidget(&tab, {}, &page);
    const QString old = ProfileStore::projectFolder(*project) + QStringLiteral("/screenshots/source/iphone-6.9/en-US");
    for (int visit = 1; visit <= 2; ++visit) {
        SCOPED_TRACE(visit);
        QDir().mkpath(old);
        QFile file(old + QStringLiteral("/01.png"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        page.show();
        EXPECT_FALSE(QDir(old).exists());
        page.hide();
    }
    EXPECT_FALSE(widget->isVisible());
}

} // namespace

TEST_F(ScreenshotsTabWidgetTest, QuickDesignPendingDimsTheEditorOnAnEasedCurve)
{
    auto project = Project::make("Sample", {TargetPlatform::ios}, {en}, en, "");
    ScreenshotsTab tab(project);
    ScreenshotsTabWidget widget(&tab, {});
    auto *block = widget.findChild<QWidget *>("editorBlock");
    ASSERT_TRUE(block);
    const auto dim = [&] {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(block->graphicsEffect());
        return effect && effect->isEnabled() ? effect->opacity() : 1.0;
    };
    tab.setQuickDesignPending(true);
    EXPECT_EQ(dim(), 0.35); // offscreen at once
    EXPECT_FALSE(block->isEnabled());
    tab.setQuickDesignPending(false);
    EXPECT_EQ(dim(), 1.0);

    AnimationPolicy::setOverride(true);
    tab.setQuickDesignPending(true);
    EXPECT_FALSE(block->isEnabled()); // locked at once, dimmed over 0.2 s
    auto *fade = widget.findChild<QVariantAnimation *>("transition:dim");
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->duration(), 200);
    EXPECT_EQ(dim(), 1.0);
    fade->setCurrentTime(100);
    EXPECT_NEAR(dim(), (1.0 + 0.35) / 2, 1e-6); // ease-in-out: half way at half time
    fade->setCurrentTime(200);
    EXPECT_EQ(dim(), 0.35);
    AnimationPolicy::setOverride(std::nullopt);
}
