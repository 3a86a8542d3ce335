/*
 * Builds the rows of an inspector panel: sliders, pickers, menus, switches, colour wells and text
 * fields, bound to the style of the current screen. Data runs in a loop: a user's change goes
 * through the row's write function, by way of the model's editStyle for the style controls, and
 * the model's state comes back through updaters that the rows append to a shared list. Whoever
 * owns that list must run it, once after building and again after changes, since several rows
 * start blank or unset. Updaters that set a control's value tend to block its signals, so a
 * refresh is not mistaken for an edit.
 */
#include "app/ui/editor/InspectorRows.h"

#include "app/model/Color.h"
#include "app/ui/editor/ScreenPreview.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/BrandToggleRow.h"
#include "app/ui/kit/ColorWell.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/PassthroughSlider.h"
#include "app/ui/kit/PlainTextButton.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <memory>
#include <utility>

namespace {

// Looks text up under the ScreenPreview context, so a string passed here needs its translation
// filed there; without one the source text comes back unchanged.
QString tr(const char *text)
{
    return QCoreApplication::translate("ScreenPreview", text);
}

const char *fieldStyle = "QLineEdit { background: rgba(255,255,255,0.07); border: 1px solid rgba(255,255,255,0.1);"
                         " border-radius: 12px; padding: 8px 12px; color: white; }";

// The width of each slot beside a slider's track.
constexpr int sliderSlotWidth = 18;
// The read-out is 26 wider than a slot (44 − 18), and slider() adds that difference after its own
// track to stay aligned with offsetRow().
constexpr int offsetValueWidth = 44;

// A reset icon shows only while its value is changed: its room stays when it hides, so the slider
// beside it keeps its length and the knob stays under the pointer.
void keepRoomWhenHidden(QWidget *widget)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

// Which screen, language and device the inspector edits.
QString selectionOf(const ScreenPreview &model)
{
    // The separators keep the parts from running together, and a missing slot leaves the last part
    // empty, so two selections compare equal just when index, locale and slot all match.
    return QString::number(model.screenIndex()) + u'|' + model.locale().rawValue + u'|'
        + model.selectedSlotID().value_or(QString());
}

} // namespace

// MARK: FieldLabel

FieldLabel::FieldLabel(const QString &label, QWidget *content, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_label = KitLabels::make(label, TextStyle::caption, BrandPalette::textSecondary, QFont::Bold, this);
    column->addWidget(m_label);
    // Adding the content to this layout also makes it a child of the label, so hiding the
    // FieldLabel hides caption and control together. A null content leaves the caption alone.
    if (content)
        column->addWidget(content);
}

// Safe to call on every refresh: an unchanged caption is left alone.
void FieldLabel::setLabel(const QString &label)
{
    if (m_label->text() != label)
        m_label->setText(label);
}

QString FieldLabel::label() const
{
    return m_label->text();
}

// MARK: InspectorRows

InspectorRows::InspectorRows(
    ScreenPreview *model, QVBoxLayout *layout, QWidget *host, QList<std::function<void()>> *syncs)
    : m_model(model)
    , m_layout(layout)
    , m_host(host)
    , m_syncs(syncs)
{ }

// Appends the widget to the panel in call order. A visible predicate is evaluated again on every
// run of the updaters; without one, this method registers nothing and the widget's visibility is
// left as it is.
QWidget *InspectorRows::add(QWidget *widget, std::function<bool()> visible, Qt::Alignment alignment)
{
    m_layout->addWidget(widget, 0, alignment);
    if (visible)
        sync([widget, visible] { widget->setVisible(visible()); });
    return widget;
}

// Only stores the update, it does not run it. Updaters such as the one in text() hold plain widget
// pointers, so the list must not be run once those widgets are gone.
void InspectorRows::sync(std::function<void()> update)
{
    m_syncs->append(std::move(update));
}

