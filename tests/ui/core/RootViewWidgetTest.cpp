#include "app/core/InMemorySecretStore.h"
#include "app/core/NotificationCenter.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/ui/AppScreens.h"
#include "app/ui/core/RootView.h"
#include "app/ui/core/RootViewWidget.h"
#include "app/ui/kit/AnimationPolicy.h"
#include "app/ui/kit/Haptics.h"
#include "app/ui/kit/SheetHost.h"
#include "tests/support/TempProfile.h"
#include "tests/ui/core/WaitUntil.h"
#include "tests/ui/kit/KitFakes.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>
#include <functional>
#include <gtest/gtest.h>

namespace {

class RootViewWidgetTest : public testsupport::TempProfileTest
{
protected:
    ProfileStore store {std::make_shared<InMemorySecretStore>(), UserDefaults::standard()};
    QWidget window;
    RootViewWidget *widget = nullptr;

    void SetUp() override
    {
        window.resize(1200, 760);
        RootView::Services services;
        services.refreshContainer = []() -> QCoro::Task<bool> { co_return false; };
        services.restoreCredentials = [](ModelContext &) { };
        auto *model = new RootView(*store.container()->mainContext(), services);
        widget = new RootViewWidget(model, store, appScreens(), &window);
        widget->resize(window.size());
    }

    std::shared_ptr<Project> stored(const QString &name)
    {
        auto project = Project::make(name, {}, {}, LocaleCode(QStringLiteral("en-US")), QString());
        store.container()->mainContext()->insert(project);
        store.container()->mainContext()->save();
        return project;
    }

    QPushButton *button(QWidget *in, const QString &name) { return in->findChild<QPushButton *>(name); }
};

} // namespace

TEST_F(RootViewWidgetTest, TheTutorialOpensOnFirstRunAndOnlyItsFinishClosesIt)
{
    window.show();
    ASSERT_TRUE(uitest::waitUntil([&] { return widget->sheet(RootViewWidget::Sheet::tutorial) != nullptr; }));
    QWidget *tutorial = widget->sheet(RootViewWidget::Sheet::tutorial);
    // Escape does not close it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(SheetHost::of(&window), &escape);
    EXPECT_EQ(SheetHost::of(&window)->topSheet(), tutorial);

    button(tutorial, QStringLiteral("skip"))->click();
    EXPECT_TRUE(uitest::waitUntil([&] { return widget->sheet(RootViewWidget::Sheet::tutorial) == nullptr; }));
    EXPECT_TRUE(widget->model()->tutorialSeen());
}

TEST_F(RootViewWidgetTest, SheetsFollowTheModelAndTheirWaysOut)
{
    UserDefaults::standard().setValue(RootView::tutorialSeenKey(), true);
    window.show();
    NotificationCenter::defaultCenter().post(NotificationCenter::newProjectRequested);
    QWidget *wizard = widget->sheet(RootViewWidget::Sheet::newProject);
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(SheetHost::of(&window)->topSheet(), wizard);

    // Escape is the wizard's cancel: the model hears of it and the sheet goes.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(SheetHost::of(&window), &escape);
    EXPECT_FALSE(widget->model()->showingNewProject());
    EXPECT_EQ(widget->sheet(RootViewWidget::Sheet::newProject), nullptr);

    widget->model()->openSettings();
    QWidget *settings = widget->sheet(RootViewWidget::Sheet::settings);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(SheetHost::of(&window)->frameOf(settings)->size(), QSize(860, 720));
    button(settings, QStringLiteral("done"))->click();
    EXPECT_FALSE(widget->model()->showingSettings());
}

TEST_F(RootViewWidgetTest, TheStackShowsTheEditorAndItsProjectGoneShowsUnavailable)
{
    UserDefaults::standard().setValue(RootView::tutorialSeenKey(), true);
    auto project = stored(QStringLiteral("Alpha"));
    window.show();
    widget->model()->open(project);
    EXPECT_EQ(widget->currentPage()->objectName(), QStringLiteral("projectEditor"));

    // Gone from the store without going through the root view: the entry stays, unavailable.
    store.container()->mainContext()->remove(project.get());
    EXPECT_EQ(widget->currentPage()->objectName(), QStringLiteral("projectUnavailable"));
    widget->model()->goBack();
    EXPECT_EQ(widget->currentPage()->objectName(), QStringLiteral("projectBrowser"));
}

// The window has no navigation bar: the unavailable page itself leads back to the projects.
TEST_F(RootViewWidgetTest, TheUnavailablePageLeadsBackToTheProjects)
{
    struct Way
    {
        const char *name;
        std::function<void(QWidget *page)> take;
    };
    const QList<Way> ways {
        {"Back to Projects", [this](QWidget *page) { button(page, QStringLiteral("backToProjects"))->click(); }},
        {"Escape", [](QWidget *page) { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page, Qt::Key_Escape); }},
    };
    UserDefaults::standard().setValue(RootView::tutorialSeenKey(), true);
    window.show();
    QApplication::setActiveWindow(&window);
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        auto project = stored(QStringLiteral("Alpha"));
        widget->model()->open(project);
        store.container()->mainContext()->remove(project.get());
        ASSERT_TRUE(uitest::waitUntil([&] { return widget->currentPage()->objectName() == "projectUnavailable"; }));
        QWidget *page = widget->currentPage();
        ASSERT_TRUE(uitest::waitUntil([&] { return page->isVisible(); }));
        QPushButton *back = button(page, QStringLiteral("backToProjects"));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->text(), QStringLiteral("Back to Projects"));
        EXPECT_TRUE(back->isEnabled());
        EXPECT_TRUE(back->hasFocus()) << "the keyboard is on the way back";

        way.take(page);
        EXPECT_TRUE(widget->model()->path().isEmpty());
        ASSERT_TRUE(uitest::waitUntil([&] { return widget->currentPage()->objectName() == "projectBrowser"; }));
    }
}

