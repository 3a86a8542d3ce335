/*
 * Drives the kit's text, menu and toggle rows through the child controls a user would touch, and
 * checks what they show and report. The tests share one rule: a value set by code raises no
 * signal, while a click or a paste raises exactly one. The paste tests run on a hand-driven clock
 * given to the field, so the check mark's time passes only when a test advances it. The fake
 * clipboard is not handed to the field, so it has to exist before the paste button is clicked.
 */
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/BrandMenuField.h"
#include "app/ui/kit/BrandToggleRow.h"
#include "tests/support/ManualClock.h"
#include "tests/ui/kit/KitFakes.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(BrandInputField, SecretFieldsRevealAndHideTheSameText)
{
    BrandInputField plain(QStringLiteral("Name"));
    EXPECT_EQ(plain.revealButton(), nullptr);
    EXPECT_EQ(plain.pasteButton(), nullptr);
    // A field that is not secret has nothing to reveal, so this call must leave the echo mode
    // alone.
    plain.setRevealed(true);
    EXPECT_EQ(plain.lineEdit()->echoMode(), QLineEdit::Normal);

    // The three flags are secret, paste button and monospaced, in that order.
    BrandInputField secret(QStringLiteral("Token"), {true, true, true});
    secret.setText(QStringLiteral("sk-1"));
    EXPECT_EQ(secret.lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(secret.revealButton()->symbol(), QStringLiteral("eye"));
    EXPECT_EQ(secret.revealButton()->toolTip(), QStringLiteral("Reveal"));
    // The icon and tooltip name what the next click does, not the present state: an open eye while
    // the text is hidden, a struck one while it shows.
    secret.revealButton()->click();
    EXPECT_EQ(secret.lineEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(secret.revealButton()->symbol(), QStringLiteral("eye.slash"));
    EXPECT_EQ(secret.revealButton()->toolTip(), QStringLiteral("Hide"));
    EXPECT_EQ(secret.text(), QStringLiteral("sk-1"));
    secret.revealButton()->click();
    EXPECT_EQ(secret.lineEdit()->echoMode(), QLineEdit::Password);
    // Monospaced applies to the hidden field as well; reveal comes before paste.
    EXPECT_TRUE(secret.lineEdit()->font().styleHint() == QFont::Monospace);
    auto *row = qobject_cast<QHBoxLayout *>(secret.layout());
    EXPECT_LT(row->indexOf(secret.revealButton()), row->indexOf(secret.pasteButton()));
}

TEST(BrandInputField, SetTextEchoesNothingAndTypingIsReported)
{
    BrandInputField field(QStringLiteral("Name"));
    QSignalSpy edited(&field, &BrandInputField::textEdited);
    field.setText(QStringLiteral("Work"));
    EXPECT_EQ(edited.count(), 0);
    field.lineEdit()->setFocus();
    QSignalSpy submitted(&field, &BrandInputField::submitted);
    // Emitting the line edit's own signal tests the forwarding without needing a key event or an
    // active window.
    Q_EMIT field.lineEdit()->returnPressed();
    EXPECT_EQ(submitted.count(), 1);
}

TEST(PasteIconButton, ReplacesTheWholeTextAndShowsTheCheckMarkFor1point4Seconds)
{
    auto clock = std::make_shared<testsupport::ManualClock>();
    kittest::FakeClipboard clipboard(QStringLiteral("  pasted\n"));
    BrandInputField field(QStringLiteral("Key"), {false, true, false}, nullptr, clock);
    field.setText(QStringLiteral("old text"));
    QSignalSpy edited(&field, &BrandInputField::textEdited);

    field.pasteButton()->click();
    // The text arrives untrimmed, blanks and line break included, and replaces the old text
    // instead of joining it at the cursor.
    EXPECT_EQ(field.text(), QStringLiteral("  pasted\n"));
    // Unlike setText, a paste counts as the user's edit, so listeners hear of it once.
    EXPECT_EQ(edited.count(), 1);
    EXPECT_TRUE(field.pasteButton()->showsPasted());
    EXPECT_EQ(field.pasteButton()->symbol(), QStringLiteral("checkmark"));

    // A second paste a second later does not lengthen the check mark.
    clock->advance(1000ms);
    field.pasteButton()->click();
    // 1000 + 400 = 1400 ms since the first paste, so the mark ends here; had the second paste
    // restarted the time, it would last until 2400 ms.
    clock->advance(400ms);
    EXPECT_FALSE(field.pasteButton()->showsPasted());
    EXPECT_EQ(field.pasteButton()->symbol(), QStringLiteral("doc.on.clipboard"));
    // Runs the clock to 3400 ms while the field is alive, past the 2400 ms at which a timer
    // started by the second paste would fire.
    clock->advance(2000ms);
}

TEST(PasteIconButton, NothingToPasteChangesNothing)
{
    auto clock = std::make_shared<testsupport::ManualClock>();
    // Covers both a clipboard with no text at all and one whose text is empty.
    for (const std::optional<QString> &content : {std::optional<QString>(), std::optional<QString>(QString())}) {
        kittest::FakeClipboard clipboard(content);
        BrandInputField field(QStringLiteral("Key"), {false, true, false}, nullptr, clock);
        field.setText(QStringLiteral("kept"));
        field.pasteButton()->click();
        EXPECT_EQ(field.text(), QStringLiteral("kept"));
        EXPECT_FALSE(field.pasteButton()->showsPasted());
    }
}

TEST(BrandMenuField, ShowsValueDetailAndPlaceholder)
{
    BrandMenuField field(QStringLiteral("Store account"));
    field.setValue(QStringLiteral("Choose"), true);
    EXPECT_TRUE(field.isPlaceholder());
    // Taken as the baseline: an empty detail must not add a second line to the row's height.
    const int oneLine = field.row()->sizeHint().height();
    EXPECT_GE(oneLine, 48);
    field.setDetail(QString());
    EXPECT_EQ(field.row()->sizeHint().height(), oneLine);
    // Leaving out the second argument turns the placeholder state off again.
    field.setValue(QStringLiteral("Vandrel"));
    EXPECT_FALSE(field.isPlaceholder());
    EXPECT_EQ(field.row()->accessibleName(), QStringLiteral("Store account"));
}

TEST(BrandToggleRow, ReportsFlipsAndShowsStateSilently)
{
    BrandToggleRow row(QStringLiteral("Import screenshots"));
    QSignalSpy toggled(&row, &BrandToggleRow::toggled);
    row.setOn(true);
    EXPECT_TRUE(row.isOn());
    EXPECT_EQ(toggled.count(), 0);
    // The row was set on above, so this click turns it off and the signal carries false.
    row.toggle()->click();
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_FALSE(toggled.at(0).at(0).toBool());
    EXPECT_EQ(row.toggle()->accessibleName(), QStringLiteral("Import screenshots"));
    EXPECT_GE(row.minimumHeight(), 48);
    // The row is never shown, so isVisible() would be false in any case; isVisibleTo() tells
    // whether the detail would appear along with the row.
    EXPECT_FALSE(row.findChild<QLabel *>(QStringLiteral("brandToggleRowDetail"))->isVisibleTo(&row));
}

// A secret field's icons sit inside the padding: in a column it is as tall as the plain field above
// it, and a taller button beside it does not stretch it.
TEST(BrandInputField, FieldsWithIconsAreAsTallAsPlainOnes)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *plain = new BrandInputField(QStringLiteral("Alias"), {false, false, true});
    column->addWidget(plain);
    auto *line = new QHBoxLayout;
    auto *secret = new BrandInputField(QStringLiteral("Password"), {true, true, true});
    line->addWidget(secret, 1);
    auto *tall = new QWidget;
    // 20 pixels taller than a field, so a secret field that grew with its line would differ
    // clearly from the plain one.
    tall->setFixedSize(80, plain->sizeHint().height() + 20);
    line->addWidget(tall);
    column->addLayout(line);
    window.resize(400, 200);
    window.show();
    // The layouts must have run before height() is read; sizeHint() alone would not reveal
    // stretching.
    QCoreApplication::processEvents();
    EXPECT_EQ(secret->sizeHint().height(), plain->sizeHint().height());
    EXPECT_EQ(secret->height(), plain->height());
}
