/*
 * Checks how the brand buttons look, when their shine moves and repaints, how a press animates and
 * when a focus ring appears. Looks and shine timing are tested as plain functions of state and
 * seconds, without a widget; the other tests drive real widgets through clicks, keys and event
 * passes. Shining buttons join one shared timer while they are shown, and the timer asks for
 * frames only while one of them can be seen. Tests that need motion turn the animation override on
 * and reset it at their end, since the override and the timer outlive a single test.
 */
#include "app/ui/kit/AnimationPolicy.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandButtonStyle.h"
#include "app/ui/kit/DictatableField.h"
#include "app/ui/kit/FoldableTitle.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/LinkChip.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/ShineTimer.h"
#include "tests/ui/kit/DictationFakes.h"

#include <QApplication>
#include <QBackingStore>
#include <QPainter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <functional>
#include <gtest/gtest.h>

TEST(BrandButtonStyle, LooksFollowSizeStateAndMotion)
{
    struct Row
    {
        const char *name;
        // The first flag is compact, the second asks for the shine.
        BrandButtonStyle style;
        bool enabled, pressed, reduceMotion;
        double text, gradient, stroke, shadow;
        bool shine;
        double opacity, scale;
    };
    const Row rows[] = {
        {"regular enabled", {false, false}, true, false, false, 1, 1, 0.18, 0.45, false, 1, 1},
        {"shining", {false, true}, true, false, false, 1, 1, 0.18, 0.45, true, 1, 1},
        {"shining under reduce motion", {false, true}, true, false, true, 1, 1, 0.18, 0.45, false, 1, 1},
        {"disabled shining", {true, true}, false, false, false, 0.5, 0.35, 0.08, 0, false, 1, 1},
        {"pressed", {true, false}, true, true, false, 1, 1, 0.18, 0.45, false, 0.85, 0.98},
    };
    // Disabled fades the parts, such as text to 0.5 and shadow to 0, but leaves the overall
    // opacity at 1; a press does the reverse, dimming the whole button to 0.85 and leaving the
    // parts alone. The shine needs an enabled button and motion that is not reduced.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto look = row.style.look(row.enabled, row.pressed, row.reduceMotion);
        EXPECT_EQ(look.textOpacity, row.text);
        EXPECT_EQ(look.gradientOpacity, row.gradient);
        EXPECT_EQ(look.strokeOpacity, row.stroke);
        EXPECT_EQ(look.shadowOpacity, row.shadow);
        EXPECT_EQ(look.showsShine, row.shine);
        EXPECT_EQ(look.opacity, row.opacity);
        EXPECT_EQ(look.scale, row.scale);
    }
    const auto compact = BrandButtonStyle {true, false}.look(true, false, false);
    const auto regular = BrandButtonStyle {false, false}.look(true, false, false);
    EXPECT_EQ(compact.font, TextStyle::callout);
    EXPECT_EQ(regular.font, TextStyle::headline);
    EXPECT_EQ(std::make_pair(compact.verticalPadding, compact.horizontalPadding), std::make_pair(8, 16));
    EXPECT_EQ(std::make_pair(regular.verticalPadding, regular.horizontalPadding), std::make_pair(12, 22));
    EXPECT_EQ(std::make_pair(compact.shadowRadius, regular.shadowRadius), std::make_pair(9.0, 14.0));
    EXPECT_EQ(std::make_pair(compact.shadowOffset, regular.shadowOffset), std::make_pair(4.0, 6.0));
    EXPECT_EQ(std::make_pair(compact.glowBlurRadius, regular.glowBlurRadius), std::make_pair(8.0, 12.0));
}

