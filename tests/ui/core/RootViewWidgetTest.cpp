/*
 * Drives a real root view widget and its model inside a window, over a project store held in a
 * temporary profile. Tests act through the model, a posted notification, a button, a key press or
 * a change on disk, then check which page or sheet the widget shows and what the model now
 * reports. Two outside states steer the result: the stored tutorial flag, which is set before the
 * window is shown unless the tutorial itself is under test, and the project's folder on disk.
 * Effects that may arrive later are polled for with a wait, while a plain check straight after an
 * action demands that the effect is already there.
 */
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
#include <QTextLayout>
#include <QVariantAnimation>
#include <functional>
#include <gtest/gtest.h>

namespace {

class RootViewWidgetTest : public testsupport::TempProfileTest
{
protected:
    // Declared before the window on purpose: members are destroyed in reverse order, so the window
    // and the widget inside it go while the store they were given still exists.
    ProfileStore store {std::make_shared<InMemorySecretStore>(), UserDefaults::standard()};
    QWidget window;
    // Owned by the window as its Qt child. A test may delete it and put another in its place,
    // because a deleted child takes itself off its parent's list.
    RootViewWidget *widget = nullptr;

    // Builds the model and widget but leaves the window hidden, so that a test can still set the
    // tutorial flag before showing it.
    void SetUp() override
    {
        window.resize(1200, 760);
        RootView::Services services;
        // A coroutine that finishes at once with false, so the model gets an answer without any
        // outside work.
        services.refreshContainer = []() -> QCoro::Task<bool> { co_return false; };
        services.restoreCredentials = [](ModelContext &) { };
        auto *model = new RootView(*store.container()->mainContext(), services);
        widget = new RootViewWidget(model, store, appScreens(), &window);
        // No layout manages the widget, so it has to be given the window's size by hand.
        widget->resize(window.size());
    }

    // Saves the project as well as inserting it, so a second root view built over the same store
    // can find it too. No folder is made here; that happens when the project is first opened.
    std::shared_ptr<Project> stored(const QString &name)
    {
        auto project = Project::make(name, {}, {}, LocaleCode(QStringLiteral("en-US")), QString());
        store.container()->mainContext()->insert(project);
        store.container()->mainContext()->save();
        return project;
    }

    // Searches the whole tree below the given widget and returns null when nothing matches, so it
    // serves both to click a button and to check that one is absent.
    QPushButton *button(QWidget *in, const QString &name) { return in->findChild<QPushButton *>(name); }
};

} // namespace

TEST_F(RootViewWidgetTest, TheTutorialOpensOnFirstRunAndOnlyItsFinishClosesIt)
{
    window.show();
    // Asserted rather than expected, because the lines below use the sheet's pointer.
    ASSERT_TRUE(uitest::waitUntil([&] { return widget->sheet(RootViewWidget::Sheet::tutorial) != nullptr; }));
    QWidget *tutorial = widget->sheet(RootViewWidget::Sheet::tutorial);
    // Escape does not close it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the sheet host and handled before the call returns, so the check that
    // follows needs no wait and keyboard focus plays no part.
    QApplication::sendEvent(SheetHost::of(&window), &escape);
    EXPECT_EQ(SheetHost::of(&window)->topSheet(), tutorial);

    button(tutorial, QStringLiteral("skip"))->click();
    EXPECT_TRUE(uitest::waitUntil([&] { return widget->sheet(RootViewWidget::Sheet::tutorial) == nullptr; }));
    EXPECT_TRUE(widget->model()->tutorialSeen());
}

TEST_F(RootViewWidgetTest, SheetsFollowTheModelAndTheirWaysOut)
{
    // With the tutorial marked as seen, the sheet asked for below is the top one.
    UserDefaults::standard().setValue(RootView::tutorialSeenKey(), true);
    window.show();
    NotificationCenter::defaultCenter().post(NotificationCenter::newProjectRequested);
    // Read without a wait: the notification has to reach the model and open the sheet before the
    // post returns.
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
    // The button has to change the model and not just hide the sheet, so the model's own flag is
    // what gets checked.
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
    // The path entry still counts, which is why one step back is needed to reach the browser.
    EXPECT_EQ(widget->currentPage()->objectName(), QStringLiteral("projectUnavailable"));
    widget->model()->goBack();
    EXPECT_EQ(widget->currentPage()->objectName(), QStringLiteral("projectBrowser"));
}

