/*
 * Drives a ScreenPreview the way the editor panel does and checks what ends up in the project, on
 * the undo stack and on disk. Styles live in a map keyed by platform and screen, with the
 * project-wide style as the fallback, so many tests make an edit through the editor and then read
 * that map directly with stored() and hasStored(). Records that must exist beforehand are written
 * with ProjectScreens, past the editor. The last test adds a vault and a hand-driven clock to
 * follow an edit through a save to the copy.
 */
#include "app/core/UserDefaults.h"
#include "app/model/RemoteFlags.h"
#include "app/model/ProjectScreens.h"
#include "app/secrets/VaultFolder.h"
#include "app/secrets/VaultSync.h"
#include "tests/support/ManualClock.h"
#include "tests/ui/core/WaitUntil.h"
#include "tests/ui/editor/EditorTestSupport.h"

#include <QFile>
#include <QSignalSpy>

using namespace editortest;

namespace {

class ScreenPreviewTest : public EditorTest
{ };

// Gives empty overrides both when the project has no map and when the map lacks this key. Use
// hasStored() to tell a missing record from an empty one.
TemplateOverrides stored(const Project &project, TargetPlatform platform, int screen)
{
    const auto map = project.templateOverridesByDeviceScreen();
    return map ? map->value(ProjectScreens::deviceScreenKey(platform, screen)) : TemplateOverrides {};
}

bool hasStored(const Project &project, TargetPlatform platform, int screen)
{
    const auto map = project.templateOverridesByDeviceScreen();
    return map && map->contains(ProjectScreens::deviceScreenKey(platform, screen));
}

} // namespace

