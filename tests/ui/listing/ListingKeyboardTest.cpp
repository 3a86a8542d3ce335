/*
 * Shows the listing form in a window and checks where the keyboard focus ends up, after Tab and
 * after a language switch. Both tests make the window active and run the event loop before they
 * touch focus, because a widget reports focus only inside the active window. They find the text
 * fields by type and state, not by object name, so they depend on what the form shows for the
 * project built at the start.
 */
#include "app/model/Project.h"
#include "app/ui/listing/ListingTab.h"
#include "app/ui/listing/ListingTabWidget.h"
#include "tests/support/TempProfile.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class ListingKeyboardTest : public testsupport::TempProfileTest
{ };

// Tab moves on from every multi-line field of the form and never types into the store copy.
TEST_F(ListingKeyboardTest, TabLeavesEveryTextFieldAndNeverEntersTheCopy)
{
    const LocaleCode en(QStringLiteral("en-US"));
    auto project = Project::make(QStringLiteral("Plans"), {TargetPlatform::ios, TargetPlatform::tvos}, {en}, en,
        QStringLiteral("Plans your week."));
    auto *widget = new ListingTabWidget(new ListingTab(project));
    widget->resize(1100, 900);
    widget->show();
    QApplication::setActiveWindow(widget);
    QApplication::processEvents();

    QList<QPlainTextEdit *> editors;
    // Hidden editors cannot take focus and read-only ones take no typing, so either would fail the
    // checks below for reasons unrelated to Tab.
    for (QPlainTextEdit *editor : widget->findChildren<QPlainTextEdit *>())
        if (editor->isVisible() && !editor->isReadOnly())
            editors << editor;
    ASSERT_GE(editors.size(), 3) << "description, promotional text, what's new";
    for (QPlainTextEdit *editor : editors) {
        SCOPED_TRACE(editor->accessibleName().toStdString());
        editor->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(editor->hasFocus());
        QTest::keyClicks(editor, QStringLiteral("Fast"));
        // Taken after typing and before Tab, so the comparison below shows what Tab alone does to
        // the text.
        const QString typed = editor->toPlainText();
        QTest::keyClick(editor, Qt::Key_Tab);
        EXPECT_EQ(editor->toPlainText(), typed);
        EXPECT_FALSE(typed.contains(u'\t'));
        EXPECT_FALSE(editor->hasFocus()) << "Tab moved on";
    }
    delete widget;
}

// A field that has the keyboard keeps it when another language is chosen from the language menu
// (the form is built anew for it): the next keys go into the same field of the new language.
TEST_F(ListingKeyboardTest, AFieldKeepsTheKeyboardWhenAnotherLanguageIsChosen)
{
    const LocaleCode en(QStringLiteral("en-US"));
    const LocaleCode de(QStringLiteral("de-DE"));
    auto project = Project::make(QStringLiteral("Plans"), {TargetPlatform::ios}, {en, de}, en,
        QStringLiteral("Plans your week."));
    auto *model = new ListingTab(project);
    auto *widget = new ListingTabWidget(model);
    widget->resize(1100, 900);
    widget->show();
    QApplication::setActiveWindow(widget);
    QApplication::processEvents();

    QPlainTextEdit *field = nullptr;
    for (QPlainTextEdit *editor : widget->findChildren<QPlainTextEdit *>())
        if (!field && editor->isVisible() && !editor->isReadOnly())
            field = editor;
    ASSERT_TRUE(field);
    // Copied before the switch: the name ties the old field to its successor in the rebuilt form,
    // and the old pointer is used afterwards only to compare identity.
    const QString name = field->accessibleName();
    field->setFocus(Qt::OtherFocusReason);
    auto *menu = widget->findChild<QToolButton *>(QStringLiteral("languageMenu"));
    ASSERT_TRUE(menu && menu->menu());
    QAction *german = nullptr;
    for (QAction *action : menu->menu()->actions())
        if (action->text() == ListingTab::localeMenuRow(de))
            german = action;
    ASSERT_TRUE(german);
    german->trigger();
    QApplication::processEvents();
    // Stops here if the menu action did not reach the model, since the focus checks mean nothing
    // without a switch.
    ASSERT_EQ(model->locale(), de);

    auto *now = qobject_cast<QPlainTextEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(now);
    EXPECT_NE(now, field) << "a field of the new form";
    EXPECT_EQ(now->accessibleName(), name);
    EXPECT_TRUE(now->isVisible());
    delete widget;
}

} // namespace
