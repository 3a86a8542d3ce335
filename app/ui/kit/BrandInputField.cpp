/*
 * Wraps a frameless QLineEdit in a painted rounded field, with optional icons to reveal and to
 * paste. The text lives in the line edit; typing and pasting both leave through textEdited, while
 * setText changes it silently. The paste button reads the clipboard, hands the text on by signal
 * and shows a check mark until its clock's wait ends. The field watches the edit's focus events to
 * repaint its outline.
 */
#include "app/ui/kit/BrandInputField.h"

#include "app/compose/ContinuousCorners.h"
#include "app/core/Clock.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/Clipboard.h"
#include "app/ui/kit/TextStyle.h"

#include <QCoroTask>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <algorithm>

// A null clock falls back to the system one, so m_clock can be used in paste without a check.
PasteIconButton::PasteIconButton(std::shared_ptr<Clock> clock, QWidget *parent)
    : IconButton(QStringLiteral("doc.on.clipboard"), tr("Paste from clipboard"), 24, 14, parent)
    , m_clock(clock ? std::move(clock) : Clock::system())
{
    setObjectName(QStringLiteral("pasteButton"));
    connect(this, &QAbstractButton::clicked, this, &PasteIconButton::paste);
}

// With no text on the clipboard, or an empty one, it returns false: nothing is emitted and the
// symbol stays.
bool PasteIconButton::paste()
{
    const std::optional<QString> text = Clipboard::text();
    if (!text || text->isEmpty())
        return false;
    Q_EMIT pasted(*text);
    setPasted(true);
    // Every paste starts its own wait; the first to end puts the clipboard symbol back, so a
    // second paste does not lengthen the check mark.
    QCoro::connect(m_clock->sleep(checkMarkTime), this, [this] { setPasted(false); });
    return true;
}

void PasteIconButton::setPasted(bool pasted)
{
    m_pasted = pasted;
    setSymbol(pasted ? QStringLiteral("checkmark") : QStringLiteral("doc.on.clipboard"));
    setColor(pasted ? BrandPalette::systemGreen : BrandPalette::textSecondary);
}

BrandInputField::BrandInputField(const QString &placeholder, Options options, QWidget *parent, std::shared_ptr<Clock> clock)
    : QWidget(parent)
    , m_options(options)
    , m_edit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("brandInputField"));
    // One line of text: as tall as its text and padding, never stretched by a taller neighbour.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    m_edit->setObjectName(QStringLiteral("brandInputFieldEdit"));
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setAccessibleName(placeholder);
    m_edit->setFont(TextStyles::font(TextStyle::body, std::nullopt, options.monospaced));
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, BrandPalette::textPrimary);
    palette.setColor(QPalette::PlaceholderText, BrandPalette::textTertiary);
    m_edit->setPalette(palette);
    m_edit->setAutoFillBackground(false);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    row->addWidget(m_edit, 1);
    // Focus given to the field goes to the edit, so the outline has to follow the edit's focus and
    // not the field's own.
    setFocusProxy(m_edit);
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textEdited, this, &BrandInputField::textEdited);
    connect(m_edit, &QLineEdit::returnPressed, this, &BrandInputField::submitted);

    if (options.secret) {
        m_reveal = new IconButton(QStringLiteral("eye"), tr("Reveal"), 24, 15, this);
        m_reveal->setObjectName(QStringLiteral("revealButton"));
        connect(m_reveal, &QAbstractButton::clicked, this, [this] { setRevealed(!m_revealed); });
        row->addWidget(m_reveal);
    }
    if (options.paste) {
        m_paste = new PasteIconButton(std::move(clock), this);
        connect(m_paste, &PasteIconButton::pasted, this, [this](const QString &text) {
            // QLineEdit does not emit textEdited for setText, so the signal is sent by hand to
            // make a paste reach listeners as typing does.
            m_edit->setText(text);
            Q_EMIT textEdited(text);
        });
        row->addWidget(m_paste);
    }
    // The icons take their room from the padding, so a field with them is as tall as one without.
    const int plain = m_edit->sizeHint().height();
    int tallest = plain;
    for (const QWidget *icon : {static_cast<QWidget *>(m_reveal), static_cast<QWidget *>(m_paste)}) {
        if (icon)
            tallest = std::max(tallest, icon->sizeHint().height());
    }
    // With an edit 20 high and an icon 24 high, extra is 4 and both margins drop to 8, for a total
    // of 40 with or without the icon. An odd extra of 5 splits into 2 above and 3 below. The cap
    // of 20 keeps the margins from going below 0.
    const int extra = std::min(tallest - plain, 20);
    row->setContentsMargins(12, 10 - extra / 2, 12, 10 - (extra - extra / 2));
    // Sets the first echo mode; without it a secret field would start out readable.
    syncReveal();
}

QString BrandInputField::text() const
{
    return m_edit->text();
}

void BrandInputField::setText(const QString &text)
{
    // Setting the same text again would move the cursor to the end and drop the selection, so it
    // is skipped.
    if (m_edit->text() == text)
        return;
    const QSignalBlocker block(m_edit);
    m_edit->setText(text);
}

void BrandInputField::setRevealed(bool revealed)
{
    m_revealed = revealed;
    syncReveal();
}

void BrandInputField::syncReveal()
{
    // The text lives in the field either way; only how it is shown changes.
    const bool hidden = m_options.secret && !m_revealed;
    // A field without the secret option stays readable whatever setRevealed is given.
    m_edit->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    if (m_reveal) {
        m_reveal->setSymbol(m_revealed ? QStringLiteral("eye.slash") : QStringLiteral("eye"));
        m_reveal->setLabel(m_revealed ? tr("Hide") : tr("Reveal"));
    }
}

void BrandInputField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved in by half the pen's width, so the outline is not cut off at the widget's edge.
    const QPainterPath shape = ContinuousCorners::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
    painter.fillPath(shape, BrandPalette::lavenderEdge);
    const bool focused = m_edit->hasFocus();
    painter.setPen(QPen(focused ? BrandPalette::withOpacity(BrandPalette::brandViolet, 0.7) : BrandPalette::glassStroke, 1));
    painter.drawPath(shape);
}

void BrandInputField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

bool BrandInputField::eventFilter(QObject *watched, QEvent *event)
{
    // The outline follows the keyboard focus.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}
