/*
 * Checks how sheets are stacked, sized, painted and removed within a window, and how alerts and
 * the replace question are built on them. A window has one SheetHost: present puts a content
 * widget on top of its stack, frameOf gives the frame around it, and Return, Escape and the focus
 * belong to the top sheet. An alert is such a sheet too, or a window of its own when there is none
 * to lie over. Much of this finishes later, so the tests run the event loop for layout and
 * answers, and deliver deferred deletes by hand before asking whether a sheet is gone.
 */
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/ReplaceQuestion.h"
#include "app/ui/kit/SheetHost.h"
#include "tests/ui/kit/KitFakes.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

TEST(SheetHost, SizesAreTheIdealWithinBoundsCappedByTheWindow)
{
    struct Row
    {
        const char *name;
        // The braces give the ideal, the minimum and the maximum, in that order. A minimum of 0
        // sets no lower limit, and an ideal height of 0 asks for the height of the content.
        SheetHost::Size size;
        QSize window;
        int contentHeight;
        QSize expected;
    };
    // A sheet may take the window less 40 each way: 700 × 500 leaves 660 × 460, and this cap beats
    // even the minimum. A height that nearly fills the room is stretched to all of it: a window
    // 650 high leaves 610, so 560 becomes 610, or 580 where the maximum says so. In a window 1000
    // high the room is 960 and 560 stays. A height taken from the content is left alone, so 590
    // stays 590 in a room of 610.
    const Row rows[] = {
        {"ideal fits", {QSize(600, 400)}, QSize(1000, 700), 0, QSize(600, 400)},
        {"minimum raises", {QSize(300, 200), QSize(480, 300)}, QSize(1000, 700), 0, QSize(480, 300)},
        {"maximum lowers", {QSize(900, 600), QSize(0, 0), QSize(700, 500)}, QSize(1200, 900), 0, QSize(700, 500)},
        {"window caps the ideal", {QSize(900, 800)}, QSize(700, 500), 0, QSize(660, 460)},
        {"window wins over the minimum", {QSize(600, 520), QSize(600, 480)}, QSize(500, 400), 0, QSize(460, 360)},
        {"no ideal height takes the content's", {QSize(440, 0), QSize(320, 0)}, QSize(1000, 700), 180, QSize(440, 180)},
        {"just short of the window takes its height", {QSize(600, 560), QSize(600, 480)}, QSize(1000, 650), 0,
            QSize(600, 610)},
        {"...up to the maximum", {QSize(600, 560), QSize(0, 0), QSize(900, 580)}, QSize(1000, 650), 0, QSize(600, 580)},
        {"well short of it keeps the ideal", {QSize(600, 560), QSize(600, 480)}, QSize(1600, 1000), 0, QSize(600, 560)},
        {"the content's height is never stretched", {QSize(440, 0), QSize(320, 0)}, QSize(1000, 650), 590,
            QSize(440, 590)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SheetHost::fittedSize(row.size, row.window, row.contentHeight), row.expected);
    }
}

namespace {

// A shown window with a field that has the focus, which lets a test see whether a sheet takes the
// focus away and keeps it.
struct SheetWindow
{
    QWidget window;
    // The field belongs to the window, which is declared before it and so already exists when it
    // becomes the parent.
    QLineEdit *behind = new QLineEdit(&window);

    SheetWindow()
    {
        window.resize(900, 600);
        window.show();
        // A widget holds the keyboard focus only in the active window, so the window is made
        // active before setFocus.
        QApplication::setActiveWindow(&window);
        behind->setFocus();
    }
};

// Returns content without a parent; it gets one when it is presented. The button handed out
// through `button` belongs to that content and must not be used once the content is deleted.
QWidget *sheetWithButton(QPushButton **button, bool isDefault)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("sheetEdit"));
    layout->addWidget(edit);
    *button = new BrandButton(QStringLiteral("Save"));
    (*button)->setDefault(isDefault);
    layout->addWidget(*button);
    return content;
}

} // namespace

