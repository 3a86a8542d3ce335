#include "app/core/ProfileStore.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"
#include "app/model/RemoteFlags.h"
#include "app/ui/AppScreens.h"
#include "app/ui/editor/ScreenCanvasWidget.h"
#include "app/ui/kit/AnimationPolicy.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/screenshots/DeviceScreenRowWidget.h"
#include "app/ui/screenshots/ScreenChipWidget.h"
#include "app/ui/screenshots/ScreenshotsTab.h"
#include "app/ui/screenshots/ScreenshotsTabWidget.h"
#include "tests/support/TempProfile.h"
#include "tests/ui/core/BrandLook.h"
#include "tests/ui/core/WaitUntil.h"
#include "tests/ui/kit/KitFakes.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QVariantAnimation>
#include <QWheelEvent>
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

namespace {

// A picture of the given size as screen `screen` of a device folder.
QString addSource(const Project &project, const QString &device, int screen, QSize size = {1290, 2796})
{
    const QString folder = ProfileStore::projectFolder(project) + "/screenshots/source/" + device + "/en-US";
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/%1-screen.png").arg(screen, 2, 10, QLatin1Char('0'));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    EXPECT_TRUE(image.save(path));
    return path;
}

class ScreenshotsTabRowsTest : public ScreenshotsTabWidgetTest
{
protected:
    void SetUp() override
    {
        RemoteFlags::install([](const QString &key) -> std::optional<bool> {
            if (key == QLatin1String("enable_google"))
                return true;
            return std::nullopt;
        });
    }
    void TearDown() override { RemoteFlags::install({}); }

    // The chips, then the wells with the family headings between them, in the order shown.
    static QStringList shownOrder(QWidget *tab)
    {
        QList<QWidget *> shown;
        for (QWidget *w : tab->findChildren<QWidget *>()) {
            const auto *label = qobject_cast<QLabel *>(w);
            const bool heading = label && (label->text() == "Apple" || label->text() == "Android");
            if ((qobject_cast<ScreenChipWidget *>(w) || qobject_cast<DeviceScreenRowWidget *>(w) || heading)
                && w->isVisible())
                shown << w;
        }
        std::sort(shown.begin(), shown.end(), [tab](QWidget *a, QWidget *b) {
            const QPoint pa = a->mapTo(tab, QPoint()), pb = b->mapTo(tab, QPoint());
            return std::pair(pa.y(), pa.x()) < std::pair(pb.y(), pb.x());
        });
        QStringList names;
        for (QWidget *w : shown)
            names << (qobject_cast<QLabel *>(w) ? static_cast<QLabel *>(w)->text() : w->objectName());
        return names;
    }
};

TEST_F(ScreenshotsTabRowsTest, ChipsAndWellsFollowTheTabInPlace)
{
    auto project = Project::make("Sample", {TargetPlatform::ios, TargetPlatform::ipados, TargetPlatform::android}, {en}, en, "");
    ScreenshotsTab tab(project);
    ScreenshotsTabWidget widget(&tab, {});
    widget.resize(900, 420);
    widget.show();
    QApplication::setActiveWindow(&widget);
    QCoreApplication::sendPostedEvents();

    QList<DeviceSlot> slots = tab.uploadSlots();
    ASSERT_EQ(slots.size(), 3);
    const QString iphone = slots[0].id(), ipad = slots[1].id(), phone = slots[2].id();
    const QStringList fullOrder {"screen1", "Apple", iphone, ipad, "Android", phone};
    ASSERT_EQ(shownOrder(&widget), fullOrder);
    QPointer<ScreenChipWidget> first = widget.findChild<ScreenChipWidget *>("screen1");
    QPointer<DeviceScreenRowWidget> iphoneWell = widget.findChild<DeviceScreenRowWidget *>(iphone);
    QPointer<DeviceScreenRowWidget> ipadWell = widget.findChild<DeviceScreenRowWidget *>(ipad);
    ASSERT_TRUE(first && iphoneWell && ipadWell);
    QPointer<IconButton> choose = iphoneWell->findChild<IconButton *>("choose");
    choose->setFocus();
    ASSERT_TRUE(choose->hasFocus());
    QScrollBar *scroll = widget.findChild<QScrollArea *>("screenshotsScroll")->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0);
    // Down to the wells, with room below for the page to grow and shrink by a well.
    scroll->setValue(scroll->maximum() / 2);
    const int scrolled = scroll->value();

    const auto stayed = [&](const char *step) {
        SCOPED_TRACE(step);
        QCoreApplication::sendPostedEvents(); // layouts, no timers
        EXPECT_TRUE(first && iphoneWell && ipadWell && choose);
        if (choose)
            EXPECT_TRUE(choose->hasFocus());
        EXPECT_EQ(scroll->value(), scrolled);
    };