// The label is made empty and gets its words from the first run of its updater, which is
// registered before the visibility one, so a label about to appear already has its new text.
QLabel *InspectorRows::text(std::function<QString()> text, TextStyle style, const QColor &color, bool bold,
    bool wrapping, std::function<bool()> visible)
{
    auto *label = wrapping ? KitLabels::wrapping(QString(), style, color, bold ? std::optional(QFont::Bold) : std::nullopt, m_host)
                           : KitLabels::make(QString(), style, color, bold ? std::optional(QFont::Bold) : std::nullopt, m_host);
    sync([label, text] {
        const QString t = text();
        if (label->text() != t)
            label->setText(t);
    });
    add(label, std::move(visible));
    return label;
}

// The text is fixed when the row is built; only its visibility can follow the model.
QLabel *InspectorRows::note(const QString &text, const QColor &color, std::function<bool()> visible)
{
    auto *label = KitLabels::wrapping(text, TextStyle::caption2, color, std::nullopt, m_host);
    add(label, std::move(visible));
    return label;
}

// Makes a slider bound to one style value but does not place it: slider() and offsetRow() put it
// in their own row. A whole drag becomes one undo step, opened on press and closed on release.
PassthroughSlider *InspectorRows::bareSlider(
    double lower, double upper, double step, StyleRead read, StyleWrite write, const QString &undoText)
{
    auto *slider = new PassthroughSlider(lower, upper, step, m_host);
    ScreenPreview *model = m_model;
    // The drag's state lives beside the slider: when the slider goes away mid-drag (a panel
    // rebuilt), its undo step is still closed.
    auto down = std::make_shared<bool>(false);
    QObject::connect(slider, &QSlider::sliderPressed, slider, [model, undoText, down] {
        *down = true;
        model->beginEdit(undoText);
    });
    QObject::connect(slider, &QSlider::sliderReleased, slider, [model, down] {
        // Exchanging the flag pairs each endEdit with one beginEdit: after a normal release the
        // flag is false, so the later destruction of the slider does not close a step a second
        // time.
        if (std::exchange(*down, false))
            model->endEdit();
    });
    // The model is the receiver here, so the connection goes away with the model and endEdit is
    // not called on one that no longer exists.
    QObject::connect(slider, &QObject::destroyed, model, [model, down] {
        if (std::exchange(*down, false))
            model->endEdit();
    });
    QObject::connect(slider, &PassthroughSlider::valueEdited, slider, [model, write](double value) {
        model->editStyle([&](TemplateOverrides &style) { write(style, value); });
    });
    // The updater stays in the list after offsetRow() swaps its slider for another, so it checks
    // the guarded pointer and does nothing once the slider is deleted.
    sync([guard = QPointer<PassthroughSlider>(slider), model, read] {
        if (!guard)
            return;
        const QSignalBlocker block(guard);
        guard->setValue(read(model->currentStyle()));
    });
    return slider;
}

// Builds a captioned slider whose caption shows the current value. The reset icon is made only
// when the description has a neutral value.
QWidget *InspectorRows::slider(const Slider &s)
{
    auto *row = new QWidget(m_host);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    // Every slider row keeps the same slots around its track (a leading and a trailing symbol and
    // a reset icon), filled or blank, so the tracks of a panel start and end at one x.
    auto slot = [row, line](const QString &symbol) {
        QWidget *held = symbol.isEmpty() ? new QWidget(row) : new SymbolIcon(symbol, BrandPalette::textSecondary, 12, row);
        held->setFixedWidth(sliderSlotWidth);
        line->addWidget(held);
    };
    slot(s.leadingSymbol);
    auto *slider = bareSlider(s.lower, s.upper, s.step, s.read, s.write, s.caption ? s.caption(0) : s.name);
    slider->setObjectName(s.name);
    slider->setAccessibleName(s.name);
    line->addWidget(slider, 1);
    // The tracks end where an offset row's track ends, before its read-out (wider than a slot).
    line->addSpacing(offsetValueWidth - sliderSlotWidth);
    slot(s.trailingSymbol);
    // A blank slot takes the place of the missing reset icon, so this track is as long as one that
    // has it.
    if (!s.neutral)
        slot(QString());
    if (s.neutral) {
        auto *reset = new IconButton(QStringLiteral("arrow.uturn.backward.circle"), s.resetHelp, 18, 12, row);
        reset->setObjectName(s.name + QStringLiteral("Reset"));
        reset->setFixedWidth(sliderSlotWidth);
        keepRoomWhenHidden(reset);
        line->addWidget(reset);
        ScreenPreview *model = m_model;
        const double neutral = *s.neutral;
        auto write = s.write;
        QObject::connect(reset, &QAbstractButton::clicked, reset, [model, write, neutral] {
            model->editStyle([&](TemplateOverrides &style) { write(style, neutral); });
        });
        // The icon depends on the stored value, not the one read for the slider. With a neutral of
        // 1, a stored 1.2 shows it, while a stored 1 or nothing stored hides it. Without a stored
        // function it stays hidden.
        auto stored = s.stored;
        sync([reset, model, stored, neutral] {
            const auto value = stored ? stored(model->currentStyle()) : std::nullopt;
            reset->setVisible(value && *value != neutral);
        });
    }
    // The caption is empty until the updater below formats the value just read from the style.
    auto *field = new FieldLabel(QString(), row, m_host);
    field->setObjectName(s.name + QStringLiteral("Field"));
    ScreenPreview *model = m_model;
    auto caption = s.caption;
    auto read = s.read;
    sync([field, model, caption, read] { field->setLabel(caption(read(model->currentStyle()))); });
    add(field, s.visible);
    return field;
}