TEST(SheetHost, StacksSheetsAndRoutesReturnAndEscapeToTheTopOne)
{
    SheetWindow fixture;
    SheetHost *host = SheetHost::of(&fixture.window);
    // Any widget inside the window leads to the same host, so callers need not look up the window
    // first.
    EXPECT_EQ(host, SheetHost::of(fixture.behind));

    QPushButton *firstButton = nullptr;
    // QPointers turn null on deletion, which is how the test can tell a closed sheet from one that
    // is merely hidden.
    QPointer<QWidget> first = sheetWithButton(&firstButton, true);
    host->present(first, {QSize(600, 400)}, &fixture.window);
    EXPECT_EQ(host->frameOf(first)->size(), QSize(600, 400));
    int firstSaves = 0;
    QObject::connect(firstButton, &QPushButton::clicked, [&] { ++firstSaves; });

    QPushButton *secondButton = nullptr;
    QPointer<QWidget> second = sheetWithButton(&secondButton, true);
    int secondSaves = 0;
    QObject::connect(secondButton, &QPushButton::clicked, [&] { ++secondSaves; });
    host->present(second, {QSize(400, 300)}, &fixture.window);
    EXPECT_EQ(host->count(), 2);
    EXPECT_EQ(host->topSheet(), second);
    // The lower sheet lies under a dim: what shows beside the top sheet is not its controls.
    const QRect lower = host->frameOf(first)->geometry();
    const QRect top = host->frameOf(second)->geometry();
    // A point beside the top sheet but still over the lower one. With both centred in the 900 ×
    // 600 window, the lower covers y 100 to 499 and the top 150 to 449, so (260, 489) qualifies.
    // The ASSERT guards that geometry, without which the next checks would mean nothing.
    const QPoint besideTop(top.left() + 10, lower.bottom() - 10);
    ASSERT_TRUE(lower.contains(besideTop) && !top.contains(besideTop));
    QWidget *there = host->childAt(besideTop);
    ASSERT_NE(there, nullptr);
    // Whatever lies at that point must be neither the lower frame nor anything in it, or a click
    // beside the top sheet would reach the controls below.
    EXPECT_FALSE(host->frameOf(first)->isAncestorOf(there) || there == host->frameOf(first));
    QWidget *atTop = host->childAt(top.center());
    EXPECT_TRUE(atTop == host->frameOf(second) || host->frameOf(second)->isAncestorOf(atTop));

    // Focus stays in the top sheet, even when asked for the window behind.
    fixture.behind->setFocus();
    EXPECT_TRUE(second->isAncestorOf(QApplication::focusWidget()));

    // The key goes to the focused widget, not to the button, so this tests the routing to the
    // default button of the top sheet. Both sheets have a default button; the lower one must stay
    // untouched.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(secondSaves, 1);
    EXPECT_EQ(firstSaves, 0);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // A closed sheet is deleted through a deferred delete, which would otherwise wait for the
    // event loop; delivering it now makes the QPointer null for the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(host->topSheet(), first);

    // A disabled default button is not pressed by Return.
    firstButton->setEnabled(false);
    QTest::keyClick(first->findChild<QLineEdit *>(), Qt::Key_Return);
    EXPECT_EQ(firstSaves, 0);

    // An escape handler decides instead of closing.
    int escapes = 0;
    // With a handler set, Escape runs it and leaves the sheet open; closing is then up to the
    // handler.
    SheetHost::setEscapeHandler(first, [&] { ++escapes; });
    QTest::keyClick(first->findChild<QLineEdit *>(), Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
    EXPECT_EQ(host->topSheet(), first);

    // A sheet deleted by its owner leaves the stack.
    delete first;
    // Here nobody called dismiss: the host has to notice the deletion itself, and with an empty
    // stack it hides, so that it no longer lies over the window.
    EXPECT_EQ(host->count(), 0);
    EXPECT_FALSE(host->isVisible());
}

TEST(SheetHost, TypingGoesIntoTheFirstFieldOfASheetThatScrolls)
{
    SheetWindow fixture;
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    // A header's button comes first (the add-language sheet's Done): typing still goes into the field.
    auto *done = new QPushButton(QStringLiteral("Done"));
    // The button can take the focus and comes first in the layout, so plain tab order would pick
    // it over the field.
    done->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(done);
    auto *scroll = new QScrollArea;
    auto *page = new QWidget;
    auto *fields = new QVBoxLayout(page);
    auto *name = new QLineEdit;
    fields->addWidget(name);
    scroll->setWidget(page);
    layout->addWidget(scroll);
    SheetHost::of(&fixture.window)->present(content, {QSize(600, 400)}, &fixture.window);
    // The scroll area can take the focus as well and stands around the field, so the search has to
    // go down into it.
    ASSERT_TRUE(name->hasFocus()) << "the focus went to the scroll area around the field";
    // Sent to whichever widget has the focus and not to `name`, so the text arrives just where
    // real typing would.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Orbit"));
    EXPECT_EQ(name->text(), QStringLiteral("Orbit"));
    // The content is deleted while the host still exists, which takes the sheet off the stack.
    delete content;
}

TEST(SheetHost, FollowsTheWindowsSize)
{
    SheetWindow fixture;
    auto *content = new QWidget;
    SheetHost::of(&fixture.window)->present(content, {QSize(800, 500)}, &fixture.window);
    fixture.window.resize(600, 400);
    QCoreApplication::processEvents();
    // The new window of 600 × 400 less 40 each way gives 560 × 360, smaller than the 800 × 500
    // asked for.
    EXPECT_EQ(SheetHost::of(&fixture.window)->frameOf(content)->size(), QSize(560, 360));
}

TEST(SheetHost, ContentThatPaintsTheBackgroundKeepsTheSheetsRoundedCorners)
{
    // A sheet's content, and any panel in it, may paint the window background over its whole
    // rectangle; inside a sheet that stays within the rounded outline, and it is the sheet's one
    // picture, so a nested panel shows no seam.
    SheetWindow fixture;
    // A strong red behind the sheet makes it easy to tell from a pixel's colour whether the window
    // or the sheet is showing there.
    fixture.window.setStyleSheet(QStringLiteral("background: rgb(255, 0, 0)"));
    auto *content = new AppBackground;
    auto *panel = new AppBackground(content);
    panel->setGeometry(40, 60, 200, 100);
    SheetHost *host = SheetHost::of(&fixture.window);
    host->present(content, {QSize(600, 400)}, &fixture.window);
    QWidget *frame = host->frameOf(content);
    ASSERT_TRUE(frame);
    // grab() renders the window together with the widgets lying in it, so the image holds the dim
    // and the sheet as they appear.
    const QImage window = fixture.window.grab().toImage();
    // Offsets given to `at` count from the top left of the frame, so the numbers below are
    // positions within the sheet.
    const QPoint origin = frame->geometry().topLeft();
    const auto at = [&](int x, int y) { return window.pixelColor(origin + QPoint(x, y)); };
    // The very corner shows the dimmed window (red under the dim), the middle the sheet.
    for (const QPoint corner : {QPoint(1, 1), QPoint(598, 1), QPoint(1, 398), QPoint(598, 398)}) {
        // The frame is 600 × 400, so its last pixel is (599, 399), and (598, 398) lies one in from
        // its corner just as (1, 1) does. Much red and little green means that the window shows
        // through there. The middle has to be below 100 in red, so a square corner painted by the
        // content would fail.
        EXPECT_GT(at(corner.x(), corner.y()).red(), 100) << corner.x() << "," << corner.y();
        EXPECT_LT(at(corner.x(), corner.y()).green(), 40);
    }
    EXPECT_LT(at(300, 200).red(), 100);
    // No seam at the panel's edge: the pixel inside matches the one just outside.
    const QColor inside = at(41, 61), outside = at(39, 59);
    // The panel starts at (40, 60): (41, 61) lies in it and (39, 59) just outside. Two pixels of
    // one picture may differ slightly, hence the allowance of 6; a panel starting its own picture
    // there would be likely to jump by more.
    EXPECT_LE(std::abs(inside.red() - outside.red()) + std::abs(inside.blue() - outside.blue()), 6);
}

TEST(SheetHost, ASheetOnTopSpanningTheOnesBelowHidesThemWhileASmallerOneLeavesThemInView)
{
    // Settings, a section page and the credential wizard in a small window: each is as tall as the
    // window allows, so the lower ones would show only as strips of their sides.
    SheetWindow fixture;
    // This window leaves 960 × 610 for a sheet, so the three below become 860, 760 and 640 wide
    // and all 610 high.
    fixture.window.resize(1000, 650);
    const auto green = [] {
        auto *content = new QWidget;
        content->setStyleSheet(QStringLiteral("background: rgb(0, 255, 0)"));
        // Has the widget paint the background from its style sheet, which the colour checks rely
        // on.
        content->setAttribute(Qt::WA_StyledBackground);
        return content;
    };
    SheetHost *host = SheetHost::of(&fixture.window);
    QPointer<QWidget> settings = green();
    host->present(settings, {QSize(860, 720), QSize(860, 720), QSize(860, 720)}, &fixture.window);
    QPointer<QWidget> section = green();
    host->present(section, {QSize(760, 640), QSize(600, 480)}, &fixture.window);
    auto *wizard = new QWidget;
    host->present(wizard, {QSize(640, 720), QSize(600, 480)}, &fixture.window);
    QCoreApplication::processEvents();

    const QRect top = host->frameOf(wizard)->geometry();
    // Takes a new picture on each call, so it shows the state after the latest dismissal.
    const auto greenAt = [&](QPoint point) {
        const QColor color = fixture.window.grab().toImage().pixelColor(point);
        // The comparison is relative, so green darkened by a dim still counts: (0, 128, 0) passes,
        // as 128 > 20. White does not, as 255 is less than 2 · 255 + 20.
        return color.green() > 2 * color.red() + 20;
    };
    EXPECT_TRUE(SheetHost::isCovered(host->frameOf(settings)));
    EXPECT_TRUE(SheetHost::isCovered(host->frameOf(section)));
    EXPECT_FALSE(SheetHost::isCovered(host->frameOf(wizard)));
    // The section page is 760 wide and the wizard 640, so with both centred 60 stick out on each
    // side. A point 30 beside the wizard falls into that strip and would be green if the page were
    // still drawn.
    for (const QPoint beside : {QPoint(top.left() - 30, top.top() + 40), QPoint(top.right() + 30, top.bottom() - 40)})
        EXPECT_FALSE(greenAt(beside)) << beside.x() << "," << beside.y();
    EXPECT_TRUE(settings->isVisible()) << "the covered sheets keep their state and get no hide";

    // An alert over the section page leaves the page in view around it.
    host->dismiss(wizard);
    AlertPresenter::present(section, Alert::notice(QStringLiteral("Saved"), QStringLiteral("The key is stored.")));
    QCoreApplication::processEvents();
    // The settings stay covered by the section page, which is as tall as they are, even with the
    // alert now on top.
    EXPECT_TRUE(SheetHost::isCovered(host->frameOf(settings)));
    EXPECT_FALSE(SheetHost::isCovered(host->frameOf(section)));
    const QRect alert = host->frameOf(host->topSheet())->geometry();
    // 20 above the smaller alert the section page has to be visible, although it lies under a dim.
    EXPECT_TRUE(greenAt(QPoint(alert.center().x(), alert.top() - 20)));

    // Back to one sheet: it is drawn again.
    host->dismissTop();
    host->dismissTop();
    QCoreApplication::processEvents();
    EXPECT_FALSE(SheetHost::isCovered(host->frameOf(settings)));
    EXPECT_TRUE(greenAt(host->frameOf(settings)->geometry().center()));
}

TEST(AlertPresenter, AnswersAsynchronouslyWithThePressedButton)
{
    SheetWindow fixture;
    // The position of a button in this list is its identity: it is the number reported as the
    // answer and the one in the object name, alertButton0 or alertButton1.
    const Alert alert {QStringLiteral("Delete?"), QStringLiteral("<b>Sample</b> goes."),
        {{QStringLiteral("Cancel"), Alert::Button::Role::cancel}, {QStringLiteral("Delete"), Alert::Button::Role::primary}}};
    // Return belongs to the primary button and Escape to the one with the cancel role, wherever
    // they stand in the list.
    EXPECT_EQ(alert.returnButton(), 1);
    EXPECT_EQ(alert.escapeButton(), 0);
    // A notice is made without naming a button and still shows one, so it can be closed.
    EXPECT_EQ(Alert::notice(QStringLiteral("Done"), {}).shownButtons().size(), 1);

    QList<int> answers;
    AlertPresenter::present(&fixture.window, alert, [&](int button) { answers << button; });
    SheetHost *host = SheetHost::of(&fixture.window);
    ASSERT_EQ(host->count(), 1);
    QWidget *sheet = host->topSheet();
    // The message is plain text: markup shows as written.
    auto *message = sheet->findChild<QLabel *>(QStringLiteral("alertMessage"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->textFormat(), Qt::PlainText);

    // Sent to a button inside the sheet, so Escape has to find its way from there to the host.
    QTest::keyClick(sheet->findChild<QPushButton *>(QStringLiteral("alertButton0")), Qt::Key_Escape);
    EXPECT_TRUE(answers.isEmpty()); // the answer comes after the sheet has gone
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, QList<int> {0});
    EXPECT_EQ(host->count(), 0);

    AlertPresenter::present(&fixture.window, alert, [&](int button) { answers << button; });
    host->topSheet()->findChild<QPushButton *>(QStringLiteral("alertButton1"))->click();
    QCoreApplication::processEvents();
    // The outer parentheses keep the comma in {0, 1} from splitting the macro's arguments.
    EXPECT_EQ(answers, (QList<int> {0, 1}));
}

TEST(AlertPresenter, ADestructiveAnswerIsRedAndFollowsCancel)
{
    SheetWindow fixture;
    fixture.window.show();
    // Given with the act first, as a model may list them.
    const Alert alert {QStringLiteral("Replace the fields?"), QString(),
        {{QStringLiteral("Replace"), Alert::Button::Role::destructive}, {QStringLiteral("Cancel"), Alert::Button::Role::cancel}}};
    QList<int> answers;
    AlertPresenter::present(&fixture.window, alert, [&](int button) { answers << button; });
    QWidget *sheet = SheetHost::of(&fixture.window)->topSheet();
    // Lets the layout run; before that the positions compared below may not be set.
    QCoreApplication::processEvents();
    auto *replace = sheet->findChild<BrandSecondaryButton *>(QStringLiteral("alertButton0"));
    auto *cancel = sheet->findChild<BrandSecondaryButton *>(QStringLiteral("alertButton1"));
    ASSERT_TRUE(replace && cancel);
    EXPECT_TRUE(replace->isDestructive());
    EXPECT_FALSE(cancel->isDestructive());
    // Cancel comes second in the list but has to stand left of Replace. mapTo gives both positions
    // relative to the sheet, whatever containers lie between.
    EXPECT_LT(cancel->mapTo(sheet, QPoint()).x(), replace->mapTo(sheet, QPoint()).x());
    replace->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, QList<int> {0}); // the answer keeps the model's index
}

