// The inspector's panels: headline, frame, effects and background of a regular screen, and the
// marketing panel (templates, AI design, the nine groups).

#include "app/model/Color.h"
#include "app/model/LocaleCode.h"
#include "app/model/Project.h"
#include "app/ui/editor/EditorImages.h"
#include "app/ui/editor/InspectorRows.h"
#include "app/ui/editor/ScreenPreviewWidget.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/FillWithAIButton.h"
#include "app/ui/kit/FoldableTitle.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/PassthroughSlider.h"
#include "app/ui/kit/PlainTextButton.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Runs an action each time the watched widget is shown by the program (not by the window system).
class ShownHook : public QObject
{
public:
    ShownHook(QObject *parent, std::function<void()> action)
        : QObject(parent)
        , m_action(std::move(action))
    { }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !event->spontaneous())
            m_action();
        return false;
    }

private:
    std::function<void()> m_action;
};

QColor qColor(const Color &c)
{
    return QColor::fromRgbF(float(std::clamp(c.red, 0.0, 1.0)), float(std::clamp(c.green, 0.0, 1.0)),
        float(std::clamp(c.blue, 0.0, 1.0)), float(std::clamp(c.alpha, 0.0, 1.0)));
}

QColor hexOr(const std::optional<QString> &hex, const QColor &fallback)
{
    return hex ? qColor(Color::fromHex(*hex)) : fallback;
}

QColor defaultBackground()
{
    return QColor::fromRgbF(0.18f, 0.20f, 0.26f, 1.0f);
}

QWidget *row(QWidget *parent, std::initializer_list<QWidget *> widgets, int spacing = 6)
{
    auto *box = new QWidget(parent);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    for (QWidget *w : widgets)
        line->addWidget(w);
    line->addStretch(1);
    return box;
}

// A candidate card: the live preview (drawn off the main thread, a placeholder until ready), an
// orange badge when its figures are examples, the caption under it.
class CandidateCard : public QAbstractButton
{
public:
    CandidateCard(ScreenPreview *model, QSizeF size, QWidget *parent)
        : QAbstractButton(parent)
        , m_model(model)
        , m_size(size)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(int(std::ceil(size.width())), int(std::ceil(size.height())) + 20);
    }
    MarketingCandidate candidate;
    QString caption;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF preview(QPointF(0, 0), m_size);
        QPainterPath clip;
        clip.addRoundedRect(preview, 6, 6);
        p.save();
        p.setClipPath(clip);
        const auto slot = m_model->selectedSlot();
        std::optional<QImage> picture;
        if (slot) {
            const ComposedScreen screen = m_model->composedScreen(*slot, m_size, candidate);
            const double dpr = devicePixelRatioF();
            const QString key = QStringLiteral("card|%1|%2|%3|%4").arg(candidate.id.toString()).arg(m_model->revision())
                                    .arg(m_size.width()).arg(dpr);
            picture = ScreenRenders::shared().picture(key, screen,
                QSize(int(std::lround(m_size.width() * dpr)), int(std::lround(m_size.height() * dpr))));
        }
        if (picture)
            p.drawImage(preview, *picture);
        else
            p.fillRect(preview, BrandPalette::withOpacity(Qt::white, 0.06));
        p.restore();
        p.setPen(QPen(BrandPalette::withOpacity(Qt::white, underMouse() ? 0.45 : 0.18), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(preview.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        if (candidate.figuresSuggested) {
            const QRectF badge(preview.right() - 19, 3, 16, 16);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(badge.adjusted(2, 2, -2, -2));
            SymbolCatalogPaint(p, badge);
        }
        p.setPen(BrandPalette::textSecondary);
        p.setFont(TextStyles::font(TextStyle::caption2));
        p.drawText(QRectF(0, m_size.height() + 4, width(), 16), Qt::AlignHCenter | Qt::AlignTop,
            p.fontMetrics().elidedText(caption, Qt::ElideRight, width()));
    }

private:
    static void SymbolCatalogPaint(QPainter &p, const QRectF &badge);
    ScreenPreview *m_model;
    QSizeF m_size;
};

// The cards in rows as wide as the grid allows: columns of the card width plus 6, 10 apart.
class CardGrid : public QWidget
{
public:
    using QWidget::QWidget;
    QList<CandidateCard *> cards;

    void relayout()
    {
        if (cards.isEmpty()) {
            setFixedHeight(0);
            return;
        }
        const QSize card = cards.first()->size();
        const int columnWidth = card.width() + 6;
        const int columns = std::max(1, (width() + 10) / (columnWidth + 10));
        for (qsizetype i = 0; i < cards.size(); ++i)
            cards[i]->move(int(i % columns) * (columnWidth + 10), int(i / columns) * (card.height() + 12));
        const int rows = int((cards.size() + columns - 1) / columns);
        setFixedHeight(rows * (card.height() + 12) - 12);
    }

protected:
    void resizeEvent(QResizeEvent *) override { relayout(); }
};

} // namespace

#include "app/compose/SymbolCatalog.h"

void CandidateCard::SymbolCatalogPaint(QPainter &p, const QRectF &badge)
{
    SymbolCatalog::paint(p, u"exclamationmark.circle.fill", badge, BrandPalette::systemOrange);
}