// The read and write functions translate between a style and a position in labels, so the order of
// labels must match what they expect.
QWidget *InspectorRows::segments(const QString &name, const QString &caption, const QStringList &labels,
    std::function<int(const TemplateOverrides &)> read, std::function<void(TemplateOverrides &, int)> write,
    std::function<bool()> visible)
{
    auto *picker = new SegmentedPicker(labels, m_host);
    picker->setObjectName(name);
    ScreenPreview *model = m_model;
    QObject::connect(picker, &SegmentedPicker::chosen, picker, [model, write](int index) {
        model->editStyle([&](TemplateOverrides &style) { write(style, index); });
    });
    sync([picker, model, read] { picker->setSelected(read(model->currentStyle())); });
    // The outermost widget is what gets placed, hidden and returned; with an empty caption that is
    // the picker itself.
    QWidget *shown = caption.isEmpty() ? static_cast<QWidget *>(picker) : new FieldLabel(caption, picker, m_host);
    add(shown, std::move(visible));
    return shown;
}

// Unlike the style rows, read and write take no style: the caller's functions decide where the
// choice lives and how it is saved.
QWidget *InspectorRows::menu(const QString &name, const QString &caption, const QStringList &labels,
    std::function<int()> read, std::function<void(int)> write, std::function<bool()> visible)
{
    auto *box = new QComboBox(m_host);
    box->setObjectName(name);
    box->setAccessibleName(caption.isEmpty() ? name : caption);
    box->addItems(labels);
    // The activated signal comes only from the user's choice, not from setCurrentIndex, and it
    // also comes when the same entry is picked again, so write must accept an unchanged index.
    QObject::connect(box, &QComboBox::activated, box, [write](int index) { write(index); });
    sync([box, read] {
        const QSignalBlocker block(box);
        // An index of −1 from read leaves the box with no entry selected.
        box->setCurrentIndex(read());
    });
    QWidget *shown = caption.isEmpty() ? static_cast<QWidget *>(box) : new FieldLabel(caption, box, m_host);
    add(shown, std::move(visible));
    return shown;
}

// The name identifies the switch, while the returned widget is the whole row, so hiding it takes
// the title along. The help text is set on both, to show over the title as well.
QWidget *InspectorRows::toggle(const QString &name, const QString &title, const QString &help,
    std::function<bool(const TemplateOverrides &)> read, std::function<void(TemplateOverrides &, bool)> write,
    std::function<bool()> visible)
{
    auto *row = new QWidget(m_host);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *toggle = new BrandSwitch(row);
    toggle->setObjectName(name);
    toggle->setAccessibleName(title);
    toggle->setToolTip(help);
    line->addWidget(toggle);
    line->addWidget(KitLabels::make(title, TextStyle::callout, BrandPalette::textPrimary, std::nullopt, row), 1);
    row->setToolTip(help);
    ScreenPreview *model = m_model;
    QObject::connect(toggle, &QAbstractButton::toggled, toggle, [model, write](bool on) {
        model->editStyle([&](TemplateOverrides &style) { write(style, on); });
    });
    sync([toggle, model, read] {
        // The toggled signal is also sent when code changes the state, so without the block
        // switching to a screen with another value would write an edit back into the style.
        const QSignalBlocker block(toggle);
        toggle->setChecked(read(model->currentStyle()));
    });
    add(row, std::move(visible));
    return row;
}

