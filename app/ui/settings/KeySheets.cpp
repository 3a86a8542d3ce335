/*
 * Builds the two password sheets for store keys: one sets a password during export, the other asks
 * for it during import. Neither does any key work: typed text is copied into a member, and the
 * action button hands it to a callback given at construction. The owner then answers through
 * setWorking and setError. In both sheets, sync derives the enabled buttons and the spinner from
 * the stored text and the working flag, so it has to run after a change to either.
 */
#include "app/ui/settings/KeySheets.h"

#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace {

// The shared frame of both key sheets: 460 wide on the window background, a header row with a
// symbol and a title, the explanation, then the caller's content.
struct KeySheetFrame
{
    // The frame is only a builder on the constructor's stack. The layout belongs to the sheet, so
    // it lives on after the frame is gone.
    KeySheetFrame(QWidget *sheet, const QString &symbol, const QColor &symbolColor, const QString &title,
        const QString &text)
    {
        sheet->setFixedWidth(460);
        column = new QVBoxLayout(sheet);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        auto *header = new QHBoxLayout();
        header->setSpacing(8);
        header->addWidget(new SymbolIcon(symbol, symbolColor, 18, sheet));
        header->addWidget(KitLabels::make(title, TextStyle::headline, BrandPalette::textPrimary, std::nullopt, sheet));
        header->addStretch(1);
        column->addLayout(header);
        column->addWidget(KitLabels::wrapping(text, TextStyle::callout, BrandPalette::textSecondary, std::nullopt, sheet));
    }
    QVBoxLayout *column;
};

// The button row: the cancel-like button (Escape), a spacer, a spinner while working, the action.
QHBoxLayout *buttonRow(QPushButton *skip, Spinner *spinner, QPushButton *action)
{
    // The row starts without a parent. The caller must add it to a layout, which then takes
    // ownership of it.
    auto *row = new QHBoxLayout();
    row->addWidget(skip);
    row->addStretch(1);
    row->addWidget(spinner);
    row->addWidget(action);
    return row;
}

// The placeholder doubles as the accessible name, so a screen reader can still name the field once
// typed text has replaced the placeholder.
BrandInputField *passwordInput(const QString &placeholder, const QString &name, QWidget *parent)
{
    auto *field = new BrandInputField(placeholder, {true, false, false}, parent);
    field->setObjectName(name);
    field->lineEdit()->setAccessibleName(placeholder);
    return field;
}

} // namespace

// --- AddKeysSheet ---------------------------------------------------------------------------------

AddKeysSheet::AddKeysSheet(std::function<void(const QString &)> onAdd, std::function<void()> onSkip, QWidget *parent)
    : QWidget(parent)
    , m_onAdd(std::move(onAdd))
    , m_onSkip(std::move(onSkip))
{
    setObjectName(QStringLiteral("addKeysSheet"));
    KeySheetFrame frame(this, QStringLiteral("checkmark.circle.fill"), BrandPalette::systemGreen,
        tr("Your projects are exported"),
        tr("Want your store keys and tokens in this export too? They are locked with a password, so a new device is "
           "ready to publish straight away."));
    auto *group = new QVBoxLayout();
    group->setSpacing(6);
    m_password = passwordInput(tr("Password, at least 8 characters"), QStringLiteral("password"), this);
    m_confirmation = passwordInput(tr("Type it again"), QStringLiteral("confirmation"), this);
    m_note = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textTertiary, std::nullopt, this);
    m_note->setObjectName(QStringLiteral("note"));
    group->addWidget(m_password);
    group->addWidget(m_confirmation);
    group->addWidget(m_note);
    frame.column->addLayout(group);

    m_skip = new BrandSecondaryButton(tr("Not now"), false, this);
    m_skip->setObjectName(QStringLiteral("notNow"));
    m_spinner = new Spinner(14, this);
    m_add = new BrandButton(tr("Add store keys"), BrandButtonStyle {true, false}, this);
    m_add->setObjectName(QStringLiteral("addKeys"));
    // Return in the fields adds nothing: only the button does.
    m_add->setAutoDefault(false);
    frame.column->addLayout(buttonRow(m_skip, m_spinner, m_add));

    // Both handlers store the text before calling sync, which reads only the members and would
    // otherwise judge the previous text.
    connect(m_password, &BrandInputField::textEdited, this, [this](const QString &text) {
        m_passwordText = text;
        sync();
    });
    connect(m_confirmation, &BrandInputField::textEdited, this, [this](const QString &text) {
        m_confirmationText = text;
        sync();
    });
    // The condition that enables the button is checked again at the click. The first field's text
    // is what goes out, as typed, even if the confirmation matches it only after normalization.
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (canAdd(m_passwordText, m_confirmationText, m_working) && m_onAdd)
            m_onAdd(m_passwordText);
    });
    connect(m_skip, &QPushButton::clicked, this, [this] {
        if (!m_working && m_onSkip)
            m_onSkip();
    });
    // The QPointer keeps the handler from touching a destroyed sheet. Since click() does nothing
    // on a disabled button, Escape is ignored while work is running.
    QPointer<AddKeysSheet> self(this);
    SheetHost::setEscapeHandler(this, [self] {
        if (self)
            self->m_skip->click();
    });
    // Has to come last, because sync touches the note, both buttons and the spinner. It gives the
    // note its first text and leaves the add button disabled, as an empty password is too short.
    sync();
}

void AddKeysSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}

// Defined here because the header only forward declares BrandButton, and converting it to
// QPushButton needs the full type.
QPushButton *AddKeysSheet::addButton() const
{
    return m_add;
}

