/*
 * Shows the sheet in which a user sets up, previews and saves a feature graphic. The generator
 * owns all settings; the controls only pass user input to its setters. Every change comes back
 * through changed() to sync(), which writes the model's state into the controls, labels and error
 * texts and asks for a repaint. The preview and the colour wells read the model while painting, so
 * they hold no state that could go stale. A successful save, Close and Cancel all end in done(),
 * on which open() has the host dismiss the sheet.
 */
#include "app/ui/screenshots/FeatureGraphicGeneratorWidget.h"

#include "app/ai/ErrorContext.h"
#include "app/ui/kit/AIErrorHint.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SegmentedPicker.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/screenshots/FeatureGraphicGenerator.h"
#include "app/ui/kit/MediaParts.h"

#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// The graphic at the width it is given, kept at 1024 : 500.
class GraphicPreview : public QWidget
{
public:
    // The model is borrowed and must outlive the preview. The maximum width of 672 caps the height
    // at 328, and the layout asks heightForWidth() for the heights in between.
    explicit GraphicPreview(FeatureGraphicGenerator *model, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_model(model)
    {
        setObjectName(QStringLiteral("preview"));
        setMaximumWidth(672);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    bool hasHeightForWidth() const override { return true; }
    // 2.048 is 1024 / 500, so a width of 672 gives 328.125, rounded to 328.
    int heightForWidth(int width) const override { return int(std::lround(width / 2.048)); }
    QSize sizeHint() const override { return {672, heightForWidth(672)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The largest box of the right shape that fits, starting at the top left. If the layout
        // grants 672 × 300, the height decides and the box is 614.4 wide.
        const double w = std::min<double>(width(), height() * 2.048);
        const QRectF box(0, 0, w, w / 2.048);
        QPainterPath clip;
        clip.addRoundedRect(box, 8, 8);
        painter.save();
        painter.setClipPath(clip);
        // Needs no scaling here, because the generator derives its lengths from the height it is
        // given.
        m_model->paint(painter, box.size());
        // Drops the clip before the outline is drawn; otherwise the outer half of the stroke would
        // be cut away.
        painter.restore();
        painter.setPen(QPen(BrandPalette::glassStroke, 1));
        painter.drawPath(clip);
    }

private:
    FeatureGraphicGenerator *m_model;
};

// A colour well: a rounded swatch that opens the colour panel (without opacity) on click.
class ColorWell : public QWidget
{
public:
    // Keeps no colour of its own: `get` is asked at each paint and again when the panel opens,
    // `set` receives the choice. A plain update() is therefore enough to show a colour changed
    // elsewhere.
    ColorWell(std::function<QColor()> get, std::function<void(QColor)> set, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_get(std::move(get))
        , m_set(std::move(set))
    {
        setFixedSize(56, 28);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Inset by one pixel on each side, which leaves room for the outline: the 56 × 28 well
        // shows a 54 × 26 swatch.
        path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        painter.fillPath(path, m_get());
        painter.setPen(QPen(BrandPalette::glassStroke, 1));
        painter.drawPath(path);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // The panel is window-modal and answers through its signal: no nested loop.
        auto *dialog = new QColorDialog(m_get(), window());
        // The dialog's parent is the window, which would otherwise keep one more closed panel
        // after each click.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        const auto set = m_set;
        QPointer<ColorWell> self(this);
        // colorSelected comes only when the user accepts the panel, so cancelling leaves the
        // colour as it was.
        connect(dialog, &QColorDialog::colorSelected, dialog, [set, self](const QColor &color) {
            set(color);
            if (self)
                self->update();
        });
        dialog->open();
    }

private:
    std::function<QColor()> m_get;
    std::function<void(QColor)> m_set;
};

// Puts a label and its control into one widget, so sync() can hide both at once. The layout
// reparents them to the row, which then owns them. The fixed label width lines the controls up
// across rows, and the stretch keeps them at the left.
QWidget *labeledRow(QLabel *label, QWidget *control, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    label->setFixedWidth(140);
    h->addWidget(label);
    h->addWidget(control);
    h->addStretch(1);
    return row;
}

QLabel *rowLabel(const QString &text)
{
    return KitLabels::make(text, TextStyle::callout, BrandPalette::textSecondary, QFont::Bold);
}

} // namespace

void FeatureGraphicGeneratorWidget::open(
    QWidget *over, std::shared_ptr<Project> project, LocaleCode locale, std::function<void()> onWritten)
{
    // Created without a parent because the sheet needs it as a constructor argument. It is handed
    // to the sheet right after, and so is destroyed with it.
    auto *generator = new FeatureGraphicGenerator(std::move(project), std::move(locale), std::move(onWritten));
    auto *sheet = new FeatureGraphicGeneratorWidget(generator);
    generator->setParent(sheet);
    SheetHost *host = SheetHost::of(over);
    QPointer<QWidget> shown(sheet);
    // With the host as context, the connection ends if the host goes first; the guarded pointer
    // keeps dismiss() from being called on a deleted sheet.
    QObject::connect(sheet, &FeatureGraphicGeneratorWidget::done, host, [host, shown] {
        if (shown)
            host->dismiss(shown);
    });
    host->present(sheet, {QSize(640, 0), QSize(560, 420)}, over);
}

// Builds the sheet from top to bottom, then connects the controls, and calls sync() last to fill
// in everything that depends on the model. The header and the footer stay outside the scroll area,
// so Close, Cancel and the save button remain in reach when the sheet is low.
FeatureGraphicGeneratorWidget::FeatureGraphicGeneratorWidget(FeatureGraphicGenerator *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("featureGraphicGenerator"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->setSpacing(10);
    auto *badge = new QWidget(this);
    badge->setFixedSize(36, 36);
    // Lets a plain QWidget paint the background given by its style sheet.
    badge->setAttribute(Qt::WA_StyledBackground);
    // HexArgb writes the opacity into the colour string; the default form of name() leaves it out,
    // and the badge would be solid.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;")
                             .arg(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.15).name(QColor::HexArgb)));
    auto *b = new QVBoxLayout(badge);
    b->setContentsMargins(0, 0, 0, 0);
    b->addWidget(new SymbolIcon(QStringLiteral("wand.and.stars"), BrandPalette::brandViolet, 20, badge), 0, Qt::AlignCenter);
    header->addWidget(badge);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(KitLabels::make(tr("Generate Feature Graphic"), TextStyle::title3, BrandPalette::textPrimary, QFont::Bold));
    titles->addWidget(KitLabels::make(m_model->subtitle(), TextStyle::caption, BrandPalette::textSecondary));
    header->addLayout(titles, 1);
    auto *close = new IconButton(QStringLiteral("xmark.circle.fill"), tr("Close"), 28, 22, this);
    close->setObjectName(QStringLiteral("close"));
    close->setColor(BrandPalette::textSecondary);
    header->addWidget(close);
    v->addLayout(header);
    v->addWidget(MediaParts::divider(this));

    auto *scroll = new QScrollArea(this);
    // The content follows the viewport's width, which lets the preview grow and shrink with the
    // sheet.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The viewport's content only: a rule that reached the scroll bars would drop their kit look.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }"));
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);
    auto *previewBox = new QVBoxLayout;
    previewBox->setSpacing(6);
    previewBox->addWidget(KitLabels::make(tr("Preview"), TextStyle::caption, BrandPalette::textSecondary, QFont::Bold));
    m_preview = new GraphicPreview(m_model, content);
    previewBox->addWidget(m_preview);
    column->addLayout(previewBox);

    auto *rows = new QVBoxLayout;
    rows->setSpacing(14);
    // Solid or gradient: a segmented picker without a visible label.
    m_mode = new SegmentedPicker({tr("Solid"), tr("Gradient")}, content);
    m_mode->setObjectName(QStringLiteral("mode"));
    m_mode->setAccessibleName(tr("Mode"));
    m_mode->setMaximumWidth(240);
    rows->addWidget(m_mode, 0, Qt::AlignLeft);
    // Left empty because the text depends on the mode; sync() sets it.
    m_colorLabel = rowLabel(QString());
    m_primary = new ColorWell([this] { return m_model->look().primary; }, [this](QColor c) { m_model->setPrimary(c); }, content);
    m_primary->setObjectName(QStringLiteral("primaryColor"));
    rows->addWidget(labeledRow(m_colorLabel, m_primary, content));
    m_secondary
        = new ColorWell([this] { return m_model->look().secondary; }, [this](QColor c) { m_model->setSecondary(c); }, content);
    m_secondary->setObjectName(QStringLiteral("secondaryColor"));
    // The whole row is kept, not just the well, since its label must disappear with it in solid
    // mode.
    m_endRow = labeledRow(rowLabel(tr("End color")), m_secondary, content);
    rows->addWidget(m_endRow);
    m_direction = new QComboBox(content);
    m_direction->setObjectName(QStringLiteral("direction"));
    m_direction->setMaximumWidth(240);
    // Each item carries its direction as data. Both the selection and sync() go by that data, so
    // the items can be reordered without touching either.
    for (const GradientDirection direction : {GradientDirection::topLeadingToBottomTrailing, GradientDirection::topToBottom,
             GradientDirection::leadingToTrailing, GradientDirection::bottomLeadingToTopTrailing})
        m_direction->addItem(gradientDirectionLabel(direction), int(direction));
    m_directionRow = labeledRow(rowLabel(tr("Direction")), m_direction, content);
    rows->addWidget(m_directionRow);
    m_sizeLabel = rowLabel(QString());
    m_size = new QSlider(Qt::Horizontal, content);
    m_size->setObjectName(QStringLiteral("logoSize"));
    // Whole percents of the generator's minLogoScale and maxLogoScale, 0.2 and 0.85. Change them
    // together: the model clamps a value outside its own limits, and sync() would then move the
    // slider back.
    m_size->setRange(20, 85);
    m_size->setMaximumWidth(320);
    m_size->setMinimumWidth(200);
    rows->addWidget(labeledRow(m_sizeLabel, m_size, content));
    column->addLayout(rows);

    m_error = new SymbolLabel(
        QStringLiteral("exclamationmark.triangle.fill"), QString(), TextStyle::callout, BrandPalette::systemRed);
    m_error->setObjectName(QStringLiteral("error"));
    column->addWidget(m_error);
    m_hint = new AIErrorHint({}, this);
    // The context says what was being attempted and stays the same; sync() supplies the message of
    // the current error.
    m_hint->setContext(ErrorContext {
        QStringLiteral("Generating a 1024×500 Play Store feature graphic from the app icon in Brevano"), {}, {}, {}});
    column->addWidget(new AIErrorHintWidget(m_hint, content));
    m_noIcon = new SymbolLabel(
        QStringLiteral("info.circle"), FeatureGraphicGenerator::noIconHint(), TextStyle::caption, BrandPalette::textSecondary);
    m_noIcon->setObjectName(QStringLiteral("noIcon"));
    column->addWidget(m_noIcon);
    // Takes up spare height, so the rows stay together at the top.
    column->addStretch(1);
    // Comes after the layout is in place: QScrollArea does not show a layout that is added to its
    // widget later.
    scroll->setWidget(content);
    v->addWidget(scroll, 1);
    v->addWidget(MediaParts::divider(this));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 12, 16, 12);
    auto *cancel = new BrandSecondaryButton(tr("Cancel"), false, this);
    cancel->setObjectName(QStringLiteral("cancel"));
    footer->addWidget(cancel);
    footer->addStretch(1);
    m_save = new BrandButton(tr("Generate & Save"), BrandButtonStyle {}, this);
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setSymbol(QStringLiteral("checkmark.circle.fill"));
    footer->addWidget(m_save);
    v->addLayout(footer);

