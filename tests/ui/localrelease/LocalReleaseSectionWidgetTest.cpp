/*
 * Shows the real section widget and drives it with clicks and keys, then compares the page with
 * the model behind it. One fixture holds the widget alone; the other puts it in a short scroll
 * area over a git folder with a workflow and a fastlane lane. Both build the model themselves and
 * give it to the widget, so the base fixture's section stays empty. The page is rebuilt when the
 * model changes, so controls are looked up again after a change instead of being kept.
 */
#include "app/ui/kit/BrandStyle.h"
#include "app/ui/kit/FilePicker.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/localrelease/LocalReleaseSectionWidget.h"
#include "tests/release/GitFixture.h"
#include "tests/ui/core/WaitUntil.h"
#include "tests/ui/localrelease/LocalReleaseSectionTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

using localreleasetest::SectionTest;

namespace {

class LocalReleaseSectionWidgetTest : public SectionTest
{
protected:
    void TearDown() override
    {
        // A handler set by a test refers to that test's local variables, which are gone by now, so
        // it has to be replaced.
        FilePicker::setHandler(std::move(previous));
        // The widget takes the model with it, and the model works on the container that the base
        // TearDown closes next.
        widget.reset();
        SectionTest::TearDown();
    }

    LocalReleaseSectionWidget &shown()
    {
        // Leaves iOS as the one platform shown, so the page has a single folder row and a single
        // store to release to.
        googleEnabled = false;
        // The widget owns the model from here on.
        auto *model = new LocalReleaseSection(context(), project, release, credentials, [](ReleasePlatform) {}, [] {}, services());
        widget = std::make_unique<LocalReleaseSectionWidget>(model);
        widget->resize(760, 900);
        widget->show();
        return *widget;
    }

    // The one on screen: a rebuilt page leaves the old one hidden until it is deleted.
    template <typename T> T *named(const QString &name)
    {
        // Lets a pending rebuild happen before the search, so the result belongs to the current
        // page. Null means nothing visible has that name, which tests also use as a condition to
        // wait on.
        QCoreApplication::processEvents();
        for (T *found : widget->findChildren<T *>(name)) {
            if (found->isVisible())
                return found;
        }
        return nullptr;
    }

    std::unique_ptr<LocalReleaseSectionWidget> widget;
    FilePicker::Handler previous;
};

// The section in a short scroll area, as the upload tab holds it, over a folder whose fastlane
// lane takes the per-device choices.
class LocalReleaseSectionKeyboardTest : public SectionTest
{
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        googleEnabled = false;
        // Three Apple platforms give the page several devices to choose for: iPhone with iPad, Mac
        // and Apple TV.
        project->setPlatforms({TargetPlatform::ios, TargetPlatform::macos, TargetPlatform::tvos});
        fixture = std::make_unique<releasetest::GitFixture>(QStringLiteral("octo/lumen"));
        // The workflow runs on tags such as ios-v1.2.0 and calls the lane written next, which ties
        // the folder to the per-device choices.
        fixture->write(QStringLiteral(".github/workflows/ship-ios.yml"),
            "on:\n  push:\n    tags: ['ios-v*']\njobs:\n  ship:\n    steps:\n      - run: fastlane ios release\n");
        fixture->write(QStringLiteral("fastlane/Fastfile"),
            "platform :ios do\n  lane :release do\n    build_app\n    deliver(submit_for_review: true, force: true)\n  end\nend\n");
        fixture->commitAll(QStringLiteral("Ship on tags"));
        addSource(ReleasePlatform::ios, fixture->work());
        // Turns the Mac on before the model is built. The key holds the project's id in capitals
        // without braces, and another spelling would be a different key. Apple TV gets no such
        // value and starts switched off.
        defaults->setValue(QStringLiteral("releaseDevice.%1.mac.on").arg(project->id().toString(QUuid::WithoutBraces).toUpper()), true);
    }
    void TearDown() override
    {
        // The scroll area owns the pane and the pane owns the model, so this ends the model before
        // the store closes. The git folder goes last, after everything that may read it.
        scroll.reset();
        SectionTest::TearDown();
        fixture.reset();
    }