// The field function must return a reference into the style it is given, since one function serves
// to store, clear and test the colour. The shown function supplies the colour to display,
// including when nothing is stored.
QWidget *InspectorRows::colour(const QString &name, const QString &title,
    std::function<std::optional<QString> &(TemplateOverrides &)> field,
    std::function<QColor(const TemplateOverrides &)> shown, std::function<bool()> visible)
{
    auto *row = new QWidget(m_host);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *well = new ColorWell(title, row);
    well->setObjectName(name);
    auto *reset = new PlainTextButton(tr("Reset"), TextStyle::caption2, BrandPalette::brandViolet, std::nullopt, row);
    reset->setObjectName(name + QStringLiteral("Reset"));
    line->addWidget(well);
    line->addWidget(reset);
    line->addStretch(1);
    ScreenPreview *model = m_model;
    QObject::connect(well, &ColorWell::colorPicked, well, [model, field](const QColor &color) {
        // Opacity is fixed at 1, so any transparency in the picked colour is dropped before it is
        // stored as a hex string.
        const Color c {color.redF(), color.greenF(), color.blueF(), 1};
        model->editStyle([&](TemplateOverrides &style) { field(style) = c.hexString(); });
    });
    // Resetting empties the optional instead of storing a default colour, so the well falls back
    // to what shown gives for an unset field and the link hides.
    QObject::connect(reset, &QAbstractButton::clicked, reset,
        [model, field] { model->editStyle([&](TemplateOverrides &style) { field(style).reset(); }); });
    sync([well, reset, model, field, shown] {
        // A modifiable copy is needed because field takes a non-const style; nothing here changes
        // the model.
        TemplateOverrides style = model->currentStyle();
        well->setColor(shown(style));
        reset->setVisible(field(style).has_value());
    });
    add(row, std::move(visible));
    return row;
}

// A maxWidth of 0 or less sets no limit. With place false the caller must put the field in a
// layout itself and visible is not used, but the field is still kept up to date.
QWidget *InspectorRows::textField(const QString &name, const QString &placeholder, std::function<QString()> read,
    std::function<void(const QString &)> write, std::function<bool()> visible, int maxWidth, bool place)
{
    auto *edit = new QLineEdit(m_host);
    edit->setObjectName(name);
    edit->setAccessibleName(placeholder);
    edit->setPlaceholderText(placeholder);
    edit->setStyleSheet(QString::fromLatin1(fieldStyle));
    if (maxWidth > 0)
        edit->setMaximumWidth(maxWidth);
    // The stored text may differ from the typed one by trimming: right after the field's own edit,
    // and while it keeps the focus, the field keeps what is typed. Any other change (another
    // screen, language or device chosen, an undo, an AI fill) shows the stored text, focused or
    // not, so the next keystroke never carries one screen's text into another.
    struct Typing
    {
        bool writing = false;
        std::optional<std::pair<QString, QString>> own; // what the last edit stored, and where
    };
    auto typing = std::make_shared<Typing>();
    ScreenPreview *model = m_model;
    QObject::connect(edit, &QLineEdit::textEdited, edit, [write, read, model, typing](const QString &text) {
        // The flag makes the updater skip this field if write causes the updaters to run before it
        // returns, when own does not yet describe the new edit.
        typing->writing = true;
        write(text);
        typing->writing = false;
        // Reading back records what was really stored. If "Hi " is stored as "Hi", own holds "Hi"
        // with the current selection, so the focused field keeps its space and the user can type
        // the next word.
        typing->own = std::pair(read(), selectionOf(*model));
    });
    sync([edit, read, model, typing] {
        if (typing->writing)
            return;
        const QString text = read();
        // Both text and selection must match: another screen with the same stored text still
        // counts as an outside change. Once focus is lost, the next run shows the stored form.
        if (edit->hasFocus() && typing->own == std::pair(text, selectionOf(*model)))
            return;
        typing->own.reset();
        // Setting the text moves the cursor to the end and clears the field's own undo history, so
        // it is done only when the text differs.
        if (edit->text() != text) {
            const QSignalBlocker block(edit);
            edit->setText(text);
        }
    });
    if (place)
        add(edit, std::move(visible));
    return edit;
}