// Every "already kept, replace it?" question: "Keep it" leads, is drawn as the default and takes
// both Return and Escape; only a press of "Replace" replaces.
TEST(AlertPresenter, AReplaceQuestionKeepsByDefault)
{
    struct Row
    {
        const char *name;
        // The first two rows send the key to the host and not to a button, so the choice of button
        // is made by the sheet's routing. The other two press a button directly.
        std::function<void(SheetHost *, QWidget *sheet)> press;
        int answer;
    };
    const QList<Row> rows {
        {"Return", [](SheetHost *host, QWidget *) { QTest::keyClick(host, Qt::Key_Return); }, ReplaceQuestion::keepButton},
        {"Escape", [](SheetHost *host, QWidget *) { QTest::keyClick(host, Qt::Key_Escape); }, ReplaceQuestion::keepButton},
        {"Keep it", [](SheetHost *, QWidget *sheet) { sheet->findChild<QPushButton *>("alertButton0")->click(); },
            ReplaceQuestion::keepButton},
        {"Replace", [](SheetHost *, QWidget *sheet) { sheet->findChild<QPushButton *>("alertButton1")->click(); },
            ReplaceQuestion::replaceButton},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new window and host for every row, so that no sheet or answer carries over from the
        // one before.
        SheetWindow fixture;
        const Alert question = ReplaceQuestion::alert(QStringLiteral("Replace the upload keystore?"),
            QStringLiteral("An upload keystore is already kept."));
        EXPECT_EQ(question.returnButton(), ReplaceQuestion::keepButton);
        EXPECT_EQ(question.escapeButton(), ReplaceQuestion::keepButton);
        QList<int> answers;
        AlertPresenter::present(&fixture.window, question, [&](int button) { answers << button; });
        SheetHost *host = SheetHost::of(&fixture.window);
        QWidget *sheet = host->topSheet();
        QCoreApplication::processEvents();
        // The casts check the look as well: keeping gets the prominent class, while replacing is
        // secondary and, below, marked as destructive.
        auto *keep = sheet->findChild<BrandButton *>(QStringLiteral("alertButton0"));
        auto *replace = sheet->findChild<BrandSecondaryButton *>(QStringLiteral("alertButton1"));
        ASSERT_TRUE(keep && replace);
        EXPECT_EQ(keep->text(), QStringLiteral("Keep it"));
        EXPECT_TRUE(keep->isDefault());
        EXPECT_EQ(replace->text(), QStringLiteral("Replace"));
        EXPECT_TRUE(replace->isDestructive());
        EXPECT_LT(keep->mapTo(sheet, QPoint()).x(), replace->mapTo(sheet, QPoint()).x());
        row.press(host, sheet);
        QCoreApplication::processEvents();
        EXPECT_EQ(answers, QList<int> {row.answer});
        // value(0, -1) gives -1 when no answer has arrived, where reading the first entry of an
        // empty list would stop the whole run.
        EXPECT_EQ(ReplaceQuestion::replaces(answers.value(0, -1)), row.answer == ReplaceQuestion::replaceButton);
    }
}