// MARK: Headline

void ScreenPreviewWidget::fillHeadlinePanel(InspectorRows &rows)
{
    ScreenPreview *m = m_model;
    rows.text(
        [m] {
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

    FillWithAIButton::State state;
    state.title = tr("Fill with AI");
    auto *fill = new FillWithAIButton(state, rows.host());
    fill->setObjectName(QStringLiteral("headlineFillButton"));
    connect(fill, &QAbstractButton::clicked, this, [m] { m->startHeadlineFill(); });
    rows.add(row(rows.host(), {fill}));
    rows.sync([m, fill] {
        FillWithAIButton::State s;
        s.title = tr("Fill with AI");
        s.isRunning = m->aiGenerating();
        if (!m->sourceScreenshotPath())
            s.disabledReason = tr("Upload a screenshot for this device and language first.");
        s.help = tr("Write a headline and subtitle from the uploaded screenshot.");
        fill->setState(s);
    });
    rows.text(
        [m] {
            return m->sourceScreenshotPath()
                ? tr("Generates in English from your project description and the screenshot itself.")
                : tr("Upload a screenshot first.");
        },
        TextStyle::caption2, BrandPalette::textTertiary);
    auto *error = rows.text([m] { return m->aiError().value_or(QString()); }, TextStyle::caption2,
        BrandPalette::systemOrange, false, true, [m] { return m->aiError().has_value(); });
    error->setObjectName(QStringLiteral("headlineFillError"));
}

void ScreenPreviewWidget::fillHeadlineStyle(InspectorRows &rows)
{
    using T = TemplateOverrides;
    static const QList<HeadlinePosition> positions {HeadlinePosition::top, HeadlinePosition::bottom,
        HeadlinePosition::leading, HeadlinePosition::trailing};
    rows.segments(QStringLiteral("headlinePosition"), tr("Headline position"),
        {tr("Top"), tr("Bottom"), tr("Left"), tr("Right")},
        [](const T &s) { return int(positions.indexOf(s.headlinePosition())); },
        [](T &s, int i) { s.headlinePositionRaw = positions.at(i); });
    rows.toggle(QStringLiteral("headlineInFront"), tr("Bring text to front"),
        tr("Draw the headline and subtitle on top of the device frame instead of behind it."),
        [](const T &s) { return s.headlineInFront(); }, [](T &s, bool on) { s.headlineInFrontRaw = on; });
    rows.text([] { return tr("Headline offset"); }, TextStyle::caption, BrandPalette::textSecondary, true, false);
    rows.note(tr("Tip: you can also drag the headline directly in the preview."), BrandPalette::textTertiary);
    rows.offsetRow(QStringLiteral("headlineOffsetX"), QStringLiteral("arrow.left.and.right"), QStringLiteral("X"),
        [](const T &s) { return s.headlineOffsetX(); }, [](T &s, double v) { s.headlineOffsetXRaw = v; });
    rows.offsetRow(QStringLiteral("headlineOffsetY"), QStringLiteral("arrow.up.and.down"), QStringLiteral("Y"),
        [](const T &s) { return s.headlineOffsetY(); }, [](T &s, double v) { s.headlineOffsetYRaw = v; });

    QStringList fonts;
    for (HeadlineFont f : allCases<HeadlineFont>())
        fonts << displayName(f);
    ScreenPreview *m = m_model;
    rows.menu(QStringLiteral("headlineFont"), tr("Font"), fonts,
        [m] { return int(allCases<HeadlineFont>().indexOf(m->currentStyle().headlineFont())); },
        [m](int i) { m->editStyle([&](T &s) { s.headlineFontRaw = allCases<HeadlineFont>().at(i); }); });

    auto *weight = new SegmentedPicker({tr("Regular"), tr("Bold")}, rows.host());
    weight->setObjectName(QStringLiteral("headlineWeight"));
    connect(weight, &SegmentedPicker::chosen, this, [m](int i) {
        m->editStyle([&](T &s) { s.headlineWeightRaw = i == 0 ? HeadlineWeight::regular : HeadlineWeight::bold; });
    });
    // A toggle that stays pressed while on: the violet-tinted secondary button.
    auto *italic = new BrandSecondaryButton(tr("Italic"), false, rows.host());
    italic->setObjectName(QStringLiteral("headlineItalic"));
    italic->setCheckable(true);
    connect(italic, &QPushButton::toggled, this, [m, italic](bool on) {
        italic->setProminent(on);
        m->editStyle([&](T &s) { s.headlineItalicRaw = on; });
    });
    rows.add(new FieldLabel(tr("Weight"), row(rows.host(), {weight, italic}, 10), rows.host()));
    rows.sync([m, weight, italic] {
        const T s = m->currentStyle();
        weight->setSelected(s.headlineWeight() == HeadlineWeight::regular ? 0 : 1);
        const QSignalBlocker block(italic);
        italic->setChecked(s.headlineItalic());
        italic->setProminent(s.headlineItalic());
    });

    rows.slider({QStringLiteral("headlineSize"),
        [](double v) { return tr("Size — %1 pt").arg(ScreenPreview::truncated(v)); }, 10, 36, 1,
        [](const T &s) { return s.headlinePreviewSize(); }, [](T &s, double v) { s.headlinePreviewSizeRaw = v; }});
    rows.segments(QStringLiteral("headlineAlignment"), tr("Alignment"),
        {QStringLiteral("symbol:text.alignleft"), QStringLiteral("symbol:text.aligncenter"),
            QStringLiteral("symbol:text.alignright")},
        [](const T &s) { return int(allCases<HeadlineAlignment>().indexOf(s.headlineAlignment())); },
        [](T &s, int i) { s.headlineAlignmentRaw = allCases<HeadlineAlignment>().at(i); });
    rows.colour(QStringLiteral("headlineColor"), tr("Headline color"),
        [](T &s) -> std::optional<QString> & { return s.headlineColorHex; },
        [](const T &s) { return hexOr(s.headlineColorHex, Qt::white); });
}

// MARK: Frame

void ScreenPreviewWidget::fillFramePanel(InspectorRows &rows)
{
    using T = TemplateOverrides;
    ScreenPreview *m = m_model;
    auto platform = [m] {
        const auto slot = m->selectedSlot();
        return slot ? std::optional(slot->platform) : std::nullopt;
    };
    auto standCapable = [platform] {
        const auto p = platform();
        return p && (*p == TargetPlatform::macos || *p == TargetPlatform::tvos);
    };
    auto onStand = [m, standCapable] { return standCapable() && m->currentStyle().realDevice(); };
    auto lookWidget = new SegmentedPicker({tr("Frame"), tr("Studio Display")}, rows.host());
    lookWidget->setObjectName(QStringLiteral("frameLook"));
    connect(lookWidget, &SegmentedPicker::chosen, this,
        [m](int i) { m->editStyle([&](T &s) { s.realDeviceRaw = i == 1; }); });
    rows.add(new FieldLabel(tr("Look"), lookWidget, rows.host()), standCapable);
    rows.sync([m, lookWidget, platform] {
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

    auto framed = [onStand] { return !onStand(); };
    auto chassis = [m, framed] { return framed() && m->currentStyle().frameStyle() != DeviceFrameStyle::hidden; };
    auto glowShown = [m, framed] {
        const T s = m->currentStyle();
        return framed()
            && (s.frameStyle() != DeviceFrameStyle::hidden || !s.frameGlowRaw || *s.frameGlowRaw > 0);
    };
    rows.segments(QStringLiteral("frameStyle"), tr("Style"), {tr("Hidden"), tr("Black"), tr("Silver"), tr("White")},
        [](const T &s) { return int(allCases<DeviceFrameStyle>().indexOf(s.frameStyle())); },
        [](T &s, int i) { s.frameStyleRaw = allCases<DeviceFrameStyle>().at(i); }, framed);
    rows.slider({QStringLiteral("frameThickness"), [](double v) { return InspectorRows::percentCaption(tr("Thickness"), v); },
        0.25, 2.0, 0.05, [](const T &s) { return s.frameThickness(); }, [](T &s, double v) { s.frameThicknessRaw = v; },
        {}, {}, {}, {}, {}, chassis});
    rows.slider({QStringLiteral("frameGlow"), [](double v) { return InspectorRows::percentCaption(tr("Glow"), v); }, 0,
        1, 0.05, [](const T &s) { return s.frameGlow(); }, [](T &s, double v) { s.frameGlowRaw = v; }, {}, {}, {}, {},
        {}, glowShown});
    rows.colour(QStringLiteral("frameGlowColor"), tr("Glow color"),
        [](T &s) -> std::optional<QString> & { return s.frameGlowColorHex; },
        [](const T &s) { return hexOr(s.frameGlowColorHex, Qt::white); }, glowShown);
    rows.toggle(QStringLiteral("clearWhite"), tr("Make white see-through"),
        tr("The white in your screenshot lets the background show through. For a logo or drawing on a white "
           "background."),
        [](const T &s) { return s.clearWhite(); }, [](T &s, bool on) { s.clearWhiteRaw = on; }, framed);
    rows.note(tr("Frame hidden — screenshot will be uploaded raw with no device chassis."), BrandPalette::textSecondary,
        [m, framed] { return framed() && m->currentStyle().frameStyle() == DeviceFrameStyle::hidden; });
}

// MARK: Effects

void ScreenPreviewWidget::fillEffectsPanel(InspectorRows &rows)
{
    using T = TemplateOverrides;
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
    for (double preset : {1.0, 1.5, 2.0, 3.0}) {
        auto *button = new BrandSecondaryButton(QString::number(ScreenPreview::rounded(preset * 100)) + u'%', false, presets);
        button->setObjectName(QStringLiteral("zoomPreset%1").arg(ScreenPreview::rounded(preset * 100)));
        connect(button, &QAbstractButton::clicked, this, [m, preset] { m->editStyle([&](T &s) { s.deviceZoomRaw = preset; }); });
        presetRow->addWidget(button);
    }
    presetRow->addStretch(1);
    rows.add(presets);
    rows.note(tr("Move the close-up with Device offset below to show the part you want."), BrandPalette::textSecondary,
        [m] { const auto z = m->currentStyle().deviceZoomRaw; return z && *z > 1; });

    struct Row
    {
        const char *name;
        const char *label;
        bool percent;
        double lower, upper, step;
        double T::*dummy;
        std::function<double(const T &)> read;
        std::function<void(T &, double)> write;
        std::function<std::optional<double>(const T &)> stored;
        const char *leading;
        const char *trailing;
        const char *reset;
    };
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
        if (r.reset) {
            s.neutral = 0.0;
            s.resetHelp = tr(r.reset);
            s.stored = r.stored;
        }
        rows.slider(s);
    }
    auto *line = new QFrame(rows.host());
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.08);"));
    rows.add(line);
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
    auto *angle = KitLabels::make(QString(), TextStyle::caption2, BrandPalette::textTertiary, std::nullopt, aiCard);
    aiTexts->addWidget(angle);
    aiRow->addLayout(aiTexts);
    aiRow->addStretch(1);
    auto *removeAI = new BrandSecondaryButton(tr("Remove"), false, aiCard);
    removeAI->setObjectName(QStringLiteral("removeAIBackground"));
    connect(removeAI, &QAbstractButton::clicked, m, &ScreenPreview::removeAIBackground);
    aiRow->addWidget(removeAI);
    rows.add(aiCard, [m] {
        const T s = m->currentStyle();
        return s.aiArtAngleRaw && s.backgroundImagePath;
    });
    rows.sync([m, angle] {
        const auto label = ScreenPreview::aiArtLabel(m->currentStyle().aiArtAngleRaw);
        angle->setVisible(label.has_value());
        angle->setText(label.value_or(QString()));
    });

    rows.segments(QStringLiteral("backgroundMode"), tr("Mode"), {tr("Solid"), tr("Gradient"), tr("Image")},
        [](const T &s) { return int(allCases<BackgroundMode>().indexOf(s.backgroundMode())); },
        [](T &s, int i) { s.setBackgroundMode(allCases<BackgroundMode>().at(i)); });
    auto mode = [m] { return m->currentStyle().backgroundMode(); };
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
            QColor c = hexOr(s.backgroundPrimaryHex, defaultBackground());
            c.setAlphaF(c.alphaF() * 0.6f);
            return c;
        },
        [mode] { return mode() == BackgroundMode::gradient; });
    QStringList directions;
    for (GradientDirection d : allCases<GradientDirection>())
        directions << gradientDirectionLabel(d);
    rows.menu(QStringLiteral("gradientDirection"), tr("Direction"), directions,
        [m] { return int(allCases<GradientDirection>().indexOf(m->currentStyle().gradientDirection())); },
        [m](int i) { m->editStyle([&](T &s) { s.setGradientDirection(allCases<GradientDirection>().at(i)); }); },
        [mode] { return mode() == BackgroundMode::gradient; });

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
    rows.add(image, [mode] { return mode() == BackgroundMode::image; });
    rows.sync([m, path, choose, remove, thumb, error] {
        const auto stored = m->currentStyle().backgroundImagePath;
        path->setText(stored ? path->fontMetrics().elidedText(*stored, Qt::ElideMiddle, 220) : tr("No image selected"));
        choose->setText(stored ? tr("Replace…") : tr("Choose Image…"));
        remove->setVisible(stored.has_value());
        error->setVisible(m->backgroundError().has_value());
        error->setText(m->backgroundError().value_or(QString()));
        const auto file = m->backgroundImageFile();
        std::optional<QImage> picture;
        if (file && QFileInfo::exists(*file))
            picture = m->images().image(*file);
        if (picture) {
            const QImage scaled = picture->scaled(QSize(80, 80) * thumb->devicePixelRatioF(), Qt::KeepAspectRatioByExpanding,
                Qt::SmoothTransformation);
            QPixmap pixmap = QPixmap::fromImage(scaled);
            pixmap.setDevicePixelRatio(thumb->devicePixelRatioF());
            thumb->setPixmap(pixmap);
        } else {
            thumb->setPixmap(QPixmap());
            thumb->setText(file && QFileInfo::exists(*file) && m->images().phase(*file) == EditorImages::Phase::failed
                    ? QStringLiteral("⚠")
                    : QString());
        }
    });
}

