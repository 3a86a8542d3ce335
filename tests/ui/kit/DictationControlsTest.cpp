/*
 * Drives the dictation button and the field wrapped around an editor through a fake platform, with
 * no audio device or speech. A click on the control starts or stops the field's session, and the
 * tests read the outcome from the session's phase, the control's look, the note and the editor's
 * text. Starting needs the event loop, so a click that starts is followed by settle() before
 * listening is expected; stopping is expected at once. The platform's flags are changed between
 * steps to bring about refusals.
 */
#include "app/ui/kit/DictatableField.h"
#include "app/ui/kit/AnimationPolicy.h"
#include "tests/ui/kit/DictationFakes.h"

#include <QCoreApplication>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <functional>
#include <gtest/gtest.h>

using Phase = DictationSession::Phase;

namespace {

// Several passes, because work handled in one pass can post more for the next.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Both functions hold the bare pointer, so the binding must not be used after the line edit is
// gone.
DictationSession::TextBinding bindingTo(QLineEdit *edit)
{
    return {[edit] { return edit->text(); }, [edit](const QString &text) { edit->setText(text); }};
}

} // namespace

TEST(DictationControl, TooltipLabelAndRingFollowThePhaseAndLevel)
{
    EXPECT_EQ(DictationControl::tooltip(Phase::idle), QStringLiteral("Dictate instead of typing. Your words appear here as you speak."));
    // Preparing already offers to stop, so a click before listening begins reads as a cancel.
    EXPECT_EQ(DictationControl::tooltip(Phase::preparing), QStringLiteral("Stop dictating."));
    EXPECT_EQ(DictationControl::accessibleLabel(Phase::idle), QStringLiteral("Dictate"));
    EXPECT_EQ(DictationControl::accessibleLabel(Phase::listening), QStringLiteral("Stop dictation"));
    EXPECT_DOUBLE_EQ(DictationControl::ringScale(0), 1.0);
    EXPECT_DOUBLE_EQ(DictationControl::ringScale(1), 1.35);
}

TEST(DictatableField, OffersTheControlOnlyWithARecogniser)
{
    auto platform = std::make_shared<kittest::FakeDictationPlatform>();
    // Set before the field is built, since the control's presence is checked straight after
    // construction. The note exists either way and is just hidden.
    platform->hasRecognizer = false;
    auto *edit = new QLineEdit;
    DictatableField without(edit, bindingTo(edit), std::nullopt, {}, platform);
    EXPECT_EQ(without.control(), nullptr);
    EXPECT_TRUE(without.note()->isHidden());

    platform->hasRecognizer = true;
    auto *other = new QLineEdit;
    DictatableField with(other, bindingTo(other), std::nullopt, DictationPlacement::beside(), platform);
    ASSERT_NE(with.control(), nullptr);
    // Placed beside, the control is a child of the field itself; the default placement makes it a
    // child of the editor.
    EXPECT_EQ(with.control()->parentWidget(), &with);
}

TEST(DictatableField, ControlStartsAndStopsItsOwnSessionAndTheNoteShowsFailures)
{
    auto platform = std::make_shared<kittest::FakeDictationPlatform>();
    auto *edit = new QLineEdit(QStringLiteral("Hello"));
    DictatableField field(edit, bindingTo(edit), QStringLiteral("en-US"), {}, platform);
    auto *second = new QLineEdit;
    DictatableField other(second, bindingTo(second), std::nullopt, {}, platform);
    field.resize(300, 60);
    field.show();
    ASSERT_NE(field.control(), nullptr);
    EXPECT_EQ(field.control()->parentWidget(), edit); // laid over the field

    field.control()->click();
    settle();
    EXPECT_EQ(field.session()->phase(), Phase::listening);
    EXPECT_TRUE(field.control()->pulse());
    EXPECT_EQ(field.control()->accessibleName(), QStringLiteral("Stop dictation"));
    EXPECT_EQ(other.session()->phase(), Phase::idle); // fields have their own sessions

    field.control()->click();
    EXPECT_EQ(field.session()->phase(), Phase::idle);
    EXPECT_FALSE(field.control()->pulse());
    // The fake recogniser never calls its handler, so a start and stop with nothing heard must
    // leave the text as it was.
    EXPECT_EQ(edit->text(), QStringLiteral("Hello"));

    // A refused microphone: the session's message shows under the field until the next start.
    platform->microphone = false;
    field.control()->click();
    settle();
    EXPECT_EQ(field.session()->phase(), Phase::idle);
    ASSERT_TRUE(field.session()->errorMessage().has_value());
    EXPECT_FALSE(field.note()->isHidden());
    EXPECT_EQ(field.note()->message(), *field.session()->errorMessage());
    // The field shares this platform object, so the changed flag applies to the next request
    // without building a new field.
    platform->microphone = true;
    field.control()->click();
    // Checked before settle(): the old message has to go with the click itself, not once listening
    // begins.
    EXPECT_TRUE(field.note()->isHidden());
    settle();
    EXPECT_EQ(field.session()->phase(), Phase::listening);
}

TEST(DictatableField, LeavingTheScreenStopsListeningAndKeepsTheText)
{
    auto platform = std::make_shared<kittest::FakeDictationPlatform>();
    // Declared outside the inner scope because the binding captures both by reference, and they
    // are read after the field is destroyed.
    QString text = QStringLiteral("Kept words");
    int writes = 0;
    {
        auto *edit = new QLineEdit(text);
        DictatableField field(edit,
            {[&] { return text; },
                [&](const QString &value) {
                    ++writes;
                    text = value;
                }},
            std::nullopt, {}, platform);
        field.control()->click();
        settle();
        ASSERT_EQ(field.session()->phase(), Phase::listening);
    }
    // Lets anything still queued by the destroyed field run, so a late write would be counted.
    settle();
    EXPECT_EQ(text, QStringLiteral("Kept words"));
    // The text alone would not show a write of the same words; the counter does.
    EXPECT_EQ(writes, 0);
}

