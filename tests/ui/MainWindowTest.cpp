#include "app/ui/core/MainWindow.h"

#include "app/core/AppUpdate.h"
#include "app/core/AppUpdater.h"
#include "app/core/InMemorySecretStore.h"
#include "app/core/NotificationCenter.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/ui/core/ProfileRoot.h"
#include "app/ui/core/SaveNoticeWidget.h"
#include "app/ui/core/SettingsWindow.h"
#include "app/ui/kit/SheetHost.h"
#include "tests/core/RunTask.h"
#include "tests/support/TempProfile.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// The window with the update services the application hands it.
struct Window : MainWindow
{
    Window()
        : MainWindow(AppUpdater::shared(), AppUpdate::shared())
    {
    }
};

} // namespace

TEST(MainWindow, OpensAtLeastAtTheMinimumSize)
{
    Window window;
    window.show();
    EXPECT_GE(window.minimumWidth(), 1000);
    EXPECT_GE(window.minimumHeight(), 650);
    EXPECT_GE(window.width(), 1000);
    EXPECT_GE(window.height(), 650);
    window.resize(400, 300);
    EXPECT_GE(window.width(), 1000);
    EXPECT_GE(window.height(), 650);
    window.close();
}

TEST(MainWindow, TheWindowKeepsItsPlaceBetweenLaunchesAndFirstOpensAwayFromTheEdge)
{
    testsupport::TempUserFolders folders;
    QRect placed;
    {
        Window first;
        first.restorePlacement();
        const QRect free = first.screen()->availableGeometry();
        EXPECT_EQ(first.geometry().center(), QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, first.size(), free).center());
        first.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
        // A place within the screen's free area, frame and all (the test screen is smaller than
        // the window's usual smallest size, which gives way to it).
        const QMargins frame = first.windowHandle()->frameMargins();
        first.setGeometry(QRect(free.topLeft() + QPoint(frame.left(), frame.top() + 50),
            QSize(first.minimumWidth(), free.height() - frame.top() - frame.bottom() - 80)));
        placed = first.geometry();
        EXPECT_TRUE(free.contains(first.frameGeometry()));
        first.close();
    }
    Window next;
    next.restorePlacement();
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    QCoreApplication::processEvents();
    EXPECT_EQ(next.geometry(), placed);
}

// A window bigger than the screen's free area (a small laptop's 1000 x 650) or beyond its edges
// is moved in and, where it must, made smaller, until it lies there with its frame: its title bar
// and its foot stay on screen; the usual smallest size gives way to the screen. A first launch
// is centred. A place within the free area is kept.
TEST(MainWindow, TheWindowWithItsFrameFitsTheScreensFreeArea)
{
    testsupport::TempUserFolders folders;
    struct Case
    {
        const char *name;
        QRect placed;
        QRect free;
        bool centre;
    };
    const Case cases[] = {
        {"a first launch on a small screen", {0, 0, 1200, 760}, {0, 0, 1000, 650}, true},
        {"a saved place reaching below and to the right", {300, 200, 1100, 700}, {0, 0, 1000, 650}, false},
        {"a saved place above and left of the free area", {-50, -30, 1000, 650}, {0, 30, 1000, 620}, false},
        {"a place that fits", {60, 80, 1100, 700}, {0, 0, 1400, 900}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Window window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.setGeometry(c.placed);
        const QRect before = window.geometry();
        window.fitInto(c.free, c.centre);
        const QRect frame = window.frameGeometry();
        EXPECT_TRUE(c.free.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_LE(window.minimumHeight(), c.free.height());
        if (c.centre)
            EXPECT_LE((frame.center() - c.free.center()).manhattanLength(), 1);
        if (c.free.contains(before.marginsAdded(window.windowHandle()->frameMargins())))
            EXPECT_EQ(window.geometry(), before);
    }

    // Started through the placement, on the test's own screen: placed again once shown.
    Window window;
    window.restorePlacement();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry()));
}

TEST(MainWindow, NewProjectCommandPostsTheNotificationOncePerUse)
{
    Window window;
    QStringList posted;
    auto connection = QObject::connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted,
        [&](const QString &name) { posted << name; });
    EXPECT_EQ(window.newProjectAction()->text(), QStringLiteral("New Project\u2026"));
    EXPECT_EQ(window.newProjectAction()->shortcut(), QKeySequence(QKeySequence::New));
    window.newProjectAction()->trigger();
    window.newProjectAction()->trigger();
    QObject::disconnect(connection);
    EXPECT_EQ(posted, (QStringList {"VandrelBrevano.newProjectRequested", "VandrelBrevano.newProjectRequested"}));
    EXPECT_EQ(window.checkForUpdatesAction()->text(), QStringLiteral("Check for Updates\u2026"));
}

class ProfileRootTest : public testsupport::TempProfileTest
{
};