// A project whose folder is moved away while Brevano runs: opening it names the folder instead of
// showing an empty project, an open editor gives way once the window is back, and nothing brings
// the folder back but the user.
TEST_F(RootViewWidgetTest, AProjectWhoseFolderWentAwayIsNamedNotShownEmpty)
{
    UserDefaults::standard().setValue(RootView::tutorialSeenKey(), true);
    auto project = stored(QStringLiteral("Alpha"));
    const QString folder = ProfileStore::projectFolder(*project);
    const QString away = folder + QStringLiteral("-away");
    ASSERT_TRUE(QDir().mkpath(folder));
    window.show();
    RootView &root = *widget->model();
    root.open(project);
    ASSERT_EQ(widget->currentPage()->objectName(), QStringLiteral("projectEditor"));

    ASSERT_TRUE(QDir().rename(folder, away));
    root.recheckFolders();
    ASSERT_TRUE(uitest::waitUntil([&] { return widget->currentPage()->objectName() == "projectUnavailable"; }));
    const auto texts = [&] {
        QStringList out;
        for (QLabel *label : widget->currentPage()->findChildren<QLabel *>())
            out << label->text();
        return out;
    };
    EXPECT_TRUE(texts().contains(QStringLiteral("Project unavailable")));
    EXPECT_TRUE(texts().contains(RootView::folderMissingMessage(folder)));
    button(widget->currentPage(), QStringLiteral("backToProjects"))->click();
    ASSERT_TRUE(uitest::waitUntil([&] { return widget->currentPage()->objectName() == "projectBrowser"; }));

    // Opened again from the browser: named again, no editor built that could write into it.
    root.open(project);
    ASSERT_TRUE(uitest::waitUntil([&] { return widget->currentPage()->objectName() == "projectUnavailable"; }));
    EXPECT_FALSE(QFileInfo::exists(folder));

    // Put back: the editor comes back.
    ASSERT_TRUE(QDir().rename(away, folder));
    root.recheckFolders();
    ASSERT_TRUE(uitest::waitUntil([&] { return widget->currentPage()->objectName() == "projectEditor"; }));
}

TEST_F(RootViewWidgetTest, ABackupGoesThroughThePickerToTheSavedAlert)
{
    UserDefaults::standard().setValue(RootView::tutorialSeenKey(), true);
    auto project = stored(QStringLiteral("Alpha"));
    window.show();
    kittest::RecordedFilePicks picks;
    kittest::RecordedAlerts alerts;
    Haptics::resetCount();

    widget->model()->backupProject(project);
    ASSERT_EQ(picks.requests.size(), 1);
    EXPECT_EQ(picks.requests.first().request.mode, FilePicker::Mode::folders);
    // A cancelled picker answers nothing; the next request opens the picker again.
    widget->model()->backupProject(project);
    ASSERT_EQ(picks.requests.size(), 2);

    const QString folder = folders.path(QStringLiteral("Backups/x"));
    picks.choose({QUrl::fromLocalFile(QFileInfo(folder).path())});
    ASSERT_TRUE(uitest::waitUntil([&] { return !alerts.shown.isEmpty(); }));
    EXPECT_EQ(alerts.shown.first().alert.title, QStringLiteral("Backup saved"));
    EXPECT_EQ(Haptics::performedCount(), 1);
    alerts.answer(0);
    EXPECT_FALSE(widget->model()->backupSuccess());
}

TEST_F(RootViewWidgetTest, OpeningAndLeavingAProjectPushesThePages)
{
    // The slide itself is the kit's push; here: both ways run it, and it ends on the new page.
    UserDefaults::standard().setValue(RootView::tutorialSeenKey(), true);
    auto project = stored(QStringLiteral("Alpha"));
    window.show();
    AnimationPolicy::setOverride(true);
    const std::pair<const char *, std::function<void()>> moves[] = {
        {"open", [&] { widget->model()->open(project); }},
        {"back", [&] { widget->model()->goBack(); }},
    };
    for (const auto &[name, act] : moves) {
        SCOPED_TRACE(name);
        act();
        QCoreApplication::processEvents();
        QWidget *page = widget->currentPage();
        QWidget *stack = page->parentWidget();
        auto *slide = stack->findChild<QVariantAnimation *>(QStringLiteral("transition:push"));
        ASSERT_NE(slide, nullptr);
        EXPECT_TRUE(widget->findChild<QWidget *>(QStringLiteral("pushOverlay")));
        slide->setCurrentTime(slide->duration());
        EXPECT_FALSE(widget->findChild<QWidget *>(QStringLiteral("pushOverlay")));
        EXPECT_EQ(page->geometry(), stack->contentsRect());
        EXPECT_TRUE(page->isVisible());
    }
    AnimationPolicy::setOverride(std::nullopt);
}
