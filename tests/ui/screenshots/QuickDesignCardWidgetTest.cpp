/*
 * Puts the card's widget into a real window and checks what a user would see: which sections show,
 * where cells and labels stand, what clicks and keys do. The tests find widgets by object name, so
 * those names are a contract with the widget code. They change the model directly and then read
 * the widgets, processing events first where geometry is compared. Alerts and the file panel are
 * caught by recorders, which must exist before the action that opens one.
 */
#include "app/core/ProfileStore.h"
#include "app/model/Project.h"
#include "app/ui/kit/AnimationPolicy.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/Transition.h"
#include "app/ui/screenshots/QuickDesignCard.h"
#include "app/ui/screenshots/QuickDesignCardWidget.h"
#include "app/ui/screenshots/QuickDesignHost.h"
#include "app/ui/screenshots/ScreenshotsTab.h"
#include "app/ui/screenshots/StagedShotViewerWidget.h"
#include "tests/support/RunTask.h"
#include "tests/support/TempProfile.h"
#include "tests/ui/core/WaitUntil.h"
#include "tests/ui/kit/KitFakes.h"

#include <QAbstractButton>
#include <QCoroFuture>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

const LocaleCode en("en-US");

void writeImage(const QString &path, QSize size)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 80, 40));
    ASSERT_TRUE(image.save(path, "PNG"));
}

class QuickDesignCardWidgetTest : public testsupport::TempProfileTest
{
protected:
    // The layout belongs to the window and is what show() adds the card to. The project starts
    // with the iPhone only; tests that need a second device set the platforms before they build
    // the inputs.
    void SetUp() override
    {
        project = Project::make("Pocket Focus", {TargetPlatform::ios}, {en}, en, "");
        window.resize(1000, 900);
        new QVBoxLayout(&window);
    }
    // No services are passed, so the card works with its defaults. A test that starts an AI run
    // has to build the card itself with a fake.
    QuickDesignCardWidget *show(QuickDesignCard::Inputs in)
    {
        auto *widget = new QuickDesignCardWidget(new QuickDesignCard(project, nullptr, std::move(in)));
        window.layout()->addWidget(widget);
        window.show();
        return widget;
    }
    // Searches all levels below the widget and gives null for a missing name or another type, so
    // tests assert on the result before they use it where a cell may be absent.
    template <typename T = QWidget> T *child(QWidget *in, const QString &name)
    {
        return in->findChild<T *>(name);
    }

    std::shared_ptr<Project> project;
    // Declared after the project and so destroyed before it, together with the cards in its
    // layout.
    QWidget window;
};

} // namespace

TEST_F(QuickDesignCardWidgetTest, ShowsTheSectionsOfEachMode)
{
    auto in = QuickDesignCard::Inputs::forProject(*project, en);
    in.slots = {DeviceSlot::make(TargetPlatform::ios, Orientation::portrait)};
    int starts = 0;
    in.onStartOver = [&] { ++starts; };
    QuickDesignCardWidget *card = show(in);
    QuickDesignCard *model = card->model();
    EXPECT_TRUE(child(card, "dropZone")->isVisible());
    EXPECT_FALSE(child(card, "restyle")->isVisible());
    EXPECT_FALSE(child(card, "startOver")->isVisible());
    EXPECT_FALSE(child(card, "designButton")->isEnabled());
    EXPECT_FALSE(child(card, "justAdd")->isVisible());

    // A placed screen: the designed card with its strip and restyle controls.
    writeImage(ProfileStore::projectFolder(*project) + "/screenshots/source/iphone/en-US/01-screen.png", {645, 1398});
    // The picture was written without the model's knowledge. Setting the first free screen to 2 is
    // the step after which the card shows screen 1.
    model->setFirstFreeScreen(2);
    EXPECT_FALSE(child(card, "dropZone")->isVisible());
    EXPECT_TRUE(child(card, "restyle")->isVisible());
    EXPECT_TRUE(child(card, "startOver")->isVisible());
    EXPECT_TRUE(child(card, "screenTile1"));
    EXPECT_EQ(child(card, "screenTile1")->toolTip(), "Edit screen 1");
    EXPECT_FALSE(child(card, "applyButton")->isEnabled());
    model->setRefineText("warmer");
    EXPECT_TRUE(child(card, "applyButton")->isEnabled());

    // Erase everything asks first.
    kittest::RecordedAlerts alerts;
    model->askToStartOver();
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].alert.title, "Erase every screen and start over?");
    // Button 0 is the confirming one: the start over callback runs once and the question is
    // closed.
    alerts.answer(0);
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(model->confirmingStartOver());

    // Folded: the summary only.
    model->setCollapsed(true);
    EXPECT_TRUE(child(card, "summary")->isVisible());
    EXPECT_EQ(child<QLabel>(card, "summary")->text(), "1 screen designed for iPhone.");
    EXPECT_FALSE(child(card, "screensStrip")->isVisible());
    model->setCollapsed(false);
}