TEST(AlertPresenter, WithNoWindowToLieOverTheAlertIsAWindowOfItsOwn)
{
    // With no host to ask, the alert is searched for among the application's top-level widgets by
    // its object name. Hidden ones are left out, as a closed window may wait there for its
    // deletion.
    const auto alertWindows = [] {
        QList<QWidget *> found;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("alertWindow") && widget->isVisible())
                found << widget;
        return found;
    };
    const Alert alert {QStringLiteral("Brevano is already running"),
        QStringLiteral("Brevano is already running with this profile."),
        {{QStringLiteral("Cancel"), Alert::Button::Role::cancel},
            {QStringLiteral("Quit"), Alert::Button::Role::primary}}};
    struct Row
    {
        const char *name;
        std::function<void(QWidget *)> dismiss;
        int answer;
    };
    // Closing the window through its frame counts as Escape and gives the cancel button's index,
    // so the caller gets an answer in that case too.
    const Row rows[] = {
        {"pressed", [](QWidget *w) { w->findChild<QPushButton *>(QStringLiteral("alertButton1"))->click(); }, 1},
        {"Return", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); }, 1},
        {"Escape", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); }, 0},
        {"closed", [](QWidget *w) { w->close(); }, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QList<int> answers;
        AlertPresenter::present(nullptr, alert, [&](int button) { answers << button; });
        const QList<QWidget *> shown = alertWindows();
        ASSERT_EQ(shown.size(), 1);
        QWidget *window = shown.first();
        EXPECT_TRUE(window->isWindow());
        // The window blocks no others; the answer comes through the callback, as it does for a
        // sheet.
        EXPECT_EQ(window->windowModality(), Qt::NonModal);
        EXPECT_EQ(window->windowTitle(), alert.title);
        auto *message = window->findChild<QLabel *>(QStringLiteral("alertMessage"));
        ASSERT_TRUE(message);
        EXPECT_EQ(message->text(), alert.message);
        EXPECT_GE(window->height(), message->y() + message->height()) << "the message is not cut";
        // `window` may not be touched after the dismissal, so the guard is what the last check
        // looks at.
        QPointer<QWidget> guard(window);
        row.dismiss(window);
        QCoreApplication::processEvents();
        // processEvents has brought the answer; the deferred delete of the window is delivered
        // separately here, so the guard can be checked at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(answers, QList<int> {row.answer});
        EXPECT_TRUE(alertWindows().isEmpty());
        EXPECT_TRUE(guard.isNull()) << "the window goes with its answer";
    }
}

