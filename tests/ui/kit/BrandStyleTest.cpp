#include "app/ui/kit/BrandStyle.h"

#include "app/compose/FontCatalog.h"
#include "app/model/LocaleCode.h"
#include "app/ui/kit/AnimationPolicy.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/FillWithAIButton.h"
#include "app/ui/kit/FoldableTitle.h"
#include "app/ui/kit/GlassCard.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/LineLimitedLabel.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/SegmentedPicker.h"
#include "app/ui/kit/StorePicker.h"
#include "app/ui/kit/TextStyle.h"
#include "app/ui/kit/Transition.h"
#include "tests/ui/core/BrandLook.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Pixels whose channels differ clearly: colour, not grey anti-aliasing or a white box outline.
int colouredPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 128 && c.hsvSaturation() > 100 && c.value() > 60)
                ++count;
        }
    return count;
}

// Pixels clearly lighter than the dark panel the controls stand on.
int lightPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() > 70)
                ++count;
    return count;
}

QImage grabOnDark(QWidget &widget)
{
    widget.ensurePolished();
    widget.resize(widget.sizeHint());
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(BrandPalette::brandNight);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

struct AnimationsOn
{
    AnimationsOn() { AnimationPolicy::setOverride(true); }
    ~AnimationsOn() { AnimationPolicy::setOverride(std::nullopt); }
};

} // namespace

TEST(ScreenText, FlagsDrawInColourFromTheEmojiFace)
{
    ASSERT_FALSE(FontCatalog::emojiFamily().isEmpty()) << "fonts-noto-color-emoji is not installed";
    EXPECT_EQ(FontCatalog::screenFamilies(u"system").value(1), FontCatalog::emojiFamily());

    QImage image(120, 60, QImage::Format_ARGB32_Premultiplied);
    struct Row
    {
        const char *name;
        QString text;
        int minimum;
    };
    const Row rows[] = {
        {"a flag", QStringLiteral("\U0001F1E9\U0001F1EA"), 40},
        {"a flag after text", QStringLiteral("de \U0001F1EF\U0001F1F5"), 20},
        {"a failure mark", QStringLiteral("\u274C"), 20},
        {"plain text", QStringLiteral("Deutsch"), -1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setFont(TextStyles::font(TextStyle::title));
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignCenter, row.text);
        painter.end();
        if (row.minimum < 0)
            EXPECT_EQ(colouredPixels(image), 0);
        else
            EXPECT_GT(colouredPixels(image), row.minimum);
    }
}

TEST(BrandStyle, UncheckedBoxesShowAndScrollBarsHaveNoArrows)
{
    BrandStyle style;
    struct Row
    {
        const char *name;
        std::function<QAbstractButton *()> make;
    };
    const Row rows[] = {
        {"check box", [] { return new QCheckBox; }},
        {"radio button", [] { return new QRadioButton; }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QAbstractButton> button(row.make());
        button->setStyle(&style);
        const int unchecked = lightPixels(grabOnDark(*button));
        EXPECT_GT(unchecked, 20); // the outline shows on the dark panel
        button->setChecked(true);
        const QImage checked = grabOnDark(*button);
        EXPECT_GT(colouredPixels(checked), 60); // filled violet
    }

    QScrollBar bar(Qt::Vertical);
    bar.setStyle(&style);
    bar.setRange(0, 900);
    bar.setPageStep(100);
    bar.resize(10, 400);
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    option.maximum = 900;
    option.pageStep = 100;
    option.sliderPosition = 900;
    option.rect = QRect(0, 0, 10, 400);
    EXPECT_EQ(style.pixelMetric(QStyle::PM_ScrollBarExtent), 10);
    EXPECT_TRUE(style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine).isEmpty());
    EXPECT_TRUE(style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine).isEmpty());
    const QRect handle = style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider);
    EXPECT_EQ(handle.height(), 40); // a tenth of the track for a tenth of the content
    EXPECT_EQ(handle.bottom(), 399); // at the end of the track, with no arrow after it
    EXPECT_EQ(style.hitTestComplexControl(QStyle::CC_ScrollBar, &option, QPoint(5, 5)), QStyle::SC_ScrollBarSubPage);
}

TEST(BrandStyle, AClearScrollAreaKeepsItsContentClear)
{
    // Qt fills a scroll area's content when it is set; over a clear viewport that fill would hide
    // the surface behind (a flat sheet over the window background and a sheet's corners).
    const QPalette palette = QApplication::palette();
    const QString styleName = QApplication::style()->name();
    BrandPalette::apply(*qApp);
    for (const bool clearViewport : {true, false}) {
        SCOPED_TRACE(clearViewport);
        QWidget window;
        auto *area = new QScrollArea(&window);
        area->viewport()->setAutoFillBackground(!clearViewport);
        // As pages are made: a column of controls, set after its parts.
        auto *content = new QWidget(area);
        content->setAutoFillBackground(false);
        auto *column = new QVBoxLayout(content);
        column->addWidget(new QLabel(QStringLiteral("Name"), content));
        area->setWidgetResizable(true);
        area->setWidget(content);
        window.show();
        EXPECT_EQ(content->autoFillBackground(), !clearViewport);
        auto *later = new QWidget; // a page set after the area is on screen
        area->setWidget(later);
        QCoreApplication::processEvents();
        EXPECT_EQ(later->autoFillBackground(), !clearViewport);
    }
    QApplication::setStyle(QStyleFactory::create(styleName));
    QApplication::setPalette(palette);
}

TEST(BrandStyle, ProgressBarsFillVioletUpToTheirValue)
{
    BrandStyle style;
    struct Row
    {
        const char *name;
        int value;
        int maximum;
        double filled; // the share of the track in violet
    };
    const Row rows[] = {
        {"empty", 0, 100, 0.0},
        {"three of eight", 3, 8, 3.0 / 8},
        {"done", 100, 100, 1.0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QProgressBar bar;
        bar.setStyle(&style);
        bar.setTextVisible(false);
        bar.setRange(0, row.maximum);
        bar.setValue(row.value);
        bar.setFixedSize(200, 6);
        QImage image(bar.size(), QImage::Format_ARGB32);
        image.fill(BrandPalette::brandNight);
        bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int violetColumns = 0;
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, 3).hsvSaturation() > 100)
                ++violetColumns;
        EXPECT_NEAR(violetColumns, row.filled * 200, 4);
    }
}