// MARK: Marketing panel

QWidget *ScreenPreviewWidget::candidateGrid(std::function<QList<MarketingCandidate>()> candidates, bool templates)
{
    auto *grid = new CardGrid(m_inspector);
    grid->setObjectName(templates ? QStringLiteral("templateGrid") : QStringLiteral("versionGrid"));
    ScreenPreview *m = m_model;
    m_syncs.append([m, grid, candidates, templates] {
        const QList<MarketingCandidate> list = candidates();
        const QSizeF size = m->cardSize();
        // Cards are made anew only when the list's length or the card size changed.
        if (grid->cards.size() != list.size()
            || (!grid->cards.isEmpty() && grid->cards.first()->width() != int(std::ceil(size.width())))) {
            for (CandidateCard *card : std::as_const(grid->cards))
                card->deleteLater();
            grid->cards.clear();
            for (qsizetype i = 0; i < list.size(); ++i) {
                auto *card = new CandidateCard(m, size, grid);
                QObject::connect(card, &QAbstractButton::clicked, grid, [m, card] { m->applyCandidate(card->candidate); });
                card->show();
                grid->cards.append(card);
            }
            grid->relayout();
        }
        for (qsizetype i = 0; i < list.size(); ++i) {
            CandidateCard *card = grid->cards.at(i);
            card->candidate = list[i];
            if (templates) {
                card->caption = list[i].name.value_or(QString());
                card->setToolTip(list[i].figuresSuggested
                        ? tr("The award, rating and numbers here are examples: change them to your real ones before "
                             "you publish.")
                        : tr("Use this design. Your words stay."));
            } else {
                card->caption = m->versionCaption(list[i]);
                card->setToolTip(m->versionHelp(list[i]));
            }
            card->setAccessibleName(card->caption);
            card->update();
        }
    });
    return grid;
}