// Builds one axis of the device offset: icon, slider, signed percentage and reset. The style
// values are fractions, so a step of 0.005 is half a percent.
QWidget *InspectorRows::offsetRow(
    const QString &name, const QString &symbol, const QString &axis, StyleRead read, StyleWrite write)
{
    auto *row = new QWidget(m_host);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto *icon = new SymbolIcon(symbol, BrandPalette::textSecondary, 12, row);
    icon->setFixedWidth(18);
    line->addWidget(icon);
    // The range follows the zoom (at least ±1), so a close-up can be moved over the whole device;
    // the slider is made anew when the bound changes.
    auto slider = std::make_shared<QPointer<PassthroughSlider>>();
    auto makeSlider = [this, name, read, write, line, slider](double bound) {
        auto *made = bareSlider(-bound, bound, 0.005, read, write, tr("Offset"));
        made->setObjectName(name);
        made->setAccessibleName(name);
        if (*slider) {
            // Replacing in the layout keeps the old slider's position and stretch, so the new one
            // fills the same track between the icon and the read-out.
            line->replaceWidget(*slider, made);
            (*slider)->deleteLater();
        } else {
            line->addWidget(made, 1);
        }
        *slider = made;
    };
    // The larger of zoom and 1 is the bound: a zoom of 2.5 gives −2.5 to 2.5, while 0.5 still
    // gives −1 to 1.
    makeSlider(std::max(m_model->currentStyle().deviceZoom(), 1.0));
    auto *value = new QLabel(row);
    KitLabels::setUp(value, TextStyle::caption, BrandPalette::textSecondary);
    value->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
    value->setFixedWidth(offsetValueWidth);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(value);
    // The axis name is joined to the translated prefix as it stands, so the caller must pass it
    // already translated.
    auto *reset = new IconButton(QStringLiteral("arrow.uturn.backward.circle"), tr("Reset ") + axis, 18, 12, row);
    reset->setObjectName(name + QStringLiteral("Reset"));
    reset->setFixedWidth(sliderSlotWidth);
    keepRoomWhenHidden(reset);
    line->addWidget(reset);
    ScreenPreview *model = m_model;
    QObject::connect(reset, &QAbstractButton::clicked, reset, [model, write] {
        model->editStyle([&](TemplateOverrides &style) { write(style, 0); });
    });
    sync([model, read, value, reset, slider, makeSlider] {
        const TemplateOverrides style = model->currentStyle();
        const double bound = std::max(style.deviceZoom(), 1.0);
        if (*slider && (*slider)->upper() != bound)
            makeSlider(bound);
        const double v = read(style);
        value->setText(ScreenPreview::signedPercent(v));
        // Zero is the neutral offset and is compared exactly, so even a tiny remaining offset
        // keeps the reset icon on show.
        reset->setVisible(v != 0);
    });
    add(row);
    return row;
}

// Takes a fraction and scales it by 100 before truncating: a value of 0.5 is captioned with 50%.
QString InspectorRows::percentCaption(const QString &label, double value)
{
    return label + QStringLiteral(" — ") + QString::number(ScreenPreview::truncated(value * 100)) + u'%';
}

// Takes the value in degrees already, with no scaling: 45 is captioned with 45°.
QString InspectorRows::degreesCaption(const QString &label, double value)
{
    return label + QStringLiteral(" — ") + QString::number(ScreenPreview::truncated(value)) + QStringLiteral("°");
}