// The sheets shown for a screen go with it; the window's own stay. A sheet shown from a sheet of
// the screen goes too, also once the sheet between them has closed, and so does one whose screen
// is gone already.
// A sheet that spans the one below stays at least its size as the window changes, so the sheet
// below never shows strips (and its buttons) beside it.
TEST(SheetHost, ASheetSpanningTheOneBelowFollowsItsSize)
{
    SheetWindow fixture;
    SheetHost *host = SheetHost::of(&fixture.window);
    auto *below = new QWidget;
    host->present(below, {QSize(860, 720), QSize(860, 720), QSize(860, 720)}, &fixture.window);
    auto *page = new QWidget;
    SheetHost::Size spanning {QSize(760, 640), QSize(600, 480)};
    // Without this flag the page would be sized by its own wishes alone: in a window of 1600 ×
    // 1000 it would be 760 × 640 and leave the edges of the 860 × 720 sheet below in view.
    spanning.spansBelow = true;
    host->present(page, spanning, below);
    // The window grows, shrinks back and ends in between, so the page has to be fitted anew each
    // time and not merely grown once. At 1000 × 650 the lower sheet is 860 × 610, at 1200 × 760 it
    // is 860 × 720.
    for (const QSize window : {QSize(1000, 650), QSize(1600, 1000), QSize(1000, 650), QSize(1200, 760)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(window.width()).arg(window.height()).toStdString());
        fixture.window.resize(window);
        QCoreApplication::processEvents();
        const QRect under = host->frameOf(below)->geometry();
        const QRect over = host->frameOf(page)->geometry();
        // contains() also accepts equal rectangles, so the page need not be larger than the sheet
        // it covers.
        EXPECT_TRUE(over.contains(under)) << "the page covers the sheet below";
        EXPECT_TRUE(SheetHost::isCovered(host->frameOf(below)));
    }
}