TEST_F(QuickDesignCardWidgetTest, StagedShotsOpenInTheViewerSheet)
{
    auto in = QuickDesignCard::Inputs::forProject(*project, en);
    in.slots = {DeviceSlot::make(TargetPlatform::ios, Orientation::portrait)};
    QuickDesignCardWidget *card = show(in);
    QuickDesignCard *model = card->model();
    const QString drop = folders.path("drop");
    writeImage(drop + "/a 01.png", {640, 1136});
    writeImage(drop + "/a 02.png", {640, 1136});
    // Two shots give columns 1 and 2 plus the empty third one checked below.
    model->importShots({drop + "/a 01.png", drop + "/a 02.png"});
    ASSERT_TRUE(child(card, "stagedGrid")->isVisible());
    EXPECT_TRUE(child(card, "cell-ios-1"));
    EXPECT_TRUE(child(card, "cell-ios-3")); // the empty column to drop onto
    EXPECT_TRUE(child(card, "justAdd")->isVisible());
    // The grid is made while the card is on screen: once its cells show, none is cut.
    QCoreApplication::processEvents();
    auto *grid = child<QScrollArea>(card, "gridScroll");
    // The scroll area has to be at least as high as its content wants, and the visible part of a
    // cell as high as the cell. The second check also catches clipping by a widget further out.
    EXPECT_GE(grid->viewport()->height(), grid->widget()->sizeHint().height());
    EXPECT_EQ(child(card, "cell-ios-1")->visibleRegion().boundingRect().height(), child(card, "cell-ios-1")->height());

    // The second shot is opened, so the viewer has to start at 2 of 2 and not at the first page.
    model->viewFullSize(model->staged()[1]);
    SheetHost *host = SheetHost::of(card);
    ASSERT_EQ(host->count(), 1);
    auto *viewer = qobject_cast<StagedShotViewerWidget *>(host->topSheet());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->findChild<QLabel *>("viewerTitle")->text(), "iPhone · Screen 2");
    EXPECT_EQ(viewer->findChild<QLabel *>("viewerCounter")->text(), "2 / 2");
    QTest::keyClick(viewer, Qt::Key_Left);
    EXPECT_EQ(viewer->findChild<QLabel *>("viewerCounter")->text(), "1 / 2");
    viewer->findChild<QAbstractButton *>("viewerDone")->click();
    // The model forgets the shot at once, but the sheet may take a moment to leave the host, so
    // its count is waited for.
    EXPECT_FALSE(model->viewing());
    EXPECT_TRUE(uitest::waitUntil([&] { return host->count() == 0; }));
}

TEST_F(QuickDesignCardWidgetTest, TheHintBesideTheButtonsStandsLevelWithTheirCapsules)
{
    project->setPlatforms({TargetPlatform::ios, TargetPlatform::android});
    auto in = QuickDesignCard::Inputs::forProject(*project, en);
    in.slots = {DeviceSlot::make(TargetPlatform::ios, Orientation::portrait),
        DeviceSlot::make(TargetPlatform::android, Orientation::portrait)};
    QuickDesignCardWidget *card = show(in);
    // A size both phones share waits for its device, and the hint asks for it.
    const QString drop = folders.path("drop");
    writeImage(drop + "/capture.png", {1080, 2340});
    card->model()->importShots({drop + "/capture.png"});
    // Lets the pending layout pass run; before it the positions compared below would be stale.
    QCoreApplication::processEvents();
    auto *hint = child<QLabel>(card, "unsortedHint");
    auto *design = child<KitButton>(card, "designButton");
    ASSERT_TRUE(hint && design);
    ASSERT_TRUE(hint->isVisible());
    QWidget *row = hint->parentWidget();
    // Both centres are brought into the coordinates of the shared row. The capsule is measured
    // instead of the button because the button's widget can be larger than the shape it draws. One
    // pixel is allowed for rounding.
    const int text = hint->mapTo(row, hint->contentsRect().center()).y();
    const int capsule = design->mapTo(row, design->capsuleArea().center()).y();
    EXPECT_NEAR(text, capsule, 1);
}

