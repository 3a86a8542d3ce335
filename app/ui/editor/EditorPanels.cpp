// The inspector's panels of a regular screen: headline, frame, effects and background.


#include "app/model/LocaleCode.h"
#include "app/ui/editor/EditorImages.h"
#include "app/ui/editor/EditorPanelParts.h"
#include "app/ui/editor/InspectorRows.h"
#include "app/ui/editor/ScreenPreviewWidget.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/FillWithAIButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using editorpanels::defaultBackground;
using editorpanels::hexOr;
using editorpanels::row;

// MARK: Headline

void ScreenPreviewWidget::fillHeadlinePanel(InspectorRows &rows)
{
    // The closures given to the rows and to connect run after this function has returned, so they
    // copy the model pointer instead of referring to a local variable. The model must therefore
    // outlive them.
    ScreenPreview *m = m_model;
    rows.text(
        [m] {
            // A locale without a display name shows its raw code instead. The number goes in
            // first, then the two-argument arg call fills %2 and %3 in one pass, so a percent sign
            // inside the flag or name isn't taken for a placeholder.
            const QString name = LocaleCode::displayName(m->locale());
            return tr("Editing Screen %1 · %2 %3")
                .arg(m->screenIndex())
                .arg(LocaleCode::flag(m->locale()), name.isEmpty() ? m->locale().rawValue : name);
        },
        TextStyle::caption2, BrandPalette::textTertiary, false, false);
    rows.add(new FieldLabel(tr("Headline"),
        rows.textField(QStringLiteral("headlineField"), tr("Your headline here"), [m] { return m->headline(); },
            [m](const QString &t) { m->setHeadline(t); }, {}, 0, false),
        rows.host()));
    rows.add(new FieldLabel(tr("Subtitle (optional)"),
        rows.textField(QStringLiteral("subtitleField"), tr("Smaller text shown below the headline"),
            [m] { return m->subtitle(); }, [m](const QString &t) { m->setSubtitle(t); }, {}, 0, false),
        rows.host()));

    // This first state carries just the title; the sync callback below supplies the running flag,
    // disabled reason and help text.
    FillWithAIButton::State state;
    state.title = tr("Fill with AI");
    auto *fill = new FillWithAIButton(state, rows.host());
    fill->setObjectName(QStringLiteral("headlineFillButton"));
    connect(fill, &QAbstractButton::clicked, this, [m] { m->startHeadlineFill(); });
    // Straight in the panel's column, whose padding holds the glow: the capsule lines up with the
    // fields above it.
    CapsuleLayout::byCapsule(fill);
    rows.add(fill, {}, Qt::AlignLeft);
    // The state is rebuilt from scratch on each sync rather than patched. That is how a disabled
    // reason disappears once a screenshot path exists: the fresh state starts without one.
    rows.sync([m, fill] {
        FillWithAIButton::State s;
        s.title = tr("Fill with AI");
        s.isRunning = m->aiGenerating();
        if (!m->sourceScreenshotPath())
            s.disabledReason = tr("Upload a screenshot for this device and language first.");
        s.help = tr("Write a headline and subtitle from the uploaded screenshot.");
        fill->setState(s);
    });
    // The hint tests the same sourceScreenshotPath as the button's disabled reason, so the two
    // change together.
    rows.text(
        [m] {
            return m->sourceScreenshotPath()
                ? tr("Generates in English from your project description and the screenshot itself.")
                : tr("Upload a screenshot first.");
        },
        TextStyle::caption2, BrandPalette::textTertiary);
    // The text reader falls back to an empty string, so it stays valid even if it is called while
    // the row is hidden for lack of an error.
    auto *error = rows.text([m] { return m->aiError().value_or(QString()); }, TextStyle::caption2,
        BrandPalette::systemOrange, false, true, [m] { return m->aiError().has_value(); });
    error->setObjectName(QStringLiteral("headlineFillError"));
}