TEST(BrandButtonStyle, ShineFollowsTheSharedClock)
{
    const double cycle = BrandButtonStyle::cycleSeconds;
    // The sweep: 40 % of the cycle, from just outside the leading edge to just outside the trailing one.
    EXPECT_DOUBLE_EQ(BrandButtonStyle::sweepOffset(0, 100), -45);
    EXPECT_TRUE(BrandButtonStyle::sweepVisible(0.39 * cycle));
    // For a width of 100 the band starts at -45 and has passed 95 shortly before the sweep ends,
    // so it enters and leaves without popping up inside the button.
    EXPECT_GT(BrandButtonStyle::sweepOffset(0.39 * cycle, 100), 95);
    // The end of the sweep is exclusive: at exactly 0.4 of the cycle the band is already gone.
    EXPECT_FALSE(BrandButtonStyle::sweepVisible(0.4 * cycle));
    EXPECT_FALSE(BrandButtonStyle::sweepVisible(0.99 * cycle));
    // After the sweep the progress stays at 1.0 for the rest of the cycle instead of growing
    // further.
    EXPECT_DOUBLE_EQ(BrandButtonStyle::sweepProgress(0.7 * cycle), 1.0);
    // Seconds past a full cycle wrap round, so this is 0.1 s into the second sweep.
    EXPECT_TRUE(BrandButtonStyle::sweepVisible(cycle + 0.1));
    // The glow swings between 0.2 and 0.5.
    EXPECT_NEAR(BrandButtonStyle::glowOpacity(0), 0.35, 1e-9);
    // The swing is 0.15 either side of 0.35: a quarter of the cycle gives 0.35 + 0.15 = 0.5, three
    // quarters give 0.35 - 0.15 = 0.2.
    EXPECT_NEAR(BrandButtonStyle::glowOpacity(cycle / 4), 0.5, 1e-9);
    EXPECT_NEAR(BrandButtonStyle::glowOpacity(3 * cycle / 4), 0.2, 1e-9);
    // Two buttons read the same phase from the wall clock: seconds since 1 January 2001.
    EXPECT_DOUBLE_EQ(BrandButtonStyle::phaseSeconds(QDateTime(QDate(2001, 1, 1), QTime(0, 0, 3), Qt::UTC)), 3.0);
}

TEST(BrandSecondaryButtonStyle, ProminentTintsVioletAndDisabledDims)
{
    const auto plain = BrandSecondaryButtonStyle {false}.look(true, false);
    const auto prominent = BrandSecondaryButtonStyle {true}.look(true, false);
    // The tolerance of 0.005 is a little wider than one step of an 8-bit alpha, 1/255 or about
    // 0.004.
    EXPECT_NEAR(plain.fill.alphaF(), 0.07, 0.005);
    // rgb() leaves the alpha out, so this compares the tint alone; the strength is checked on the
    // next line.
    EXPECT_EQ(prominent.fill.rgb(), QColor(0x8B, 0x5C, 0xF6).rgb());
    EXPECT_NEAR(prominent.fill.alphaF(), 0.16, 0.005);
    EXPECT_NEAR(prominent.stroke.alphaF(), 0.5, 0.005);
    // Disabled wins over pressed: the button is dimmed to 0.4, not 0.8, and does not shrink.
    EXPECT_EQ(BrandSecondaryButtonStyle {}.look(false, true).opacity, 0.4);
    EXPECT_EQ(BrandSecondaryButtonStyle {}.look(false, true).scale, 1.0);
    EXPECT_EQ(BrandSecondaryButtonStyle {}.look(true, true).opacity, 0.8);
}

TEST(BrandButton, ShiningButtonsRepaintOnlyWhileShownEnabledAndAnimated)
{
    BrandButton button(QStringLiteral("Go"), {true, true});
    EXPECT_FALSE(button.currentLook().showsShine); // animations are off offscreen
    button.show();
    EXPECT_FALSE(button.isAnimating());

    // The button is already on screen, so it has to pick up the change of policy without being
    // shown again. Resetting the override at the end must stop it in the same way.
    AnimationPolicy::setOverride(true);
    EXPECT_TRUE(button.isAnimating());
    button.setEnabled(false);
    EXPECT_FALSE(button.isAnimating());
    button.setEnabled(true);
    button.hide();
    EXPECT_FALSE(button.isAnimating());
    button.show();
    EXPECT_TRUE(button.isAnimating());
    BrandButton plain(QStringLiteral("Plain"), {true, false});
    plain.show();
    EXPECT_FALSE(plain.isAnimating());
    AnimationPolicy::setOverride(std::nullopt);
    EXPECT_FALSE(button.isAnimating());
}