TEST_F(QuickDesignCardWidgetTest, TryingAnotherStyleLeavesThePageWhereItIs)
{
    writeImage(ProfileStore::projectFolder(*project) + "/screenshots/source/iphone/en-US/01-screen.png", {645, 1398});
    auto in = QuickDesignCard::Inputs::forProject(*project, en);
    in.slots = {DeviceSlot::make(TargetPlatform::ios, Orientation::portrait)};
    // The style run waits until the test is done with the page.
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    QuickDesignCard::Services services;
    // The promise is captured by shared pointer, so it stays valid for the run and for the test.
    // After the wait the fake returns only constants and touches nothing of the card.
    services.chooseStyle = [gate](std::shared_ptr<Project>, QList<DeviceSlot>, LocaleCode, QList<int>, QSet<QString>, bool,
                               QuickDesign::Progress, std::shared_ptr<CancelToken>) -> QCoro::Task<std::pair<QString, QString>> {
        co_await gate->future();
        co_return std::make_pair(QStringLiteral("clean"), QStringLiteral("deep"));
    };
    auto scroll = std::make_unique<QScrollArea>();
    scroll->setWidgetResizable(true);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *card = new QuickDesignCardWidget(new QuickDesignCard(project, nullptr, in, services));
    column->addWidget(card);
    // When a focused button is disabled or hidden, Qt hands the focus to the next control, and a
    // scroll area scrolls to it. The gap puts that control well outside the 600 pixel view, so a
    // jump would show in the scroll bar's value.
    column->addSpacing(1500);
    column->addWidget(new QLineEdit); // the next control that takes the focus, far below
    scroll->setWidget(page);
    scroll->resize(1000, 600);
    scroll->show();
    QCoreApplication::processEvents();
    auto *another = child<KitButton>(card, "anotherStyle");
    ASSERT_TRUE(another && another->isVisible());
    scroll->ensureWidgetVisible(another);
    // Read after the button has been scrolled into view, so that this movement is not counted.
    const int before = scroll->verticalScrollBar()->value();
    QTest::mouseClick(another, Qt::LeftButton, {}, another->capsuleArea().center());
    QCoreApplication::processEvents();
    EXPECT_TRUE(card->model()->phase().has_value()) << "the run is under way";
    EXPECT_EQ(scroll->verticalScrollBar()->value(), before);
    // The page goes away while the run is still suspended. Finishing the promise then ends the run
    // with no card left, and the last call delivers whatever that queued.
    scroll.reset();
    gate->finish();
    QCoreApplication::processEvents();
}