void ScreenPreviewWidget::fillHeadlineStyle(InspectorRows &rows)
{
    using T = TemplateOverrides;
    // The order here must match the labels given to the segments: index 2 is "Left" and maps to
    // HeadlinePosition::leading. The list is static so that the captureless reader and writer
    // below can use it after this function returns.
    static const QList<HeadlinePosition> positions {HeadlinePosition::top, HeadlinePosition::bottom,
        HeadlinePosition::leading, HeadlinePosition::trailing};
    rows.segments(QStringLiteral("headlinePosition"), tr("Headline position"),
        {tr("Top"), tr("Bottom"), tr("Left"), tr("Right")},
        [](const T &s) { return int(positions.indexOf(s.headlinePosition())); },
        [](T &s, int i) { s.headlinePositionRaw = positions.at(i); });
    // The reader asks the style's getter for the effective value, while the writer fills the
    // matching Raw field. The sliders and offset rows below follow the same split, so a change to
    // one side usually needs a look at the other.
    rows.toggle(QStringLiteral("headlineInFront"), tr("Bring text to front"),
        tr("Draw the headline and subtitle on top of the device frame instead of behind it."),
        [](const T &s) { return s.headlineInFront(); }, [](T &s, bool on) { s.headlineInFrontRaw = on; });
    rows.text([] { return tr("Headline offset"); }, TextStyle::caption, BrandPalette::textSecondary, true, false);
    rows.note(tr("Tip: you can also drag the headline directly in the preview."), BrandPalette::textTertiary);
    rows.offsetRow(QStringLiteral("headlineOffsetX"), QStringLiteral("arrow.left.and.right"), QStringLiteral("X"),
        [](const T &s) { return s.headlineOffsetX(); }, [](T &s, double v) { s.headlineOffsetXRaw = v; });
    rows.offsetRow(QStringLiteral("headlineOffsetY"), QStringLiteral("arrow.up.and.down"), QStringLiteral("Y"),
        [](const T &s) { return s.headlineOffsetY(); }, [](T &s, double v) { s.headlineOffsetYRaw = v; });

    // Labels are collected in allCases order because the menu reports a bare index, which the
    // writer below turns back into a font with at(i). Sorting or filtering this list alone would
    // make the menu store the wrong font.
    QStringList fonts;
    for (HeadlineFont f : allCases<HeadlineFont>())
        fonts << displayName(f);
    ScreenPreview *m = m_model;
    rows.menu(QStringLiteral("headlineFont"), tr("Font"), fonts,
        [m] { return int(allCases<HeadlineFont>().indexOf(m->currentStyle().headlineFont())); },
        [m](int i) { m->editStyle([&](T &s) { s.headlineFontRaw = allCases<HeadlineFont>().at(i); }); });

    // The picker is built by hand, not through rows.segments, so that it can share one line with
    // the Italic button. It therefore needs its own connection for edits and its own sync for
    // refreshes.
    auto *weight = new SegmentedPicker({tr("Regular"), tr("Bold")}, rows.host());
    weight->setObjectName(QStringLiteral("headlineWeight"));
    connect(weight, &SegmentedPicker::chosen, this, [m](int i) {
        m->editStyle([&](T &s) { s.headlineWeightRaw = i == 0 ? HeadlineWeight::regular : HeadlineWeight::bold; });
    });
    // A toggle that stays pressed while on: the violet-tinted secondary button.
    auto *italic = new BrandSecondaryButton(tr("Italic"), false, rows.host());
    italic->setObjectName(QStringLiteral("headlineItalic"));
    italic->setCheckable(true);
    // toggled fires for setChecked calls as well as for clicks, so this handler would also run
    // during a refresh if the sync below didn't block it.
    connect(italic, &QPushButton::toggled, this, [m, italic](bool on) {
        italic->setProminent(on);
        m->editStyle([&](T &s) { s.headlineItalicRaw = on; });
    });
    // The picker spans the row like the inspector's other segmented pickers; Italic closes it.
    auto *weightRow = new QWidget(rows.host());
    auto *weightLine = new QHBoxLayout(weightRow);
    weightLine->setContentsMargins(0, 0, 0, 0);
    weightLine->setSpacing(10);
    // Stretch factor 1 gives the picker the spare width; the button, without a stretch factor,
    // keeps to its own size.
    weightLine->addWidget(weight, 1);
    weightLine->addWidget(italic);
    rows.add(new FieldLabel(tr("Weight"), weightRow, rows.host()));
    rows.sync([m, weight, italic] {
        const T s = m->currentStyle();
        // A weight other than regular is shown as Bold, mirroring the handler above, which stores
        // bold for an index other than 0.
        weight->setSelected(s.headlineWeight() == HeadlineWeight::regular ? 0 : 1);
        // Without the blocker, setChecked would emit toggled when the value changes, and the
        // handler would write the italic flag back through editStyle, turning a plain refresh into
        // an edit. The block ends with this lambda's scope.
        const QSignalBlocker block(italic);
        italic->setChecked(s.headlineItalic());
        // The blocked signal can't update the button's look, so the prominent state is set here by
        // hand.
        italic->setProminent(s.headlineItalic());
    });

    rows.slider({QStringLiteral("headlineSize"),
        [](double v) { return tr("Size — %1 pt").arg(ScreenPreview::truncated(v)); }, 10, 36, 1,
        [](const T &s) { return s.headlinePreviewSize(); }, [](T &s, double v) { s.headlinePreviewSizeRaw = v; }});
    // The three symbols must stand in allCases<HeadlineAlignment> order, since both the reader and
    // the writer convert through the index in that list.
    rows.segments(QStringLiteral("headlineAlignment"), tr("Alignment"),
        {QStringLiteral("symbol:text.alignleft"), QStringLiteral("symbol:text.aligncenter"),
            QStringLiteral("symbol:text.alignright")},
        [](const T &s) { return int(allCases<HeadlineAlignment>().indexOf(s.headlineAlignment())); },
        [](T &s, int i) { s.headlineAlignmentRaw = allCases<HeadlineAlignment>().at(i); });
    // The accessor returns a reference to the optional itself, giving the row access to the stored
    // field. Its explicit return type matters: without it the lambda would return a copy, and
    // writes would be lost. The second callback supplies the colour to show, white when nothing is
    // stored.
    rows.colour(QStringLiteral("headlineColor"), tr("Headline color"),
        [](T &s) -> std::optional<QString> & { return s.headlineColorHex; },
        [](const T &s) { return hexOr(s.headlineColorHex, Qt::white); });
}