TEST(ShineTimer, FramesComeFasterWhileTheBandSweepsAndNeverAbove30ASecond)
{
    const double cycle = BrandButtonStyle::cycleSeconds;
    const double sweepEnd = 0.4 * cycle;
    struct Row
    {
        const char *name;
        double seconds;
        int delay;
    };
    // Near a boundary the delay is the time left plus about 2 ms, so that the frame lands just
    // past it: 40 ms before the sweep ends gives 42, and 100 ms before the next cycle gives 102.
    // With 5 ms left that sum would be 7, so the floor of 34 ms, 1/30 s rounded up, applies. Whole
    // cycles drop out, which is why five cycles plus 0.5 s counts as mid sweep.
    const Row rows[] = {
        {"sweep starts", 0, ShineTimer::sweepMilliseconds},
        {"mid sweep, a later cycle", 5 * cycle + 0.5, ShineTimer::sweepMilliseconds},
        {"just before the sweep ends: not closer than 1/30 s", sweepEnd - 0.005, 34},
        {"60 ms before the sweep ends: one frame just after it", sweepEnd - 0.040, 42},
        {"glow alone", 2.0, ShineTimer::restMilliseconds},
        {"the next sweep is near: a frame at its start", cycle - 0.1, 102},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(ShineTimer::nextFrameDelay(row.seconds), row.delay, 1);
        EXPECT_GE(ShineTimer::nextFrameDelay(row.seconds), 34);
    }
}

TEST(ShineTimer, OneClockForEveryShiningButtonAndNoneBeneathASheet)
{
    AnimationPolicy::setOverride(true);
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    auto *first = new BrandButton(QStringLiteral("One"), {true, true});
    auto *second = new BrandButton(QStringLiteral("Two"), {false, true});
    row->addWidget(first);
    row->addWidget(second);
    window.resize(500, 300);
    window.show();
    // The timer is shared by the process, so the checks ask about these two buttons and not about
    // how many it holds.
    ShineTimer &timer = ShineTimer::shared();
    EXPECT_TRUE(timer.contains(first));
    EXPECT_TRUE(timer.contains(second));
    EXPECT_TRUE(timer.isRunning());

    // A sheet over the window: the buttons behind it are beneath it; one on the sheet is not.
    auto *sheet = new QWidget;
    auto *onSheet = new BrandButton(QStringLiteral("Sheet"), {true, true}, sheet);
    // Presenting and dismissing are each followed by an event pass, so that posted work is done
    // before the question of what lies beneath is asked.
    SheetHost::of(&window)->present(sheet, {QSize(200, 100)}, &window);
    QApplication::processEvents();
    EXPECT_TRUE(SheetHost::isBeneathSheet(first));
    EXPECT_FALSE(SheetHost::isBeneathSheet(onSheet));
    SheetHost::of(&window)->dismiss(sheet);
    QApplication::processEvents();
    EXPECT_FALSE(SheetHost::isBeneathSheet(first));

    // Hiding the window hides its children too, and each button has to leave the timer by that
    // alone; nobody calls hide() on the buttons.
    window.hide();
    EXPECT_FALSE(timer.contains(first));
    EXPECT_FALSE(timer.contains(second));
    AnimationPolicy::setOverride(std::nullopt);
}