TEST(SheetHost, SheetsShownForAScreenGoBeforeItIsTakenAway)
{
    SheetWindow fixture;
    // `screen` stands for the part of the window about to be removed, `gone` for one that
    // disappears while its sheet is still open.
    auto *screen = new QWidget(&fixture.window);
    auto *field = new QLineEdit(screen);
    auto *gone = new QWidget(&fixture.window);
    SheetHost *host = SheetHost::of(&fixture.window);

    QPointer<QWidget> windowSheet = new QWidget;
    host->present(windowSheet, {QSize(300, 200)}, &fixture.window);
    QPointer<QWidget> forField = new QWidget;
    host->present(forField, {QSize(300, 200)}, field);
    // A field inside a sheet serves as the presenter of the next one, which makes a chain:
    // fromSheet was shown from forField, and forField from the screen's field.
    auto *inSheet = new QLineEdit(forField);
    QPointer<QWidget> fromSheet = new QWidget;
    host->present(fromSheet, {QSize(300, 200)}, inSheet);
    QPointer<QWidget> between = new QWidget;
    host->present(between, {QSize(300, 200)}, screen);
    auto *inBetween = new QLineEdit(between);
    QPointer<QWidget> afterBetween = new QWidget;
    host->present(afterBetween, {QSize(300, 200)}, inBetween);
    // The sheet in the middle closes while the one shown from it stays open, so that one has to be
    // tied to the screen from now on.
    host->dismiss(between);
    QPointer<QWidget> forGone = new QWidget;
    host->present(forGone, {QSize(300, 200)}, gone);
    delete gone;
    // The presenter is traced through the sheets to a widget of the screen: fromSheet leads to
    // `field`, and afterBetween to `screen` although the sheet between them has closed.
    EXPECT_EQ(host->presenterOf(fromSheet), field);
    EXPECT_EQ(host->presenterOf(afterBetween), screen);
    // Six sheets were presented and one dismissed. Deleting `gone` does not close its sheet by
    // itself.
    EXPECT_EQ(host->count(), 5);

    QList<QWidget *> dismissed;
    QObject::connect(host, &SheetHost::dismissed, [&](QWidget *content) { dismissed << content; });
    host->dismissPresentedWithin(screen);
    // From the bottom the stack was windowSheet, forField, fromSheet, afterBetween, forGone, and
    // it is cleared from the top. The QPointers can still be compared here because the sheets are
    // deleted later, by the deferred deletes delivered below.
    EXPECT_EQ(dismissed, (QList<QWidget *> {forGone, afterBetween, fromSheet, forField})) << "top first";
    EXPECT_EQ(host->count(), 1);
    EXPECT_EQ(host->topSheet(), windowSheet);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(forField.isNull() && fromSheet.isNull() && afterBetween.isNull() && forGone.isNull());
    // The window's own sheet was presented for the window and not for the screen, so it has to
    // survive.
    EXPECT_FALSE(windowSheet.isNull());
}

TEST(AlertPresenter, TestsReplaceThePresenter)
{
    // While this object lives, present goes to its handler and no sheet appears, as the count of 0
    // below confirms.
    kittest::RecordedAlerts alerts;
    QWidget window;
    int answered = -1;
    AlertPresenter::present(&window, Alert::notice(QStringLiteral("Saved"), {}), [&](int button) { answered = button; });
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].alert.title, QStringLiteral("Saved"));
    EXPECT_EQ(SheetHost::of(&window)->count(), 0);
    // The recorder calls the callback directly, so the answer is there at once and no event loop
    // has to run.
    alerts.answer(0);
    EXPECT_EQ(answered, 0);
}