    // A file arrives for the iPhone on the shown screen: its well shows it, its buttons change.
    addSource(*project, "iphone", 1);
    tab.refresh();
    stayed("file added");
    EXPECT_EQ(choose->toolTip(), "Replace");
    EXPECT_TRUE(iphoneWell->findChild<QWidget *>("reveal")->isVisible());
    EXPECT_EQ(iphoneWell->findChild<QLabel *>("uploaded")->text(), QString::fromUtf8("Uploaded: 1290×2796 px"));
    EXPECT_TRUE(first->findChild<SymbolIcon *>()->isVisible());

    // Renamed, the chip shows its new name.
    ProjectScreens::setScreenName(*project, "Hero", 1);
    stayed("renamed");
    EXPECT_EQ(first->findChildren<QLabel *>().first()->text(), "Hero");

    // A second screen: one more chip, and the same wells show the new, empty screen.
    tab.addScreen();
    stayed("second screen");
    EXPECT_EQ(shownOrder(&widget).mid(0, 3), (QStringList {"screen1", "screen2", "Apple"}));
    EXPECT_FALSE(first->chip().selected);
    EXPECT_EQ(iphoneWell->row().screenIndex(), 2);
    EXPECT_EQ(choose->toolTip(), QString::fromUtf8("Choose file…"));
    EXPECT_FALSE(iphoneWell->findChild<QWidget *>("reveal")->isVisible());
    EXPECT_FALSE(iphoneWell->findChild<QWidget *>("uploaded")->isVisible());

    // Past Google Play's eight screens the Android well and its heading go; back on the first
    // screen (the empty second one left behind), they return in their place, the Apple wells
    // staying all along.
    QPointer<DeviceScreenRowWidget> phoneWell = widget.findChild<DeviceScreenRowWidget *>(phone);
    tab.selectScreen(9);
    stayed("ninth screen");
    EXPECT_FALSE(phoneWell);
    EXPECT_EQ(shownOrder(&widget).mid(9), (QStringList {"Apple", iphone, ipad}));
    tab.selectScreen(1);
    stayed("first screen again");
    EXPECT_EQ(shownOrder(&widget), fullOrder);
    EXPECT_EQ(choose->toolTip(), "Replace");

    // Turned to landscape, the iPhone keeps its well, which shows the turned size.
    iphoneWell->findChild<QWidget *>("orientation")->findChildren<IconButton *>().at(1)->click();
    stayed("turned");
    EXPECT_EQ(iphoneWell->row().slot().orientation, Orientation::landscape);
    const QString turned = QString::fromUtf8("2796×1290 px");
    EXPECT_TRUE(std::ranges::any_of(
        iphoneWell->findChildren<QLabel *>(), [&](QLabel *label) { return label->isVisible() && label->text() == turned; }));
}