// A card that paints itself with a style sheet hands its bars to Qt's style-sheet style, which draws
// them part by part; the track and the done part still take the kit's look, not a dark groove.
TEST(BrandStyle, AProgressBarInsideAStyleSheetCardKeepsTheKitsTrack)
{
    const QPalette palette = QApplication::palette();
    const QString styleName = QApplication::style()->name();
    BrandPalette::apply(*qApp);
    const auto grab = [](QProgressBar &bar) {
        bar.setTextVisible(false);
        bar.setRange(0, 10);
        bar.setFixedSize(200, 4);
        bar.ensurePolished();
        QImage image(bar.size(), QImage::Format_ARGB32);
        image.fill(BrandPalette::brandNight);
        bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    for (const int value : {0, 4}) {
        SCOPED_TRACE(value);
        QProgressBar plain;
        plain.setValue(value);
        QFrame card;
        card.setProperty("row", true);
        card.setStyleSheet(QStringLiteral("QFrame[row=\"true\"] { background: #20ffffff; border: 1px solid #40ffffff; }"));
        auto *styled = new QProgressBar(&card);
        styled->setValue(value);
        const QImage expected = grab(plain);
        const QImage shown = grab(*styled);
        // No dark groove: nothing of the bar is darker than the panel it stands on.
        int darker = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                darker += shown.pixelColor(x, y).lightness() < BrandPalette::brandNight.lightness() ? 1 : 0;
        EXPECT_EQ(darker, 0);
        EXPECT_EQ(shown, expected);
    }
    QApplication::setStyle(QStyleFactory::create(styleName));
    QApplication::setPalette(palette);
}

TEST(BrandStyle, AComboBoxGivesAFlaggedItemItsWholeAdvance)
{
    BrandStyle style;
    const QString flagged = LocaleCode::flag(LocaleCode(QStringLiteral("en-US"))) + QStringLiteral(" English (U.S.)");
    for (const QString &item : {flagged, QStringLiteral("iPhone 6.9\"")}) {
        SCOPED_TRACE(item.toStdString());
        QComboBox combo;
        combo.setStyle(&style);
        combo.addItem(item);
        QStyleOptionComboBox option;
        option.initFrom(&combo);
        option.rect = QRect(QPoint(), combo.sizeHint());
        const QRect field = style.subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
        EXPECT_GE(field.width(), QFontMetricsF(combo.font()).horizontalAdvance(item));
    }

    // Filled after it is first shown, as a menu of the project's languages is when a language is
    // added: it grows to the longer item instead of cutting it.
    QWidget window;
    window.setStyle(&style);
    auto *row = new QHBoxLayout(&window);
    auto *combo = new QComboBox;
    combo->setStyle(&style);
    row->addWidget(combo);
    row->addStretch(1);
    combo->addItem(QStringLiteral("English"));
    window.resize(900, 60);
    window.show();
    QCoreApplication::processEvents();
    const QString longer = LocaleCode::flag(LocaleCode(QStringLiteral("pt-BR"))) + QStringLiteral(" Portuguese (Brazil)");
    combo->clear();
    combo->addItems({QStringLiteral("English"), longer});
    combo->setCurrentIndex(1);
    window.layout()->activate();
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.rect = combo->rect();
    EXPECT_GE(style.subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width(),
        QFontMetricsF(combo->font()).horizontalAdvance(longer));
}

TEST(BrandStyle, ComboBoxesAndMenusTakeTheKitTypefaceAndLook)
{
    const QFont before = QApplication::font();
    const QPalette palette = QApplication::palette();
    const QString styleName = QApplication::style()->name();
    BrandPalette::apply(*qApp);

    QPlainTextEdit editor;
    QMenu menu;
    QComboBox combo;
    for (QWidget *widget : std::initializer_list<QWidget *> {&editor, &menu, &combo}) {
        SCOPED_TRACE(widget->metaObject()->className());
        EXPECT_EQ(widget->font().family(), FontCatalog::family(u"system"));
    }
    EXPECT_EQ(QApplication::style()->objectName(), QStringLiteral("brand"));

    combo.addItem(QStringLiteral("iPhone 6.9\""));
    combo.resize(combo.sizeHint());
    EXPECT_GE(combo.height(), 34);
    const QImage picture = grabOnDark(combo);
    EXPECT_GT(colouredPixels(picture), 20); // the violet chevron badge

    QApplication::setStyle(QStyleFactory::create(styleName));
    QApplication::setPalette(palette);
    QApplication::setFont(before);
}

// A disabled menu item reads dimmer than an enabled one, never brighter (no light "etched"
// shadow behind its text).
TEST(BrandStyle, DisabledMenuItemsAreDimmerThanEnabledOnes)
{
    const QFont before = QApplication::font();
    const QPalette palette = QApplication::palette();
    const QString styleName = QApplication::style()->name();
    BrandPalette::apply(*qApp);

    QMenu menu;
    QAction *off = menu.addAction(QStringLiteral("Mark as Draft"));
    off->setEnabled(false);
    QAction *on = menu.addAction(QStringLiteral("Mark as Draft"));
    menu.resize(menu.sizeHint());
    const QImage picture = menu.grab().toImage();
    auto brightest = [&](QAction *action) {
        const QRect area = menu.actionGeometry(action).intersected(picture.rect());
        int best = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                best = std::max(best, c.red() + c.green() + c.blue());
            }
        }
        return best;
    };
    EXPECT_LT(brightest(off), brightest(on));

    QApplication::setStyle(QStyleFactory::create(styleName));
    QApplication::setPalette(palette);
    QApplication::setFont(before);
}