// The window has no navigation bar: the unavailable page itself leads back to the projects.
TEST_F(RootViewWidgetTest, TheUnavailablePageLeadsBackToTheProjects)
{
    // One way off the page: a name for the failure trace and the action that takes it. Both ways
    // run through the same checks below.
    struct Way
    {
        const char *name;
        std::function<void(QWidget *page)> take;
    };
    // Escape goes to whatever holds the focus, as a real key press would, and to the page itself
    // when nothing does.
    const QList<Way> ways {
        {"Back to Projects", [this](QWidget *page) { button(page, QStringLiteral("backToProjects"))->click(); }},
        {"Escape", [](QWidget *page) { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page, Qt::Key_Escape); }},
    };
    UserDefaults::standard().setValue(RootView::tutorialSeenKey(), true);
    window.show();
    // A widget has keyboard focus only while its window is the active one, so the focus check
    // below depends on this.
    QApplication::setActiveWindow(&window);
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        // The previous round removed its project from the store, so this round needs a new one of
        // the same name.
        auto project = stored(QStringLiteral("Alpha"));
        widget->model()->open(project);
        store.container()->mainContext()->remove(project.get());
        ASSERT_TRUE(uitest::waitUntil([&] { return widget->currentPage()->objectName() == "projectUnavailable"; }));
        QWidget *page = widget->currentPage();
        // Being the current page and being visible are waited for separately, since focus and key
        // presses need a page that is showing.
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

// The page's text as read: the invisible break hints taken out.
QString asRead(QString text)
{
    // Works on its own copy, so the label keeps its hints. For example, "a/", a zero-width space,
    // "b", a non-breaking hyphen and "c" read as "a/b-c".
    return text.remove(QChar(0x200B)).replace(QChar(0x2011), QLatin1Char('-')).replace(QChar(0x00A0), QLatin1Char(' '));
}

// One entry per label, so a contains check on the list passes only when a label's whole text
// matches, not a part of it.
QStringList pageTexts(QWidget *page)
{
    QStringList out;
    for (QLabel *label : page->findChildren<QLabel *>())
        out << asRead(label->text());
    return out;
}

// A project whose folder goes while its editor is open: a watch of the folder (not the window's
// focus) turns the editor into the page that names it, opening it again names it again and starts
// nothing over, and putting the folder back brings the editor back by itself. The same for a folder
// that becomes unreadable.
TEST_F(RootViewWidgetTest, AProjectWhoseFolderGoesWhileOpenIsNamedNotShownEmpty)
{
    UserDefaults::standard().setValue(RootView::tutorialSeenKey(), true);
    auto project = stored(QStringLiteral("Alpha"));
    const QString folder = ProfileStore::projectFolder(*project);
    // A sibling in the same parent folder, so moving the project aside and back is a plain rename
    // that keeps its contents.
    const QString away = folder + QStringLiteral("-away");
    window.show();
    RootView &root = *widget->model();
    root.open(project);
    ASSERT_EQ(widget->currentPage()->objectName(), QStringLiteral("projectEditor"));
    ASSERT_TRUE(QFileInfo(folder).isDir()) << "opening a project with nothing on disk makes its folder";

    ASSERT_TRUE(QDir().rename(folder, away));
    ASSERT_TRUE(uitest::waitUntil([&] { return widget->currentPage()->objectName() == "projectUnavailable"; }));
    EXPECT_TRUE(pageTexts(widget->currentPage()).contains(QStringLiteral("Project unavailable")));
    // The reason is dereferenced, so it is asked for only once the page has turned unavailable.
    EXPECT_TRUE(pageTexts(widget->currentPage()).contains(*root.unavailableReason(project->id())));
    EXPECT_TRUE(button(widget->currentPage(), QStringLiteral("deleteProject")));
    EXPECT_FALSE(button(widget->currentPage(), QStringLiteral("restoreFromVault"))) << "no vault copy to restore";
    button(widget->currentPage(), QStringLiteral("backToProjects"))->click();
    ASSERT_TRUE(uitest::waitUntil([&] { return widget->currentPage()->objectName() == "projectBrowser"; }));

    // Opened again from the browser: named again, no editor built that could write into it.
    root.open(project);
    ASSERT_TRUE(uitest::waitUntil([&] { return widget->currentPage()->objectName() == "projectUnavailable"; }));
    // Unlike the first opening, which makes the folder, this one must leave the disk alone: a
    // fresh empty folder would pass for the project's own.
    EXPECT_FALSE(QFileInfo::exists(folder));

    // Put back: the editor comes back.
    ASSERT_TRUE(QDir().rename(away, folder));
    ASSERT_TRUE(uitest::waitUntil([&] { return widget->currentPage()->objectName() == "projectEditor"; }));

    // Something else in its place (a link that leads nowhere), then the folder again.
    ASSERT_TRUE(QDir().rename(folder, away));
    // The link takes the folder's name but its target does not exist, so the name is occupied
    // while no folder can be read there.
    ASSERT_TRUE(QFile::link(away + QStringLiteral("-nowhere"), folder));
    ASSERT_TRUE(uitest::waitUntil([&] { return widget->currentPage()->objectName() == "projectUnavailable"; }));
    EXPECT_TRUE(pageTexts(widget->currentPage()).contains(*root.unavailableReason(project->id())));
    // An occupied name counts as unreadable.
    EXPECT_EQ(root.unavailable(project->id())->kind, RootView::Unavailable::Kind::folderUnreadable);
    // Removes the link itself, which frees the name for the rename that follows.
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(away, folder));
    ASSERT_TRUE(uitest::waitUntil([&] { return widget->currentPage()->objectName() == "projectEditor"; }));

    // Its rights taken away, then given back (a user who reads every folder, such as root, still
    // reads it).
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions()));
    // Where the folder can still be read the page has no reason to change, and waiting for it
    // would time out. The last wait of the test then finds the editor still in place.
    if (!QFileInfo(folder).isReadable()) {
        ASSERT_TRUE(uitest::waitUntil([&] { return widget->currentPage()->objectName() == "projectUnavailable"; }));
        EXPECT_FALSE(button(widget->currentPage(), QStringLiteral("restoreFromVault")));
    }
    // The execute right is what lets the owner enter a folder, so read and write alone would not
    // be enough.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(uitest::waitUntil([&] { return widget->currentPage()->objectName() == "projectEditor"; }));
}