// MARK: Frame

void ScreenPreviewWidget::fillFramePanel(InspectorRows &rows)
{
    using T = TemplateOverrides;
    ScreenPreview *m = m_model;
    // Without a selected slot there is no platform, and the result is an empty optional. The slot
    // is looked up on each call, so the predicates built on this one follow a change of selection.
    auto platform = [m] {
        const auto slot = m->selectedSlot();
        return slot ? std::optional(slot->platform) : std::nullopt;
    };
    auto standCapable = [platform] {
        const auto p = platform();
        return p && (*p == TargetPlatform::macos || *p == TargetPlatform::tvos);
    };
    // Both conditions are needed: a style may have realDevice set while the selected platform is
    // neither macos nor tvos. In that case this is false and the ordinary frame controls stay
    // available.
    auto onStand = [m, standCapable] { return standCapable() && m->currentStyle().realDevice(); };
    auto lookWidget = new SegmentedPicker({tr("Frame"), tr("Studio Display")}, rows.host());
    lookWidget->setObjectName(QStringLiteral("frameLook"));
    connect(lookWidget, &SegmentedPicker::chosen, this,
        [m](int i) { m->editStyle([&](T &s) { s.realDeviceRaw = i == 1; }); });
    // The look choice depends on the platform alone, not on onStand. Otherwise choosing "Frame"
    // would hide the very control needed to switch back.
    rows.add(new FieldLabel(tr("Look"), lookWidget, rows.host()), standCapable);
    rows.sync([m, lookWidget, platform] {
        // The second segment is renamed to suit the platform, while its index keeps its meaning: 1
        // is realDevice on both platforms. The label is set before the selection, and a null
        // segment is skipped.
        if (auto *second = lookWidget->segment(1))
            second->setText(platform() == TargetPlatform::tvos ? tr("Real TV") : tr("Studio Display"));
        lookWidget->setSelected(m->currentStyle().realDevice() ? 1 : 0);
    });
    rows.text(
        [platform] {
            return platform() == TargetPlatform::tvos
                ? tr("Shown on a TV on its stand. Tilt, shadow and glow are off for this look; your colours stay as "
                     "they are.")
                : tr("Shown on a Studio Display on its stand. Tilt, shadow and glow are off for this look; your "
                     "colours stay as they are.");
        },
        TextStyle::caption2, BrandPalette::textSecondary, false, true, onStand);

    // The remaining frame controls hang on this negation, so they give way together when the stand
    // look is active. With no slot selected onStand is false, and they stay visible.
    auto framed = [onStand] { return !onStand(); };
    auto chassis = [m, framed] { return framed() && m->currentStyle().frameStyle() != DeviceFrameStyle::hidden; };
    // With a hidden frame the glow rows still appear if no glow has been stored or the stored one
    // is above zero. For example, hidden with 0.3 or with nothing stored shows them, hidden with 0
    // doesn't, and a black frame shows them even at 0. The stand look overrides all of this.
    auto glowShown = [m, framed] {
        const T s = m->currentStyle();
        return framed()
            && (s.frameStyle() != DeviceFrameStyle::hidden || !s.frameGlowRaw || *s.frameGlowRaw > 0);
    };
    rows.segments(QStringLiteral("frameStyle"), tr("Style"), {tr("Hidden"), tr("Black"), tr("Silver"), tr("White")},
        [](const T &s) { return int(allCases<DeviceFrameStyle>().indexOf(s.frameStyle())); },
        [](T &s, int i) { s.frameStyleRaw = allCases<DeviceFrameStyle>().at(i); }, framed);
    // The slider is filled by position. The five empty braces leave the two symbols, the neutral
    // value, the reset help and the stored-value reader at their defaults, so that the last entry
    // lands on the visibility predicate. Removing one would shift chassis into the wrong field.
    rows.slider({QStringLiteral("frameThickness"), [](double v) { return InspectorRows::percentCaption(tr("Thickness"), v); },
        0.25, 2.0, 0.05, [](const T &s) { return s.frameThickness(); }, [](T &s, double v) { s.frameThicknessRaw = v; },
        {}, {}, {}, {}, {}, chassis});
    rows.slider({QStringLiteral("frameGlow"), [](double v) { return InspectorRows::percentCaption(tr("Glow"), v); }, 0,
        1, 0.05, [](const T &s) { return s.frameGlow(); }, [](T &s, double v) { s.frameGlowRaw = v; }, {}, {}, {}, {},
        {}, glowShown});
    // The colour shares the glow slider's predicate, so the two appear and vanish as a pair.
    rows.colour(QStringLiteral("frameGlowColor"), tr("Glow color"),
        [](T &s) -> std::optional<QString> & { return s.frameGlowColorHex; },
        [](const T &s) { return hexOr(s.frameGlowColorHex, Qt::white); }, glowShown);
    rows.toggle(QStringLiteral("clearWhite"), tr("Make white see-through"),
        tr("The white in your screenshot lets the background show through. For a logo or drawing on a white "
           "background."),
        [](const T &s) { return s.clearWhite(); }, [](T &s, bool on) { s.clearWhiteRaw = on; }, framed);
    // This note is the counterpart of chassis: while the frame controls are shown, either the
    // thickness slider or this note is visible, depending on whether the style is hidden.
    rows.note(tr("Frame hidden — screenshot will be uploaded raw with no device chassis."), BrandPalette::textSecondary,
        [m, framed] { return framed() && m->currentStyle().frameStyle() == DeviceFrameStyle::hidden; });
}