// A destructive menu item's text is red, hovered or not; the others stay white.
TEST(BrandStyle, DestructiveMenuItemsAreRed)
{
    const QFont before = QApplication::font();
    const QPalette palette = QApplication::palette();
    const QString styleName = QApplication::style()->name();
    BrandPalette::apply(*qApp);

    QMenu menu;
    QAction *plain = menu.addAction(QStringLiteral("Choose another folder"));
    QAction *stop = menu.addAction(QStringLiteral("Stop releasing from this folder"));
    BrandStyle::setDestructive(stop);
    menu.resize(menu.sizeHint());
    const auto redPixels = [&](QAction *action) {
        const QImage picture = menu.grab().toImage();
        const QRect area = menu.actionGeometry(action).intersected(picture.rect());
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                count += c.red() > 150 && c.red() > 2 * c.green() && c.red() > 2 * c.blue();
            }
        }
        return count;
    };
    EXPECT_FALSE(BrandStyle::isDestructive(plain));
    EXPECT_EQ(redPixels(plain), 0);
    EXPECT_GT(redPixels(stop), 0);
    menu.setActiveAction(stop);
    EXPECT_GT(redPixels(stop), 0) << "hovered";

    QApplication::setStyle(QStyleFactory::create(styleName));
    QApplication::setPalette(palette);
    QApplication::setFont(before);
}

TEST(BrandStyle, TabGoesFromFieldToFieldPastTheScrollAreaAroundThem)
{
    BrandStyle style;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *above = new QLineEdit;
    layout->addWidget(above);
    auto *scroll = new QScrollArea;
    auto *page = new QWidget;
    auto *fields = new QVBoxLayout(page);
    auto *inside = new QLineEdit;
    fields->addWidget(inside);
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll);
    scroll->setStyle(&style);
    window.show();
    QApplication::setActiveWindow(&window);
    above->setFocus();
    QTest::keyClick(above, Qt::Key_Tab);
    EXPECT_TRUE(inside->hasFocus()) << "the focus rests on the scroll area, where nothing shows it";
}