    auto *saveShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // Goes through the button's click(), which does nothing while the button is disabled, so the
    // shortcut obeys the same state as the mouse.
    connect(saveShortcut, &QShortcut::activated, m_save, &QPushButton::click);
    // Close and Cancel only announce the end. Nothing has been written by then, since only the
    // save button starts a write.
    connect(close, &QAbstractButton::clicked, this, &FeatureGraphicGeneratorWidget::done);
    connect(cancel, &QPushButton::clicked, this, &FeatureGraphicGeneratorWidget::done);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // Ignores a second request while a run is in progress.
        if (m_model->generating())
            return;
        // On failure the sheet stays open with its settings, and the message is already visible,
        // because the generator emitted changed() before returning.
        if (m_model->generateAndSave())
            Q_EMIT done();
    });
    // Index 1 is the second title given to the picker, Gradient; sync() uses the same numbering in
    // reverse.
    connect(m_mode, &SegmentedPicker::chosen, this,
        [this](int index) { m_model->setMode(index == 1 ? BackgroundMode::gradient : BackgroundMode::solid); });
    // activated reports the user's choices only, not an index set by code.
    connect(m_direction, &QComboBox::activated, this,
        [this](int index) { m_model->setDirection(GradientDirection(m_direction->itemData(index).toInt())); });
    // The slider counts whole percents and the model takes a fraction: 55 becomes 0.55.
    connect(m_size, &QSlider::valueChanged, this, [this](int value) { m_model->setLogoScale(value / 100.0); });
    connect(m_model, &FeatureGraphicGenerator::changed, this, &FeatureGraphicGeneratorWidget::sync);
    sync();
}