// MARK: Effects

void ScreenPreviewWidget::fillEffectsPanel(InspectorRows &rows)
{
    using T = TemplateOverrides;
    // The zoom slider below passes deviceZoomRaw as its stored reader, separately from the
    // effective deviceZoom, so the row can tell an untouched zoom from a stored 1.0, although 1.0
    // is also its neutral value.
    ScreenPreview *m = m_model;
    // Zoom block.
    rows.slider({QStringLiteral("deviceZoom"),
        [](double v) { return tr("Zoom %1%").arg(ScreenPreview::rounded(v * 100)); }, 0.5, 4.0, 0.05,
        [](const T &s) { return s.deviceZoom(); }, [](T &s, double v) { s.deviceZoomRaw = v; },
        QStringLiteral("minus.magnifyingglass"), QStringLiteral("plus.magnifyingglass"), 1.0, tr("Reset zoom"),
        [](const T &s) { return s.deviceZoomRaw; }});
    auto *presets = new QWidget(rows.host());
    auto *presetRow = new QHBoxLayout(presets);
    presetRow->setContentsMargins(0, 0, 0, 0);
    presetRow->setSpacing(6);
    // Each preset must lie within the slider's 0.5 to 4.0 range, as both write the same field. The
    // factor yields the caption and the object name: 1.5 becomes 150, giving "150%" and
    // "zoomPreset150".
    for (double preset : {1.0, 1.5, 2.0, 3.0}) {
        auto *button = new BrandSecondaryButton(QString::number(ScreenPreview::rounded(preset * 100)) + u'%', false, presets);
        button->setObjectName(QStringLiteral("zoomPreset%1").arg(ScreenPreview::rounded(preset * 100)));
        // preset is captured by value because the loop variable is gone by the time the button is
        // clicked. The 100% button stores an explicit 1.0 rather than clearing the field.
        connect(button, &QAbstractButton::clicked, this, [m, preset] { m->editStyle([&](T &s) { s.deviceZoomRaw = preset; }); });
        presetRow->addWidget(button);
    }
    presetRow->addStretch(1);
    rows.add(presets);
    // The hint concerns close-ups, so it needs a stored zoom above 1: an unset field, 0.5 or 1.0
    // hides it, and 1.5 shows it.
    rows.note(tr("Move the close-up with Device offset below to show the part you want."), BrandPalette::textSecondary,
        [m] { const auto z = m->currentStyle().deviceZoomRaw; return z && *z > 1; });

    // Describes one slider of the table below. The entries are filled by position, so the order of
    // these fields is part of the table's format.
    struct Row
    {
        const char *name;
        const char *label;
        // Chooses the caption: true formats the value as a percentage, false as degrees. The range
        // and the stored value stay in the field's own unit, so a Depth of 0.5 is stored as 0.5.
        bool percent;
        double lower, upper, step;
        double T::*dummy;
        std::function<double(const T &)> read;
        std::function<void(T &, double)> write;
        // Left empty for rows without a reset. A row that names a reset text must supply this too,
        // since the loop passes both on together.
        std::function<std::optional<double>(const T &)> stored;
        const char *leading;
        const char *trailing;
        // Null means no reset, and the loop tests for exactly that. The two symbol fields use an
        // empty string for absence instead, because they are converted without a test.
        const char *reset;
    };
    // Rows appear in the panel in table order. To add a slider, supply its getter and Raw field
    // along with a range and step that fit its unit, such as -45 to 45 by 1 for degrees or 0 to 1
    // by 0.05 for a share.
    const QList<Row> table {
        {"frameRotation", "Rotation", false, -45, 45, 1, nullptr, [](const T &s) { return s.frameRotation(); },
            [](T &s, double v) { s.frameRotationRaw = v; }, [](const T &s) { return s.frameRotationRaw; },
            "arrow.counterclockwise", "arrow.clockwise", "Reset rotation"},
        {"frameDepth", "Depth", true, 0, 1, 0.05, nullptr, [](const T &s) { return s.frameDepth(); },
            [](T &s, double v) { s.frameDepthRaw = v; }, {}, "", "", nullptr},
        {"frameTilt3D", "3D Tilt", false, -50, 50, 1, nullptr, [](const T &s) { return s.frameTilt3D(); },
            [](T &s, double v) { s.frameTilt3DRaw = v; }, [](const T &s) { return s.frameTilt3DRaw; }, "arrow.left",
            "arrow.right", "Reset 3D tilt"},
        {"frameTilt3DX", "3D Pitch", false, -50, 50, 1, nullptr, [](const T &s) { return s.frameTilt3DX(); },
            [](T &s, double v) { s.frameTilt3DXRaw = v; }, [](const T &s) { return s.frameTilt3DXRaw; }, "arrow.up",
            "arrow.down", "Reset 3D pitch"},
        {"frameReflection", "Reflection", true, 0, 1, 0.05, nullptr, [](const T &s) { return s.frameReflection(); },
            [](T &s, double v) { s.frameReflectionRaw = v; }, [](const T &s) { return s.frameReflectionRaw; },
            "square.on.square.dashed", "", "Reset reflection"},
        {"frameBrightness", "Brightness", true, -0.3, 0.3, 0.02, nullptr, [](const T &s) { return s.frameBrightness(); },
            [](T &s, double v) { s.frameBrightnessRaw = v; }, {}, "sun.min", "sun.max", nullptr},
        {"frameSaturation", "Saturation", true, 0, 2, 0.05, nullptr, [](const T &s) { return s.frameSaturation(); },
            [](T &s, double v) { s.frameSaturationRaw = v; }, {}, "drop", "drop.fill", nullptr},
        {"frameInset", "Inset (breathing room)", true, 0, 0.4, 0.01, nullptr, [](const T &s) { return s.frameInset(); },
            [](T &s, double v) { s.frameInsetRaw = v; }, {}, "", "", nullptr},
        {"vignette", "Vignette", true, 0, 1, 0.05, nullptr, [](const T &s) { return s.vignette(); },
            [](T &s, double v) { s.vignetteRaw = v; }, [](const T &s) { return s.vignetteRaw; },
            "circle.lefthalf.filled", "", "Reset vignette"},
    };
    for (const Row &r : table) {
        // The label and the percent flag are copied out of the row because the caption closure
        // outlives the table, which is destroyed when this function returns. Capturing r by
        // reference would leave the closure dangling.
        const QString label = tr(r.label);
        const bool percent = r.percent;
        InspectorRows::Slider s;
        s.name = QString::fromLatin1(r.name);
        s.caption = [label, percent](double v) {
            return percent ? InspectorRows::percentCaption(label, v) : InspectorRows::degreesCaption(label, v);
        };
        s.lower = r.lower;
        s.upper = r.upper;
        s.step = r.step;
        s.read = r.read;
        s.write = r.write;
        s.leadingSymbol = QString::fromLatin1(r.leading);
        s.trailingSymbol = QString::fromLatin1(r.trailing);
        // The neutral value is fixed at 0.0 for every row with a reset, which suits rotation,
        // tilt, pitch, reflection and vignette. A control that rests at another value, as zoom
        // does at 1.0, has to be set up outside this table.
        if (r.reset) {
            s.neutral = 0.0;
            s.resetHelp = tr(r.reset);
            s.stored = r.stored;
        }
        rows.slider(s);
    }
    rows.add(MediaParts::frameRule(rows.host()));
    rows.text([] { return tr("Device offset"); }, TextStyle::caption, BrandPalette::textSecondary, true, false);
    rows.offsetRow(QStringLiteral("deviceOffsetX"), QStringLiteral("arrow.left.and.right"), QStringLiteral("X"),
        [](const T &s) { return s.deviceOffsetX(); }, [](T &s, double v) { s.deviceOffsetXRaw = v; });
    rows.offsetRow(QStringLiteral("deviceOffsetY"), QStringLiteral("arrow.up.and.down"), QStringLiteral("Y"),
        [](const T &s) { return s.deviceOffsetY(); }, [](T &s, double v) { s.deviceOffsetYRaw = v; });
}