TEST_F(ProfileRootTest, SwitchingProfilesRebuildsTheContentAndRebindsUndo)
{
    ProfileStore profiles(std::make_shared<InMemorySecretStore>(), UserDefaults::standard());
    int builds = 0;
    Window window;
    auto *root = new ProfileRoot(profiles, [&](ProfileStore &store) {
        ++builds;
        auto *label = new QLabel(store.activeID().toString());
        return label;
    });
    window.setProfileRoot(root);
    EXPECT_EQ(builds, 1);
    QPointer<QWidget> first = root->content();

    // An edit of the store is undone through the window's Undo command.
    ModelContext *context = profiles.container()->mainContext();
    EXPECT_FALSE(window.undoAction()->isEnabled());
    context->insert(Project::make(QStringLiteral("Undo me"), {}, {}, LocaleCode(QStringLiteral("en-US")), {}));
    ASSERT_EQ(context->fetch<Project>().size(), 1);
    EXPECT_TRUE(window.undoAction()->isEnabled());
    window.undoAction()->trigger();
    EXPECT_EQ(context->fetch<Project>().size(), 0);
    EXPECT_TRUE(window.redoAction()->isEnabled());

    const Profile other = profiles.createProfile(QStringLiteral("Work"), std::nullopt);
    coretest::runTask(profiles.switchTo(other.id));
    ASSERT_EQ(profiles.activeID(), other.id);
    EXPECT_EQ(builds, 2);
    EXPECT_TRUE(first.isNull()); // the old tree is gone
    EXPECT_EQ(qobject_cast<QLabel *>(root->content())->text(), other.id.toString());
    // The new store has its own, empty history.
    EXPECT_FALSE(window.undoAction()->isEnabled());
    EXPECT_FALSE(window.redoAction()->isEnabled());
}

// A sheet as tall as the window (a project's Edit sheet) leaves the save notice at the foot in
// view and its Retry within reach: the changes it speaks of can still be saved.
TEST_F(ProfileRootTest, ASheetLeavesTheSaveNoticeAndItsRetryWithinReach)
{
    ProfileStore profiles(std::make_shared<InMemorySecretStore>(), UserDefaults::standard());
    Window window;
    window.setProfileRoot(new ProfileRoot(profiles, [](ProfileStore &) { return new QWidget(); }));
    window.resize(1000, 650);
    window.show();
    ModelContext *context = profiles.container()->mainContext();
    context->setAutosaveDelay(std::nullopt);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(ProfileSpace().storePath());
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("ALTER TABLE \"Project\" RENAME TO \"Moved\"")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    context->insert(Project::make(QStringLiteral("Unsaved"), {}, {}, LocaleCode(QStringLiteral("en-US")), {}));
    EXPECT_ANY_THROW(context->save());
    SaveNoticeWidget *notice = window.saveNotice();
    ASSERT_TRUE(notice->isVisible());

    auto *sheet = new QWidget();
    sheet->setMinimumHeight(2000);
    SheetHost::of(&window)->present(sheet, {QSize(700, 2000)}, &window);
    QPushButton *retry = notice->retryButton();
    const QPoint centre = retry->mapTo(&window, retry->rect().center());
    QWidget *hit = window.childAt(centre);
    EXPECT_TRUE(hit == retry || retry->isAncestorOf(hit)) << (hit ? hit->objectName().toStdString() : "nothing");
    const QRect frame = SheetHost::of(&window)->frameOf(sheet)->geometry();
    EXPECT_LT(SheetHost::of(&window)->mapTo(&window, frame.bottomLeft()).y(), notice->mapTo(&window, QPoint(0, 0)).y());

    // Once saving works the notice goes, and the sheet may take the whole window again.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(ProfileSpace().storePath());
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("ALTER TABLE \"Moved\" RENAME TO \"Project\"")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    retry->click();
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(SheetHost::of(&window)->geometry(), window.rect());
}

// The settings window opens whole within the screen's free area and closes like a sheet: on
// Escape, unless a sheet inside takes the Escape, and on Ctrl+W.
TEST_F(ProfileRootTest, TheSettingsWindowOpensOnScreenAndClosesOnEscapeAndCtrlW)
{
    ProfileStore profiles(std::make_shared<InMemorySecretStore>(), UserDefaults::standard());
    struct Case
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool sheetOpen;
    };
    for (const Case &c : {Case {"Escape", Qt::Key_Escape, Qt::NoModifier, false},
             Case {"Ctrl+W", Qt::Key_W, Qt::ControlModifier, false},
             Case {"Escape over a sheet", Qt::Key_Escape, Qt::NoModifier, true}}) {
        SCOPED_TRACE(c.name);
        QLineEdit *field = nullptr;
        SettingsWindow window(new ProfileRoot(profiles, [&](ProfileStore &) { return field = new QLineEdit; }));
        window.show();
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
        ASSERT_TRUE(field);
        const QRect free = window.screen()->availableGeometry();
        EXPECT_TRUE(free.contains(window.geometry())) << "the window's foot stays on the screen";

        QWidget *target = field;
        if (c.sheetOpen) {
            auto *sheet = new QLineEdit;
            SheetHost::of(&window)->present(sheet, {QSize(300, 0)}, &window);
            QCoreApplication::processEvents();
            target = sheet;
        }
        target->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(target->hasFocus());
        QTest::keyClick(target, c.key, c.modifiers);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.isVisible(), c.sheetOpen);
        if (c.sheetOpen)
            EXPECT_EQ(SheetHost::of(&window)->count(), 0) << "the sheet closed instead";
    }
}