// Paints behind the children; the scroll area and its content are transparent, so the background
// runs through the whole sheet.
void FeatureGraphicGeneratorWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}

// Brings every control in line with the model. It runs once at construction and after each
// changed(), including those at the start and the end of a save, so it must not call a setter of
// the model.
void FeatureGraphicGeneratorWidget::sync()
{
    const auto &look = m_model->look();
    {
        // Setting the slider would otherwise emit valueChanged, call setLogoScale() and re-enter
        // this method through changed(). The blockers last until the closing brace.
        const QSignalBlocker blockMode(m_mode);
        const QSignalBlocker blockDirection(m_direction);
        const QSignalBlocker blockSize(m_size);
        m_mode->setSelected(look.mode == BackgroundMode::gradient ? 1 : 0);
        m_direction->setCurrentIndex(m_direction->findData(int(look.direction)));
        // Rounds instead of cutting: 0.29 * 100 lies just below 29, and a cut would put the slider
        // at 28 beside a label that says 29%.
        m_size->setValue(int(std::lround(look.logoScale * 100)));
    }
    m_colorLabel->setText(m_model->colorLabel());
    m_endRow->setVisible(m_model->showsGradientRows());
    m_directionRow->setVisible(m_model->showsGradientRows());
    m_sizeLabel->setText(m_model->logoSizeLabel());
    m_primary->update();
    m_secondary->update();
    m_preview->update();
    // An empty string stands for "no error": it hides the label and also clears the hint's
    // message.
    const QString error = m_model->errorMessage().value_or(QString());
    m_error->setVisible(!error.isEmpty());
    m_error->setText(error);
    m_hint->setMessage(error);
    // Asks for the icon's file again each time, so the note goes away at the next change once an
    // icon exists.
    m_noIcon->setVisible(!m_model->iconURL());
    m_save->setEnabled(!m_model->generating());
    m_save->setSpinner(m_model->generating());
    m_save->setText(m_model->generating() ? tr("Generating…") : tr("Generate & Save"));
}
