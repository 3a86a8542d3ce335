/*
 * Draws one editable per-language text row and the small link capsule in its header. A complete
 * set of inputs arrives through the constructor or setInput, and sync pushes it into the child
 * widgets. Typing runs the other way: the edit handler stores the new text in m_input, hands the
 * texts to the write callback and calls sync again. Both directions share m_input, so it must hold
 * the new state before sync runs. The static functions hold the rules for limits, counting,
 * removal and fallback, and need no widget.
 */
#include "app/ui/releases/ReleaseFieldRow.h"

#include "app/compose/ContinuousCorners.h"
#include "app/compose/SymbolCatalog.h"
#include "app/model/LanguageNames.h"
#include "app/release/ReleaseText.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/FocusRing.h"
#include "app/ui/kit/GlassEditor.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/SymbolLabel.h"
#include "app/ui/kit/TextStyle.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <cmath>

// --- DeviceLinkChip ------------------------------------------------------------------------------

DeviceLinkChip::DeviceLinkChip(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("deviceLinkChip"));
    setCursor(Qt::PointingHandCursor);
    setFont(TextStyles::font(TextStyle::caption2, QFont::DemiBold));
    // Fixed in both directions, so the layout gives the chip exactly its sizeHint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &DeviceLinkChip::pressed);
}

void DeviceLinkChip::setLink(const DeviceLink &link)
{
    m_link = link;
    setToolTip(link.help);
    setAccessibleName(word());
    // The word and the chevron change the width, so the layout has to ask for sizeHint again; a
    // repaint alone would draw the new word in the old width.
    updateGeometry();
    update();
}

QString DeviceLinkChip::word() const
{
    return m_link.linked ? tr("Linked") : tr("Not linked");
}

QSize DeviceLinkChip::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const int chevron = m_link.others ? 4 + 7 : 0;
    // Left margin 8, glyph 10, gap 4, word, optional gap and chevron (11), right margin 8. A word
    // 40.2 wide rounds up to 41 and gives 71, or 82 with the chevron. paintEvent steps through the
    // same numbers, so change both together.
    return {int(std::ceil(metrics.horizontalAdvance(word()))) + 8 + 10 + 4 + chevron + 8,
        int(std::ceil(metrics.height())) + 6};
}

void DeviceLinkChip::pressed()
{
    // Without a list of other devices the click is a plain toggle; an empty callback makes it do
    // nothing.
    if (!m_link.others) {
        if (m_link.toggle)
            m_link.toggle();
        return;
    }
    auto *menu = new QMenu(this);
    // popup returns at once, so the menu lives on the heap and deletes itself on closing;
    // otherwise each click would leave another one under the chip.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const DeviceLink::Other &other : *m_link.others) {
        QAction *action = menu->addAction(::title(other.device));
        action->setCheckable(true);
        // Set before the connection below, so showing the present state does not count as a switch
        // by the user.
        action->setChecked(other.linked);
        // Copied for the lambda, because the menu outlives this call and setLink may replace
        // m_link while it is open.
        const auto setOther = m_link.setOther;
        const AppleDevice device = other.device;
        connect(action, &QAction::toggled, menu, [setOther, device](bool on) {
            if (setOther)
                setOther(device, on);
        });
    }
    menu->popup(mapToGlobal(QPoint(0, height())));
}

void DeviceLinkChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool linked = m_link.linked;
    const QColor text = linked ? BrandPalette::textTertiary : BrandPalette::brandViolet;
    const QColor fill = linked ? BrandPalette::glassFill : BrandPalette::withOpacity(BrandPalette::brandViolet, 0.16);
    const QColor edge = linked ? BrandPalette::glassStroke : BrandPalette::withOpacity(BrandPalette::brandViolet, 0.5);
    // Inset by half a pixel so that the 1 pixel outline, centred on the path, stays inside the
    // widget.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = ContinuousCorners::capsule(capsule);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(edge, 1));
    painter.drawPath(shape);
    const double glyph = 10;
    double x = 8;
    SymbolCatalog::paint(painter, linked ? u"link" : u"arrow.triangle.branch",
        QRectF(x, (height() - glyph) / 2.0, glyph, glyph), text);
    x += glyph + 4;
    painter.setFont(font());
    painter.setPen(text);
    const double wordWidth = QFontMetricsF(font()).horizontalAdvance(word());
    painter.drawText(QRectF(x, 0, wordWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, word());
    if (m_link.others) {
        x += wordWidth + 4;
        SymbolCatalog::paint(painter, u"chevron.down", QRectF(x, (height() - 7) / 2.0, 7, 7), text);
    }
    if (hasFocus())
        FocusRing::paint(painter, shape);
}

// --- ReleaseFieldRow -----------------------------------------------------------------------------

QString ReleaseFieldRow::title(ReleaseField field)
{
    return ReleaseEditor::fieldTitle(field);
}

int ReleaseFieldRow::limit(ReleaseField field)
{
    // The promotional limit is written here as a number; What's New takes its limit from the
    // shared constant.
    return field == ReleaseField::whatsNew ? ReleaseText::whatsNewCharacters : 170;
}

int ReleaseFieldRow::characterCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    // Each step moves to the end of the next cluster until -1. An "e" with a separate combining
    // accent followed by "x" is three QChars but counts as 2.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString ReleaseFieldRow::counterText(const QString &text, ReleaseField field)
{
    return QStringLiteral("%1 / %2").arg(characterCount(text)).arg(limit(field));
}

bool ReleaseFieldRow::overLimit(const QString &text, ReleaseField field)
{
    // Reaching the limit exactly is allowed: with a limit of 170, 170 characters pass and 171 do
    // not.
    return characterCount(text) > limit(field);
}

LocaleTexts ReleaseFieldRow::written(LocaleTexts texts, const LocaleCode &locale, const QString &text)
{
    // Removing the key, rather than storing an empty string, is what lets fallbackLine recognise
    // an empty language through contains. The map is a by-value copy, so the caller's own stays as
    // it was.
    if (text.isEmpty())
        texts.remove(locale);
    else
        texts.insert(locale, text);
    return texts;
}

std::optional<QString> ReleaseFieldRow::fallbackLine(
    const LocaleTexts &texts, const LocaleCode &locale, const LocaleCode &defaultLocale)
{
    // With German as default and only German written, French gets the line and German does not. If
    // German is empty too, there is nothing to fall back to and neither gets it.
    if (texts.contains(locale) || locale == defaultLocale || texts.value(defaultLocale).isEmpty())
        return std::nullopt;
    return tr("Empty. Falls back to %1 at upload.").arg(LanguageNames::systemLanguageName(defaultLocale));
}

bool ReleaseFieldRow::inputEnabled(const std::optional<DeviceLink> &link)
{
    // Only a linked device without a menu is locked. No link at all, an unlinked device, or a chip
    // with a menu leaves the text editable.
    return !(link && !link->others && link->linked);
}

