#include "app/ui/kit/FocusGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A card with a run button and, after it in the Tab chain, a language menu: what a window looks
// like around a button whose run disables or hides it.
struct Window
{
    QWidget window;
    QWidget *card = new QWidget(&window);
    QWidget *row = new QWidget(card);
    QPushButton *run = new QPushButton(QStringLiteral("Design with AI"), row);
    QComboBox *language = new QComboBox(&window);

    Window()
    {
        FocusGuard::install(*qApp);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->addWidget(run);
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->addWidget(row);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(card);
        column->addWidget(language);
        language->addItems({QStringLiteral("English (USA)"), QStringLiteral("German")});
        window.show();
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
        run->setFocus(Qt::MouseFocusReason);
    }
};

} // namespace

// A control that is disabled or hidden while it has the focus does not pass it to the next
// control: the focus waits on the nearest enclosing widget still shown, where no control shows
// it, and comes back once the control is usable. A control disabled with its row loses the focus
// to nothing (Qt's own way), and the menu never gets it either.
TEST(FocusGuard, AControlThatGoesAwayLeavesTheFocusWithNoOtherControlAndGetsItBack)
{
    struct Case
    {
        const char *name;
        std::function<void(Window &)> away;
        std::function<void(Window &)> back;
        std::function<QWidget *(Window &)> waitsOn; // null: nothing has the focus, none comes back
    };
    const QList<Case> cases {
        {"disabled", [](Window &w) { w.run->setEnabled(false); }, [](Window &w) { w.run->setEnabled(true); },
            [](Window &w) { return w.row; }},
        {"its row disabled", [](Window &w) { w.row->setEnabled(false); }, [](Window &w) { w.row->setEnabled(true); },
            {}},
        {"hidden", [](Window &w) { w.run->hide(); }, [](Window &w) { w.run->show(); }, [](Window &w) { return w.row; }},
        {"its row hidden", [](Window &w) { w.row->hide(); }, [](Window &w) { w.row->show(); },
            [](Window &w) { return w.card; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        ASSERT_TRUE(w.run->hasFocus());
        c.away(w);
        QCoreApplication::processEvents();
        EXPECT_FALSE(w.language->hasFocus()) << "the menu was never touched";
        EXPECT_EQ(QApplication::focusWidget(), c.waitsOn ? c.waitsOn(w) : nullptr);
        c.back(w);
        QCoreApplication::processEvents();
        EXPECT_EQ(w.run->hasFocus(), bool(c.waitsOn));
        EXPECT_FALSE(w.language->hasFocus());
    }
}

// Focus that the user or the program moves is theirs: Tab from a usable control, a focus given
// after the control went away, and a click elsewhere before it came back.
TEST(FocusGuard, FocusTheUserOrTheProgramGivesIsLeftAlone)
{
    {
        SCOPED_TRACE("Tab");
        Window w;
        QTest::keyClick(w.run, Qt::Key_Tab);
        EXPECT_TRUE(w.language->hasFocus());
    }
    {
        SCOPED_TRACE("given after the control went away");
        Window w;
        w.run->setEnabled(false);
        w.language->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(w.language->hasFocus());
        w.run->setEnabled(true);
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.language->hasFocus());
    }
    {
        SCOPED_TRACE("clicked elsewhere meanwhile");
        Window w;
        w.run->hide();
        w.language->setFocus(Qt::MouseFocusReason);
        w.run->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.language->hasFocus());
    }
}

// A menu clicked while a field has the focus gives it back once a choice is made in it, so the
// next keys go on into the field and do not choose another entry of the menu. A menu reached
// with Tab keeps the focus: the keyboard is being used on it.
TEST(FocusGuard, AMenuChosenFromWithAClickGivesTheFocusBack)
{
    FocusGuard::install(*qApp);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    auto *menu = new QComboBox(&window);
    menu->addItems({QStringLiteral("iPhone"), QStringLiteral("iPad"), QStringLiteral("Mac")});
    column->addWidget(field);
    column->addWidget(menu);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(field->hasFocus());

    // The click opens the menu's list; a choice in it closes it.
    QTest::mouseClick(menu, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(menu->view()->isVisible());
    QTest::keyClick(menu->view(), Qt::Key_Down);
    QTest::keyClick(menu->view(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(menu->currentIndex(), 1);
    EXPECT_TRUE(field->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("m"));
    EXPECT_EQ(field->text(), QStringLiteral("m"));
    EXPECT_EQ(menu->currentIndex(), 1) << "the key went to the field, not to the menu";

    menu->setFocus(Qt::TabFocusReason);
    Q_EMIT menu->activated(2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(menu->hasFocus());
}