TEST_F(QuickDesignCardWidgetTest, EveryCellStandsUnderItsScreensHeader)
{
    project->setPlatforms({TargetPlatform::ios, TargetPlatform::ipados});
    auto in = QuickDesignCard::Inputs::forProject(*project, en);
    in.slots = {DeviceSlot::make(TargetPlatform::ios, Orientation::portrait),
        DeviceSlot::make(TargetPlatform::ipados, Orientation::portrait)};
    QuickDesignCardWidget *card = show(in);
    const QString drop = folders.path("drop");
    writeImage(drop + "/phone 01.png", {640, 1136});
    writeImage(drop + "/phone 02.png", {640, 1136});
    // A full-width tile: the iPad's picture fills its cell, so any offset shows.
    writeImage(drop + "/tablet 01.png", {1536, 2048});
    card->model()->importShots({drop + "/phone 01.png", drop + "/phone 02.png", drop + "/tablet 01.png"});
    QCoreApplication::processEvents();
    QWidget *grid = child(card, "stagedGrid");
    // Headers and cells may have different parents, so their left edges are compared in the grid's
    // coordinates.
    const auto left = [&](QWidget *w) { return w->mapTo(grid, QPoint(0, 0)).x(); };
    // The highest staged screen is 2, so 3 is the empty column. Its cells, and the iPad's empty
    // cell on screen 2, have to line up like the filled ones.
    for (int screen = 1; screen <= 3; ++screen) {
        SCOPED_TRACE(screen);
        QWidget *header = child(card, QStringLiteral("screenHeader%1").arg(screen));
        ASSERT_TRUE(header);
        for (const char *device : {"ios", "ipados"}) {
            QWidget *cell = child(card, QStringLiteral("cell-%1-%2").arg(QLatin1String(device)).arg(screen));
            ASSERT_TRUE(cell) << device;
            EXPECT_EQ(left(cell), left(header)) << device;
            EXPECT_EQ(cell->width(), header->width()) << device;
        }
    }
}

TEST_F(QuickDesignCardWidgetTest, TheTabHostsTheCard)
{
    ScreenshotsTab tab(project);
    QuickDesignCard::Services services;
    services.chooseStyle = [](std::shared_ptr<Project>, QList<DeviceSlot>, LocaleCode, QList<int>, QSet<QString>, bool,
                               QuickDesign::Progress, std::shared_ptr<CancelToken>) -> QCoro::Task<std::pair<QString, QString>> {
        // Returns without waiting, so the style step of design() is over as soon as it is called.
        co_return std::make_pair(QStringLiteral("clean"), QStringLiteral("deep"));
    };
    // Declared after the tab and so destroyed first, while the tab it is connected to still
    // exists.
    std::unique_ptr<QuickDesignCardWidget> card(makeQuickDesignCard(tab, nullptr, services));
    QuickDesignCard *model = card->model();
    EXPECT_EQ(model->slots(), tab.deviceSlots());
    EXPECT_EQ(model->maxScreens(), 10);

    const QString drop = folders.path("drop");
    writeImage(drop + "/a 01.png", {640, 1136});
    model->importShots({drop + "/a 01.png"});
    EXPECT_TRUE(tab.quickDesignPending());
    // Taken before the run because only a rise counts, not a particular value.
    const int token = tab.refreshToken();
    testsupport::runTask(model->design());
    EXPECT_FALSE(tab.quickDesignPending());
    EXPECT_GT(tab.refreshToken(), token);
    EXPECT_EQ(model->refreshToken(), tab.refreshToken());
    // The shot became screen 1, so the next free one is 2, and the tab is taken to the screen just
    // placed. The card has to follow the tab's new token, which shows that the link works in both
    // directions.
    EXPECT_EQ(model->firstFreeScreen(), 2);
    EXPECT_EQ(tab.screenIndex(), 1);
}

TEST_F(QuickDesignCardWidgetTest, AMovedShotComesInOnTheDefaultAnimationWhileTheRestStays)
{
    auto in = QuickDesignCard::Inputs::forProject(*project, en);
    in.slots = {DeviceSlot::make(TargetPlatform::ios, Orientation::portrait)};
    QuickDesignCardWidget *card = show(in);
    QuickDesignCard *model = card->model();
    const QString drop = folders.path("drop");
    writeImage(drop + "/a 01.png", {640, 1136});
    writeImage(drop + "/a 02.png", {640, 1136});
    model->importShots({drop + "/a 01.png", drop + "/a 02.png"});
    ASSERT_TRUE(child(card, "cell-ios-2"));
    const auto fading = [&](const char *name) {
        // Rebuilt cells reuse object names. Replaced ones waiting for deletion are removed first,
        // or the lookup could return an old cell.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QWidget *cell = child(card, QString::fromLatin1(name));
        auto *effect = cell ? qobject_cast<QGraphicsOpacityEffect *>(cell->graphicsEffect()) : nullptr;
        return effect && effect->isEnabled() && effect->opacity() < 1;
    };

    struct AnimationsOn
    {
        // Turned on only after the import, so the one transition examined is that of the move. The
        // destructor takes the override back even when an ASSERT leaves the test early.
        AnimationsOn() { AnimationPolicy::setOverride(true); }
        ~AnimationsOn() { AnimationPolicy::setOverride(std::nullopt); }
    } on;
    model->assign(model->staged()[0].id, TargetPlatform::ios, 3); // screen 1 → 3; a new empty column 4
    auto *fade = card->findChild<QVariantAnimation *>(QStringLiteral("transition:staged"));
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->duration(), Transition::defaultMilliseconds);
    EXPECT_EQ(fade->easingCurve(), Transition::easeInOut());
    // Cell 1 has become empty, cell 3 has received the shot and cell 4 is the new empty column, so
    // all three come in. Cell 2 keeps its shot and must stay opaque.
    for (const char *name : {"cell-ios-1", "cell-ios-3", "cell-ios-4"})
        EXPECT_TRUE(fading(name)) << name;
    EXPECT_FALSE(fading("cell-ios-2")) << "the shot that stayed does not blink";
    // Jumps to the end of the animation without waiting for it; the cell then has to be fully
    // opaque or free of its effect.
    fade->setCurrentTime(fade->duration());
    EXPECT_FALSE(fading("cell-ios-3"));
}