TEST(BrandStyle, TheWheelScrollsPastValueControlsUntilOneIsFocused)
{
    BrandStyle style;
    struct Row
    {
        const char *name;
        std::function<QWidget *()> make;
        std::function<int(QWidget *)> value;
    };
    const Row rows[] = {
        {"combo box",
            [] {
                auto *box = new QComboBox;
                box->addItems({QStringLiteral("English"), QStringLiteral("German"), QStringLiteral("Japanese")});
                box->setCurrentIndex(1);
                return box;
            },
            [](QWidget *w) { return static_cast<QComboBox *>(w)->currentIndex(); }},
        {"slider",
            [] {
                auto *slider = new QSlider(Qt::Horizontal);
                slider->setRange(0, 100);
                slider->setValue(50);
                return slider;
            },
            [](QWidget *w) { return static_cast<QSlider *>(w)->value(); }},
        {"spin box",
            [] {
                auto *spin = new QSpinBox;
                spin->setRange(0, 100);
                spin->setValue(50);
                return spin;
            },
            [](QWidget *w) { return static_cast<QSpinBox *>(w)->value(); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *other = new QLineEdit;
        layout->addWidget(other);
        auto *scroll = new QScrollArea;
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        QWidget *control = row.make();
        control->setStyle(&style);
        column->addWidget(control);
        column->addSpacing(2000);
        scroll->setWidget(page);
        scroll->setWidgetResizable(true);
        layout->addWidget(scroll);
        window.resize(300, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        other->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QCoreApplication::processEvents(); // the page is laid out: there is something to scroll
        ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
        // A passing wheel neither focuses the control (no wheel focus) nor changes it.
        EXPECT_EQ(control->focusPolicy(), Qt::StrongFocus);
        const int before = row.value(control);
        // Qt hands a wheel event the control leaves ignored on to its parents, up to the scroll
        // area (only for the system's own events: one sent here stops at the control).
        const auto wheel = [control] {
            const QPointF inside(control->width() / 2.0, control->height() / 2.0);
            QWheelEvent event(inside, control->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(control, &event);
            return event.isAccepted();
        };
        EXPECT_FALSE(wheel()) << "left for the scroll area";
        EXPECT_EQ(row.value(control), before);

        control->setFocus();
        ASSERT_TRUE(control->hasFocus());
        wheel();
        EXPECT_NE(row.value(control), before) << "a focused control takes the wheel";
    }
}

TEST(BrandStyle, TooltipsAreTheKitsDarkPanelInItsTypeface)
{
    const QPalette palette = QApplication::palette();
    const QPalette tipPalette = QToolTip::palette();
    const QFont tipFont = QToolTip::font();
    const QFont font = QApplication::font();
    const QString styleName = QApplication::style()->name();
    BrandPalette::apply(*qApp);

    QWidget anchor;
    anchor.resize(200, 60);
    anchor.show();
    QToolTip::showText(anchor.mapToGlobal(QPoint(20, 20)), QStringLiteral("Reset X"), &anchor);
    QWidget *tip = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            tip = widget;
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->font().family(), TextStyles::font(TextStyle::caption).family());
    const QImage image = tip->grab().toImage();
    const int middle = image.height() / 2;
    const QColor fill = image.pixelColor(3, middle);
    const QColor edge = image.pixelColor(0, middle);
    EXPECT_LT(fill.lightness(), 60) << "a dark panel, not a light box";
    EXPECT_GT(edge.lightness(), fill.lightness()) << "a light hairline edge";
    int light = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 4; x < image.width() - 4; ++x)
            light += image.pixelColor(x, y).lightness() > 180 ? 1 : 0;
    EXPECT_GT(light, 10) << "light text";
    QToolTip::hideText();

    QApplication::setStyle(QStyleFactory::create(styleName));
    QApplication::setPalette(palette);
    QApplication::setFont(font);
    QToolTip::setPalette(tipPalette);
    QToolTip::setFont(tipFont);
}

TEST(Transition, EndsAtOnceWhenAnimationsAreOffAndReplacesARunningOne)
{
    QObject owner;
    double last = -1;
    int finished = 0;
    EXPECT_EQ(Transition::run(
                  &owner, "move", 0, 10, 200, Transition::easeOut(), [&](double v) { last = v; }, [&] { ++finished; }),
        nullptr);
    EXPECT_EQ(last, 10);
    EXPECT_EQ(finished, 1);

    AnimationsOn on;
    QVariantAnimation *first
        = Transition::run(&owner, "move", 0, 10, 200, Transition::easeOut(), [&](double v) { last = v; });
    ASSERT_NE(first, nullptr);
    first->setCurrentTime(100);
    EXPECT_GT(last, 5); // ease-out: more than half-way at half the time
    EXPECT_LT(last, 10);
    EXPECT_TRUE(Transition::isRunning(&owner, "move"));
    QVariantAnimation *second
        = Transition::run(&owner, "move", last, 0, 200, Transition::easeOut(), [&](double v) { last = v; });
    EXPECT_EQ(first->state(), QAbstractAnimation::Stopped);
    second->setCurrentTime(200);
    EXPECT_EQ(last, 0);
    EXPECT_FALSE(Transition::isRunning(&owner, "move"));
}

TEST(Transition, APushSlidesTheNewContentInOverTheWholeWidthAndTheOldOut)
{
    // A part that shows one colour; the push changes it from red to blue.
    QWidget window;
    window.resize(400, 200);
    auto *part = new QWidget(&window);
    part->setGeometry(0, 0, 400, 200);
    part->setAutoFillBackground(true);
    const auto paint = [&](Qt::GlobalColor colour) {
        QPalette palette = part->palette();
        palette.setColor(QPalette::Window, colour);
        part->setPalette(palette);
    };
    paint(Qt::red);
    window.show();

    // Without animations the change just happens.
    int changes = 0;
    Transition::push(part, [&] { ++changes; }, 0.5, 1.0);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(window.findChild<QWidget *>(QStringLiteral("pushOverlay")));

    struct Row
    {
        const char *name;
        bool fromLeading;
        QColor left, right; // half way: the new content has come in from one edge
    };
    const Row rows[] = {
        {"forward", false, Qt::red, Qt::blue},
        {"back", true, Qt::blue, Qt::red},
    };
    AnimationsOn on;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        paint(Qt::red);
        Transition::push(part, [&] { paint(Qt::blue); }, 0.5, 1.0, row.fromLeading);
        QWidget *overlay = window.findChild<QWidget *>(QStringLiteral("pushOverlay"));
        ASSERT_TRUE(overlay);
        QCoreApplication::processEvents(); // the new picture is taken once the caller is done
        auto *spring = part->findChild<QVariantAnimation *>(QStringLiteral("transition:push"));
        ASSERT_TRUE(spring);
        // Half the width travelled: the left half shows one picture, the right half the other.
        const double seconds = spring->duration() / 1000.0;
        int time = 0;
        while (time < spring->duration() && Transition::springAt(time / 1000.0, 0.5, 1.0) < 0.5)
            time += 5;
        ASSERT_LE(time, int(seconds * 1000));
        spring->setCurrentTime(time);
        const QImage picture = overlay->grab().toImage();
        const auto hue = [&](int x) {
            const QColor c = picture.pixelColor(x, 100);
            return c.red() > c.blue() ? QColor(Qt::red) : QColor(Qt::blue);
        };
        EXPECT_EQ(hue(100), row.left);
        EXPECT_EQ(hue(300), row.right);
        EXPECT_TRUE(part->graphicsEffect()->isEnabled()) << "the part hides under the pictures";
        spring->setCurrentTime(spring->duration());
        EXPECT_FALSE(window.findChild<QWidget *>(QStringLiteral("pushOverlay")));
        EXPECT_FALSE(part->graphicsEffect()->isEnabled());
    }

    // A part that paints no background of its own moves as it is: what lies behind it shows
    // through the moving pictures, not a plate of the window colour.
    QPalette green = window.palette();
    green.setColor(QPalette::Window, Qt::green);
    window.setPalette(green);
    window.setAutoFillBackground(true);
    part->setAutoFillBackground(false);
    QPalette blue = part->palette();
    blue.setColor(QPalette::Window, Qt::blue);
    part->setPalette(blue);
    Transition::push(part, [] { }, 0.5, 1.0);
    QCoreApplication::processEvents();
    auto *spring = part->findChild<QVariantAnimation *>(QStringLiteral("transition:push"));
    ASSERT_TRUE(spring);
    spring->setCurrentTime(spring->duration() / 3);
    const QColor behind = window.grab().toImage().pixelColor(200, 100);
    EXPECT_GT(behind.green(), 200);
    EXPECT_LT(behind.blue(), 50);
    spring->setCurrentTime(spring->duration());
}

TEST(Transition, SpringOvershootsWhenUnderDampedAndSettles)
{
    struct Row
    {
        const char *name;
        double response, damping;
        bool overshoots;
    };
    const Row rows[] = {
        {"seal", 0.5, 0.55, true},
        {"pages", 0.28, 0.85, true},
        {"critical", 0.5, 1.0, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Transition::springAt(0, row.response, row.damping), 0);
        const double end = Transition::springMilliseconds(row.response, row.damping) / 1000.0;
        double peak = 0;
        for (double t = 0; t < end; t += 0.005)
            peak = std::max(peak, Transition::springAt(t, row.response, row.damping));
        EXPECT_EQ(peak > 1.0001, row.overshoots);
        EXPECT_NEAR(Transition::springAt(end, row.response, row.damping), 1.0, 2e-3);
    }
}

TEST(StorePicker, TheHighlightMovesToTheChosenStore)
{
    AnimationsOn on;
    StorePicker picker;
    picker.show();
    picker.segment(PlatformFamily::google)->click();
    auto *move = picker.findChild<QVariantAnimation *>();
    ASSERT_NE(move, nullptr);
    move->setCurrentTime(180);
    EXPECT_EQ(picker.selection(), PlatformFamily::google);
    EXPECT_FALSE(Transition::isRunning(&picker, "highlight"));
}

TEST(SegmentedPicker, APressReportsTheSegmentAndSettingOneReportsNothing)
{
    SegmentedPicker picker({QStringLiteral("Solid"), QStringLiteral("Gradient"), QStringLiteral("symbol:photo")});
    QSignalSpy chosen(&picker, &SegmentedPicker::chosen);
    picker.setSelected(0);
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(picker.selected(), 0);
    picker.segment(1)->click();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 1);
    EXPECT_EQ(picker.selected(), 1);
    EXPECT_EQ(picker.segment(2)->accessibleName(), QStringLiteral("photo"));
    picker.setSelected(-1);
    EXPECT_EQ(picker.selected(), -1);
    EXPECT_EQ(chosen.count(), 1);
}

