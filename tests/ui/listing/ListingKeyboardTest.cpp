#include "app/model/Project.h"
#include "app/ui/listing/ListingTab.h"
#include "app/ui/listing/ListingTabWidget.h"
#include "tests/support/TempProfile.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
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
    for (QPlainTextEdit *editor : widget->findChildren<QPlainTextEdit *>())
        if (editor->isVisible() && !editor->isReadOnly())
            editors << editor;
    ASSERT_GE(editors.size(), 3) << "description, promotional text, what's new";
    for (QPlainTextEdit *editor : editors) {
        SCOPED_TRACE(editor->accessibleName().toStdString());
        editor->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(editor->hasFocus());
        QTest::keyClicks(editor, QStringLiteral("Fast"));
        const QString typed = editor->toPlainText();
        QTest::keyClick(editor, Qt::Key_Tab);
        EXPECT_EQ(editor->toPlainText(), typed);
        EXPECT_FALSE(typed.contains(u'\t'));
        EXPECT_FALSE(editor->hasFocus()) << "Tab moved on";
    }
    delete widget;
}

} // namespace