    LocalReleaseSectionWidget &shown()
    {
        auto *model = new LocalReleaseSection(context(), project, release, credentials, [](ReleasePlatform) {}, [] {}, services());
        auto *pane = new LocalReleaseSectionWidget(model);
        scroll = std::make_unique<QScrollArea>();
        scroll->setWidgetResizable(true);
        scroll->setWidget(pane);
        // Kept low on purpose: the page has to be taller than the area for the scroll position to
        // mean anything.
        scroll->resize(760, 420);
        scroll->show();
        scroll->activateWindow();
        // Qt reports a focus widget only in the active window, so the keyboard checks need this
        // wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(scroll.get()));
        // Waits until the first check has both run and ended; testing checking() alone would also
        // pass before it began.
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->checkedOnce() && !model->checking(); }, uitest::eventually));
        model->disappear();
        QCoreApplication::processEvents();
        return *pane;
    }

    // The shown controls named `name` (a segment's words, a switch's device), in page order.
    QList<QWidget *> controls(const QString &name)
    {
        QList<QWidget *> found;
        for (QWidget *w : scroll->findChildren<QWidget *>()) {
            // Labels and containers with the same accessible name are left out because they do not
            // take focus.
            if (w->isVisible() && w->focusPolicy() != Qt::NoFocus && w->accessibleName() == name)
                found.append(w);
        }
        return found;
    }

    std::unique_ptr<releasetest::GitFixture> fixture;
    std::unique_ptr<QScrollArea> scroll;
};

} // namespace

TEST_F(LocalReleaseSectionWidgetTest, ChoosingAFolderOpensThePanelAndARefusalShowsUnderTheRows)
{
    QTemporaryDir plain;
    FilePicker::Request asked;
    previous = FilePicker::setHandler([&](QWidget *, const FilePicker::Request &request, FilePicker::Picked picked) {
        asked = request;
        picked({QUrl::fromLocalFile(plain.path())});
    });
    auto &pane = shown();
    // The folder rows keep their own height: the page's spare height stays below the cards.
    auto *folders = named<QWidget>(QStringLiteral("codeFolders"));
    ASSERT_TRUE(folders);
    // Rows with wrapping text have a height that depends on their width, so the size hint is used
    // only when they do not. One pixel is allowed for rounding.
    const int natural =
        folders->hasHeightForWidth() ? folders->heightForWidth(folders->width()) : folders->sizeHint().height();
    EXPECT_LE(folders->height(), natural + 1);
    auto *choose = named<QAbstractButton>(QStringLiteral("chooseFolder"));
    ASSERT_TRUE(choose);
    choose->click();
    EXPECT_EQ(asked.mode, FilePicker::Mode::folders);
    EXPECT_EQ(asked.title, QStringLiteral("Choose the folder with the App Store code for Lumen"));
    // The model learns of the problem first and the page draws it later, so there is a wait for
    // each.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.model()->chooseProblem().has_value(); }, uitest::eventually));
    ASSERT_TRUE(QTest::qWaitFor([&] { return named<QWidget>(QStringLiteral("chooseProblem")) != nullptr; }, uitest::eventually));
    const auto labels = named<QWidget>(QStringLiteral("chooseProblem"))->findChildren<QLabel *>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_TRUE(labels.last()->text().startsWith(QStringLiteral("That folder isn't a git repository.")));
    EXPECT_FALSE(pane.model()->source(ReleasePlatform::ios)) << "nothing is remembered";
}