// Counts the grapheme boundaries after the start: "ab" stops at 1 and 2, then gets -1, which gives
// 2. An "e" with a combining accent counts once, and empty text gives 0. QString::size() counts
// UTF-16 units instead, so four emoji of two units each would pass for 8 characters.
int AddKeysSheet::characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

// The plain comparison settles the usual case without normalizing. Form C makes a precomposed "é"
// equal to "e" plus U+0301, two encodings of the same visible text. Case and blanks still count.
bool AddKeysSheet::samePassword(const QString &a, const QString &b)
{
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

// An empty confirmation is no mismatch, so there is no warning before the second field is started.
// A partial one is: "abc" against "abcdefgh" warns until the last character is typed.
bool AddKeysSheet::showsMismatch(const QString &password, const QString &confirmation)
{
    return !confirmation.isEmpty() && !samePassword(confirmation, password);
}

// All three conditions must hold. Two matching fields with "abcdefg" still fail, as 7 is below the
// minimum of 8.
bool AddKeysSheet::canAdd(const QString &password, const QString &confirmation, bool working)
{
    return characterCount(password) >= minimumCharacters && samePassword(confirmation, password) && !working;
}

// The error stays until the next call, so typing does not clear it; passing nullopt does. A
// mismatch covers it for a while, and it returns once the fields agree.
void AddKeysSheet::setError(const std::optional<QString> &error)
{
    m_error = error;
    sync();
}

void AddKeysSheet::setWorking(bool working)
{
    m_working = working;
    sync();
}

void AddKeysSheet::sync()
{
    // One label serves three messages, in this order: mismatch, stored error, standing hint. Each
    // branch sets the colour too, or the orange of a warning would stay on the hint.
    if (showsMismatch(m_passwordText, m_confirmationText)) {
        m_note->setText(tr("The two passwords don't match."));
        KitLabels::setColor(m_note, BrandPalette::systemOrange);
    } else if (m_error) {
        m_note->setText(*m_error);
        KitLabels::setColor(m_note, BrandPalette::systemOrange);
    } else {
        m_note->setText(tr("Only this password can open them. We can't recover it, so keep it somewhere safe."));
        KitLabels::setColor(m_note, BrandPalette::textTertiary);
    }
    m_add->setEnabled(canAdd(m_passwordText, m_confirmationText, m_working));
    m_skip->setEnabled(!m_working);
    m_spinner->setVisible(m_working);
}

// --- KeyPasswordSheet -----------------------------------------------------------------------------

KeyPasswordSheet::KeyPasswordSheet(std::function<void(const QString &)> onOpen, std::function<void()> onSkip, QWidget *parent)
    : QWidget(parent)
    , m_onOpen(std::move(onOpen))
    , m_onSkip(std::move(onSkip))
{
    setObjectName(QStringLiteral("keyPasswordSheet"));
    KeySheetFrame frame(this, QStringLiteral("key.fill"), BrandPalette::brandViolet, tr("Restore your store keys"),
        tr("Your projects are in. This export also holds your store keys and tokens. Enter the password you chose "
           "when you exported."));
    m_password = passwordInput(tr("Export password"), QStringLiteral("password"), this);
    frame.column->addWidget(m_password);
    m_error = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::systemOrange, std::nullopt, this);
    m_error->setObjectName(QStringLiteral("error"));
    // A hidden widget takes no room in the column, so there is no gap until setError shows the
    // label.
    m_error->hide();
    frame.column->addWidget(m_error);

    m_skip = new BrandSecondaryButton(tr("Skip for now"), false, this);
    m_skip->setObjectName(QStringLiteral("skip"));
    m_spinner = new Spinner(14, this);
    m_restore = new BrandButton(tr("Restore keys"), BrandButtonStyle {true, false}, this);
    m_restore->setObjectName(QStringLiteral("restore"));
    m_restore->setAutoDefault(false);
    frame.column->addLayout(buttonRow(m_skip, m_spinner, m_restore));

    connect(m_password, &BrandInputField::textEdited, this, [this](const QString &text) {
        m_passwordText = text;
        sync();
    });
    // Return and the button share submit, so its checks cover both routes.
    connect(m_password, &BrandInputField::submitted, this, &KeyPasswordSheet::submit);
    connect(m_restore, &QPushButton::clicked, this, &KeyPasswordSheet::submit);
    connect(m_skip, &QPushButton::clicked, this, [this] {
        if (!m_working && m_onSkip)
            m_onSkip();
    });
    QPointer<KeyPasswordSheet> self(this);
    SheetHost::setEscapeHandler(this, [self] {
        if (self)
            self->m_skip->click();
    });
    sync();
}

void KeyPasswordSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}

QPushButton *KeyPasswordSheet::restoreButton() const
{
    return m_restore;
}

void KeyPasswordSheet::submit()
{
    // One pass at a time: a second Return while the keys are being opened does nothing.
    if (m_passwordText.isEmpty() || m_working || !m_onOpen)
        return;
    m_onOpen(m_passwordText);
}

// The label itself holds the error, so no sync is needed. Typing leaves it in place until the
// owner passes nullopt or another text.
void KeyPasswordSheet::setError(const std::optional<QString> &error)
{
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
}

// The owner must pass false after a failed pass. Until then submit, the skip button and Escape all
// stay blocked.
void KeyPasswordSheet::setWorking(bool working)
{
    m_working = working;
    sync();
}

void KeyPasswordSheet::sync()
{
    // Any non-empty password will do here: the minimum length applies only when a password is
    // being chosen.
    m_restore->setEnabled(!m_passwordText.isEmpty() && !m_working);
    m_skip->setEnabled(!m_working);
    m_spinner->setVisible(m_working);
}