TEST(LineLimitedLabel, KeepsLineBreaksAndCutsAfterTheLastLine)
{
    struct Row
    {
        const char *name;
        QString text;
        QStringList lines;
    };
    const Row rows[] = {
        {"three lines",
            QStringLiteral("10 screenshots uploaded\n8 screenshots uploaded to Play Store\n4 listings updated"),
            {QStringLiteral("10 screenshots uploaded"), QStringLiteral("8 screenshots uploaded to Play Store"),
                QStringLiteral("4 listings updated")}},
        {"five lines become four", QStringLiteral("a\nb\nc\nd\ne"),
            {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d e")}},
        {"blank line kept", QStringLiteral("a\n\nb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LineLimitedLabel label(row.text, 4);
        EXPECT_EQ(label.linesFor(600), row.lines);
        EXPECT_EQ(label.heightForWidth(600), int(row.lines.size()) * label.fontMetrics().lineSpacing());
    }
}

// A button laid out by its capsule stands in a column of fields: its capsule's leading edge is the
// column's and the button keeps its whole label, alone or in a row with a stretch, at its natural
// width or filling the column.
TEST(BrandStyle, AButtonLaidOutByItsCapsuleLinesUpWithItsColumn)
{
    const QPalette palette = QApplication::palette();
    const QString styleName = QApplication::style()->name();
    BrandPalette::apply(*qApp);
    for (const bool filled : {false, true}) {
        SCOPED_TRACE(filled);
        QWidget window;
        window.setStyleSheet(QStringLiteral("QLineEdit { padding: 0; }"));
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(20, 20, 20, 20);
        auto *field = new QLineEdit(&window);
        column->addWidget(field);
        auto *fill = new FillWithAIButton({QStringLiteral("Fill with AI")});
        CapsuleLayout::byCapsule(fill);
        auto *line = new QHBoxLayout;
        line->addWidget(fill);
        line->addStretch(1);
        column->addLayout(line);
        auto *secondary = new BrandSecondaryButton(QStringLiteral("Import one I have"));
        CapsuleLayout::byCapsule(secondary);
        secondary->setFillsWidth(filled);
        column->addWidget(secondary, 0, filled ? Qt::Alignment() : Qt::AlignLeft);
        window.resize(400, 300);
        window.show();
        QCoreApplication::processEvents();
        const int edge = field->mapTo(&window, QPoint(0, 0)).x();
        const QMargins primary = BrandButtonStyle {true, true}.margins();
        EXPECT_EQ(fill->mapTo(&window, QPoint(0, 0)).x() + primary.left(), edge);
        EXPECT_EQ(fill->width(), fill->sizeHint().width());
        const QMargins room = BrandSecondaryButtonStyle::margins();
        EXPECT_EQ(secondary->mapTo(&window, QPoint(0, 0)).x() + room.left(), edge);
        if (filled)
            EXPECT_EQ(secondary->width() - room.left() - room.right(), field->width());
        else
            EXPECT_EQ(secondary->width(), secondary->sizeHint().width());
    }
    QApplication::setStyle(QStyleFactory::create(styleName));
    QApplication::setPalette(palette);
}

// A button laid out by its capsule inside a wrapper with no padding of its own (under a scroll
// area's style sheet, as on the program's pages): the wrapper holds the glow, so the button is
// whole inside it, and the capsule and the field still line up with the page's column. The button
// is squeezed when the style sheet reaches it (as in a folding section that opens), which leaves
// Qt no layout margins to read until it has its room.
TEST(BrandStyle, AWrapperHoldsTheGlowOfAButtonLaidOutByItsCapsule)
{
    const QPalette palette = QApplication::palette();
    const QString styleName = QApplication::style()->name();
    BrandPalette::apply(*qApp);
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    scroll.setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }"));
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    auto *wrapper = new QFrame(page);
    auto *inner = new QVBoxLayout(wrapper);
    inner->setContentsMargins(0, 0, 0, 0);
    const QMargins glow = BrandButtonStyle {}.margins();
    CapsuleLayout::holdGlows(wrapper, glow.left());
    auto *field = new QLineEdit(wrapper);
    inner->addWidget(field);
    auto *button = new BrandButton(QStringLiteral("Connect this repository"), BrandButtonStyle {}, wrapper);
    button->setFillsWidth(true);
    CapsuleLayout::byCapsule(button);
    inner->addWidget(button);
    button->resize(20, 10);
    auto *label = new QLabel(QStringLiteral("Below"), page);
    column->addWidget(wrapper);
    column->addWidget(label);
    scroll.setWidget(page);
    scroll.resize(420, 300);
    scroll.show();
    QCoreApplication::processEvents();

    const int edge = label->mapTo(page, QPoint(0, 0)).x();
    EXPECT_EQ(edge, 20);
    EXPECT_EQ(field->mapTo(page, QPoint(0, 0)).x(), edge);
    EXPECT_EQ(field->width(), label->width());
    EXPECT_EQ(button->mapTo(page, QPoint(0, 0)).x() + glow.left(), edge);
    EXPECT_EQ(button->width() - glow.left() - glow.right(), field->width());
    EXPECT_TRUE(wrapper->rect().contains(QRect(button->pos(), button->size()))) << "the glow is cut";
    QApplication::setStyle(QStyleFactory::create(styleName));
    QApplication::setPalette(palette);
}

namespace {

// Lets the layouts and the kit's queued looks at them run to their end.
void settleLayouts()
{
    for (int round = 0; round < 12; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Whether every container up to the window shows the whole button sideways.
bool glowWhole(const QWidget *button)
{
    QRect whole = button->geometry();
    for (const QWidget *up = button->parentWidget(); up; up = up->parentWidget()) {
        if (whole.left() < 0 || whole.right() >= up->width())
            return false;
        if (up->isWindow())
            break;
        whole.translate(up->pos());
    }
    return true;
}

int capsuleLeft(const KitButton *button, const QWidget *window)
{
    return button->mapTo(window, QPoint(0, 0)).x() + button->glowRoom().left();
}

int capsuleRight(const KitButton *button, const QWidget *window)
{
    return button->mapTo(window, QPoint(button->width(), 0)).x() - button->glowRoom().right();
}

// A row of its own with no margins, as screens make them.
QWidget *plainRow(QWidget *parent, const QList<QWidget *> &items, bool stretchFirst)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    if (stretchFirst)
        line->addStretch(1);
    for (QWidget *item : items)
        line->addWidget(item);
    if (!stretchFirst)
        line->addStretch(1);
    return row;
}

} // namespace

// Every brand button stands by its capsule on its column's edge, with its glow whole, wherever a
// screen puts it and with no call of its own: in rows and wrappers with no margins, on a page in
// a scroll area under a style sheet, and in a folding section that opens around it.
TEST(CapsuleLayout, BrandButtonsStandOnTheirColumnsEdgeWithTheirGlowWhole)
{
    const QPalette palette = QApplication::palette();
    const QString styleName = QApplication::style()->name();
    BrandPalette::apply(*qApp);
    struct Placed
    {
        QWidget *window;
        QWidget *field; // the column's edges
        QList<KitButton *> leading; // the first one's capsule starts at the column's left edge
        KitButton *trailing = nullptr; // its capsule ends at the column's right edge
        KitButton *spanning = nullptr; // its capsule spans the column
    };
    struct Case
    {
        const char *name;
        std::function<Placed()> place;
    };
    const Case cases[] = {
        {"plain layout",
            [] {
                Placed placed;
                placed.window = new QWidget;
                auto *column = new QVBoxLayout(placed.window);
                column->setContentsMargins(20, 20, 20, 20);
                auto *fill = new FillWithAIButton({QStringLiteral("Fill with AI")});
                placed.trailing = fill;
                column->addWidget(plainRow(placed.window, {fill}, true));
                placed.field = new QLineEdit(placed.window);
                column->addWidget(placed.field);
                auto *design = new BrandButton(QStringLiteral("Design with AI"), BrandButtonStyle {true, true});
                auto *add = new BrandSecondaryButton(QStringLiteral("Just add them"));
                placed.leading = {design, add};
                column->addWidget(plainRow(placed.window, {design, add}, false));
                auto *restore = new BrandSecondaryButton(QStringLiteral("Restore…"));
                restore->setFillsWidth(true);
                column->addWidget(restore);
                placed.spanning = restore;
                return placed;
            }},
        {"scroll area with a style sheet",
            [] {
                Placed placed;
                auto *scroll = new QScrollArea;
                scroll->setWidgetResizable(true);
                scroll->setFrameShape(QFrame::NoFrame);
                scroll->setStyleSheet(QStringLiteral(
                    "QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }"));
                auto *page = new QWidget;
                auto *column = new QVBoxLayout(page);
                column->setContentsMargins(20, 20, 20, 20);
                auto *outer = new QWidget(page);
                auto *outerColumn = new QVBoxLayout(outer);
                outerColumn->setContentsMargins(0, 0, 0, 0);
                auto *inner = new QFrame(outer);
                auto *innerColumn = new QVBoxLayout(inner);
                innerColumn->setContentsMargins(0, 0, 0, 0);
                placed.field = new QLineEdit(inner);
                innerColumn->addWidget(placed.field);
                auto *connect = new BrandButton(QStringLiteral("Connect this repository"));
                connect->setFillsWidth(true);
                innerColumn->addWidget(connect);
                placed.spanning = connect;
                outerColumn->addWidget(inner);
                column->addWidget(outer);
                column->addStretch(1);
                scroll->setWidget(page);
                placed.window = scroll;
                return placed;
            }},
        {"folding section",
            [] {
                Placed placed;
                placed.window = new QWidget;
                auto *column = new QVBoxLayout(placed.window);
                column->setContentsMargins(20, 20, 20, 20);
                auto section = MediaParts::foldableSection(
                    placed.window, column, QStringLiteral("sparkles"), QStringLiteral("Creative"), QStringLiteral("Intro"));
                placed.field = new QLineEdit(section.body);
                section.bodyLayout->addWidget(placed.field);
                auto *generate = new BrandButton(QStringLiteral("Generate with AI"), BrandButtonStyle {true, true});
                section.bodyLayout->addWidget(plainRow(section.body, {generate}, false));
                placed.leading = {generate};
                // Folded while the window is shown, and opened after.
                section.title->setCollapsed(true);
                section.body->hide();
                QObject::connect(section.title, &FoldableTitle::collapsedChanged, section.body,
                    [body = section.body](bool folded) { body->setVisible(!folded); });
                generate->resize(20, 10);
                column->addStretch(1);
                return placed;
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Placed placed = c.place();
        std::unique_ptr<QWidget> window(placed.window);
        window->resize(460, 360);
        window->show();
        settleLayouts();
        if (!placed.field->isVisible()) {
            window->findChild<FoldableTitle *>()->click();
            settleLayouts();
        }
        const int left = placed.field->mapTo(window.get(), QPoint(0, 0)).x();
        const int right = left + placed.field->width();
        EXPECT_EQ(left, 20);
        QList<KitButton *> all = placed.leading;
        for (KitButton *button : {placed.trailing, placed.spanning})
            if (button)
                all.append(button);
        for (KitButton *button : all) {
            SCOPED_TRACE(button->text().toStdString());
            EXPECT_TRUE(glowWhole(button)) << "the glow is cut";
            EXPECT_GE(button->width(), button->sizeHint().width());
        }
        if (!placed.leading.isEmpty()) {
            EXPECT_EQ(capsuleLeft(placed.leading.first(), window.get()), left);
            // Buttons side by side stand their layout's spacing apart, capsule to capsule.
            for (int i = 1; i < placed.leading.size(); ++i)
                EXPECT_EQ(capsuleLeft(placed.leading.at(i), window.get())
                        - capsuleRight(placed.leading.at(i - 1), window.get()),
                    8);
        }
        if (placed.trailing)
            EXPECT_EQ(capsuleRight(placed.trailing, window.get()), right);
        if (placed.spanning) {
            EXPECT_EQ(capsuleLeft(placed.spanning, window.get()), left);
            EXPECT_EQ(capsuleRight(placed.spanning, window.get()), right);
        }
    }
    QApplication::setStyle(QStyleFactory::create(styleName));
    QApplication::setPalette(palette);
}

// A container that paints (so the kit cannot widen it), with a button at its trailing edge and no
// padding: the button takes its glow's room inside its place again rather than being squeezed
// until its text is cut.
TEST(CapsuleLayout, AButtonWhoseGlowNothingCanHoldKeepsItsWholeWidth)
{
    const QPalette palette = QApplication::palette();
    const QString styleName = QApplication::style()->name();
    BrandPalette::apply(*qApp);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *row = new QWidget;
    row->setAttribute(Qt::WA_StyledBackground);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addStretch(1);
    auto *publish = new BrandButton(QStringLiteral("Publish What's New"));
    rowLayout->addWidget(publish);
    column->addWidget(row);
    window.resize(600, 120);
    window.show();
    settleLayouts();
    EXPECT_GE(publish->width(), publish->sizeHint().width());
    EXPECT_LE(publish->mapTo(&window, QPoint(publish->width(), 0)).x(), window.width());
    QApplication::setStyle(QStyleFactory::create(styleName));
    QApplication::setPalette(palette);
}

// Only the capsule takes a click: the room around it may lie over a neighbour's edge.
TEST(CapsuleLayout, OnlyTheCapsuleTakesAClick)
{
    BrandButton button(QStringLiteral("Publish"));
    button.resize(button.sizeHint());
    button.show();
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    const QMargins glow = button.glowRoom();
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(glow.left() / 2, button.height() / 2));
    EXPECT_EQ(clicked.count(), 0);
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_EQ(clicked.count(), 1);
}

namespace {

// A section that lays its two cards side by side from a width on and one above the other below
// it, as the screens' sections do: content that changes with its width.
class TurningSection : public QWidget
{
public:
    explicit TurningSection(int turnAt)
        : m_turnAt(turnAt)
    {
        CapsuleLayout::holdsGlows(this);
    }

    QBoxLayout *cards = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        cards->setDirection(width() >= m_turnAt ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }

private:
    int m_turnAt;
};

// Counts the layout requests and paints the application delivers.
class PassCounter : public QObject
{
public:
    PassCounter() { qApp->installEventFilter(this); }
    ~PassCounter() override { qApp->removeEventFilter(this); }

    int layoutRequests = 0;
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++layoutRequests;
        else if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Every layout settles: once the containers the screens use have been laid out (a page in a clear
// scroll area, a section whose cards turn from a row into a column at some width, plain rows and a
// folding body holding brand buttons on their edges, wrapping text), nothing asks for another
// pass or paints while nothing changes, at every width around the one where the cards turn.
TEST(CapsuleLayout, EveryLayoutSettlesAfterItsFirstPass)
{
    const uitest::BrandLook look;
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    scroll.setFrameShape(QFrame::NoFrame);
    scroll.setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }"));
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    constexpr int turnAt = 400;
    auto *section = new TurningSection(turnAt);
    auto *sectionColumn = new QVBoxLayout(section);
    sectionColumn->setContentsMargins(0, 0, 0, 0);
    auto folding = MediaParts::foldableSection(section, sectionColumn, QStringLiteral("sparkles"),
        QStringLiteral("Creative"), QStringLiteral("Pictures for the store pages, made from your screens."));
    auto *cardsHolder = new QWidget(folding.body);
    section->cards = new QBoxLayout(QBoxLayout::LeftToRight, cardsHolder);
    section->cards->setContentsMargins(0, 0, 0, 0);
    for (const QString &text : {QStringLiteral("A header picture for the store page, as wide as the page."),
             QStringLiteral("A picture for search results, three screens side by side.")}) {
        auto *card = new QWidget(cardsHolder);
        auto *cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(0, 0, 0, 0);
        cardColumn->addWidget(KitLabels::wrapping(text, TextStyle::callout, BrandPalette::textPrimary));
        cardColumn->addWidget(plainRow(card, {new BrandButton(QStringLiteral("Generate with AI"), BrandButtonStyle {true, true})}, false));
        section->cards->addWidget(card);
    }
    folding.bodyLayout->addWidget(cardsHolder);
    column->addWidget(section);
    column->addWidget(KitLabels::wrapping(QStringLiteral("Every language gets its own pictures."), TextStyle::caption,
        BrandPalette::textSecondary));
    column->addWidget(plainRow(page,
        {new BrandSecondaryButton(QStringLiteral("Cancel")), new BrandButton(QStringLiteral("Send 2 screenshots"))},
        true));
    column->addStretch(1);
    scroll.setWidget(page);
    scroll.resize(turnAt, 500);
    scroll.show();
    // The section is its column's width and the glow's room on either side: every width from
    // where it is a column to where it is a row, through the one where the reach alone turns it.
    for (int width = turnAt - 10; width <= turnAt + 40; width += 2) {
        SCOPED_TRACE(width);
        scroll.resize(width, 500);
        settleLayouts();
        PassCounter counter;
        settleLayouts();
        EXPECT_EQ(counter.layoutRequests, 0);
        EXPECT_EQ(counter.paints, 0);
    }
}

// Kit buttons side by side keep a gap between their capsules: the row's own spacing, and never
// less than the kit's 8 pixels (a row nested in a column without spacing takes none of its own),
// also when a stretch between them has shrunk to nothing; a hidden button leaves no gap behind.
TEST(CapsuleLayout, ButtonsSideBySideStandApartCapsuleToCapsule)
{
    const uitest::BrandLook look;
    struct Case
    {
        const char *name;
        int rowSpacing; // -1: the row's own spacing is not set
        bool stretchFirst; // a stretch between the first button and the others
        bool firstHidden;
        int windowWidth;
        int gap; // between every two shown capsules
    };
    const Case cases[] = {
        {"a row in a column without spacing", -1, false, false, 600, 8},
        {"a footer whose stretch has shrunk", -1, true, false, 300, 8},
        {"a row with more spacing of its own", 14, false, false, 600, 14},
        {"a row with less spacing of its own", 2, false, false, 600, 8},
        {"the first button hidden", -1, false, true, 600, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(0);
        auto *field = new QLineEdit(&window);
        column->addWidget(field);
        auto *row = new QHBoxLayout;
        if (c.rowSpacing >= 0)
            row->setSpacing(c.rowSpacing);
        auto *cancel = new BrandSecondaryButton(QStringLiteral("Cancel"), false, &window);
        auto *verify = new BrandSecondaryButton(QStringLiteral("Verify"), false, &window);
        auto *save = new BrandButton(QStringLiteral("Save Account"), BrandButtonStyle {true, false}, &window);
        row->addWidget(cancel);
        if (c.stretchFirst)
            row->addStretch(1);
        row->addWidget(verify);
        row->addWidget(save);
        if (!c.stretchFirst)
            row->addStretch(1);
        column->addLayout(row);
        cancel->setVisible(!c.firstHidden);
        window.resize(c.windowWidth, 200);
        window.show();
        settleLayouts();
        QList<KitButton *> shown;
        for (KitButton *button : QList<KitButton *> {cancel, verify, save})
            if (button->isVisible())
                shown.append(button);
        EXPECT_EQ(capsuleLeft(shown.first(), &window), field->mapTo(&window, QPoint(0, 0)).x());
        for (int i = 1; i < shown.size(); ++i)
            EXPECT_EQ(capsuleLeft(shown.at(i), &window) - capsuleRight(shown.at(i - 1), &window), c.gap) << i;
    }
}

// The glow's room of a brand button reaches over its neighbour's edge: a click there clicks the
// neighbour, and the pointer there shows the neighbour's cursor. The capsule still takes its own.
TEST(CapsuleLayout, AClickOnTheRoomAroundACapsuleReachesTheControlUnderIt)
{
    const uitest::BrandLook look;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(20, 20, 20, 20);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(8);
    auto *cancel = new BrandSecondaryButton(QStringLiteral("Cancel"), false, &window);
    auto *publish = new BrandButton(QStringLiteral("Publish"), BrandButtonStyle {}, &window);
    bar->addWidget(cancel);
    bar->addWidget(publish);
    bar->addStretch(1);
    column->addLayout(bar);
    auto *line = new QHBoxLayout;
    line->setSpacing(4);
    auto *field = new QLineEdit(&window);
    auto *add = new BrandButton(QStringLiteral("Add Language"), BrandButtonStyle {}, &window);
    line->addWidget(field, 1);
    line->addWidget(add);
    column->addLayout(line);
    window.resize(500, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settleLayouts();
    QSignalSpy cancelled(cancel, &QAbstractButton::clicked);
    QSignalSpy published(publish, &QAbstractButton::clicked);

    // Inside Cancel's capsule, 2 pixels from its end, where Publish's glow lies over it.
    const QPoint edge(capsuleRight(cancel, &window) - 2, cancel->mapTo(&window, cancel->rect().center()).y());
    ASSERT_EQ(window.childAt(edge), publish) << "the glow's room does not reach over Cancel here";
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, edge);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(published.count(), 0);
    const QPoint capsule = publish->mapTo(&window, publish->rect().center());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, capsule);
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(cancelled.count(), 1);

    // The field's end under the glow of the button beside it: the pointer there is the text cursor.
    const QPoint fieldEnd(field->mapTo(&window, QPoint(field->width() - 2, field->height() / 2)));
    ASSERT_EQ(window.childAt(fieldEnd), add);
    QTest::mouseMove(window.windowHandle(), capsule);
    QTest::mouseMove(window.windowHandle(), fieldEnd);
    EXPECT_EQ(add->cursor().shape(), Qt::IBeamCursor);
    QTest::mouseMove(window.windowHandle(), add->mapTo(&window, add->rect().center()));
    EXPECT_EQ(add->cursor().shape(), Qt::PointingHandCursor);
}

// A card that ends in a brand button keeps its padding below the capsule as it keeps its spacing
// above it: the room for the glow and the shadow lies in them.
TEST(CapsuleLayout, ACardKeepsItsPaddingAndSpacingToTheCapsuleOfAButtonInIt)
{
    const uitest::BrandLook look;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(20, 20, 20, 20);
    auto *card = new GlassCard(16, 16);
    auto *text = KitLabels::make(QStringLiteral("Pick the repository this app lives in."), TextStyle::callout,
        BrandPalette::textSecondary);
    card->addWidget(text);
    auto *choose = new BrandButton(QStringLiteral("Choose a repository"));
    choose->setFillsWidth(true);
    card->addWidget(choose);
    column->addWidget(card);
    column->addStretch(1);
    window.resize(500, 300);
    window.show();
    settleLayouts();
    const QMargins glow = choose->glowRoom();
    const int capsuleTop = choose->mapTo(card, QPoint(0, 0)).y() + glow.top();
    const int capsuleBottom = choose->mapTo(card, QPoint(0, choose->height())).y() - glow.bottom();
    EXPECT_EQ(capsuleTop - (text->mapTo(card, QPoint(0, text->height())).y()), card->contentLayout()->spacing());
    EXPECT_EQ(card->height() - capsuleBottom, 16);
    EXPECT_EQ(capsuleLeft(choose, card), 16);
    EXPECT_EQ(card->width() - capsuleRight(choose, card), 16);
}