TEST_F(ScreenPreviewTest, TheDefaultDeviceIsTheFirstIPhoneThenTheFirstAppleDeviceThenTheFirstSlot)
{
    using P = TargetPlatform;
    // The order of the slots decides only within a group: an iPad listed before the iPhone still
    // loses to it, and a Mac beats the Android phone listed ahead of it.
    const struct
    {
        const char *name;
        QList<P> slots;
        std::optional<P> edited;
    } rows[] = {
        {"iPad, iPhone, Android", {P::ipados, P::ios, P::android}, P::ios},
        {"Android, Mac", {P::android, P::macos}, P::macos},
        {"Android phone and tablet", {P::android, P::androidTablet}, P::android},
        {"no slots", {}, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QList<DeviceSlot> slots;
        for (P p : row.slots)
            slots << slotOf(p);
        ScreenPreview::Inputs inputs;
        inputs.locale = english();
        inputs.slots = slots;
        // Built directly because open() would swap the empty list of the last row for its default
        // pair.
        ScreenPreview preview(project, &context(), inputs, services);
        const auto slot = preview.selectedSlot();
        ASSERT_EQ(slot.has_value(), row.edited.has_value());
        if (slot)
            EXPECT_EQ(slot->platform, *row.edited);
    }
}

TEST_F(ScreenPreviewTest, AChosenDeviceThatLeftTheProjectFallsBackToTheFirstSlot)
{
    ScreenPreview &e = open(1, {slotOf(TargetPlatform::android), slotOf(TargetPlatform::ipados)});
    e.setSelectedSlotID(slotOf(TargetPlatform::ipados).id());
    EXPECT_EQ(e.selectedSlot()->platform, TargetPlatform::ipados);
    ScreenPreview::Inputs inputs = e.inputs();
    // The new list holds an iPhone, which the default rule would pick. A choice that has gone
    // stale goes to the first slot instead, so Android is expected here.
    inputs.slots = {slotOf(TargetPlatform::android), slotOf(TargetPlatform::ios)};
    e.setInputs(inputs);
    EXPECT_EQ(e.selectedSlot()->platform, TargetPlatform::android);
    EXPECT_EQ(e.selectedSlotID(), slotOf(TargetPlatform::ipados).id()) << "a stale choice is kept, not cleared";
}

TEST_F(ScreenPreviewTest, CanvasSizeAndStickyOffset)
{
    DeviceSlot phone = slotOf(TargetPlatform::ios); // 1290 × 2796
    // The longer side is scaled to 420 and the other follows: 1290 × 420 / 2796 is about 193.78. A
    // landscape Mac gets the 420 as its width, and no device at all gives a fixed 280 × 420.
    const QSizeF portrait = ScreenPreview::canvasSize(phone);
    EXPECT_NEAR(portrait.width(), 193.77, 0.01);
    EXPECT_DOUBLE_EQ(portrait.height(), 420);
    EXPECT_EQ(ScreenPreview::canvasSize(slotOf(TargetPlatform::macos)), QSizeF(420, 262.5));
    EXPECT_EQ(ScreenPreview::canvasSize(std::nullopt), QSizeF(280, 420));

    const struct
    {
        // The offset is -minY held between 0 and rowHeight - self. In the second row 700 is cut to
        // 1000 - 440 = 560; in the fourth the room is 300 - 440, below zero, so the canvas stays
        // put.
        double minY, self, rowHeight, offset;
    } sticky[] = {
        {-300, 440, 1000, 300}, // pinned to the top of the visible part
        {-700, 440, 1000, 560}, // at the end of its row it scrolls away with it
        {-500, 440, 440, 0}, // a row no taller than the canvas never moves it
        {-500, 440, 300, 0},
        {40, 440, 1000, 0}, // the row still below the top
    };
    for (const auto &row : sticky)
        EXPECT_DOUBLE_EQ(ScreenPreview::stickyOffset(row.minY, row.self, row.rowHeight), row.offset);
}

TEST_F(ScreenPreviewTest, VisibleSectionsFollowTheKindAndTheDevice)
{
    using S = ScreenPreview::PanelSection;
    const QList<S> all {S::headline, S::frame, S::effects, S::background};
    ScreenPreview &e = open(1, {slotOf(TargetPlatform::ios), slotOf(TargetPlatform::visionos), slotOf(TargetPlatform::macos)});
    EXPECT_EQ(e.visibleSections(), all);
    // Vision Pro has no frame, effects or background to edit, so the headline is left alone in the
    // panel.
    e.setSelectedSlotID(slotOf(TargetPlatform::visionos).id());
    EXPECT_EQ(e.visibleSections(), QList<S> {S::headline});
    e.setSelectedSlotID(slotOf(TargetPlatform::macos).id());
    // With the stand on, the Mac loses only its effects section.
    e.editStyle([](TemplateOverrides &s) { s.realDeviceRaw = true; });
    EXPECT_EQ(e.visibleSections(), (QList<S> {S::headline, S::frame, S::background}));

    TemplateOverrides marketing;
    marketing.isMarketingRaw = true;
    // Android is not among the editor's slots and the Mac is still selected, so this record can
    // count only if the kind is looked up for the screen as a whole.
    ProjectScreens::setScreenOverrides(*project, folder(), marketing, TargetPlatform::android, 1);
    EXPECT_EQ(e.visibleSections(), QList<S> {S::marketing}) << "marketing on any platform counts";

    // Both the marketing flag and the Mac's stand were stored for screen 1, so screen 2 shows the
    // full list again with the same device selected.
    goTo(2);
    EXPECT_EQ(e.visibleSections(), all);
}

TEST_F(ScreenPreviewTest, TheFirstEditStoresACopyOfTheProjectStyleForThatDeviceOnly)
{
    TemplateOverrides projectWide;
    projectWide.backgroundPrimaryHex = QStringLiteral("#112233");
    project->setTemplateOverrides(projectWide);
    ScreenPreview &e = open(2);
    // Screen 2 has no record yet, so the style shown is the project-wide one.
    EXPECT_EQ(e.currentStyle().backgroundPrimaryHex, QStringLiteral("#112233"));
    e.editStyle([](TemplateOverrides &s) { s.headlineColorHex = QStringLiteral("#FF0000"); });
    const TemplateOverrides own = stored(*project, TargetPlatform::ios, 2);
    // The record is a full copy and not just the changed field, so later changes to the
    // project-wide style will not show through on this screen.
    EXPECT_EQ(own.backgroundPrimaryHex, QStringLiteral("#112233"));
    EXPECT_EQ(own.headlineColorHex, QStringLiteral("#FF0000"));
    // Neither another screen of the same device nor another device on the same screen may gain a
    // record.
    EXPECT_FALSE(hasStored(*project, TargetPlatform::ios, 1));
    EXPECT_FALSE(hasStored(*project, TargetPlatform::android, 2));
    EXPECT_EQ(project->templateOverrides(), projectWide);
}

TEST_F(ScreenPreviewTest, LockedEffectFieldsSurviveEditsOnVisionProAndOnAStand)
{
    TemplateOverrides vision;
    // Written past the editor, since an edit made through it could not set these fields on Vision
    // Pro.
    vision.frameGlowRaw = 0.7;
    vision.deviceZoomRaw = 2;
    ProjectScreens::setScreenOverrides(*project, folder(), vision, TargetPlatform::visionos, 1);
    ScreenPreview &e = open(1, {slotOf(TargetPlatform::visionos), slotOf(TargetPlatform::macos)});
    // One edit touches a free field and a locked one: the colour must land while the glow goes
    // back from 0.1 to the stored 0.7.
    e.editStyle([](TemplateOverrides &s) {
        s.headlineColorHex = QStringLiteral("#00FF00");
        s.frameGlowRaw = 0.1;
    });
    TemplateOverrides now = stored(*project, TargetPlatform::visionos, 1);
    EXPECT_EQ(now.headlineColorHex, QStringLiteral("#00FF00"));
    EXPECT_EQ(now.frameGlowRaw, 0.7);
    EXPECT_EQ(now.deviceZoomRaw, 2);
    EXPECT_FALSE(now.frameDepthRaw.has_value()) << "unset stays unset";

    // On a Mac the edit that turns the stand on is written as it is; later edits keep the fields.
    e.setSelectedSlotID(slotOf(TargetPlatform::macos).id());
    e.editStyle([](TemplateOverrides &s) {
        s.realDeviceRaw = true;
        s.frameRotationRaw = 12;
    });
    EXPECT_EQ(stored(*project, TargetPlatform::macos, 1).frameRotationRaw, 12);
    // The stand was already on before this edit, so 30 is dropped and 12 stays. The lock goes by
    // the style before the edit, not by the one it produces.
    e.editStyle([](TemplateOverrides &s) { s.frameRotationRaw = 30; });
    EXPECT_EQ(stored(*project, TargetPlatform::macos, 1).frameRotationRaw, 12);
}

TEST_F(ScreenPreviewTest, WritesWithoutADeviceAreIgnored)
{
    ScreenPreview::Inputs none;
    none.locale = english();
    ScreenPreview e(project, &context(), none, services);
    e.editStyle([](TemplateOverrides &s) { s.vignetteRaw = 0.5; });
    // The map itself must stay unset; an empty map would already be a change to the project.
    EXPECT_FALSE(project->templateOverridesByDeviceScreen().has_value());
    EXPECT_EQ(e.canvasSize(), QSizeF(280, 420));
    // The false result tells the caller that there was no record to drop.
    EXPECT_FALSE(e.resetScreen());
}

// With no device slot the canvas is the default background and the headline block.
TEST_F(ScreenPreviewTest, WithoutADeviceTheCanvasShowsTheHeadlineBlock)
{
    ProjectScreens::setHeadline(*project, folder(), QStringLiteral("Plan your week"), 1, english());
    // The screen index keeps its default, which has to be screen 1 for the headline set above to
    // appear.
    ScreenPreview::Inputs none;
    none.locale = english();
    ScreenPreview e(project, &context(), none, services);
    const ComposedScreen screen = e.composedScreen();
    EXPECT_FALSE(screen.showsDevice);
    EXPECT_FALSE(screen.screenshotPath.has_value());
    const ComposedScreen::Layout layout = screen.layout();
    EXPECT_EQ(layout.foreground, ComposedScreen::Foreground::content);
    // Asserted, not just expected, because the next check reads through the optional.
    ASSERT_TRUE(layout.headline.has_value());
    EXPECT_EQ(layout.headline->text, QStringLiteral("Plan your week"));
    EXPECT_TRUE(layout.deviceFrame.isEmpty());
}

TEST_F(ScreenPreviewTest, ClipboardCopiesOncePastesOnceAndNeverMixesKinds)
{
    ScreenPreview &e = open(2);
    EXPECT_EQ(e.pasteHelp(), QStringLiteral("Copy a screen first, then paste here."));
    e.editStyle([](TemplateOverrides &s) { s.vignetteRaw = 0.4; });
    e.copyStyle();
    // The source is the pair of device and screen, so changing either one makes pasting possible.
    EXPECT_FALSE(e.canPaste());
    EXPECT_EQ(e.pasteHelp(), QStringLiteral("This is the screen you copied from. Switch device or screen to paste."));
    EXPECT_FALSE(e.paste());

    e.setSelectedSlotID(slotOf(TargetPlatform::android).id());
    ASSERT_TRUE(e.canPaste());
    EXPECT_TRUE(e.paste());
    const TemplateOverrides pasted = stored(*project, TargetPlatform::android, 2);
    EXPECT_EQ(pasted.vignetteRaw, 0.4);
    // The copied style left this flag unset. Pasting writes the kind of the target screen into it
    // as an explicit false.
    EXPECT_EQ(pasted.isMarketingRaw, false) << "the destination's kind, never unset";
    // A paste uses the clipboard up, so a second paste needs a new copy.
    EXPECT_FALSE(e.styleClipboard().has_value());
    EXPECT_EQ(e.pasteHelp(), QStringLiteral("Copy a screen first, then paste here."));

    // A regular style on a marketing screen.
    e.copyStyle();
    TemplateOverrides marketing;
    marketing.isMarketingRaw = true;
    // The flag sits on the iPhone record while the editor still has Android selected. The paste is
    // refused because the kind belongs to the screen, not to the device.
    ProjectScreens::setScreenOverrides(*project, folder(), marketing, TargetPlatform::ios, 3);
    goTo(3);
    EXPECT_FALSE(e.canPaste());
    EXPECT_TRUE(e.pasteHelp().startsWith(QStringLiteral("You copied a regular screenshot.")));
    EXPECT_EQ(e.clipboardWarning(), QStringLiteral("Copied from a regular screenshot"));
}

TEST_F(ScreenPreviewTest, CopyingAScreenWithoutItsOwnStyleCopiesTheProjectStyle)
{
    TemplateOverrides projectWide;
    projectWide.frameThicknessRaw = 0.6;
    project->setTemplateOverrides(projectWide);
    ScreenPreview &e = open(4);
    e.copyStyle();
    // No record exists for screen 4, so the copy has to hold what the screen shows: the
    // project-wide style, field for field.
    EXPECT_EQ(e.styleClipboard()->overrides, projectWide);
    EXPECT_FALSE(e.styleClipboard()->wasMarketing);
}

TEST_F(ScreenPreviewTest, ToolbarMoveButtonsFollowThePositionOfTheScreen)
{
    QList<int> moves;
    ScreenPreview &e = open(1);
    ScreenPreview::Inputs inputs = e.inputs();
    // A move button needs a callback as well as room to move, so the table is run with one set.
    inputs.onMoveScreen = [&](int offset) { moves << offset; };
    const struct
    {
        int screen, count;
        // The first screen cannot go left, the last cannot go right, and a single screen is both.
        bool left, right;
    } rows[] = {{1, 5, false, true}, {5, 5, true, false}, {3, 5, true, true}, {1, 1, false, false}};
    for (const auto &row : rows) {
        inputs.screenIndex = row.screen;
        inputs.screenCount = row.count;
        e.setInputs(inputs);
        EXPECT_EQ(e.canMoveLeft(), row.left) << row.screen << " of " << row.count;
        EXPECT_EQ(e.canMoveRight(), row.right) << row.screen << " of " << row.count;
    }
    // Screen 3 of 5 has room on both sides, so only the missing callback can switch the buttons
    // off here.
    inputs.onMoveScreen = nullptr;
    inputs.screenIndex = 3;
    inputs.screenCount = 5;
    e.setInputs(inputs);
    EXPECT_FALSE(e.canMoveLeft());
    EXPECT_FALSE(e.canMoveRight());
}

TEST_F(ScreenPreviewTest, ApplyToAllReplacesRecordsOfTheSameKindAndTheProjectStyle)
{
    TemplateOverrides one, two, three;
    // Three records with different fates: the source on screen 1, a marketing screen that must be
    // left alone, and a regular one on another platform that must be replaced.
    one.vignetteRaw = 0.1;
    two.isMarketingRaw = true;
    three.frameThicknessRaw = 1;
    ProjectScreens::setScreenOverrides(*project, folder(), one, TargetPlatform::ios, 1);
    ProjectScreens::setScreenOverrides(*project, folder(), two, TargetPlatform::ios, 2);
    ProjectScreens::setScreenOverrides(*project, folder(), three, TargetPlatform::android, 3);
    ScreenPreview &e = open(1);
    e.editStyle([](TemplateOverrides &s) { s.frameRotationRaw = 5; });
    // Read after the edit, so it holds both the vignette of 0.1 and the rotation of 5 that the
    // other screens should receive.
    const TemplateOverrides source = stored(*project, TargetPlatform::ios, 1);
    const int before = undoCount();
    // The phases of the work button pass at once on the instant clock, so the whole task finishes
    // inside this call.
    coretest::runTask(e.runApplyToAll());
    EXPECT_EQ(undoCount(), before + 1) << "one undo step";
    // Equality with the source also proves that the old frame thickness of 1 is gone: the record
    // is replaced, not merged.
    EXPECT_EQ(stored(*project, TargetPlatform::android, 3), source);
    EXPECT_EQ(stored(*project, TargetPlatform::ios, 2), two);
    // Screens without a record read the project-wide style, so replacing it brings them along too.
    EXPECT_EQ(project->templateOverrides(), source);
    EXPECT_EQ(e.applyToAllPhase(), WorkPhase::idle);
}

TEST_F(ScreenPreviewTest, EveryUserActionIsOneUndoStep)
{
    addScreenshot(slotOf(TargetPlatform::ios), 1);
    ScreenPreview &e = open(1);
    const struct
    {
        const char *name;
        std::function<void()> action;
    } actions[] = {
        {"a slider drag",
            [&] {
                // beginEdit and endEdit bracket the drag, so the four writes between them become
                // one undo step.
                e.beginEdit(QStringLiteral("Glow"));
                for (double v : {0.3, 0.35, 0.4, 0.45})
                    e.editStyle([&](TemplateOverrides &s) { s.frameGlowRaw = v; });
                e.endEdit();
            }},
        {"colours from the icon", [&] { e.takeColoursFromIcon(); }},
        {"back to regular", [&] { e.setScreenKind(false); }},
        {"the kind switch", [&] { e.setScreenKind(true); }},
        {"font for every screen", [&] { e.applyFontToAllScreens(HeadlineFont::georgia); }},
        {"random effects", [&] { e.applyRandomEffects(); }},
        {"a reset", [&] { e.resetScreen(); }},
    };
    // Each action runs on top of the results of those before it, so the order of the table is part
    // of the test.
    for (const auto &row : actions) {
        SCOPED_TRACE(row.name);
        // The whole project is compared as JSON, so an undo that misses any stored property shows
        // up.
        const QJsonObject before = project->propertiesJson();
        const int steps = undoCount();
        row.action();
        EXPECT_EQ(undoCount(), steps + 1);
        EXPECT_NE(project->propertiesJson(), before);
        e.undo();
        EXPECT_EQ(project->propertiesJson(), before);
        // Redo puts the stack back at its end. Left undone, the step would be replaced by the next
        // action and the count would stay the same instead of growing by one.
        e.redo();
    }
    // A drag that changed nothing leaves no step.
    const int steps = undoCount();
    // A bracket with no edit inside must not push an empty step, or the next undo would seem to do
    // nothing.
    e.beginEdit(QStringLiteral("Glow"));
    e.endEdit();
    EXPECT_EQ(undoCount(), steps);
}

TEST_F(ScreenPreviewTest, SwitchingToMarketingStylesEveryPlatformFromTheIconAndTheScreensTemplate)
{
    // The spaces around the subtitle are deliberate: the headline taken from it below must come
    // out trimmed.
    project->setListing([] {
        Listing l = Listing::empty();
        l.subtitle.insert(LocaleCode(QStringLiteral("en-US")), QStringLiteral("  Plan less do more  "));
        return l;
    }());
    ScreenPreview &e = open(2);
    // Opens a section of the regular panel first, to show that a change of kind closes it.
    e.toggleSection(ScreenPreview::PanelSection::frame);
    e.setScreenKind(true);
    // Only the iPhone is selected, yet both platforms must get the full marketing style.
    for (TargetPlatform p : {TargetPlatform::ios, TargetPlatform::android}) {
        const TemplateOverrides s = stored(*project, p, 2);
        EXPECT_EQ(s.isMarketingRaw, true);
        EXPECT_EQ(s.headlineColorHex, QStringLiteral("#FFFFFF"));
        EXPECT_EQ(s.gradientDirectionRaw, GradientDirection::topToBottom);
        EXPECT_EQ(s.showsAwardRaw, MarketingTemplate::acclaim().showsAward);
        EXPECT_EQ(s.showsStatsRaw, MarketingTemplate::acclaim().showsStats);
    }
    EXPECT_EQ(ProjectScreens::templateIDForScreen(*project, 2), MarketingTemplate::acclaim().id);
    EXPECT_EQ(e.headline(), QStringLiteral("Plan less do more"));
    // The accent falls on the first word of the new headline.
    EXPECT_EQ(stored(*project, TargetPlatform::ios, 2).accentWord, QStringLiteral("Plan"));
    EXPECT_EQ(e.openSections(), QSet<ScreenPreview::PanelSection> {ScreenPreview::PanelSection::marketing});

    e.setScreenKind(false);
    EXPECT_TRUE(e.openSections().isEmpty());
    EXPECT_EQ(stored(*project, TargetPlatform::ios, 2).headlineColorHex, QStringLiteral("#FFFFFF")) << "colours stay";
    // Back to marketing: the screen has a template now, so only the flag changes.
    e.editStyle([](TemplateOverrides &s) { s.headlineColorHex = QStringLiteral("#123456"); });
    e.setScreenKind(true);
    // The template's #FFFFFF must not come back over a colour set by hand.
    EXPECT_EQ(stored(*project, TargetPlatform::ios, 2).headlineColorHex, QStringLiteral("#123456"));
}

TEST_F(ScreenPreviewTest, HeadlineDragStoresOffsetsAsFractionsOfTheCanvas)
{
    DeviceSlot square = slotOf(TargetPlatform::ios);
    // A square canvas measures 420 on both sides, so both axes divide by the same number.
    square.orientedSize.width = square.orientedSize.height = 1000;
    ScreenPreview &e = open(1, {square});
    ASSERT_EQ(e.canvasSize(), QSizeF(420, 420));
    // 42 / 420 = 0.1 across and 84 / 420 = 0.2 down. Fractions keep the headline in the same place
    // at any output size.
    e.commitHeadlineDrag(QSizeF(42, 84));
    EXPECT_DOUBLE_EQ(*e.currentStyle().headlineOffsetXRaw, 0.1);
    EXPECT_DOUBLE_EQ(*e.currentStyle().headlineOffsetYRaw, 0.2);
    // A second drag adds to the stored offset: 0.1 + 0.1 and 0.2 + 0.2.
    e.commitHeadlineDrag(QSizeF(42, 84));
    EXPECT_DOUBLE_EQ(*e.currentStyle().headlineOffsetXRaw, 0.2);
    EXPECT_DOUBLE_EQ(*e.currentStyle().headlineOffsetYRaw, 0.4);
    // The live drag must be cleared once stored, or the headline would be moved by it twice.
    EXPECT_TRUE(e.headlineDrag().isNull());
}

TEST_F(ScreenPreviewTest, FontForEveryScreenWritesOnlyScreensWhoseFontDiffers)
{
    TemplateOverrides georgia;
    georgia.headlineFontRaw = HeadlineFont::georgia;
    ProjectScreens::setScreenOverrides(*project, folder(), georgia, TargetPlatform::ios, 5);
    // Answers true for this one key only, which brings the Android screens into reach of the call
    // below.
    RemoteFlags::install([](const QString &key) { return std::optional(key == QStringLiteral("enable_google")); });
    ScreenPreview &e = open(2);
    e.applyFontToAllScreens(HeadlineFont::georgia);
    int records = 0;
    for (TargetPlatform p : {TargetPlatform::ios, TargetPlatform::android})
        for (int s = 1; s <= 5; ++s) {
            EXPECT_EQ(stored(*project, p, s).headlineFontRaw, HeadlineFont::georgia);
            ++records;
        }
    // Two platforms with five screens each. The iPhone's screen 5 had the font beforehand and
    // counts as well.
    EXPECT_EQ(records, 10);
    // The screen count given to the editor is the limit: nothing is written past screen 5.
    EXPECT_FALSE(hasStored(*project, TargetPlatform::ios, 6));
    // Choosing the system font writes nothing on screens whose font is unset.
    project->setTemplateOverridesByDeviceScreen(std::nullopt);
    e.applyFontToAllScreens(HeadlineFont::system);
    // An unset font already means the system font, so no screen differs and not even an empty map
    // is created.
    EXPECT_FALSE(project->templateOverridesByDeviceScreen().has_value());
    // With Google Play switched off its screens keep their font.
    RemoteFlags::install({});
    e.applyFontToAllScreens(HeadlineFont::menlo);
    EXPECT_EQ(stored(*project, TargetPlatform::ios, 1).headlineFontRaw, HeadlineFont::menlo);
    // Android is still one of the editor's slots; the flag alone keeps its screens from being
    // written.
    EXPECT_FALSE(hasStored(*project, TargetPlatform::android, 1));
}

TEST_F(ScreenPreviewTest, ResetDropsTheDevicesRecordAndTheSameNamedAIArt)
{
    ScreenPreview &e = open(2, {slotOf(TargetPlatform::ipados)});
    // Sets up the style of a screen with AI art: its angle, a picture in ai-art named after the
    // device and screen, image mode, and the device hidden.
    e.editStyle([](TemplateOverrides &s) {
        s.aiArtAngleRaw = QStringLiteral("useCase");
        s.backgroundImagePath = QStringLiteral("ai-art/ipados-2.png");
        s.backgroundModeRaw = BackgroundMode::image;
        s.deviceHiddenRaw = true;
    });
    QDir().mkpath(folder() + QStringLiteral("/ai-art"));
    QFile art(folder() + QStringLiteral("/ai-art/ipados-2.png"));
    ASSERT_TRUE(art.open(QIODevice::WriteOnly));
    // The content is not a real picture; the test only needs a file whose removal it can see.
    art.write("png");
    art.close();
    EXPECT_EQ(ScreenPreview::aiArtLabel(QStringLiteral("useCase")), QStringLiteral("Use case"));
    // An unknown angle gives no label at all, not the raw text.
    EXPECT_FALSE(ScreenPreview::aiArtLabel(QStringLiteral("other")).has_value());
    const int refresh = e.localRefresh();
    e.removeAIBackground();
    EXPECT_FALSE(QFile::exists(art.fileName()));
    const TemplateOverrides s = e.currentStyle();
    // True if either optional holds a value, so both must have been cleared.
    EXPECT_FALSE(s.backgroundImagePath || s.aiArtAngleRaw);
    // Clearing the path is not enough: the mode has to leave image and the device has to show
    // again, or the screen would be left without either.
    EXPECT_EQ(s.backgroundModeRaw, BackgroundMode::gradient);
    EXPECT_EQ(s.deviceHiddenRaw, false);
    // The counter goes up by one so that views which depend on the file can tell that it changed.
    EXPECT_EQ(e.localRefresh(), refresh + 1);

    // Removing the art only edited the record, so there is still one for the reset to drop.
    EXPECT_TRUE(e.resetScreen());
    EXPECT_FALSE(hasStored(*project, TargetPlatform::ipados, 2));
}

TEST_F(ScreenPreviewTest, ChoosingABackgroundImageKeepsFilesOtherStylesStillShow)
{
    ScreenPreview &e = open(1);
    // The upper-case extension is there on purpose: the stored name is expected to end in .jpg.
    const QString chosen = folders.path(QStringLiteral("picked/Sunset.JPG"));
    QImage(8, 8, QImage::Format_RGB32).save(chosen, "JPG");
    e.saveBackgroundImage(chosen);
    // The stored path is relative to the project folder, hence the folder() in front of it in the
    // file checks.
    const QString first = *e.currentStyle().backgroundImagePath;
    EXPECT_TRUE(first.startsWith(QStringLiteral("background.")));
    EXPECT_TRUE(first.endsWith(QStringLiteral(".jpg")));
    EXPECT_TRUE(QFile::exists(folder() + u'/' + first));

    // Screen 2 shows the same file; screen 1 then picks that very file again.
    goTo(2);
    e.editStyle([&](TemplateOverrides &s) { s.backgroundImagePath = first; });
    goTo(1);
    // The source is now a file inside the project. It must be copied to a new name, since writing
    // over it or deleting it as the old image would break screen 2.
    e.saveBackgroundImage(folder() + u'/' + first);
    const QString second = *e.currentStyle().backgroundImagePath;
    EXPECT_NE(second, first);
    EXPECT_TRUE(QFile::exists(folder() + u'/' + first)) << "screen 2 still names it";
    EXPECT_TRUE(QFile::exists(folder() + u'/' + second));

    // Remove on screen 1 deletes its own file, which nothing else names.
    e.removeBackgroundImage();
    // Screen 2 names the first file and not this one, so nothing holds it back.
    EXPECT_FALSE(QFile::exists(folder() + u'/' + second));
    EXPECT_FALSE(e.currentStyle().backgroundImagePath.has_value());
    // Remove on screen 2 of a file the project-wide style names keeps it.
    TemplateOverrides projectWide;
    // After this the project-wide style is a second user of the file, next to screen 2.
    projectWide.backgroundImagePath = first;
    project->setTemplateOverrides(projectWide);
    goTo(2);
    e.removeBackgroundImage();
    EXPECT_TRUE(QFile::exists(folder() + u'/' + first));

    // A file that cannot be copied: the panel shows why and the style keeps its path.
    e.editStyle([&](TemplateOverrides &s) { s.backgroundImagePath = first; });
    e.saveBackgroundImage(folders.path(QStringLiteral("missing/none.png")));
    ASSERT_TRUE(e.backgroundError().has_value());
    // The path may change only after a copy has worked; otherwise a failed pick would cost the
    // screen its current background.
    EXPECT_EQ(e.currentStyle().backgroundImagePath, first);
}

TEST_F(ScreenPreviewTest, RemovingAnImageNeverDeletesOutsideTheProjectFolder)
{
    const QString outside = folders.path(QStringLiteral("elsewhere/keep.png"));
    QImage(4, 4, QImage::Format_RGB32).save(outside);
    ScreenPreview &e = open(1);
    // Two ways out of the folder: climbing up with .. and an absolute path.
    for (const QString &path : {QStringLiteral("../elsewhere/keep.png"), outside}) {
        e.editStyle([&](TemplateOverrides &s) { s.backgroundImagePath = path; });
        e.removeBackgroundImage();
        EXPECT_TRUE(QFile::exists(outside)) << path.toStdString();
        // The style still lets go of the path; only the deletion is held back.
        EXPECT_FALSE(e.currentStyle().backgroundImagePath.has_value());
    }
}

TEST_F(ScreenPreviewTest, CaptionHelpersCutAndRoundAsTheRowsSay)
{
    // 0.4 rounds to 0 and then carries no sign. Halves go away from zero: -12.5 becomes -13 and
    // 12.5 becomes +13.
    EXPECT_EQ(ScreenPreview::signedPercent(0.004), QStringLiteral("0%"));
    EXPECT_EQ(ScreenPreview::signedPercent(-0.125), QStringLiteral("-13%"));
    EXPECT_EQ(ScreenPreview::signedPercent(0.125), QStringLiteral("+13%"));
    // 0.57 * 100 comes out just under 57 in a double, so cutting it gives 56. Rounding here would
    // change the caption.
    EXPECT_EQ(ScreenPreview::truncated(0.57 * 100), 56);
    EXPECT_EQ(ScreenPreview::truncated(0.999 * 100), 99);
    // Cutting goes towards zero; rounding down would give -13.
    EXPECT_EQ(ScreenPreview::truncated(-12.7), -12);
    EXPECT_EQ(ScreenPreview::rounded(1.236 * 100), 124);
    // 2.5 goes up to 3, not to the nearest even number.
    EXPECT_EQ(ScreenPreview::rounded(0.025 * 100), 3);
}

// An edit in the editor reaches the vault folder once the store has saved it, without leaving the
// tab: the copy follows the save, wherever the edit was made.
TEST_F(ScreenPreviewTest, AHeadlineEditReachesTheVaultWithoutLeavingTheEditor)
{
    // Unlike the fixture's instant clock this one stands still until advanced, so the test can
    // look at the time between the save and the copy.
    auto clock = std::make_shared<testsupport::ManualClock>();
    UserDefaults defaults(folders.path(QStringLiteral("config/defaults.json")));
    defaults.setValue(VaultFolder::settingKey(), folders.path(QStringLiteral("vault")));
    QStringList copied; // the headline of screen 1 as each copy read it
    // Declared after the defaults and the list it refers to, so it is destroyed before them.
    VaultSync vault;
    vault.setClock(clock);
    vault.setDefaults(&defaults);
    vault.setUpload([&copied](std::shared_ptr<Project> copy) -> QCoro::Task<void> {
        copied << ProjectScreens::headline(*copy, 1, english());
        co_return;
    });
    vault.followSaves(context());
    // Saves the freshly inserted project and lets that first copy run to its end, so that it
    // cannot be mistaken for the one caused by the edit.
    context().save();
    clock->advance(VaultSync::debounce);
    ASSERT_TRUE(uitest::waitUntil([&] { return vault.taskCount() == 0; }));
    copied.clear();

    // The short delay lets the store save by itself; the test does not call save() after the edit.
    context().setAutosaveDelay(std::chrono::milliseconds(1));
    ScreenPreview &e = open(1);
    e.setHeadline(QStringLiteral("Split any bill in seconds"));
    QSignalSpy saved(&context(), &ModelContext::projectsSaved);
    ASSERT_TRUE(saved.wait());
    // The save has queued a copy, but the debounce has not run out because the clock has not
    // moved.
    EXPECT_TRUE(vault.hasPending(project->id()));
    clock->advance(VaultSync::debounce);
    ASSERT_TRUE(uitest::waitUntil([&] { return !copied.isEmpty(); }));
    // The whole list is compared, so one edit must have led to exactly one copy, and that copy
    // must already hold the new headline.
    EXPECT_EQ(copied, QStringList {QStringLiteral("Split any bill in seconds")});
    EXPECT_FALSE(vault.hasPending(project->id()));
}
