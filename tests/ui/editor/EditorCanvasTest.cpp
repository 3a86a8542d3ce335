// The live canvas against the exporter's render, the lightbox's pages and the editor's widgets.

#include "app/compose/ProjectSlot.h"
#include "app/compose/ScreenTheme.h"
#include "app/compose/ScreenshotRenderer.h"
#include "app/design/MarketingScreen.h"
#include "app/model/ProjectScreens.h"
#include "app/ui/editor/EditorImages.h"
#include "app/ui/editor/ScreenCanvasWidget.h"
#include "app/ui/editor/ScreenPreviewWidget.h"
#include "app/ui/editor/ScreenshotLightbox.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/ColorWell.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/PassthroughSlider.h"
#include "app/ui/kit/TextStyle.h"
#include "tests/ui/core/BrandLook.h"
#include "tests/ui/editor/EditorTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QTest>

using namespace editortest;

namespace {

// Renders one screen by two routes and demands equal pixels, then drives the lightbox and the
// editor widget and checks sizes, positions, stored texts and undo steps. The pixel tests change a
// style through the ScreenPreview model or a text through ProjectScreens, then compare images. The
// widget tests build a ScreenPreviewWidget from an Inputs value, find its controls by object name
// and read results back from the model or project. Steps of one test build on what earlier steps
// stored, so their order matters. Positions mean something once pending events have been
// processed, which is why measuring comes after that.
class EditorCanvasTest : public EditorTest
{
protected:
    // The exporter's picture of the same screen at the canvas size.
    QImage exported(TargetPlatform platform, int screen, const QSizeF &size)
    {
        ScreenshotRenderer::Slot slot = ProjectSlot::make(
            *project, folder(), platform, slotOf(platform).orientation, screen, english());
        // The painter has to be set before composedScreen() is called, because the slot is what
        // carries it into the composition of a marketing screen.
        slot.poster = MarketingScreen::painter();
        ComposedScreen composed = ScreenshotRenderer::composedScreen(slot);
        // The composed screen carries a canvas size of its own. It is replaced by the size asked
        // for, so that layout and output agree and the picture can be compared one to one with the
        // live canvas.
        composed.canvasSize = size;
        // render() gives encoded image data, so the picture is decoded again before it is
        // compared. RGB32 on both sides takes pixel format and alpha out of the comparison and
        // leaves just the colours.
        return QImage::fromData(ScreenshotRenderer::render(composed, size)).convertToFormat(QImage::Format_RGB32);
    }
};

} // namespace