// Gone while Brevano was closed: a new root view over the same store (a start) names it at once,
// with the folder whole and broken only after its separators.
TEST_F(RootViewWidgetTest, AFolderGoneWhileClosedIsNamedAtStartWrappedAtSeparators)
{
    UserDefaults::standard().setValue(RootView::tutorialSeenKey(), true);
    auto project = stored(QStringLiteral("Alpha"));
    // Opened once so that the folder exists and can then be lost.
    widget->model()->open(project);
    const QString folder = ProfileStore::projectFolder(*project);
    ASSERT_TRUE(QFileInfo(folder).isDir());
    // The first widget goes before the folder does, so the loss happens with no view there to
    // notice it.
    delete widget;
    ASSERT_TRUE(QDir(folder).removeRecursively());

    RootView::Services services;
    services.refreshContainer = []() -> QCoro::Task<bool> { co_return false; };
    services.restoreCredentials = [](ModelContext &) { };
    auto *model = new RootView(*store.container()->mainContext(), services);
    widget = new RootViewWidget(model, store, appScreens(), &window);
    widget->resize(1000, 650);
    window.resize(1000, 650);
    window.show();
    model->open(project);
    // No wait here: the very first page shown for the project must already be the unavailable one.
    ASSERT_EQ(widget->currentPage()->objectName(), QStringLiteral("projectUnavailable"));
    EXPECT_FALSE(QFileInfo::exists(folder)) << "nothing is written where the folder was";

    QLabel *message = nullptr;
    // Labels are matched by their text as read, because the raw text carries break hints that the
    // model's reason lacks.
    for (QLabel *label : widget->currentPage()->findChildren<QLabel *>()) {
        if (asRead(label->text()) == *model->unavailableReason(project->id()))
            message = label;
    }
    ASSERT_TRUE(message);
    // Laid out in a narrow width, every line that holds part of the path ends at a separator or
    // at the path's end, and the id stays on one line.
    QTextLayout layout(message->text(), message->font());
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A line takes its share of the text when its width is set, so its start and length are
        // read only afterwards.
        line.setLineWidth(180);
        lines << asRead(message->text().mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    const QString native = QDir::toNativeSeparators(folder);
    // The folder's last path component, which has to appear unbroken in one line.
    const QString id = QFileInfo(folder).fileName();
    bool idWhole = false;
    for (const QString &line : std::as_const(lines)) {
        const QString trimmed = line.trimmed();
        if (trimmed.contains(id))
            idWhole = true;
        // For a path "/a/b/c", the line "/a/" passes, "/a/b" fails for lack of a closing
        // separator, and "c" is exempt as the path's end. Lines with other words in them are not
        // part of the path and are skipped.
        if (!trimmed.isEmpty() && native.contains(trimmed) && !native.endsWith(trimmed))
            EXPECT_TRUE(trimmed.endsWith(QLatin1Char('/'))) << trimmed.toStdString();
    }
    EXPECT_TRUE(idWhole) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(lines.size(), 4) << "the path itself took more than one line";
}

// Delete on the page goes back to the list, which asks as it always does.
TEST_F(RootViewWidgetTest, DeleteOnTheUnavailablePageAsksInTheProjectList)
{
    UserDefaults::standard().setValue(RootView::tutorialSeenKey(), true);
    auto project = stored(QStringLiteral("Alpha"));
    window.show();
    widget->model()->open(project);
    ASSERT_TRUE(QDir(ProfileStore::projectFolder(*project)).removeRecursively());
    ASSERT_TRUE(uitest::waitUntil([&] { return widget->currentPage()->objectName() == "projectUnavailable"; }));
    button(widget->currentPage(), QStringLiteral("deleteProject"))->click();
    ASSERT_TRUE(uitest::waitUntil([&] { return widget->currentPage()->objectName() == "projectBrowser"; }));
    // Looked for in the whole window, because the page that held the button is no longer the
    // current one.
    EXPECT_TRUE(uitest::waitUntil([&] { return window.findChild<QWidget *>(QStringLiteral("deleteProjectSheet")) != nullptr; }));
    EXPECT_TRUE(widget->model()->project(project->id())) << "nothing is deleted before the user says so";
}

TEST_F(RootViewWidgetTest, ABackupGoesThroughThePickerToTheSavedAlert)
{
    UserDefaults::standard().setValue(RootView::tutorialSeenKey(), true);
    auto project = stored(QStringLiteral("Alpha"));
    window.show();
    // Both recorders stay in scope for the whole test: they collect the requests and alerts and
    // let the test answer them.
    kittest::RecordedFilePicks picks;
    kittest::RecordedAlerts alerts;
    // The count is shared by the whole process, so it starts from zero for the check of exactly
    // one below.
    Haptics::resetCount();

    widget->model()->backupProject(project);
    ASSERT_EQ(picks.requests.size(), 1);
    EXPECT_EQ(picks.requests.first().request.mode, FilePicker::Mode::folders);
    // A cancelled picker answers nothing; the next request opens the picker again.
    widget->model()->backupProject(project);
    ASSERT_EQ(picks.requests.size(), 2);

    const QString folder = folders.path(QStringLiteral("Backups/x"));
    // Taking the path of "Backups/x" drops the last part, so the folder chosen is "Backups".
    picks.choose({QUrl::fromLocalFile(QFileInfo(folder).path())});
    ASSERT_TRUE(uitest::waitUntil([&] { return !alerts.shown.isEmpty(); }));
    EXPECT_EQ(alerts.shown.first().alert.title, QStringLiteral("Backup saved"));
    EXPECT_EQ(Haptics::performedCount(), 1);
    alerts.answer(0);
    // Answering the alert has to clear the success state in the model too.
    EXPECT_FALSE(widget->model()->backupSuccess());
}

TEST_F(RootViewWidgetTest, OpeningAndLeavingAProjectPushesThePages)
{
    // The slide itself is the kit's push; here: both ways run it, and it ends on the new page.
    UserDefaults::standard().setValue(RootView::tutorialSeenKey(), true);
    auto project = stored(QStringLiteral("Alpha"));
    window.show();
    // Forces animation on, so the slide exists whatever the surrounding setting is.
    AnimationPolicy::setOverride(true);
    // The order matters: going back needs the project that the first move opened.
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
        // Jumping to the full duration ends the animation within this call, so the overlay must be
        // out of the widget tree by the next line, with no wait.
        slide->setCurrentTime(slide->duration());
        EXPECT_FALSE(widget->findChild<QWidget *>(QStringLiteral("pushOverlay")));
        // The page must fill the stack exactly, with no offset left over from the slide.
        EXPECT_EQ(page->geometry(), stack->contentsRect());
        EXPECT_TRUE(page->isVisible());
    }
    // The override is process-wide, so it is cleared for whatever runs next.
    AnimationPolicy::setOverride(std::nullopt);
}