TEST(BrandButton, APressEasesInAndOutAndSnapsWhenAnimationsAreOff)
{
    BrandButton primary(QStringLiteral("Go"));
    BrandSecondaryButton secondary(QStringLiteral("Later"));
    primary.show();
    secondary.show();

    // Offscreen the pressed look is there the moment the button goes down.
    QTest::mousePress(&primary, Qt::LeftButton);
    EXPECT_EQ(primary.currentLook().opacity, 0.85);
    QTest::mouseRelease(&primary, Qt::LeftButton);
    EXPECT_EQ(primary.currentLook().opacity, 1.0);

    AnimationPolicy::setOverride(true);
    struct Case
    {
        const char *name;
        KitButton *button;
        // The two buttons return looks of different styles, so each case reduces its own to
        // opacity and scale. It is a function because the values are read again after every move
        // of the animation.
        std::function<std::pair<double, double>()> look; // opacity, scale
        double downOpacity;
    };
    const Case cases[] = {
        {"primary", &primary, [&] { return std::pair(primary.currentLook().opacity, primary.currentLook().scale); }, 0.85},
        {"secondary", &secondary,
            [&] { return std::pair(secondary.currentLook().opacity, secondary.currentLook().scale); }, 0.8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mousePress(c.button, Qt::LeftButton);
        auto *press = c.button->findChild<QVariantAnimation *>();
        ASSERT_NE(press, nullptr);
        EXPECT_EQ(press->duration(), 120);
        EXPECT_EQ(c.look().first, 1.0); // nothing has moved yet
        // Half of the 120 ms, set by hand so that the test does not wait. The look must now lie
        // strictly between rest and pressed: for the primary button, opacity between 0.85 and 1.0
        // and scale between 0.98 and 1.0.
        press->setCurrentTime(60);
        const auto halfway = c.look();
        EXPECT_LT(halfway.first, 1.0);
        EXPECT_GT(halfway.first, c.downOpacity);
        EXPECT_LT(halfway.second, 1.0);
        EXPECT_GT(halfway.second, 0.98);

        // Let go half way: the way back starts from where the press had got to.
        QTest::mouseRelease(c.button, Qt::LeftButton);
        auto *release = c.button->findChild<QVariantAnimation *>(QStringLiteral("transition:press"));
        ASSERT_NE(release, nullptr);
        EXPECT_DOUBLE_EQ(c.look().first, halfway.first);
        // The way back lasts 120 ms as well, although it starts part of the way up, and ends
        // exactly at rest.
        release->setCurrentTime(120);
        EXPECT_EQ(c.look(), std::pair(1.0, 1.0));
    }
    AnimationPolicy::setOverride(std::nullopt);
}

TEST(FocusRing, ControlsReachedByTabShowTheFocusAndAClickLeavesNoRing)
{
    struct Row
    {
        const char *name;
        // Builds the control inside the given window, whose layout must already be set: the
        // dictation row adds its field to that layout itself and returns a control nested inside
        // the field.
        std::function<QAbstractButton *(QWidget *)> make;
        std::optional<bool> clickTakesFocus; // none: a click does something that changes the look
    };
    const Row rows[] = {
        {"link chip",
            [](QWidget *parent) {
                auto *chip = new LinkChip(parent);
                chip->setChip(QStringLiteral("Linked"), QString(), false);
                return chip;
            },
            false},
        // A click leaves the focus where it was: a button its own click disables hands none on.
        {"brand button", [](QWidget *parent) { return new BrandButton(QStringLiteral("Fill with AI"), {}, parent); },
            false},
        {"secondary button",
            [](QWidget *parent) { return new BrandSecondaryButton(QStringLiteral("Choose…"), false, parent); }, false},
        {"icon button",
            [](QWidget *parent) { return new IconButton(QStringLiteral("xmark.circle.fill"), QStringLiteral("Close"), 26, 18, parent); },
            false},
        {"foldable title",
            [](QWidget *parent) { return new FoldableTitle(new QLabel(QStringLiteral("Screens")), parent); }, std::nullopt},
        {"dictation control",
            [](QWidget *parent) -> QAbstractButton * {
                auto *edit = new QLineEdit;
                DictationSession::TextBinding text {
                    [edit] { return edit->text(); }, [edit](const QString &typed) { edit->setText(typed); }};
                auto *field = new DictatableField(edit, text, QStringLiteral("en-US"), {},
                    std::make_shared<kittest::FakeDictationPlatform>(), nullptr, parent);
                parent->layout()->addWidget(field);
                return field->control();
            },
            std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *field = new QLineEdit(&window);
        layout->addWidget(field);
        QAbstractButton *control = row.make(&window);
        // A control nested in a wrapper was placed along with it; moving it into this layout would
        // pull it out of the wrapper.
        if (!control->parentWidget() || control->parentWidget() == &window)
            layout->addWidget(control);
        window.show();
        // A widget has the focus only while its window is the active one, so this comes before
        // setFocus.
        QApplication::setActiveWindow(&window);
        field->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        // Taken while the line edit holds the focus, as the picture of the control without a ring.
        // Both comparisons below are made against it.
        const QImage unfocused = control->grab().toImage();

        // Other widgets may take the focus on the way, such as the edit inside the dictation
        // field, so up to three Tabs are sent, each to the widget that has the focus at that
        // moment.
        for (int presses = 0; presses < 3 && !control->hasFocus(); ++presses)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(control->hasFocus());
        EXPECT_NE(control->grab().toImage(), unfocused) << "no ring where the focus is";

        if (!row.clickTakesFocus)
            continue;
        // The Tabs left the focus on the control. It goes back to the line edit first, or
        // hasFocus() below would say nothing about the click.
        field->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(control, Qt::LeftButton);
        EXPECT_EQ(control->hasFocus(), row.clickTakesFocus);
        EXPECT_EQ(control->grab().toImage(), unfocused) << "a click leaves a ring behind";
    }
}

TEST(FocusRing, AFocusGivenWhenTheWindowComesUpShowsNoRing)
{
    // The window hands its first control the focus as it comes up: nothing in a row of icons, or
    // on a section title, may look chosen for it.
    const std::function<QAbstractButton *(QWidget *)> makers[] = {
        [](QWidget *parent) { return new IconButton(QStringLiteral("trash"), QStringLiteral("Delete"), 26, 18, parent); },
        [](QWidget *parent) { return new FoldableTitle(new QLabel(QStringLiteral("Quick Design")), parent); },
    };
    for (const auto &make : makers) {
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        QAbstractButton *control = make(&window);
        layout->addWidget(control);
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
        const QImage unfocused = control->grab().toImage();
        // The control does get the focus, as after a Tab, but with the reason Qt gives when a
        // window becomes active. The ring has to depend on that reason and not on the focus alone.
        control->setFocus(Qt::ActiveWindowFocusReason);
        ASSERT_TRUE(control->hasFocus());
        EXPECT_EQ(control->grab().toImage(), unfocused);
    }
}

namespace {

// A plain coloured surface that counts its paints.
class CountingSurface : public QWidget
{
public:
    QColor colour = Qt::darkGreen;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        // The whole surface is filled, so wherever a child leaves a pixel uncovered this colour
        // shows. The painter is a temporary and ends with the statement, before paintEvent
        // returns.
        QPainter(this).fillRect(rect(), colour);
    }
};

// Reads what has already been painted into the window's buffer. grab() would paint the widgets
// again, which adds to the paint count and hides a stale picture. The point is in logical pixels
// and is scaled to the image, so (1, 1) becomes (2, 2) at a ratio of 2. The paint device must be a
// QImage, which the caller has to check first.
QColor backingStorePixel(QWidget &window, QPoint at)
{
    const auto *image = static_cast<const QImage *>(window.backingStore()->paintDevice());
    return image->pixelColor(at * image->devicePixelRatio());
}

} // namespace

TEST(ShineTimer, AFrameRepaintsTheButtonAloneAndWhatChangesBehindItStillShows)
{
    AnimationPolicy::setOverride(true);
    CountingSurface window;
    auto *layout = new QHBoxLayout(&window);
    auto *button = new BrandButton(QStringLiteral("Fill with AI"), {true, true});
    layout->addWidget(button);
    window.resize(320, 160);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    ASSERT_EQ(window.backingStore()->paintDevice()->devType(), QInternal::Image);

    // A frame of the shine: the surface behind the button does not paint.
    window.paints = 0;
    static_cast<KitButton *>(button)->shineFrame(true);
    QApplication::processEvents();
    EXPECT_EQ(window.paints, 0);

    // The surface changes in the same turn as a frame: once the passes settle, the new colour is
    // what shows around the capsule, not the picture kept from before.
    window.colour = Qt::darkRed;
    // update() only queues the repaint, so the frame requested next falls into the same turn,
    // before the surface has painted its new colour.
    window.update();
    static_cast<KitButton *>(button)->shineFrame(true);
    for (int pass = 0; pass < 3; ++pass)
        QApplication::processEvents();
    // One pixel in from the button's corner lies outside the rounded capsule, so the surface
    // behind shows there.
    const QColor corner = backingStorePixel(window, button->mapTo(&window, QPoint(1, 1)));
    // Dark green has no red and dark red no green, so comparing the two channels tells old from
    // new even if the button's shadow or glow tints the pixel.
    EXPECT_GT(corner.red(), corner.green()) << corner.name().toStdString();
    window.paints = 0;
    // One more frame, with the surface not painting: the colour read afterwards comes from what
    // the button kept, which has to be the red and not the earlier green.
    static_cast<KitButton *>(button)->shineFrame(false);
    QApplication::processEvents();
    EXPECT_EQ(window.paints, 0);
    const QColor after = backingStorePixel(window, button->mapTo(&window, QPoint(1, 1)));
    EXPECT_GT(after.red(), after.green()) << after.name().toStdString();
    AnimationPolicy::setOverride(std::nullopt);
}

TEST(ShineTimer, StopsWhileNoShiningButtonIsInViewAndStartsWhenOneComesBack)
{
    AnimationPolicy::setOverride(true);
    QScrollArea area;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *filler = new QWidget;
    // At 1200 high in an area 300 high, the filler keeps the button out of view until the test
    // scrolls.
    filler->setFixedHeight(1200);
    column->addWidget(filler);
    auto *button = new BrandButton(QStringLiteral("Generate with AI"), {true, true});
    column->addWidget(button);
    area.setWidget(page);
    area.setWidgetResizable(true);
    area.resize(400, 300);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QApplication::processEvents();
    ShineTimer &timer = ShineTimer::shared();
    // Being in the timer and the timer running are separate: a shown button stays registered while
    // scrolled away, which lets its next paint start the frames again.
    ASSERT_TRUE(timer.contains(button));
    ASSERT_TRUE(button->visibleRegion().isEmpty());

    // Below the fold: after one frame nothing is left to draw, so nothing wakes the program.
    timer.tick();
    EXPECT_FALSE(timer.isRunning());
    EXPECT_TRUE(timer.contains(button));

    // Scrolled into view, it paints, and its paint starts the frames again.
    area.ensureWidgetVisible(button);
    QApplication::processEvents();
    ASSERT_FALSE(button->visibleRegion().isEmpty());
    EXPECT_TRUE(timer.isRunning());
    timer.tick();
    EXPECT_TRUE(timer.isRunning());

    // Out of view again: the next frame stops the clock.
    area.verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    // Frames are stepped by hand instead of waited for. Scrolling away does not have to stop the
    // timer by itself; the tick that finds nothing in view does.
    timer.tick();
    EXPECT_FALSE(timer.isRunning());
    AnimationPolicy::setOverride(std::nullopt);
}