// MARK: Background

void ScreenPreviewWidget::fillBackgroundPanel(InspectorRows &rows)
{
    using T = TemplateOverrides;
    ScreenPreview *m = m_model;

    // The AI-designed background card.
    auto *aiCard = new QWidget(rows.host());
    // The style sheet below selects the card by this name, so the two must change together. The #
    // selector also keeps the border and fill off the child labels and the button.
    aiCard->setObjectName(QStringLiteral("aiBackgroundCard"));
    aiCard->setStyleSheet(QStringLiteral("#aiBackgroundCard { background: rgba(255,255,255,0.05); border: 1px solid "
                                         "rgba(255,255,255,0.1); border-radius: 8px; }"));
    auto *aiRow = new QHBoxLayout(aiCard);
    aiRow->setContentsMargins(8, 8, 8, 8);
    aiRow->setSpacing(8);
    aiRow->addWidget(new SymbolIcon(QStringLiteral("wand.and.stars.inverse"), BrandPalette::brandViolet, 16, aiCard));
    auto *aiTexts = new QVBoxLayout();
    aiTexts->setSpacing(1);
    aiTexts->addWidget(KitLabels::make(tr("AI-designed background"), TextStyle::caption, BrandPalette::textPrimary, QFont::Bold, aiCard));
    // Starts empty because its text depends on the current style; the sync below fills it.
    auto *angle = KitLabels::make(QString(), TextStyle::caption2, BrandPalette::textTertiary, std::nullopt, aiCard);
    aiTexts->addWidget(angle);
    aiRow->addLayout(aiTexts);
    aiRow->addStretch(1);
    auto *removeAI = new BrandSecondaryButton(tr("Remove"), false, aiCard);
    removeAI->setObjectName(QStringLiteral("removeAIBackground"));
    // The model is the receiver, so Qt drops the connection by itself if the model is destroyed
    // first.
    connect(removeAI, &QAbstractButton::clicked, m, &ScreenPreview::removeAIBackground);
    aiRow->addWidget(removeAI);
    // Both fields are required. An image path without an angle is treated as an ordinary picture,
    // and an angle without an image leaves nothing for the card to describe or remove.
    rows.add(aiCard, [m] {
        const T s = m->currentStyle();
        return s.aiArtAngleRaw && s.backgroundImagePath;
    });
    rows.sync([m, angle] {
        const auto label = ScreenPreview::aiArtLabel(m->currentStyle().aiArtAngleRaw);
        // The card can be visible while aiArtLabel has no text for the stored angle. Hiding the
        // label then avoids an empty second line under the title.
        angle->setVisible(label.has_value());
        angle->setText(label.value_or(QString()));
    });

    // Unlike most writers in these panels, this one goes through a setter instead of assigning a
    // Raw field.
    rows.segments(QStringLiteral("backgroundMode"), tr("Mode"), {tr("Solid"), tr("Gradient"), tr("Image")},
        [](const T &s) { return int(allCases<BackgroundMode>().indexOf(s.backgroundMode())); },
        [](T &s, int i) { s.setBackgroundMode(allCases<BackgroundMode>().at(i)); });
    auto mode = [m] { return m->currentStyle().backgroundMode(); };
    // One field serves both the solid colour and the gradient's start, so a colour picked in one
    // mode carries over to the other. The two rows below differ in name, label and the mode that
    // shows them.
    auto primaryField = [](T &s) -> std::optional<QString> & { return s.backgroundPrimaryHex; };
    auto primaryShown = [](const T &s) { return hexOr(s.backgroundPrimaryHex, defaultBackground()); };
    rows.colour(QStringLiteral("backgroundColor"), tr("Background color"), primaryField, primaryShown,
        [mode] { return mode() == BackgroundMode::solid; });
    rows.colour(QStringLiteral("backgroundStart"), tr("Start color"), primaryField, primaryShown,
        [mode] { return mode() == BackgroundMode::gradient; });
    rows.colour(QStringLiteral("backgroundEnd"), tr("End color"),
        [](T &s) -> std::optional<QString> & { return s.backgroundSecondaryHex; },
        [](const T &s) {
            if (s.backgroundSecondaryHex)
                return hexOr(s.backgroundSecondaryHex, Qt::black);
            // With no end colour stored, the row shows the primary colour at 60% of its opacity:
            // the opaque default gets an alpha of 0.6, and a primary at 0.5 gets 0.3. This is
            // worked out for display from a const style and stores nothing, so it follows later
            // changes to the primary colour.
            QColor c = hexOr(s.backgroundPrimaryHex, defaultBackground());
            c.setAlphaF(c.alphaF() * 0.6f);
            return c;
        },
        [mode] { return mode() == BackgroundMode::gradient; });
    editorpanels::directionMenu(
        rows, m, QStringLiteral("gradientDirection"), [mode] { return mode() == BackgroundMode::gradient; });

    // Own image.
    auto *image = new QWidget(rows.host());
    image->setObjectName(QStringLiteral("backgroundImageSection"));
    auto *imageColumn = new QVBoxLayout(image);
    imageColumn->setContentsMargins(0, 0, 0, 0);
    imageColumn->setSpacing(8);
    auto *top = new QHBoxLayout();
    top->setSpacing(10);
    auto *thumb = new QLabel(image);
    thumb->setObjectName(QStringLiteral("backgroundThumbnail"));
    // The fixed size matches the 80 by 80 target used when the sync scales the picture; change
    // both together.
    thumb->setFixedSize(80, 80);
    thumb->setAlignment(Qt::AlignCenter);
    thumb->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.06); border: 1px solid rgba(255,255,255,0.16); border-radius: 6px;"));
    top->addWidget(thumb, 0, Qt::AlignTop);
    auto *side = new QVBoxLayout();
    side->setSpacing(6);
    auto *path = KitLabels::make(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, image);
    path->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
    side->addWidget(path);
    auto *choose = new BrandSecondaryButton(tr("Choose Image…"), false, image);
    choose->setObjectName(QStringLiteral("chooseBackgroundImage"));
    connect(choose, &QAbstractButton::clicked, m, &ScreenPreview::requestBackgroundImage);
    auto *remove = new BrandSecondaryButton(tr("Remove"), false, image);
    remove->setObjectName(QStringLiteral("removeBackgroundImage"));
    remove->setSymbol(QStringLiteral("trash"));
    connect(remove, &QAbstractButton::clicked, m, &ScreenPreview::removeBackgroundImage);
    side->addWidget(row(image, {choose, remove}));
    auto *error = KitLabels::wrapping(QString(), TextStyle::caption2, BrandPalette::systemOrange, std::nullopt, image);
    error->setObjectName(QStringLiteral("backgroundError"));
    side->addWidget(error);
    side->addStretch(1);
    top->addLayout(side, 1);
    imageColumn->addLayout(top);
    imageColumn->addWidget(KitLabels::wrapping(
        tr("Image scales to fill the canvas. Saved into the project library; your original stays untouched."),
        TextStyle::caption2, BrandPalette::textTertiary, std::nullopt, image));
    // One predicate covers the thumbnail, path, buttons, error and footnote, because they all live
    // in this single widget. The sync then needs to handle just their contents.
    rows.add(image, [mode] { return mode() == BackgroundMode::image; });
    rows.sync([m, path, choose, remove, thumb, error] {
        const auto stored = m->currentStyle().backgroundImagePath;
        // Eliding in the middle keeps the start of the path and the file name's ending readable
        // within 220 pixels.
        path->setText(stored ? path->fontMetrics().elidedText(*stored, Qt::ElideMiddle, 220) : tr("No image selected"));
        choose->setText(stored ? tr("Replace…") : tr("Choose Image…"));
        remove->setVisible(stored.has_value());
        error->setVisible(m->backgroundError().has_value());
        error->setText(m->backgroundError().value_or(QString()));
        // The text and buttons above follow the path stored in the style, whereas the thumbnail
        // follows this resolved file. A stored path whose file is gone therefore still offers
        // Replace and Remove, next to a blank thumbnail.
        const auto file = m->backgroundImageFile();
        std::optional<QImage> picture;
        // The existence test comes first, so the image store isn't asked for a file that is no
        // longer on disk.
        if (file && QFileInfo::exists(*file))
            picture = m->images().image(*file);
        if (picture) {
            // Scaling works in device pixels and fills the square, letting the longer side
            // overflow. At a ratio of 2 the target is 160 by 160, so a 400 by 200 picture becomes
            // 320 by 160; the label's centred alignment then shows the middle part.
            const QImage scaled = picture->scaled(QSize(80, 80) * thumb->devicePixelRatioF(), Qt::KeepAspectRatioByExpanding,
                Qt::SmoothTransformation);
            QPixmap pixmap = QPixmap::fromImage(scaled);
            // Without the ratio the label would treat device pixels as logical ones and draw the
            // picture twice as large on a display with a ratio of 2.
            pixmap.setDevicePixelRatio(thumb->devicePixelRatioF());
            thumb->setPixmap(pixmap);
        } else {
            // Clearing the pixmap first removes the previous picture when the image is gone or
            // can't be shown.
            thumb->setPixmap(QPixmap());
            // The warning sign needs a file that exists and whose load has failed. No file, a
            // missing one or any other phase leaves the tile blank, so a picture that isn't ready
            // doesn't look broken.
            thumb->setText(file && QFileInfo::exists(*file) && m->images().phase(*file) == EditorImages::Phase::failed
                    ? QStringLiteral("⚠")
                    : QString());
        }
    });
}