TEST_F(LocalReleaseSectionWidgetTest, AProblemKeepsReleaseDisabledAndAProblemWithoutAStoreShowsInTheCard)
{
    // This folder is never created, so the check finds a problem without needing a repository.
    addSource(ReleasePlatform::ios, storeDir.filePath(QStringLiteral("gone")));
    auto &pane = shown();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.model()->checkedOnce() && !pane.model()->checking(); }, uitest::eventually));
    QCoreApplication::processEvents();
    auto *button = named<QAbstractButton>(QStringLiteral("release"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QStringLiteral("Release to App Store"));
    EXPECT_FALSE(button->isEnabled()) << "a folder that is gone is a problem to fix first";
    // The folder menu: giving up the folder has the destructive look, choosing another does not.
    QAction *stop = nullptr;
    for (QAction *action : widget->findChildren<QAction *>(QStringLiteral("stopReleasing")))
        stop = action;
    ASSERT_TRUE(stop);
    EXPECT_TRUE(BrandStyle::isDestructive(stop));
    // The action's parent is the menu it sits in, which leads to the other entries.
    auto *menu = qobject_cast<QWidget *>(stop->parent());
    ASSERT_TRUE(menu);
    // Comparing the two truths covers both directions: the stop entry must be destructive, and a
    // sibling that is destructive fails as well.
    for (QAction *sibling : menu->actions())
        EXPECT_EQ(BrandStyle::isDestructive(sibling), sibling == stop) << sibling->text().toStdString();
    pane.model()->setFailure(LocalRelease::Problem(QStringLiteral("Old"), QStringLiteral("Problem")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(named<QWidget>(QStringLiteral("problemBox"))) << "no store releasing: the box is in the card";
}

TEST_F(LocalReleaseSectionKeyboardTest, ChoosingWithTheKeyboardKeepsFocusAndScrollOnTheNewPage)
{
    auto &pane = shown();
    ASSERT_EQ(controls(QStringLiteral("TestFlight only")).size(), 2) << "iPhone and iPad, and Mac, are ticked";
    // Index 0 is the picker for iPhone and iPad, index 1 the Mac's.
    QWidget *macTestFlight = controls(QStringLiteral("TestFlight only")).at(1);
    scroll->ensureWidgetVisible(macTestFlight, 0, 200);
    QCoreApplication::processEvents();
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the page is taller than the area";
    // The middle is chosen so that a jump to the top or to the bottom would both be noticed.
    bar->setValue(bar->maximum() / 2);
    const int scrolledTo = bar->value();
    macTestFlight->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(macTestFlight->hasFocus());

    struct Step {
        Qt::Key key;
        QString focusedName; // where the keyboard is after the page is drawn again
        int focusedIndex;
        ReleaseSwitch::Choice macChoice;
    };
    // Right moves the Mac from testers to review and Left moves it back, so the second step starts
    // on a page that was already redrawn once.
    const QList<Step> steps {
        {Qt::Key_Right, QStringLiteral("Send for review"), 1, ReleaseSwitch::Choice::review},
        {Qt::Key_Left, QStringLiteral("TestFlight only"), 1, ReleaseSwitch::Choice::testers},
    };
    for (const Step &step : steps) {
        // The key goes to whatever has focus now. macTestFlight belongs to the first page and must
        // not be used after the redraw.
        QTest::keyClick(QApplication::focusWidget(), step.key);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(pane.model()->storedPick(AppleDevice::mac).choice, step.macChoice);
        const QList<QWidget *> expected = controls(step.focusedName);
        // Guards the at() below, which must not be given an index past the end.
        ASSERT_GT(expected.size(), step.focusedIndex);
        EXPECT_EQ(QApplication::focusWidget(), expected.at(step.focusedIndex))
            << "the Mac's picker keeps the keyboard after " << step.focusedName.toStdString();
        EXPECT_EQ(bar->value(), scrolledTo) << "the page stays where it was scrolled";
    }

    // A device switch toggled with the space bar keeps the keyboard too.
    QWidget *tvSwitch = controls(QStringLiteral("Apple TV")).value(0);
    ASSERT_TRUE(tvSwitch);
    tvSwitch->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tvSwitch, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_TRUE(pane.model()->isDeviceOn(AppleDevice::tv));
    // Looked up again, since the toggle redraws the page and the focus has to be on the new
    // switch.
    EXPECT_EQ(QApplication::focusWidget(), controls(QStringLiteral("Apple TV")).value(0));
}

// The status beside the Release button stands on the button's capsule, not on the button with
// the glow's room below it.
TEST_F(LocalReleaseSectionWidgetTest, TheStatusStandsLevelWithTheReleaseCapsule)
{
    addSource(ReleasePlatform::ios, storeDir.filePath(QStringLiteral("gone")));
    auto &pane = shown();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.model()->checkedOnce() && !pane.model()->checking(); }, uitest::eventually));
    auto *button = named<KitButton>(QStringLiteral("release"));
    ASSERT_TRUE(button);
    QLabel *status = nullptr;
    for (QLabel *label : widget->findChildren<QLabel *>())
        if (label->isVisible() && label->text() == QStringLiteral("Not released from here yet."))
            status = label;
    ASSERT_TRUE(status);
    // Both rectangles are moved into the pane's coordinates before they are compared. For example,
    // a capsule 40 high at y 300 has its centre at 319, and so does a 16 high label at y 312. With
    // 20 more pixels of glow counted in, the centre would be 329 and the label would look 10 too
    // high.
    const QRect capsule = button->capsuleArea().translated(button->mapTo(widget.get(), QPoint(0, 0)));
    const QRect text = status->rect().translated(status->mapTo(widget.get(), QPoint(0, 0)));
    EXPECT_LE(std::abs(text.center().y() - capsule.center().y()), 1);
}