// Guards the promise that what the user sees while editing is what gets exported. The comparison
// allows no tolerance, so a change to one drawing path has to show up identically in the other.
TEST_F(EditorCanvasTest, TheCanvasIsTheExportedPictureAtCanvasSize)
{
    const DeviceSlot phone = slotOf(TargetPlatform::ios);
    addScreenshot(phone, 1);
    addScreenshot(phone, 2);
    ProjectScreens::setHeadline(*project, folder(), QStringLiteral("Split every bill"), 1, english());
    ProjectScreens::setSubtitle(*project, folder(), QStringLiteral("in seconds"), 1, english());
    ScreenPreview &e = open(1);
    // Tilt, reflection, vignette, a shifted headline and a changed background are set together, so
    // one picture exercises the effects on top of each other rather than one by one.
    e.editStyle([](TemplateOverrides &s) {
        s.frameTilt3DRaw = 12;
        s.frameReflectionRaw = 0.3;
        s.vignetteRaw = 0.3;
        s.headlineOffsetXRaw = 0.05;
        s.backgroundPrimaryHex = QStringLiteral("#224466");
    });
    // The rows run in order on one model and the last two belong together: the second turns screen
    // 2 into a marketing screen, and the third hides the frame without setting the kind again. Run
    // alone, the third row would compare an ordinary screen.
    const struct
    {
        const char *name;
        int screen;
        std::function<void()> arrange;
    } rows[] = {
        {"regular screen with effects", 1, [] {}},
        {"marketing poster in a frame", 2, [&] { e.setScreenKind(true); }},
        {"marketing poster, no frame", 2, [&] { e.editStyle([](TemplateOverrides &s) { s.frameStyleRaw = DeviceFrameStyle::hidden; }); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The screen is changed before the row's edit runs, since the edit is made through the
        // model and has to reach the screen that is then compared.
        goTo(row.screen);
        row.arrange();
        const QSizeF size = e.canvasSize();
        // A pixel ratio of 1 makes one canvas point one pixel, the scale at which exported()
        // draws. With a ratio of 2 the images would differ in size before a single colour was
        // compared.
        const QImage canvas = ScreenCanvasWidget::picture(e.composedScreen(true), size, 1).convertToFormat(QImage::Format_RGB32);
        const QImage render = exported(TargetPlatform::ios, row.screen, size);
        // This has to stop the test on a mismatch: the loop below takes its bounds from the canvas
        // and would read outside a smaller render.
        ASSERT_EQ(canvas.size(), render.size());
        // Counting the differing pixels, instead of comparing whole images, lets a failure tell a
        // few stray edge pixels from a wholly different picture.
        int differing = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                differing += canvas.pixel(x, y) != render.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0) << "pixels of the canvas that differ from the exported picture";

    }
}

// The canvas keeps the background (and a headline under the device) between frames and draws
// only the rest again: after every kind of edit its frame is the whole screen drawn afresh.
TEST_F(EditorCanvasTest, KeptLayersGiveTheFreshPicture)
{
    const DeviceSlot phone = slotOf(TargetPlatform::ios);
    addScreenshot(phone, 1);
    ProjectScreens::setHeadline(*project, folder(), QStringLiteral("Split every bill"), 1, english());
    ScreenPreview &e = open(1);
    e.composedScreen(true); // the screenshot decoded now
    // One canvas lives through all the steps, so each frame can draw on layers kept from the step
    // before. A new canvas for each step would have nothing kept, and stale layers could not be
    // noticed.
    ScreenCanvasWidget canvas(&e);
    // The edits add up. Glow is changed twice in a row, 0.6 and then 0.65, so the second frame
    // follows one that differs in that value alone, the case in which kept layers are most useful.
    // Later steps change what lies under or over the device: text, background, headline position,
    // vignette.
    const struct
    {
        const char *name;
        std::function<void()> edit;
    } steps[] = {
        {"first frame", [] {}},
        {"glow", [&] { e.editStyle([](TemplateOverrides &s) { s.frameGlowRaw = 0.6; }); }},
        {"glow again", [&] { e.editStyle([](TemplateOverrides &s) { s.frameGlowRaw = 0.65; }); }},
        {"depth and tilt", [&] { e.editStyle([](TemplateOverrides &s) { s.frameDepthRaw = 0.4; s.frameTilt3DRaw = -15; }); }},
        {"headline text", [&] { ProjectScreens::setHeadline(*project, folder(), QStringLiteral("Split it"), 1, english()); }},
        {"background colour", [&] { e.editStyle([](TemplateOverrides &s) { s.backgroundPrimaryHex = QStringLiteral("#884422"); }); }},
        {"headline dragged", [&] { e.setHeadlineDrag(QSizeF(12, 30)); }},
        {"headline over the device", [&] { e.editStyle([](TemplateOverrides &s) { s.headlinePositionRaw = HeadlinePosition::bottom; }); }},
        {"vignette", [&] { e.editStyle([](TemplateOverrides &s) { s.vignetteRaw = 0.4; }); }},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.edit();
        // The test tells the canvas nothing between the edit and this call. A frame that misses a
        // change still shows the old layer and differs from the fresh one.
        const QImage frame = canvas.renderFrame().convertToFormat(QImage::Format_RGB32);
        // The static picture() works from the composed screen without this canvas object. It gets
        // the canvas's own pixel ratio, so that both images have the same number of pixels on a
        // high-density display too.
        const QImage fresh = ScreenCanvasWidget::picture(e.composedScreen(), e.canvasSize(), canvas.devicePixelRatioF())
                                 .convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(frame.size(), fresh.size());
        EXPECT_TRUE(frame == fresh) << "the kept layers show through differently";
    }
}

// Texts over the device (the "tilted" look sets them at the bottom) and the vignette are kept
// drawn on layers of their own and laid over the rest each frame: after every kind of edit, those
// that move the device under them and those that change them, the frame is the screen drawn
// afresh.
TEST_F(EditorCanvasTest, KeptPartsOverTheDeviceGiveTheFreshPicture)
{
    const DeviceSlot phone = slotOf(TargetPlatform::ios);
    addScreenshot(phone, 1);
    ProjectScreens::setHeadline(*project, folder(), QStringLiteral("Plan your whole week in seconds"), 1, english());
    ProjectScreens::setSubtitle(*project, folder(), QStringLiteral("Smart lists that sort themselves"), 1, english());
    ScreenPreview &e = open(1);
    e.composedScreen(true); // the screenshot decoded now
    // The look is searched for by its id. If no theme had it, the style would stay as it was and
    // the check below would end the test, instead of letting the steps run with the text somewhere
    // else.
    for (const ScreenTheme &theme : ScreenTheme::all())
        if (theme.id == QLatin1String("tilted"))
            e.setCurrentStyle(theme.overrides);
    ASSERT_EQ(e.currentStyle().headlinePosition(), HeadlinePosition::bottom);
    ScreenCanvasWidget canvas(&e);
    // The order leads through the transitions. Edits to the device come first, while the text
    // stays put; then a vignette is added and the glow changes beneath it; then the texts change.
    // The headline next goes to the top in front of the device, behind it, and back to the bottom.
    // The last step sets the vignette to 0, so a layer that was kept has to disappear again. The
    // see-through step repeats the colour before it with two more digits for opacity.
    const struct
    {
        const char *name;
        std::function<void()> edit;
    } steps[] = {
        {"first frame", [] {}},
        {"glow", [&] { e.editStyle([](TemplateOverrides &s) { s.frameGlowRaw = 0.6; }); }},
        {"glow again", [&] { e.editStyle([](TemplateOverrides &s) { s.frameGlowRaw = 0.65; }); }},
        {"depth", [&] { e.editStyle([](TemplateOverrides &s) { s.frameDepthRaw = 0.2; }); }},
        {"rotation", [&] { e.editStyle([](TemplateOverrides &s) { s.frameRotationRaw = 9; }); }},
        {"tilt and zoom", [&] { e.editStyle([](TemplateOverrides &s) { s.frameTilt3DRaw = -15; s.deviceZoomRaw = 1.3; }); }},
        {"device moved", [&] { e.editStyle([](TemplateOverrides &s) { s.deviceOffsetYRaw = 0.1; }); }},
        {"reflection and vignette", [&] { e.editStyle([](TemplateOverrides &s) { s.frameReflectionRaw = 0.3; s.vignetteRaw = 0.3; }); }},
        {"glow under the vignette", [&] { e.editStyle([](TemplateOverrides &s) { s.frameGlowRaw = 0.7; }); }},
        {"stronger vignette", [&] { e.editStyle([](TemplateOverrides &s) { s.vignetteRaw = 0.8; }); }},
        {"headline colour", [&] { e.editStyle([](TemplateOverrides &s) { s.headlineColorHex = QStringLiteral("#1E3A8A"); }); }},
        {"see-through text", [&] { e.editStyle([](TemplateOverrides &s) { s.headlineColorHex = QStringLiteral("#1E3A8A80"); }); }},
        {"headline text", [&] { ProjectScreens::setHeadline(*project, folder(), QStringLiteral("Plan it"), 1, english()); }},
        {"subtitle text", [&] { ProjectScreens::setSubtitle(*project, folder(), QStringLiteral("Sorted"), 1, english()); }},
        {"headline size", [&] { e.editStyle([](TemplateOverrides &s) { s.headlinePreviewSizeRaw = 24; }); }},
        {"headline dragged", [&] { e.setHeadlineDrag(QSizeF(12, -30)); }},
        {"at the top, in front", [&] { e.editStyle([](TemplateOverrides &s) { s.headlinePositionRaw = HeadlinePosition::top; s.headlineInFrontRaw = true; }); }},
        {"at the top, behind", [&] { e.editStyle([](TemplateOverrides &s) { s.headlineInFrontRaw = false; }); }},
        {"back at the bottom", [&] { e.editStyle([](TemplateOverrides &s) { s.headlinePositionRaw = HeadlinePosition::bottom; }); }},
        {"no vignette", [&] { e.editStyle([](TemplateOverrides &s) { s.vignetteRaw = 0; }); }},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.edit();
        // As in the test above, the frame comes from the one long-lived canvas, and the picture it
        // is held against is drawn from the current composed screen.
        const QImage frame = canvas.renderFrame().convertToFormat(QImage::Format_RGB32);
        const QImage fresh = ScreenCanvasWidget::picture(e.composedScreen(), e.canvasSize(), canvas.devicePixelRatioF())
                                 .convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(frame.size(), fresh.size());
        EXPECT_TRUE(frame == fresh) << "the kept parts show through differently";
    }
}

// Covers which screens become pages, the stops at both ends, the page size and closing by key.
TEST_F(EditorCanvasTest, TheLightboxPagesThroughTheScreensThatHaveScreenshots)
{
    const DeviceSlot phone = slotOf(TargetPlatform::ios);
    addScreenshot(phone, 1, QStringLiteral("1.png"));
    addScreenshot(phone, 2, QStringLiteral("2.png"));
    addScreenshot(phone, 3, QStringLiteral("3.jpg"));
    // Screen 0 has an image as well but must not become a page. It is added last, so the expected
    // list shows that it is left out and not merely sorted elsewhere.
    addScreenshot(phone, 0, QStringLiteral("cover.png"));
    int closed = 0;
    // The lightbox is opened at screen number 2, while index() counts pages from zero. With pages
    // 1, 2, 3 the index is therefore 1 and the counter, which counts from one, reads 2 / 3.
    auto *model = new ScreenshotLightbox(project, phone, english(), 2, [&] { ++closed; });
    ScreenshotLightboxWidget widget(model, EditorImages::shared(), ScreenRenders::shared());
    EXPECT_EQ(model->screens(), (QList<int> {1, 2, 3}));
    EXPECT_EQ(model->index(), 1);
    EXPECT_EQ(model->counterText(), QStringLiteral("2 / 3"));
    model->next();
    EXPECT_FALSE(model->canGoForward());
    // One step too many on purpose: the index is already 2, the last page, and has to stay there
    // rather than wrap round to 0 or run past the list.
    model->next();
    EXPECT_EQ(model->index(), 2);
    // Two steps back from index 2 lead through 1 to 0, where going back ends.
    model->previous();
    model->previous();
    EXPECT_FALSE(model->canGoBack());

    // Portrait in a wide sheet: 82 % of the height; landscape in a tall one: 92 % of the width.
    EXPECT_NEAR(model->pageCanvasSize(QSizeF(1000, 500)).height(), 410, 1e-9);
    // The page size follows from the slot and the sheet alone, so this model needs no screenshots.
    // In a 500 by 1000 sheet, 92 % of the width is 460.
    ScreenshotLightbox wide(project, slotOf(TargetPlatform::macos), english(), 1, {});
    EXPECT_NEAR(wide.pageCanvasSize(QSizeF(500, 1000)).width(), 460, 1e-9);
    // In a 10 by 10 sheet, 92 % of the width would be 9.2. The expected 50 is a lower limit that
    // keeps a page from collapsing while the sheet is tiny.
    EXPECT_EQ(wide.pageCanvasSize(QSizeF(10, 10)).width(), 50);

    // The key is sent straight to the widget, so the test depends neither on a shown window nor on
    // keyboard focus. The count must be exactly 1, which also rules out a second call for one key
    // press.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&widget, &escape);
    EXPECT_EQ(closed, 1);

    // Without screenshots there are no pages, and the requested screen 4 has nothing to fall back
    // on. currentScreen() then holds no value, so callers have to test it before use.
    ScreenshotLightbox empty(project, slotOf(TargetPlatform::ipados), english(), 4, {});
    EXPECT_TRUE(empty.screens().isEmpty());
    EXPECT_FALSE(empty.currentScreen().has_value());
}

// Follows values in both directions, from a control into the model and from the model to what the
// controls show, with undo, the toolbar actions and the place of the full-screen button.
TEST_F(EditorCanvasTest, TheWidgetWritesThroughTheModelAndShowsWhatIsStored)
{
    addScreenshot(slotOf(TargetPlatform::ios), 1);
    ScreenPreview::Inputs inputs;
    inputs.locale = english();
    inputs.screenIndex = 1;
    inputs.slots = {slotOf(TargetPlatform::ios)};
    inputs.screenCount = 1;
    auto *widget = ScreenPreviewWidget::make(project, &context(), inputs, services);
    // The plain pointer stays in use for the lookups below, while this one deletes the widget when
    // the test ends, also when an ASSERT returns early.
    std::unique_ptr<ScreenPreviewWidget> owner(widget);
    widget->resize(1100, 900);
    ScreenPreview &e = *widget->model();
    // This flips the section, so it relies on the headline section being folded at first. The
    // reset controls below can count as visible only while the panels around them are open.
    e.toggleSection(ScreenPreview::PanelSection::headline);

    // One device: no picker; one screen: no move buttons.
    EXPECT_FALSE(widget->findChild<QComboBox *>(QStringLiteral("devicePicker"))->isVisibleTo(widget));
    // The widget has not been shown yet, so isVisible() would be false for every control and prove
    // nothing. isVisibleTo() tells whether the control would appear if the widget did.
    EXPECT_FALSE(widget->findChild<QWidget *>(QStringLiteral("moveLeftButton"))->isVisibleTo(widget));

    // A colour well goes through the colour panel seam; "Reset" shows only while the field is set.
    ColorPanel::Handler previous = ColorPanel::setHandler(
        [](QWidget *, const QColor &, const QString &, ColorPanel::Picked picked) { picked(QColor(255, 0, 0, 128)); });
    auto *well = widget->findChild<ColorWell *>(QStringLiteral("headlineColor"));
    ASSERT_NE(well, nullptr);
    auto *reset = widget->findChild<QWidget *>(QStringLiteral("headlineColorReset"));
    EXPECT_FALSE(reset->isVisibleTo(widget));
    // The handler set above answers at once with half-transparent red, QColor(255, 0, 0, 128), so
    // no dialog opens and the result can be checked on the next line.
    well->choose();
    EXPECT_EQ(e.currentStyle().headlineColorHex, QStringLiteral("#FF0000")) << "opacity is dropped";
    EXPECT_TRUE(reset->isVisibleTo(widget));
    // The handler is set through a static function and would go on answering for whatever runs
    // later in this process, so the earlier one is put back.
    ColorPanel::setHandler(std::move(previous));

    // An offset's reset icon shows only while it is moved, and the slider keeps its length when
    // it appears: the knob does not jump away from the pointer.
    widget->show();
    // Showing the widget only queues part of the layout work. Until the events are processed, the
    // slider's position and length are not the ones the user would see.
    QCoreApplication::processEvents();
    auto *offset = widget->findChild<PassthroughSlider *>(QStringLiteral("headlineOffsetX"));
    auto *offsetReset = widget->findChild<QWidget *>(QStringLiteral("headlineOffsetXReset"));
    ASSERT_TRUE(offset && offsetReset);
    ASSERT_FALSE(offsetReset->isVisible());
    // Taken while the reset icon is hidden. The comparisons below hold the slider to this place
    // and width with the icon shown and with it hidden again.
    const QRect track = offset->geometry();
    e.editStyle([](TemplateOverrides &s) { s.headlineOffsetXRaw = 0.2; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(offsetReset->isVisible());
    EXPECT_EQ(offset->x(), track.x());
    EXPECT_EQ(offset->width(), track.width());
    // The icon was looked up as a plain QWidget because its visibility was the concern so far.
    // Clicking needs the button interface, hence the cast.
    static_cast<QAbstractButton *>(offsetReset)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(e.currentStyle().headlineOffsetX(), 0);
    EXPECT_FALSE(offsetReset->isVisible());
    EXPECT_EQ(offset->width(), track.width());

    widget->hide();

    // A slider shows a clamped value without writing it back; a drag is one undo step.
    e.editStyle([](TemplateOverrides &s) { s.frameThicknessRaw = 3; });
    auto *thickness = widget->findChild<PassthroughSlider *>(QStringLiteral("frameThickness"));
    ASSERT_NE(thickness, nullptr);
    // The slider has already been given the value 3 at this point. That the style still holds 3
    // shows that displaying a value does not send it back as an edit.
    EXPECT_EQ(e.currentStyle().frameThicknessRaw, 3);
    const int steps = undoCount();
    // The signals are emitted in the order of a real drag: press, two values, release. Press and
    // release enclose the values, so both count as one step.
    Q_EMIT thickness->sliderPressed();
    Q_EMIT thickness->valueEdited(0.5);
    Q_EMIT thickness->valueEdited(0.75);
    Q_EMIT thickness->sliderReleased();
    EXPECT_EQ(e.currentStyle().frameThicknessRaw, 0.75);
    EXPECT_EQ(undoCount(), steps + 1);
    // One undo goes from 0.75 straight to 3, the value before the press, and does not stop at 0.5
    // on the way.
    e.undo();
    EXPECT_EQ(e.currentStyle().frameThicknessRaw, 3);

    // The commands are actions the toolbar's buttons run; they follow the model.
    EXPECT_TRUE(widget->redoAction()->isEnabled());
    // The action is triggered directly and the model is read afterwards: redo brings back 0.75,
    // the end of the drag, and the undo that follows returns to 3.
    widget->redoAction()->trigger();
    EXPECT_EQ(e.currentStyle().frameThicknessRaw, 0.75);
    EXPECT_TRUE(widget->undoAction()->isEnabled());
    widget->undoAction()->trigger();
    EXPECT_EQ(e.currentStyle().frameThicknessRaw, 3);
    EXPECT_FALSE(widget->moveLeftAction()->isVisible());
    EXPECT_FALSE(e.styleClipboard());
    widget->findChild<QAbstractButton *>(QStringLiteral("copyStyleButton"))->click();
    EXPECT_TRUE(e.styleClipboard()) << "the button runs the action";

    // The canvas is the editor's canvas size.
    EXPECT_EQ(widget->canvas()->sizeHint(), QSize(194, 420));
    EXPECT_TRUE(widget->canvas()->fullScreenButton()->isVisibleTo(widget->canvas()));

    // The button is always there: in the top trailing corner unless the text stands there, then
    // in the next corner the text leaves free. It never covers the headline or the subtitle.
    ScreenCanvasWidget *canvas = widget->canvas();
    IconButton *full = canvas->fullScreenButton();
    // The button is a child of the canvas, so its pos() counts from the canvas's top left corner.
    // The expected corners are worked out once, which holds as long as neither the canvas nor the
    // button changes size during the cases.
    const int trailing = canvas->width() - full->width() - ScreenCanvasWidget::cornerPadding;
    const int topEdge = ScreenCanvasWidget::cornerPadding;
    const int bottomEdge = canvas->height() - full->height() - ScreenCanvasWidget::cornerPadding;
    struct Case
    {
        const char *name;
        std::function<void()> change;
        QPoint corner;
    };
    // The cases run in sequence. The second moves the long headline of the first to the bottom, so
    // the button has to return to the top. The third removes the text while the style still says
    // bottom, which shows that the button follows the text really drawn and not the position
    // setting.
    const std::vector<Case> cases {
        {"a long headline at the top", [&] {
             ProjectScreens::setHeadline(*project, folder(), QStringLiteral("Split every bill with every friend"), 1, english());
         }, {trailing, bottomEdge}},
        {"the headline at the bottom", [&] { e.editStyle([](TemplateOverrides &s) { s.headlinePositionRaw = HeadlinePosition::bottom; }); },
            {trailing, topEdge}},
        {"no text at all", [&] { ProjectScreens::setHeadline(*project, folder(), QString(), 1, english()); }, {trailing, topEdge}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        QCoreApplication::processEvents();
        EXPECT_TRUE(full->isVisibleTo(canvas));
        EXPECT_EQ(full->pos(), c.corner);
        // textBounds() holds no value when no text is drawn, as in the last case, and then there
        // is nothing the button could cover.
        if (const auto text = canvas->textBounds())
            EXPECT_FALSE(QRectF(full->geometry()).intersects(*text));
    }
}

// In the kit's look, the headline panel's "Fill with AI" and the marketing panel's "Design with AI"
// stand by their capsules on the fields' edges, and the sliders of the headline, frame and effects
// panels start and end at one x, with or without a symbol at either end or a reset icon, and the
// offset rows' too (their read-out is wider than a symbol).
TEST_F(EditorCanvasTest, TheInspectorLinesUpItsButtonAndItsSliders)
{
    // Declared before the widget, so it outlives it: the widget is gone at the end of the inner
    // block, while the look is still in place.
    const uitest::BrandLook look;
    addScreenshot(slotOf(TargetPlatform::ios), 1);
    ScreenPreview::Inputs inputs;
    inputs.locale = english();
    inputs.screenIndex = 1;
    inputs.slots = {slotOf(TargetPlatform::ios)};
    inputs.screenCount = 1;
    {
        std::unique_ptr<ScreenPreviewWidget> widget(ScreenPreviewWidget::make(project, &context(), inputs, services));
        widget->resize(1100, 2400);
        ScreenPreview &e = *widget->model();
        e.toggleSection(ScreenPreview::PanelSection::headline);
        e.toggleSection(ScreenPreview::PanelSection::frame);
        e.toggleSection(ScreenPreview::PanelSection::effects);
        widget->show();
        QCoreApplication::processEvents();

        auto *fill = widget->findChild<BrandButton *>(QStringLiteral("headlineFillButton"));
        auto *headlineField = widget->findChild<QWidget *>(QStringLiteral("headlineField"));
        ASSERT_TRUE(fill && headlineField);
        // A BrandButton is larger than its capsule by the margins of its style, which leave room
        // for the glow. The capsule's edge is therefore the button's x plus the left margin. With
        // a margin of 6 and a field at x 20, the button itself would have to start at 14.
        EXPECT_EQ(fill->mapTo(widget.get(), QPoint(0, 0)).x() + fill->buttonStyle().margins().left(),
            headlineField->mapTo(widget.get(), QPoint(0, 0)).x());

        // The first slider in the list sets the measure, and the others are compared with it. No
        // fixed pixel value is expected, so the inspector can change its width freely.
        std::optional<QRect> first;
        for (const char *name :
            {"frameThickness", "frameGlow", "deviceZoom", "frameRotation", "frameDepth", "frameReflection",
                "headlineOffsetX", "headlineOffsetY", "deviceOffsetX", "deviceOffsetY"}) {
            SCOPED_TRACE(name);
            auto *slider = widget->findChild<PassthroughSlider *>(QString::fromLatin1(name));
            ASSERT_NE(slider, nullptr);
            ASSERT_TRUE(slider->isVisible());
            // The sliders sit in different rows and panels, and geometry() counts from each one's
            // own parent. Mapping to the widget gives positions that can be compared.
            const QRect at(slider->mapTo(widget.get(), QPoint(0, 0)), slider->size());
            if (!first)
                first = at;
            EXPECT_EQ(at.left(), first->left());
            EXPECT_EQ(at.right(), first->right());
        }

        // On a marketing screen "Design with AI" spans the prompt above it by its capsule.
        e.setScreenKind(true);
        // Changing the kind of screen swaps the panels, so the layouts must have come to rest
        // before the new button is measured.
        uitest::settleLayouts();
        auto *design = widget->findChild<BrandButton *>(QStringLiteral("designWithAI"));
        auto *prompt = widget->findChild<QWidget *>(QStringLiteral("marketingPrompt"));
        ASSERT_TRUE(design && prompt);
        ASSERT_TRUE(design->isVisible());
        // Taking the margins off the button's rectangle leaves the capsule, the part the eye lines
        // up with the prompt field.
        const QRect capsule = QRect(design->mapTo(widget.get(), QPoint(0, 0)), design->size())
                                  .marginsRemoved(design->buttonStyle().margins());
        const QRect field(prompt->mapTo(widget.get(), QPoint(0, 0)), prompt->size());
        EXPECT_EQ(capsule.left(), field.left());
        EXPECT_EQ(capsule.right(), field.right());
        // Here the whole button counts, margins included. Qt clips a child widget to its parent,
        // so a button reaching past the parent's rectangle would lose part of its glow.
        EXPECT_TRUE(design->parentWidget()->rect().contains(design->geometry())) << "the glow is cut";
    }
}

// The toolbar must not set the editor's minimum width. When the tools do not fit on one line they
// go on to another, and the window can still be made narrow.
TEST_F(EditorCanvasTest, TheToolbarWrapsInANarrowWindowInsteadOfWideningTheEditor)
{
    // Every tool showing: two devices (the picker), a middle screen (both move buttons).
    ScreenPreview::Inputs inputs;
    inputs.locale = english();
    inputs.screenIndex = 2;
    inputs.slots = {slotOf(TargetPlatform::ios), slotOf(TargetPlatform::ipados)};
    inputs.screenCount = 3;
    auto *widget = ScreenPreviewWidget::make(project, &context(), inputs, services);
    std::unique_ptr<ScreenPreviewWidget> owner(widget);
    QWidget *tools = widget->findChild<QWidget *>(QStringLiteral("previewTools"));
    ASSERT_TRUE(tools);
    QWidget *picker = widget->findChild<QComboBox *>(QStringLiteral("devicePicker"));
    QWidget *apply = widget->findChild<QWidget *>(QStringLiteral("applyToAllButton"));
    // The same widget goes from wide to narrow, so the toolbar has to arrange itself anew on a
    // resize and not just when it is first laid out.
    for (const int width : {1400, 700}) {
        SCOPED_TRACE(width);
        widget->resize(width, 900);
        widget->show();
        QCoreApplication::processEvents();
        EXPECT_LE(widget->minimumSizeHint().width(), 700) << "a narrow window still fits the editor";
        // The vertical centres of the picker and the apply button are compared because the two may
        // differ in height. Centres at most 3 pixels apart count as one line.
        const int middle = [&](QWidget *w) { return w->mapTo(tools, w->rect().center()).y(); }(picker);
        const bool oneLine = std::abs(middle - apply->mapTo(tools, apply->rect().center()).y()) <= 3;
        // Checked both ways: one line at 1400, more than one at 700. Without the second half, a
        // toolbar that squeezed its tools together would pass.
        EXPECT_EQ(oneLine, width == 1400);
        EXPECT_LE(tools->geometry().right(), widget->width());
    }
}

// Moving between the first, a middle and the last screen moves nothing in the toolbar: the same
// height (so nothing below moves either) and every tool where it was, at every window width.
TEST_F(EditorCanvasTest, TheToolbarStaysPutFromScreenToScreen)
{
    ScreenPreview::Inputs inputs;
    inputs.locale = english();
    inputs.slots = {slotOf(TargetPlatform::ios), slotOf(TargetPlatform::ipados)};
    inputs.screenCount = 3;
    inputs.screenIndex = 1;
    // A handler that does nothing is enough, since no move button is pressed here. The screens are
    // changed through setInputs().
    inputs.onMoveScreen = [](int) { };
    auto *widget = ScreenPreviewWidget::make(project, &context(), inputs, services);
    std::unique_ptr<ScreenPreviewWidget> owner(widget);
    QWidget *tools = widget->findChild<QWidget *>(QStringLiteral("previewTools"));
    ASSERT_TRUE(tools);
    QWidget *bar = tools->parentWidget();
    const QStringList names {"undoButton", "moveRightButton", "applyToAllButton", "pasteStyleButton", "devicePicker"};
    // The editor's width in a window of 1000 and of 1600 points, and the widths around and between.
    for (const int width : {760, 860, 960, 1000, 1100, 1280, 1600}) {
        SCOPED_TRACE(width);
        widget->resize(width, 900);
        widget->show();
        QList<int> heights;
        QList<QList<QPoint>> places;
        for (const int screen : {1, 2, 3}) {
            inputs.screenIndex = screen;
            widget->model()->setInputs(inputs);
            // Layout requests are delivered first, to every receiver, and then the remaining
            // events are processed, so the positions read below belong to the screen just set.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            // The height is taken from the parent of the tools, since a change there is what would
            // push the content below the toolbar up or down.
            heights << bar->height();
            QList<QPoint> at;
            for (const QString &name : names) {
                QWidget *tool = widget->findChild<QWidget *>(name);
                at << tool->mapTo(widget, QPoint(0, 0));
            }
            places << at;
        }
        // The right-hand side is a list of three copies of the first height, so the three screens
        // are compared in one check and a failure prints them together.
        EXPECT_EQ(heights, QList<int>(3, heights.first()));
        EXPECT_EQ(places.at(1), places.at(0));
        // The names include moveRightButton, which is hidden on screen 3. Its point has to match
        // all the same, so a hidden arrow must keep its room for the tools after it not to move.
        EXPECT_EQ(places.at(2), places.at(0));
        // Each screen shows the arrows it can use.
        EXPECT_FALSE(widget->findChild<QWidget *>(QStringLiteral("moveRightButton"))->isVisible());
        // The loop has ended on screen 3 of 3, hence left but not right.
        EXPECT_TRUE(widget->findChild<QWidget *>(QStringLiteral("moveLeftButton"))->isVisible());
    }
}

// Switches to the long marketing inspector and back, and expects the editor to return to its first
// height exactly. A size hint or minimum height left over from the longer panel would show here.
TEST_F(EditorCanvasTest, TheEditorShrinksBackWhenTheInspectorDoes)
{
    ScreenPreview::Inputs inputs;
    inputs.locale = english();
    inputs.screenIndex = 1;
    inputs.slots = {slotOf(TargetPlatform::ios)};
    inputs.screenCount = 1;
    std::unique_ptr<ScreenPreviewWidget> widget(ScreenPreviewWidget::make(project, &context(), inputs, services));
    widget->resize(1100, 900);
    widget->show();
    QWidget *column = widget->findChild<QWidget *>(QStringLiteral("canvasColumn"));
    ASSERT_TRUE(column);
    // One layout pass can queue another, so the events are processed several times before the
    // widget takes the size of its hint, and once more to lay out the contents at that size.
    const auto settle = [&] {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        widget->adjustSize();
        QCoreApplication::processEvents();
    };
    settle();
    const int regular = widget->sizeHint().height();
    // The marketing inspector (template cards, texts) is much longer than the folded regular panels.
    widget->model()->setScreenKind(true);
    settle();
    const int marketing = widget->sizeHint().height();
    // A precondition for what follows: unless the marketing inspector is clearly taller, shrinking
    // back could not be told from never having grown.
    ASSERT_GT(marketing, regular + 200);
    EXPECT_GE(column->height(), marketing - 200) << "the canvas column stands beside the whole inspector";
    widget->model()->setScreenKind(false);
    settle();
    EXPECT_EQ(widget->sizeHint().height(), regular) << "the editor keeps no room the inspector left";
    // The same mark the column had to reach on the marketing screen. Now it has to stay below it,
    // so the column itself has shrunk and not just the editor's size hint.
    EXPECT_LT(column->height(), marketing - 200);
}

// The headline on the first card serves as a marker: the listing's subtitle is changed without
// telling the editor, and the card shows the new line only once the cards have really been made
// again.
TEST_F(EditorCanvasTest, TheTemplateCardsAreMadeAgainEachTimeTheBlockComesOnScreen)
{
    TemplateOverrides marketing;
    marketing.isMarketingRaw = true;
    // Stored before the widget is built, so the editor opens on a marketing screen with its
    // template cards.
    ProjectScreens::setScreenOverrides(*project, folder(), marketing, TargetPlatform::ios, 1);
    // listing() is read into a local copy, changed and set again as a whole, so the other listing
    // texts are kept.
    const auto setSubtitle = [this](const QString &text) {
        Listing listing = project->listing();
        listing.subtitle.insert(english(), text);
        project->setListing(listing);
    };
    setSubtitle(QStringLiteral("Split every bill"));
    ScreenPreview::Inputs inputs;
    inputs.locale = english();
    inputs.screenIndex = 1;
    inputs.slots = {slotOf(TargetPlatform::ios)};
    inputs.screenCount = 1;
    std::unique_ptr<ScreenPreviewWidget> widget(ScreenPreviewWidget::make(project, &context(), inputs, services));
    widget->resize(1100, 900);
    widget->show();
    const ScreenPreview &e = *widget->model();
    // Either the list or the optional headline may be empty. Both give an empty string, so a
    // missing card shows as a failed comparison and not as a crash.
    const auto firstLine = [&e] {
        return e.templateCandidates().isEmpty() ? QString()
                                                : e.templateCandidates().first().headline.value_or(QString());
    };
    ASSERT_EQ(firstLine(), QStringLiteral("Split every bill")) << "a screen without a headline shows the subtitle";

    // The subtitle is not part of the gallery's key: the cards keep the old line while shown.
    setSubtitle(QStringLiteral("Share the bill"));
    QCoreApplication::processEvents();
    EXPECT_EQ(firstLine(), QStringLiteral("Split every bill"));

    // Hidden and shown again (another editor tab, then back): the cards are made afresh.
    widget->hide();
    widget->show();
    // No events are processed between show() and this check, so the cards have to be made while
    // the widget is being shown, not at some later turn of the event loop.
    EXPECT_EQ(firstLine(), QStringLiteral("Share the bill"));

    // Folded, the cards are still made again when the key changes (an award is entered).
    widget->model()->setTemplatesCollapsed(true);
    setSubtitle(QStringLiteral("Settle every bill"));
    // The award text is what changes the key. The subtitle set just before does not, but it comes
    // along when the cards are made again, which proves that folding does not hold this back.
    widget->model()->setMarketingText(MarketingField::award, QStringLiteral("App of the Day"));
    QCoreApplication::processEvents();
    EXPECT_EQ(firstLine(), QStringLiteral("Settle every bill"));
    widget->model()->setTemplatesCollapsed(false);
}

// Checks the grid at three window widths without fixing the number of columns, which is worked out
// from the cards' own positions.
TEST_F(EditorCanvasTest, TemplateCardsShareTheGridsWidthAndShowTheirWholeNames)
{
    TemplateOverrides marketing;
    marketing.isMarketingRaw = true;
    ProjectScreens::setScreenOverrides(*project, folder(), marketing, TargetPlatform::ios, 1);
    ScreenPreview::Inputs inputs;
    inputs.locale = english();
    inputs.screenIndex = 1;
    inputs.slots = {slotOf(TargetPlatform::ios)};
    inputs.screenCount = 1;
    std::unique_ptr<ScreenPreviewWidget> widget(ScreenPreviewWidget::make(project, &context(), inputs, services));
    for (const int width : {1280, 1000, 760}) {
        SCOPED_TRACE(width);
        widget->resize(width, 900);
        widget->show();
        QCoreApplication::processEvents();
        QWidget *grid = widget->findChild<QWidget *>(QStringLiteral("templateGrid"));
        ASSERT_TRUE(grid);
        const QList<QAbstractButton *> cards = grid->findChildren<QAbstractButton *>();
        // Every button inside the grid is taken for a card. Equal counts make sure of that, since
        // an extra button of another kind would upset the width and column sums below.
        ASSERT_EQ(cards.size(), widget->model()->templateCandidates().size());
        ASSERT_GE(cards.size(), 12);
        const int cardWidth = cards.first()->width();
        const QFontMetrics metrics(TextStyles::font(TextStyle::caption2));
        int right = 0;
        for (const QAbstractButton *card : cards) {
            EXPECT_EQ(card->width(), cardWidth) << qPrintable(card->accessibleName());
            // The name is measured in the caption2 font and has to fit the width of the card, so
            // it can be shown without being cut short.
            EXPECT_LE(metrics.horizontalAdvance(card->accessibleName()), card->width()) << qPrintable(card->accessibleName());
            EXPECT_GE(card->x(), 0);
            // QRect::right() is the last pixel inside the card, one less than x plus width. The
            // column count above and the limits below allow for that one.
            right = std::max(right, card->geometry().right());
        }
        // The columns take the whole width, up to the pixels their division leaves over.
        const int columns = (right + 1 + 10) / (cardWidth + 10);
        // Columns come from cards of equal width with gaps of 10. Four cards 100 wide end at 430,
        // so right is 429 and (429 + 1 + 10) / 110 gives 4.
        EXPECT_LE(right, grid->width() - 1);
        // Dividing the width into whole pixels leaves a remainder smaller than the number of
        // columns. A grid 433 wide with four columns has 403 for its cards, so 100 each and 3 left
        // over: right is 429, and the limit is 433 - 1 - 4 = 428.
        EXPECT_GE(right, grid->width() - 1 - columns);
        // The rows are filled evenly: fewer gaps in the last row than there are rows (never one
        // card alone under eleven).
        const int rows = int((cards.size() + columns - 1) / columns);
        // The gaps are the empty places in the last row. Thirteen cards in five columns take three
        // rows with 2 gaps, which passes. Twelve cards in five columns would leave 3 gaps in three
        // rows and fail, whereas four columns hold them without a gap.
        EXPECT_LT(rows * columns - int(cards.size()), rows) << columns << " columns";
    }
}

// A focused text field of the inspector shows the screen, language or device chosen next (a
// screen chip takes no focus), and what is typed then lands there alone: the headline and
// subtitle of a screen, and the texts of a marketing screen. A trailing blank the store trims
// stays in the field while the user goes on typing.
TEST_F(EditorCanvasTest, AFocusedTextFieldFollowsTheChoiceAndTypesIntoItAlone)
{
    const LocaleCode en = english();
    const LocaleCode de(QStringLiteral("de-DE"));
    project->setLocales({en, de});
    const DeviceSlot phone = slotOf(TargetPlatform::ios);
    const DeviceSlot android = slotOf(TargetPlatform::android);
    // Names everything a text can hang on. Which parts count depends on the text: headlines go by
    // screen and language, the accent word by screen and platform.
    struct Place
    {
        int screen;
        LocaleCode locale;
        DeviceSlot slot;
    };
    using Read = std::function<QString(const Place &)>;
    using Write = std::function<void(const Place &, const QString &)>;
    // Pairs a reader and a writer for one marketing field, so that the loop below can treat every
    // text alike. The field is captured by value because the functions outlive this call.
    const auto text = [this](MarketingField field) -> std::pair<Read, Write> {
        return {[this, field](const Place &p) { return ProjectScreens::marketingText(*project, field, p.screen, p.locale); },
            [this, field](const Place &p, const QString &t) {
                ProjectScreens::setMarketingText(*project, folder(), t, field, p.screen, p.locale);
            }};
    };
    const std::pair<Read, Write> headline {
        [this](const Place &p) { return ProjectScreens::headline(*project, p.screen, p.locale); },
        [this](const Place &p, const QString &t) { ProjectScreens::setHeadline(*project, folder(), t, p.screen, p.locale); }};
    const std::pair<Read, Write> subtitle {
        [this](const Place &p) { return ProjectScreens::subtitle(*project, p.screen, p.locale); },
        [this](const Place &p, const QString &t) { ProjectScreens::setSubtitle(*project, folder(), t, p.screen, p.locale); }};
    const std::pair<Read, Write> accent {
        [this](const Place &p) {
            return ProjectScreens::screenOverrides(*project, p.slot.platform, p.screen).accentWord.value_or(QString());
        },
        [this](const Place &p, const QString &t) {
            // The accent word is one entry in the screen's overrides. They are read first and
            // written back with the word changed, so the flags that make it a marketing screen
            // stay set.
            TemplateOverrides style = ProjectScreens::screenOverrides(*project, p.slot.platform, p.screen);
            style.accentWord = t;
            ProjectScreens::setScreenOverrides(*project, folder(), style, p.slot.platform, p.screen);
        }};
    struct Case
    {
        const char *field;
        bool marketing;
        QString group; // the marketing group the field lies in
        std::pair<Read, Write> value;
        QList<Place> moves; // where the choice goes from screen 1 in English on the phone
    };
    const Place start {1, en, phone};
    const QList<Place> screenOrLanguage {{2, en, phone}, {1, de, phone}};
    // The accent word has moves of its own, because it does not depend on the language: a move to
    // German would lead to the same stored word. It goes to another screen and to the other device
    // instead.
    const QList<Case> cases {
        {"headlineField", false, {}, headline, screenOrLanguage},
        {"subtitleField", false, {}, subtitle, screenOrLanguage},
        {"posterHeadline", true, QStringLiteral("Headline"), headline, screenOrLanguage},
        {"posterSubtitle", true, QStringLiteral("Subtitle"), subtitle, screenOrLanguage},
        {"accentWord", true, QStringLiteral("Headline"), accent, {{2, en, phone}, {1, en, android}}},
        {"awardText", true, QStringLiteral("Award and stars"), text(MarketingField::award), screenOrLanguage},
        {"stat1Value", true, QStringLiteral("Numbers"), text(MarketingField::stat1Value), screenOrLanguage},
        {"stat2Label", true, QStringLiteral("Numbers"), text(MarketingField::stat2Label), screenOrLanguage},
    };
    for (const Case &c : cases) {
        for (const Place &to : c.moves) {
            SCOPED_TRACE(std::string(c.field) + " to screen " + std::to_string(to.screen) + " "
                + to.locale.rawValue.toStdString() + " " + to.slot.id().toStdString());
            // Each run first gives both screens on both devices fresh overrides. That removes an
            // accent word left by an earlier run and switches on the award and the stats, whose
            // fields are looked up below.
            for (const int screen : {1, 2}) {
                for (const DeviceSlot &slot : {phone, android}) {
                    TemplateOverrides style;
                    style.isMarketingRaw = c.marketing;
                    style.showsAwardRaw = true;
                    style.showsStatsRaw = true;
                    ProjectScreens::setScreenOverrides(*project, folder(), style, slot.platform, screen);
                }
            }
            // The text names its own place, so a wrong text in a field also tells where it came
            // from. Start and target differ in screen, language or device, and so in their labels.
            const auto label = [](const Place &p) {
                return QStringLiteral("S%1 %2 %3").arg(p.screen).arg(p.locale.rawValue, p.slot.id().left(8));
            };
            for (const Place &p : {start, to})
                c.value.second(p, label(p));

            ScreenPreview::Inputs inputs;
            inputs.locale = en;
            inputs.screenIndex = 1;
            inputs.slots = {phone, android};
            inputs.screenCount = 2;
            std::unique_ptr<ScreenPreviewWidget> widget(ScreenPreviewWidget::make(project, &context(), inputs, services));
            ScreenPreview &e = *widget->model();
            // Two devices are on offer, so the phone is chosen explicitly. The start place is on
            // the phone, and the accent word depends on the device.
            e.setSelectedSlotID(phone.id());
            if (c.marketing) {
                // toggleGroup() flips the state, so it is called only for a group that is closed.
                // Calling it on an open one would hide the field the test is about to use.
                if (!e.openGroups().contains(c.group))
                    e.toggleGroup(c.group);
            } else if (!e.isOpen(ScreenPreview::PanelSection::headline)) {
                e.toggleSection(ScreenPreview::PanelSection::headline);
            }
            widget->resize(1100, 2400);
            widget->show();
            // A widget has keyboard focus only inside the active window. Without this, hasFocus()
            // would be false however often setFocus() was called.
            QApplication::setActiveWindow(widget.get());
            QCoreApplication::processEvents();
            auto *field = widget->findChild<QLineEdit *>(QString::fromLatin1(c.field));
            ASSERT_TRUE(field);
            ASSERT_TRUE(field->isVisible());
            // With the mouse as reason the line edit does not select its text, as it does when
            // reached by Tab. A selection would be replaced by the first character typed.
            field->setFocus(Qt::MouseFocusReason);
            ASSERT_TRUE(field->hasFocus());
            EXPECT_EQ(field->text(), label(start));

            // Starts from the model's current inputs and changes just the screen and the language,
            // so the devices and the screen count stay as they were.
            ScreenPreview::Inputs next = e.inputs();
            next.screenIndex = to.screen;
            next.locale = to.locale;
            e.setInputs(next);
            e.setSelectedSlotID(to.slot.id());
            QCoreApplication::processEvents();
            // The same field has to keep the focus through the change. If the panel were rebuilt,
            // the field would be replaced and the user's next key would go nowhere.
            ASSERT_TRUE(field->hasFocus());
            EXPECT_EQ(field->text(), label(to)) << "the focused field shows what is chosen now";

            // The caret may stand anywhere after the text was replaced from outside, so it is put
            // at the end to make the typed characters follow the label.
            QTest::keyClick(field, Qt::Key_End);
            QTest::keyClicks(field, QStringLiteral("! "));
            EXPECT_EQ(field->text(), label(to) + QStringLiteral("! ")) << "a trailing blank stays while typing";
            // The blank is now inside the text and has to be stored. Had the field been refilled
            // with the trimmed text after the exclamation mark, the result would end in "!x"
            // instead of "! x".
            QTest::keyClicks(field, QStringLiteral("x"));
            EXPECT_EQ(c.value.first(to), label(to) + QStringLiteral("! x"));
            // The other half of the rule: the typing must not have reached the place that was
            // left, as it would if the field still wrote to the screen, language or device it had
            // at first.
            EXPECT_EQ(c.value.first(start), label(start)) << "the screen left keeps its text";
        }
    }
}