TEST_F(ScreenshotsTabRowsTest, AFileChosenForAnotherScreenStaysWithIt)
{
    auto project = Project::make("Sample", {TargetPlatform::ios}, {en}, en, "");
    ScreenshotsTab tab(project);
    tab.addScreen(); // screens 1 and 2, the second shown
    ScreenshotsTabWidget widget(&tab, {});
    widget.show();
    const DeviceSlot slot = tab.uploadSlots().first();
    auto *well = widget.findChild<DeviceScreenRowWidget *>(slot.id());
    ASSERT_TRUE(well);
    const QString picture = folders.path("in/shot.png");
    QDir().mkpath(QFileInfo(picture).path());
    ASSERT_TRUE(QImage(QSize(1290, 2796), QImage::Format_RGB32).save(picture));
    kittest::RecordedFilePicks picks;
    const auto ask = [&] {
        well->findChild<IconButton *>("choose")->click();
        return uitest::waitUntil([&] { return !picks.requests.isEmpty(); });
    };

    // The panel opened on screen 2 answers after the tab went to screen 1: nothing is imported.
    ASSERT_TRUE(ask());
    tab.selectScreen(1);
    picks.choose({QUrl::fromLocalFile(picture)});
    EXPECT_TRUE(well->isEnabled());
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(tab.sourceFile(slot, 1));
    EXPECT_FALSE(tab.sourceFile(slot, 2));

    // An import started on screen 1 goes on while the well shows screen 2, which stays free and
    // empty; the picture lands on screen 1.
    picks.requests.clear();
    ASSERT_TRUE(ask());
    picks.choose({QUrl::fromLocalFile(picture)});
    EXPECT_FALSE(well->isEnabled()); // waiting for its import
    tab.selectScreen(2);
    EXPECT_TRUE(well->isEnabled());
    ASSERT_TRUE(uitest::waitUntil([&] { return tab.sourceFile(slot, 1).has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(well->isEnabled());
    EXPECT_EQ(well->row().screenIndex(), 2);
    EXPECT_FALSE(well->row().hasFile());
    EXPECT_EQ(well->findChild<IconButton *>("choose")->toolTip(), QString::fromUtf8("Choose file…"));
}

} // namespace

namespace {

TEST_F(ScreenshotsTabWidgetTest, TheStripBringsTheChosenScreenIntoViewAndTheWheelMovesIt)
{
    auto project = Project::make("Sample", {TargetPlatform::ios}, {en}, en, "");
    ProjectScreens::setScreenName(*project, "Last", 9); // nine screens
    ScreenshotsTab tab(project);
    ScreenshotsTabWidget widget(&tab, {});
    widget.resize(620, 900);
    widget.show();
    tab.selectScreen(9);
    auto *strip = widget.findChild<QScrollArea *>("screenStrip");
    ASSERT_TRUE(strip);
    ASSERT_TRUE(uitest::waitUntil([&] { return strip->horizontalScrollBar()->maximum() > 0; }));
    const auto inView = [strip](const QWidget *item) {
        const QRect shown(item->mapTo(strip->viewport(), QPoint(0, 0)), item->size());
        return strip->viewport()->rect().contains(shown);
    };
    const QList<ScreenChipWidget *> chips = widget.findChildren<ScreenChipWidget *>();
    ASSERT_EQ(chips.size(), 9);
    auto *add = widget.findChild<QAbstractButton *>("addScreen");
    ASSERT_TRUE(add);
    // The last screen chosen: its chip and "Add Screen" beside it are in view.
    EXPECT_TRUE(uitest::waitUntil([&] { return inView(chips.last()) && inView(add); }));

    tab.selectScreen(1);
    EXPECT_TRUE(uitest::waitUntil([&] { return inView(chips.first()); }));
    EXPECT_EQ(strip->horizontalScrollBar()->value(), 0);

    // A plain wheel turn moves the strip sideways; at its start it is left to the page.
    QWheelEvent down(QPointF(10, 10), strip->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(strip->viewport(), &down);
    EXPECT_GT(strip->horizontalScrollBar()->value(), 0);
    strip->horizontalScrollBar()->setValue(0);
    QWheelEvent up(QPointF(10, 10), strip->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(strip->viewport(), &up);
    EXPECT_EQ(strip->horizontalScrollBar()->value(), 0);
}

} // namespace

// The page's column reaches into the page's padding to hold the glows of the buttons on its edge,
// and still lays its content out 1100 wide and centred in a wide window; the "Generate with AI"
// capsule stands on the column's edge.
TEST_F(ScreenshotsTabWidgetTest, TheColumnKeepsItsWidthWhileHoldingTheGlows)
{
    const uitest::BrandLook look;
    {
        auto project = Project::make("Sample", {TargetPlatform::ios}, {en}, en, "");
        ScreenshotsTab tab(project);
        ScreenshotsTabWidget widget(&tab, {});
        widget.resize(1600, 1200);
        widget.show();
        uitest::settleLayouts();
        auto *block = widget.findChild<QWidget *>("editorBlock");
        auto *creative = widget.findChild<QWidget *>("creativeAssets");
        auto *generate = widget.findChild<BrandButton *>("generate");
        ASSERT_TRUE(block && creative && generate);
        const int room = generate->buttonStyle().margins().left();
        const QRect content = QRect(block->mapTo(&widget, QPoint(0, 0)), block->size()).adjusted(room, 0, -room, 0);
        EXPECT_EQ(content.width(), 1100);
        EXPECT_NEAR(content.center().x(), widget.width() / 2, 10);
        EXPECT_EQ(generate->mapTo(&widget, QPoint(0, 0)).x() + room, content.left());
    }
}

// A picture dropped on the editor's live preview ("Drop a screenshot") becomes the shown device's
// screenshot of the shown screen, as a drop on that device's row does; a drag without a file is
// refused there as on the row.
TEST_F(ScreenshotsTabWidgetTest, APictureDroppedOnThePreviewIsTheShownDevicesScreenshot)
{
    auto project = Project::make("Sample", {TargetPlatform::ios}, {en}, en, "");
    ScreenshotsTab tab(project);
    tab.addScreen(); // screens 1 and 2, the second shown
    ScreenshotsTabWidget::Hosted hosted;
    hosted.screenEditor = [](ScreenshotsTab &t) { return screenEditorForTab(t); };
    ScreenshotsTabWidget widget(&tab, std::move(hosted));
    widget.resize(1100, 900);
    widget.show();
    QCoreApplication::processEvents();
    auto *canvas = widget.findChild<ScreenCanvasWidget *>();
    ASSERT_TRUE(canvas);
    const DeviceSlot slot = tab.uploadSlots().first();
    const QString picture = folders.path("in/shot.png");
    QDir().mkpath(QFileInfo(picture).path());
    ASSERT_TRUE(QImage(QSize(1290, 2796), QImage::Format_RGB32).save(picture));

    const QPointF middle = QRectF(canvas->rect()).center();
    QMimeData words;
    words.setText(QStringLiteral("a headline"));
    QDragEnterEvent refused(middle.toPoint(), Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &refused);
    EXPECT_FALSE(refused.isAccepted());

    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(picture)});
    QDragEnterEvent enter(middle.toPoint(), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(middle, Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_TRUE(uitest::waitUntil([&] { return tab.sourceFile(slot, 2).has_value(); }));
    EXPECT_FALSE(tab.sourceFile(slot, 1));
}