TEST_F(QuickDesignCardWidgetTest, ThePanelStagesEachPictureOnceWhateverItHandsBack)
{
    const QString folder = QFileInfo(folders.path("drop")).absoluteFilePath() + "/shots";
    QStringList shots;
    // One digit before ".png" is what the expected screens are read from: the fifth character from
    // the end of "shot-02.png" is 2. More than nine files would break that.
    for (int n = 1; n <= 6; ++n) {
        shots << folder + QStringLiteral("/shot-0%1.png").arg(n);
        writeImage(shots.last(), {645, 1398});
    }
    // The link comes after the pictures, whose writing creates both the folder it points to and
    // the one it stands in.
    ASSERT_TRUE(QFile::link(folder, folders.path("drop") + "/linked-shots"));
    const auto urls = [](const QStringList &paths) {
        QList<QUrl> list;
        for (const QString &path : paths)
            list << QUrl::fromLocalFile(path);
        return list;
    };
    struct Row
    {
        const char *name;
        QStringList handed;
        QStringList staged;
    };
    // The first mention of a picture decides its place and the path it is known by. Files 2 and 1
    // followed by their folder give 2, 1, 3, 4, 5, 6, and the linked folder adds nothing because
    // its files are the same ones.
    const Row rows[] = {
        {"the folder, then the files chosen inside it", QStringList {folder} + shots, shots},
        {"the files, then their folder", QStringList {shots[1], shots[0], folder},
            {shots[1], shots[0], shots[2], shots[3], shots[4], shots[5]}},
        {"the folder chosen as such", {folder}, shots},
        {"the folder under two names", {folder, folders.path("drop") + "/linked-shots"}, shots},
        {"the same file twice", {shots[0], shots[0]}, {shots[0]}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto in = QuickDesignCard::Inputs::forProject(*project, en);
        in.slots = {DeviceSlot::make(TargetPlatform::ios, Orientation::portrait)};
        QuickDesignCardWidget *card = show(in);
        // In place before the click, so the request lands here and no real panel opens. choose()
        // then plays the user's answer.
        kittest::RecordedFilePicks picks;
        QTest::mouseClick(child(card, "dropZone"), Qt::LeftButton);
        ASSERT_EQ(picks.requests.size(), 1);
        EXPECT_EQ(picks.requests[0].request.mode, FilePicker::Mode::filesAndFolders);
        picks.choose(urls(row.handed));
        QStringList sources;
        QList<int> screens, expectedScreens;
        for (const auto &shot : card->model()->staged()) {
            sources << shot.source;
            screens << shot.screen;
        }
        // Each on the screen its file name numbers.
        for (const QString &path : row.staged)
            expectedScreens << path.at(path.size() - 5).digitValue();
        EXPECT_EQ(sources, row.staged);
        EXPECT_EQ(screens, expectedScreens);
        // Removes the card from the window, so the next row starts with an empty layout and no
        // staged shots.
        delete card;
    }
}