ReleaseFieldRow::ReleaseFieldRow(Input input, std::function<void(const LocaleTexts &)> write, QWidget *parent)
    : QWidget(parent)
    , m_input(std::move(input))
    , m_write(std::move(write))
{
    setObjectName(QStringLiteral("releaseFieldRow.") + rawValue(m_input.field));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    m_title = KitLabels::make(title(m_input.field), TextStyle::callout, BrandPalette::textPrimary, QFont::Bold, this);
    header->addWidget(m_title);
    m_chip = new DeviceLinkChip(this);
    header->addWidget(m_chip);
    header->addStretch(1);
    m_counter = KitLabels::make(QString(), TextStyle::caption2, BrandPalette::textSecondary, std::nullopt, this);
    m_counter->setObjectName(QStringLiteral("counter"));
    m_counter->setFont(TextStyles::font(TextStyle::caption2, std::nullopt, true));
    header->addWidget(m_counter);
    column->addLayout(header);

    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("text"));
    m_editor->setAccessibleName(title(m_input.field));
    m_editor->setTabChangesFocus(true);
    TextStyles::apply(m_editor, TextStyle::body);
    GlassEditor::clearBackground(m_editor);
    m_well = new GlassEditor(m_editor, std::nullopt, 12, this);
    column->addWidget(m_well);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_editor->toPlainText();
        // Stops when the editor already matches the stored text, so a signal without a real change
        // writes nothing.
        if (text == m_input.text.value(m_input.locale))
            return;
        // Stored before the callback runs: if the callback leads to setInput with the same text,
        // sync finds the editor matching and leaves the cursor alone.
        m_input.text = written(m_input.text, m_input.locale, text);
        if (m_write)
            m_write(m_input.text);
        // Refreshes the counter and the fallback line, for example when the last character of a
        // language is deleted.
        sync();
    });

    m_hint = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this);
    m_hint->setObjectName(QStringLiteral("hint"));
    column->addWidget(m_hint);
    m_note = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this);
    m_note->setObjectName(QStringLiteral("linkNote"));
    column->addWidget(m_note);
    m_fallback = new SymbolLabel(QStringLiteral("globe"), QString(), TextStyle::caption, BrandPalette::textSecondary,
        std::nullopt, this);
    m_fallback->setObjectName(QStringLiteral("fallback"));
    column->addWidget(m_fallback);
    // Has to come last, since sync touches every child widget created above.
    sync();
}

void ReleaseFieldRow::setInput(Input input)
{
    m_input = std::move(input);
    sync();
}

void ReleaseFieldRow::sync()
{
    const QString text = m_input.text.value(m_input.locale);
    // Setting even an identical text would reset the cursor and the undo history, so typing must
    // not reach this branch.
    if (m_editor->toPlainText() != text) {
        // Keeps a text set from outside from running through the edit handler and being written
        // back as if typed.
        const QSignalBlocker block(m_editor);
        m_editor->setPlainText(text);
        // Replaced from outside (another language, undo, a copy): go on typing at its end.
        m_editor->moveCursor(QTextCursor::End);
    }
    // Despite its name, minHeight is the exact height; longer text scrolls inside the editor.
    m_editor->setFixedHeight(m_input.minHeight);
    m_chip->setVisible(m_input.deviceLink.has_value());
    if (m_input.deviceLink)
        m_chip->setLink(*m_input.deviceLink);
    m_counter->setVisible(m_input.applePlatforms);
    m_counter->setText(counterText(text, m_input.field));
    KitLabels::setColor(m_counter, overLimit(text, m_input.field) ? BrandPalette::systemRed : BrandPalette::textSecondary);
    const bool enabled = inputEnabled(m_input.deviceLink);
    m_editor->setReadOnly(!enabled);
    m_editor->setEnabled(enabled);
    if (!enabled) {
        // Gives null when the well has no effect yet; an existing one is reused on later syncs.
        auto *dim = qobject_cast<QGraphicsOpacityEffect *>(m_well->graphicsEffect());
        if (!dim) {
            dim = new QGraphicsOpacityEffect(m_well);
            m_well->setGraphicsEffect(dim);
        }
        dim->setOpacity(0.6);
    } else if (m_well->graphicsEffect()) {
        // The widget owns its effect, so passing null also deletes it and the well paints at full
        // strength again.
        m_well->setGraphicsEffect(nullptr);
    }
    m_hint->setVisible(m_input.hint.has_value());
    m_hint->setText(m_input.hint.value_or(QString()));
    m_note->setVisible(m_input.deviceLink.has_value());
    m_note->setText(m_input.deviceLink ? m_input.deviceLink->note : QString());
    const auto fallback = fallbackLine(m_input.text, m_input.locale, m_input.defaultLocale);
    m_fallback->setVisible(fallback.has_value());
    m_fallback->setText(fallback.value_or(QString()));
}