TEST(DictatableField, AHiddenFieldStopsListeningAtOnce)
{
    // Wizard steps and editor tabs hide their pages instead of destroying them.
    auto platform = std::make_shared<kittest::FakeDictationPlatform>();
    QWidget page;
    auto *edit = new QLineEdit(QStringLiteral("Kept words"));
    auto *field = new DictatableField(edit, bindingTo(edit), std::nullopt, {}, platform, nullptr, &page);
    page.show();
    field->control()->click();
    settle();
    ASSERT_EQ(field->session()->phase(), Phase::listening);

    page.hide();
    // No settle() here: the phase must be idle by the time hide() returns.
    EXPECT_EQ(field->session()->phase(), Phase::idle);
    EXPECT_EQ(edit->text(), QStringLiteral("Kept words"));
    page.show();
    // Showing the page again does not resume by itself. Had it done so, this click would stop the
    // session instead of starting it.
    field->control()->click();
    settle();
    EXPECT_EQ(field->session()->phase(), Phase::listening);
}

TEST(DictationControl, APhaseChangeCrossesOverOnItsCurveAndIsAtOnceWithoutAnimations)
{
    auto platform = std::make_shared<kittest::FakeDictationPlatform>();
    auto *edit = new QLineEdit;
    DictatableField field(edit, bindingTo(edit), QStringLiteral("en-US"), {}, platform);
    field.resize(300, 60);
    field.show();
    DictationControl *control = field.control();
    ASSERT_NE(control, nullptr);

    control->click();
    settle();
    EXPECT_EQ(control->phaseBlend(), 1.0); // offscreen: no crossing over
    control->click();

    // The override is static, not tied to this control, so it is cleared at the end to keep it
    // from later tests.
    AnimationPolicy::setOverride(true);
    control->click();
    settle();
    ASSERT_EQ(field.session()->phase(), Phase::listening);
    // Found by object name, so renaming the animation in the control breaks this lookup.
    auto *crossing = control->findChild<QVariantAnimation *>(QStringLiteral("transition:phase"));
    ASSERT_NE(crossing, nullptr);
    EXPECT_EQ(crossing->duration(), 180);
    // Sets the animation's time by hand instead of waiting. 90 of 180 is half way, where a linear
    // curve would give exactly 0.5, hence the strict comparison.
    crossing->setCurrentTime(90);
    EXPECT_GT(control->phaseBlend(), 0.5); // ease-out: past half way at half time
    EXPECT_LT(control->phaseBlend(), 1.0);
    EXPECT_FALSE(control->grab().isNull()); // both phases drawn over each other
    crossing->setCurrentTime(180);
    EXPECT_EQ(control->phaseBlend(), 1.0);
    control->click();
    AnimationPolicy::setOverride(std::nullopt);
}

TEST(DictatableField, KeysTypedOnTheFocusedButtonDoNotGoIntoTheField)
{
    auto platform = std::make_shared<kittest::FakeDictationPlatform>();
    struct Row
    {
        const char *name;
        // Built afresh for each row; the text reader is separate because the two editors share no
        // common call for their text.
        std::function<QWidget *()> make;
        std::function<QString(QWidget *)> text;
    };
    const Row rows[] = {
        {"text editor",
            [] {
                auto *editor = new QPlainTextEdit(QStringLiteral("Notes"));
                // Without this the editor would take Tab as a character and the focus would never
                // reach the button.
                editor->setTabChangesFocus(true); // as the store-copy fields are
                return editor;
            },
            [](QWidget *w) { return static_cast<QPlainTextEdit *>(w)->toPlainText(); }},
        {"line", [] { return new QLineEdit(QStringLiteral("Notes")); },
            [](QWidget *w) { return static_cast<QLineEdit *>(w)->text(); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QWidget *edit = row.make();
        // The write function does nothing, so a change in the text can only come from keys
        // reaching the editor. Capturing the row by reference works because the table outlives
        // each window.
        auto *field = new DictatableField(edit, {[edit, &row] { return row.text(edit); }, [](const QString &) {}},
            std::nullopt, DictationPlacement::over(Qt::AlignBottom | Qt::AlignRight), platform);
        layout->addWidget(field);
        window.resize(300, 120);
        window.show();
        QApplication::setActiveWindow(&window);
        // Keyboard focus needs an active window, so the key steps wait for it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        // Puts the caret after "Notes". A new text editor starts with it at the front, and the "!"
        // typed later would give "!Notes".
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), field->control()) << "Tab moves on to the microphone";

        // If these keys leaked into the editor, "abc" and Backspace would leave "Notesab". Return
        // must not start a session either.
        QTest::keyClicks(field->control(), QStringLiteral("abc"));
        QTest::keyClick(field->control(), Qt::Key_Backspace);
        QTest::keyClick(field->control(), Qt::Key_Return);
        EXPECT_EQ(row.text(edit), QStringLiteral("Notes"));
        EXPECT_EQ(field->session()->phase(), Phase::idle);

        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("!"));
        EXPECT_EQ(row.text(edit), QStringLiteral("Notes!")) << "the field itself still takes typing";
    }
}