QWidget *ScreenPreviewWidget::buildMarketingPanel()
{
    using T = TemplateOverrides;
    ScreenPreview *m = m_model;
    auto *panel = new QWidget(m_inspector);
    panel->setObjectName(QStringLiteral("marketingPanel"));
    // The gallery is built afresh each time the block comes on screen, not only when its key changes.
    panel->installEventFilter(new ShownHook(panel, [m] {
        if (m->isMarketingScreen())
            m->templatesShown();
    }));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    InspectorRows rows(m, column, panel, &m_syncs);
    rows.note(tr("Pick a shape for the poster, then write it or let AI write it. Everything stays editable afterwards."),
        BrandPalette::textSecondary);

    // Templates.
    auto *templatesTitle = KitLabels::make(tr("Templates"), TextStyle::caption, BrandPalette::textSecondary, QFont::Bold);
    auto *fold = new FoldableTitle(templatesTitle, panel);
    fold->setObjectName(QStringLiteral("templatesFold"));
    connect(fold, &FoldableTitle::collapsedChanged, this, [m](bool collapsed) { m->setTemplatesCollapsed(collapsed); });
    rows.add(fold);
    rows.sync([m, fold] {
        fold->setCollapsed(m->templatesCollapsed());
        if (m->isMarketingScreen())
            m->refreshTemplates();
    });
    auto notCollapsed = [m] { return !m->templatesCollapsed(); };
    rows.note(tr("Pick a design, then change the words. Colours come from your app."), BrandPalette::textSecondary,
        notCollapsed);
    rows.add(candidateGrid([m] { return m->templateCandidates(); }, true), notCollapsed);
    auto anyExample = [](const QList<MarketingCandidate> &list) {
        return std::any_of(list.begin(), list.end(), [](const MarketingCandidate &c) { return c.figuresSuggested; });
    };
    rows.note(tr("Designs marked with ! show example awards and numbers until you add your own under Award and stars "
                 "and Numbers."),
        BrandPalette::systemOrange, [m, notCollapsed, anyExample] { return notCollapsed() && anyExample(m->templateCandidates()); });
    column->addSpacing(6);

    // Write it for me.
    rows.text([] { return tr("Write it for me"); }, TextStyle::caption, BrandPalette::textSecondary, true, false);
    auto *prompt = new QPlainTextEdit(panel);
    prompt->setObjectName(QStringLiteral("marketingPrompt"));
    prompt->setTabChangesFocus(true);
    prompt->setPlaceholderText(tr("What should this screen say? e.g. it's the fastest way to split a bill with friends"));
    prompt->setFixedHeight(64);
    prompt->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgba(255,255,255,0.07); border: 1px solid "
                                         "rgba(255,255,255,0.1); border-radius: 12px; padding: 6px 8px; color: white; }"));
    connect(prompt, &QPlainTextEdit::textChanged, this, [m, prompt] { m->setMarketingPrompt(prompt->toPlainText()); });
    rows.add(prompt);
    auto *design = new BrandButton(tr("Design with AI"), BrandButtonStyle {true, true}, panel);
    design->setObjectName(QStringLiteral("designWithAI"));
    design->setFillsWidth(true);
    design->setToolTip(tr("AI writes the message from your listing and designs three versions: shape, background, "
                          "font, margins and frame. Pick one, and everything stays editable."));
    connect(design, &QAbstractButton::clicked, this, [m] { m->startDesign(false); });
    rows.add(design);
    rows.sync([m, design] {
        design->setText(m->designing() ? tr("Designing…") : tr("Design with AI"));
        design->setSpinner(m->designing());
        if (!m->designing())
            design->setSymbol(QStringLiteral("wand.and.stars"));
        design->setEnabled(!m->designing() && !m->marketingGenerating());
    });
    auto hasVersions = [m] { return !m->designVersions().isEmpty(); };
    rows.text([] { return tr("Pick a version"); }, TextStyle::caption, BrandPalette::textSecondary, true, false, hasVersions);
    rows.add(candidateGrid([m] { return m->designVersions(); }, false), hasVersions);
    rows.note(tr("Versions marked with ! show example awards and numbers. If you pick one, change them to your real "
                 "figures under Award and stars and Numbers before you publish."),
        BrandPalette::systemOrange, [m, anyExample] { return anyExample(m->designVersions()); });
    auto *more = new BrandSecondaryButton(tr("More versions"), false, panel);
    more->setObjectName(QStringLiteral("moreVersions"));
    more->setSymbol(QStringLiteral("arrow.triangle.2.circlepath"));
    connect(more, &QAbstractButton::clicked, this, [m] { m->startDesign(true); });
    rows.add(row(panel, {more}), hasVersions);
    rows.sync([m, more] { more->setEnabled(!m->designing()); });
    rows.text([m] { return m->designError().value_or(QString()); }, TextStyle::caption2, BrandPalette::systemOrange,
        false, true, [m] { return m->designError().has_value(); });
    rows.text([m] { return m->marketingError().value_or(QString()); }, TextStyle::caption2,
        BrandPalette::systemOrange, false, true, [m] { return m->marketingError().has_value(); });
    column->addSpacing(6);

    // The nine groups.
    using Job = ScreenPreview::AIJob;
    struct Group
    {
        QString title;
        QString symbol;
        std::optional<Job> job;
        std::function<std::optional<bool>()> switchRead;
        std::function<void(bool)> switchWrite;
        std::function<void(InspectorRows &)> fill;
    };
    auto percent = [](const QString &name, std::function<double(const T &)> read, std::function<void(T &, double)> write) {
        return InspectorRows::Slider {name, [](double v) { return InspectorRows::percentCaption(tr("Size"), v); }, 0.5,
            1.8, 0.05, std::move(read), std::move(write)};
    };
    auto headlineColour = [](const T &s) { return hexOr(s.headlineColorHex, Qt::white); };
    const QList<Group> groups {
        {tr("Logo and name"), QStringLiteral("app.badge"), std::nullopt,
            [m] { return std::optional(m->currentStyle().showsLogoLockup()); },
            [m](bool on) { m->editStyle([&](T &s) { s.showsLogoLockupRaw = on; }); },
            [percent, headlineColour](InspectorRows &r) {
                r.segments(QStringLiteral("logoLockup"), QString(), {tr("Logo and name"), tr("Logo only"), tr("Name only")},
                    [](const T &s) { return int(allCases<LogoLockupStyle>().indexOf(s.logoLockupStyle())); },
                    [](T &s, int i) { s.logoLockupStyleRaw = allCases<LogoLockupStyle>().at(i); });
                r.slider(percent(QStringLiteral("logoSize"), [](const T &s) { return s.logoSizeMultiplier(); },
                    [](T &s, double v) { s.setLogoSizeMultiplier(v); }));
                r.colour(QStringLiteral("logoColor"), tr("Colour"),
                    [](T &s) -> std::optional<QString> & { return s.logoColorHex; },
                    [headlineColour](const T &s) { return s.logoColorHex ? hexOr(s.logoColorHex, Qt::white) : headlineColour(s); });
            }},
        {tr("Headline"), QStringLiteral("textformat.size.larger"), Job::marketingCopy, {}, {},
            [m, percent, headlineColour](InspectorRows &r) {
                r.textField(QStringLiteral("posterHeadline"), tr("Your headline"), [m] { return m->headline(); },
                    [m](const QString &t) { m->setHeadline(t); });
                r.add(new FieldLabel(tr("Word in colour"),
                    r.textField(QStringLiteral("accentWord"), tr("The one word to pick out"),
                        [m] { return m->currentStyle().accentWord.value_or(QString()); },
                        [m](const QString &t) {
                            m->editStyle([&](T &s) { s.accentWord = t.isEmpty() ? std::nullopt : std::optional(t); });
                        },
                        {}, 0, false),
                    r.host()));
                r.slider(percent(QStringLiteral("headlineSizeMultiplier"),
                    [](const T &s) { return s.headlineSizeMultiplier(); },
                    [](T &s, double v) { s.setHeadlineSizeMultiplier(v); }));
                r.colour(QStringLiteral("posterHeadlineColor"), tr("Colour"),
                    [](T &s) -> std::optional<QString> & { return s.headlineColorHex; }, headlineColour);
                r.colour(QStringLiteral("accentColor"), tr("Highlight"),
                    [](T &s) -> std::optional<QString> & { return s.accentHex; },
                    [](const T &s) { return hexOr(s.accentHex, QColor::fromRgbF(0.66f, 0.36f, 0.97f)); });
            }},
        {tr("Subtitle"), QStringLiteral("text.alignleft"), Job::marketingCopy, {}, {},
            [m, percent, headlineColour](InspectorRows &r) {
                r.textField(QStringLiteral("posterSubtitle"), tr("The supporting line, if you want one"),
                    [m] { return m->subtitle(); }, [m](const QString &t) { m->setSubtitle(t); });
                r.slider(percent(QStringLiteral("subtitleSizeMultiplier"),
                    [](const T &s) { return s.subtitleSizeMultiplier(); },
                    [](T &s, double v) { s.setSubtitleSizeMultiplier(v); }));
                r.colour(QStringLiteral("subtitleColor"), tr("Colour"),
                    [](T &s) -> std::optional<QString> & { return s.subtitleColorHex; },
                    [headlineColour](const T &s) { return s.subtitleColorHex ? hexOr(s.subtitleColorHex, Qt::white) : headlineColour(s); });
            }},
        {tr("Award and stars"), QStringLiteral("laurel.leading"), Job::marketingCopy,
            [m] { return std::optional(m->currentStyle().showsAward()); },
            [m](bool on) { m->editStyle([&](T &s) { s.showsAwardRaw = on; }); },
            [m, percent, headlineColour](InspectorRows &r) {
                r.textField(QStringLiteral("awardText"), tr("2026's Most Popular VPN App"),
                    [m] { return m->marketingText(MarketingField::award); },
                    [m](const QString &t) { m->setMarketingText(MarketingField::award, t); });
                r.slider({QStringLiteral("starRating"),
                    [](double v) { return tr("Rating — %1").arg(QString::number(v, 'f', 1)); }, 0, 5, 0.5,
                    [](const T &s) { return s.starRating(); }, [](T &s, double v) { s.setStarRating(v); }});
                r.slider(percent(QStringLiteral("awardSizeMultiplier"), [](const T &s) { return s.awardSizeMultiplier(); },
                    [](T &s, double v) { s.setAwardSizeMultiplier(v); }));
                r.note(tr("Only claim an award or an editors' choice badge you actually received. Apple and the Play "
                          "Store both reject listings that claim one they didn't give."),
                    BrandPalette::systemOrange);
                r.colour(QStringLiteral("awardColor"), tr("Colour"),
                    [](T &s) -> std::optional<QString> & { return s.awardColorHex; },
                    [headlineColour](const T &s) { return s.awardColorHex ? hexOr(s.awardColorHex, Qt::white) : headlineColour(s); });
            }},
        {tr("Numbers"), QStringLiteral("number"), Job::marketingCopy,
            [m] { return std::optional(m->currentStyle().showsStats()); },
            [m](bool on) { m->editStyle([&](T &s) { s.showsStatsRaw = on; }); },
            [m, percent, headlineColour](InspectorRows &r) {
                const QList<std::tuple<MarketingField, MarketingField, QString, QString>> pairs {
                    {MarketingField::stat1Value, MarketingField::stat1Label, QStringLiteral("70M+"), QStringLiteral("Downloads")},
                    {MarketingField::stat2Value, MarketingField::stat2Label, QStringLiteral("1000+"), QStringLiteral("Servers")},
                    {MarketingField::stat3Value, MarketingField::stat3Label, QStringLiteral("4.8"), QStringLiteral("Rating")},
                };
                int n = 0;
                for (const auto &[valueField, labelField, valueHint, labelHint] : pairs) {
                    ++n;
                    auto *pair = new QWidget(r.host());
                    auto *line = new QHBoxLayout(pair);
                    line->setContentsMargins(0, 0, 0, 0);
                    line->setSpacing(8);
                    r.add(pair);
                    const MarketingField vf = valueField, lf = labelField;
                    auto *value = r.textField(QStringLiteral("stat%1Value").arg(n), valueHint,
                        [m, vf] { return m->marketingText(vf); }, [m, vf](const QString &t) { m->setMarketingText(vf, t); },
                        {}, 90, false);
                    auto *label = r.textField(QStringLiteral("stat%1Label").arg(n), labelHint,
                        [m, lf] { return m->marketingText(lf); }, [m, lf](const QString &t) { m->setMarketingText(lf, t); }, {}, 0, false);
                    line->addWidget(value);
                    line->addWidget(label, 1);
                }
                r.slider(percent(QStringLiteral("statSizeMultiplier"), [](const T &s) { return s.statSizeMultiplier(); },
                    [](T &s, double v) { s.setStatSizeMultiplier(v); }));
                r.colour(QStringLiteral("statColor"), tr("Colour"),
                    [](T &s) -> std::optional<QString> & { return s.statColorHex; },
                    [headlineColour](const T &s) { return s.statColorHex ? hexOr(s.statColorHex, Qt::white) : headlineColour(s); });
                r.note(tr("Clear a pair to drop it. Replace anything AI suggested with your own figures before you "
                          "publish: these are a claim you're making to your customers."),
                    BrandPalette::systemOrange);
            }},
        {tr("Frame"), QStringLiteral("iphone"), std::nullopt, {}, {},
            [m](InspectorRows &r) {
                auto shown = [m] { return m->currentStyle().frameStyle() != DeviceFrameStyle::hidden; };
                r.segments(QStringLiteral("posterFrameStyle"), QString(), {tr("Hidden"), tr("Black"), tr("Silver"), tr("White")},
                    [](const T &s) { return int(allCases<DeviceFrameStyle>().indexOf(s.frameStyle())); },
                    [](T &s, int i) { s.frameStyleRaw = allCases<DeviceFrameStyle>().at(i); });
                r.colour(QStringLiteral("posterScreenColor"), tr("Screen colour"),
                    [](T &s) -> std::optional<QString> & { return s.posterScreenColorHex; },
                    [](const T &s) { return hexOr(s.posterScreenColorHex, Qt::black); }, shown);
                r.slider({QStringLiteral("posterFrameThickness"),
                    [](double v) { return InspectorRows::percentCaption(tr("Thickness"), v); }, 0.25, 2.0, 0.05,
                    [](const T &s) { return s.frameThickness(); }, [](T &s, double v) { s.frameThicknessRaw = v; }, {}, {},
                    {}, {}, {}, shown});
                r.slider({QStringLiteral("posterFrameGlow"),
                    [](double v) { return InspectorRows::percentCaption(tr("Glow"), v); }, 0, 1, 0.05,
                    [](const T &s) { return s.frameGlow(); }, [](T &s, double v) { s.frameGlowRaw = v; }, {}, {}, {}, {},
                    {}, shown});
                r.colour(QStringLiteral("posterGlowColor"), tr("Glow colour"),
                    [](T &s) -> std::optional<QString> & { return s.frameGlowColorHex; },
                    [](const T &s) { return hexOr(s.frameGlowColorHex, Qt::white); }, shown);
                r.note(tr("Tilt, rotation and floor reflections are left out on purpose. They photograph a device; this "
                          "is a poster."),
                    BrandPalette::textSecondary);
            }},
        {tr("Font"), QStringLiteral("textformat"), std::nullopt, {}, {},
            [m](InspectorRows &r) {
                QStringList fonts;
                for (HeadlineFont f : allCases<HeadlineFont>())
                    fonts << displayName(f);
                r.menu(QStringLiteral("posterFont"), QString(), fonts,
                    [m] { return int(allCases<HeadlineFont>().indexOf(m->currentStyle().headlineFont())); },
                    [m](int i) { m->applyFontToAllScreens(allCases<HeadlineFont>().at(i)); });
                r.note(tr("One face for every screen in this project. A set that mixes typefaces reads as a mistake "
                          "rather than a decision, so changing it here changes it everywhere."),
                    BrandPalette::textSecondary);
            }},
        {tr("Background"), QStringLiteral("square.fill"), Job::marketingLook, {}, {},
            [m](InspectorRows &r) {
                auto primary = [](T &s) -> std::optional<QString> & { return s.backgroundPrimaryHex; };
                r.colour(QStringLiteral("posterTop"), tr("Top"), primary,
                    [](const T &s) { return hexOr(s.backgroundPrimaryHex, defaultBackground()); });
                r.colour(QStringLiteral("posterBottom"), tr("Bottom"),
                    [](T &s) -> std::optional<QString> & { return s.backgroundSecondaryHex; },
                    [](const T &s) {
                        if (s.backgroundSecondaryHex)
                            return hexOr(s.backgroundSecondaryHex, Qt::black);
                        QColor c = hexOr(s.backgroundPrimaryHex, defaultBackground());
                        c.setAlphaF(0.6f);
                        return c;
                    });
                QStringList directions;
                for (GradientDirection d : allCases<GradientDirection>())
                    directions << gradientDirectionLabel(d);
                r.menu(QStringLiteral("posterDirection"), tr("Direction"), directions,
                    [m] { return int(allCases<GradientDirection>().indexOf(m->currentStyle().gradientDirection())); },
                    [m](int i) { m->editStyle([&](T &s) { s.setGradientDirection(allCases<GradientDirection>().at(i)); }); });
                auto *icon = new PlainTextButton(tr("Take the colours from my icon again"), TextStyle::caption,
                    BrandPalette::brandViolet, std::nullopt, r.host());
                icon->setObjectName(QStringLiteral("coloursFromIcon"));
                icon->setSymbol(QStringLiteral("eyedropper.halffull"));
                QObject::connect(icon, &QAbstractButton::clicked, icon, [m] { m->takeColoursFromIcon(); });
                r.add(icon);
            }},
        {tr("Margins"), QStringLiteral("square.dashed"), std::nullopt, {}, {},
            [](InspectorRows &r) {
                const QList<std::tuple<QString, QString, std::function<double(const T &)>, std::function<void(T &, double)>>>
                    margins {
                        {QStringLiteral("padTop"), tr("Top"), [](const T &s) { return s.padTop(); },
                            [](T &s, double v) { s.setPadTop(v); }},
                        {QStringLiteral("padBottom"), tr("Bottom"), [](const T &s) { return s.padBottom(); },
                            [](T &s, double v) { s.setPadBottom(v); }},
                        {QStringLiteral("padLeading"), tr("Left"), [](const T &s) { return s.padLeading(); },
                            [](T &s, double v) { s.setPadLeading(v); }},
                        {QStringLiteral("padTrailing"), tr("Right"), [](const T &s) { return s.padTrailing(); },
                            [](T &s, double v) { s.setPadTrailing(v); }},
                    };
                for (const auto &[name, label, read, write] : margins) {
                    const QString l = label;
                    r.slider({name,
                        [l](double v) {
                            return l + QStringLiteral(" — ") + QString::number(ScreenPreview::rounded(v * 100))
                                + tr("% of the edge");
                        },
                        0, 0.2, 0.005, read, write});
                }
            }},
    };
    for (const Group &g : groups) {
        const QString title = g.title;
        auto *card = foldingCard(QStringLiteral("group_") + QString(title).remove(u' '), g.symbol, title,
            [m, title] { return m->openGroups().contains(title); }, [m, title] { m->toggleGroup(title); }, g.job,
            g.switchRead, g.switchWrite, [this, g] {
                auto *body = new QWidget(m_inspector);
                auto *bodyColumn = new QVBoxLayout(body);
                bodyColumn->setContentsMargins(12, 0, 12, 12);
                bodyColumn->setSpacing(10);
                InspectorRows rows(m_model, bodyColumn, body, &m_syncs);
                g.fill(rows);
                return body;
            });
        column->addWidget(card);
    }
    return panel;
}
