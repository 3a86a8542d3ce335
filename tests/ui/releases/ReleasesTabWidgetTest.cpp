/*
 * Drives the releases screen through its widgets with key presses, focus changes, menu actions and
 * image grabs, while the model and store work behind it. An edit travels from a widget into the
 * release and comes back as a redraw, which can replace the widgets involved. The tests therefore
 * let events run, flush deferred deletes and look widgets up again by name after a change. The
 * fixture holds the selection, and the tab reads and writes it through callbacks.
 */
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/releases/ReleaseEditorWidget.h"
#include "app/ui/releases/ReleaseFieldRow.h"
#include "app/ui/releases/ReleaseRow.h"
#include "app/ui/releases/ReleasesTab.h"
#include "app/ui/releases/ReleasesTabWidget.h"
#include "tests/support/RunTask.h"
#include "tests/support/TempProfile.h"

#include "app/core/CancelToken.h"

#include <QApplication>
#include <QTest>
#include <QUndoStack>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

LocaleCode code(const char *text)
{
    return LocaleCode(QString::fromLatin1(text));
}

class ReleasesTabWidgetTest : public testsupport::TempProfileTest
{
protected:
    std::unique_ptr<ModelContainer> container;
    std::shared_ptr<Project> project;
    std::optional<QUuid> selection;

    void SetUp() override
    {
        container = ModelContainer::open(folders.path(QStringLiteral("store/Test.store")));
        // Both Apple platforms are needed because several tests switch the editor to the Mac,
        // whose texts can be linked to those of the iPhone.
        project = Project::make(QStringLiteral("Alpha"), {TargetPlatform::ios, TargetPlatform::macos},
            {code("en-US")}, code("en-US"), QString());
        container->mainContext()->insert(project);
    }
    // The alert handler is static and outlives a test. The one set by the delete test refers to
    // local variables of that test, so it has to be cleared before another test runs.
    void TearDown() override { AlertPresenter::setHandler({}); }
    ModelContext *context() { return container->mainContext(); }

    // The caller owns the returned widget. Only the credentials service is filled in, with an
    // empty value; the test that fills text with AI builds its own services.
    ReleasesTabWidget *make()
    {
        auto *model = new ReleasesTab(
            project, [this] { return selection; }, [this](std::optional<QUuid> id) { selection = id; });
        ReleaseEditor::Services services;
        services.credentials = [] { return ReleaseRunner::Credentials {}; };
        return new ReleasesTabWidget(model, services);
    }

    static QStringList texts(QWidget *root, const QString &name)
    {
        QStringList out;
        for (QLabel *label : root->findChildren<QLabel *>()) {
            if (label->parentWidget() && label->parentWidget()->objectName() == name && label->isVisibleTo(root))
                out << label->text();
        }
        return out;
    }
};

} // namespace

TEST_F(ReleasesTabWidgetTest, PickingTheMacRebuildsTheBoxesForIt)
{
    std::unique_ptr<ReleasesTabWidget> tab(make());
    tab->resize(1100, 900);
    tab->show();
    tab->model()->addRelease();
    // The editor appears in response to the new selection, so pending events have to run before it
    // is looked up.
    QApplication::processEvents();
    ASSERT_NE(tab->editor(), nullptr);
    tab->editor()->model()->setPickedDevice(AppleDevice::mac);
    QApplication::processEvents();
    // Widgets replaced by the rebuild may still be waiting for their deferred delete, which
    // processEvents can leave pending. Flushing them keeps findChild from returning a box of the
    // previous device.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *box = tab->editor()->findChild<QWidget *>(QStringLiteral("appStoreVersionBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisibleTo(tab.get()));
    auto *row = tab->editor()->findChild<ReleaseFieldRow *>();
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->editor()->isEnabled()) << "the Mac shows the iPhone text read-only";
}

TEST_F(ReleasesTabWidgetTest, TheCloseButtonNamesThisComputersShortcut)
{
    std::unique_ptr<ReleasesTabWidget> tab(make());
    tab->model()->addRelease();
    QApplication::processEvents();
    ASSERT_NE(tab->editor(), nullptr);
    auto *close = tab->editor()->findChild<QWidget *>(QStringLiteral("closeRelease"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close release (Ctrl+W)"));
}

TEST_F(ReleasesTabWidgetTest, DeleteReleaseAsksFirst)
{
    std::unique_ptr<ReleasesTabWidget> tab(make());
    tab->model()->addRelease();
    const auto release = project->releases().first();
    // The index of the button the handler presses: 1 is Cancel and 0 is the delete button. The
    // handler captures it by reference, so changing it later changes the next reply.
    int answer = 1;
    QString asked;
    // Stands in for the dialog and replies at once, so the outcome can be checked right after the
    // trigger without running events.
    AlertPresenter::setHandler([&](QWidget *, const Alert &alert, AlertPresenter::Answer reply) {
        asked = alert.title;
        reply(answer);
    });
    // Declared after the tab, so the menu is destroyed first, while the widget it was made for
    // still exists.
    std::unique_ptr<QMenu> menu(tab->rowMenu(release, tab.get()));
    QAction *remove = menu->findChild<QAction *>(QStringLiteral("deleteRelease"));
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_EQ(project->releases().size(), 1) << "Cancel keeps the release";
    answer = 0;
    remove->trigger();
    EXPECT_TRUE(project->releases().isEmpty());
    EXPECT_EQ(selection, std::nullopt);
}

// Texts can change without typing in the row: undo, a copy from the previous release, an AI fill.
// The rows show the release as it is afterwards, and the next keystroke builds on that.
TEST_F(ReleasesTabWidgetTest, TextRowsFollowChangesMadeOutsideThem)
{
    // With iOS alone there is no Mac whose linked texts could lock the rows under test.
    project->setPlatforms({TargetPlatform::ios});
    ReleaseEditor::Services services;
    services.credentials = [] { return ReleaseRunner::Credentials {}; };
    // Ignores its arguments and finishes with a fixed text, so the fill needs no network.
    services.promoText = [](QString, QString, QString, QString, QString, QString,
                             std::shared_ptr<CancelToken>) -> QCoro::Task<QString> {
        co_return QStringLiteral("Spring sale");
    };
    auto *model = new ReleasesTab(
        project, [this] { return selection; }, [this](std::optional<QUuid> id) { selection = id; });
    std::unique_ptr<ReleasesTabWidget> tab(new ReleasesTabWidget(model, services));
    tab->resize(1100, 900);
    tab->show();
    const auto older = model->makeRelease();
    older->setWhatsNew({{code("en-US"), QStringLiteral("Old notes")}}, PlatformFamily::apple);
    // Two releases made in quick succession could share a creation time, and then the first one
    // added would sort as the newest. Moving this one back a minute makes it the previous release
    // for certain.
    older->setCreatedAt(older->createdAt().addSecs(-60));
    model->addRelease();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(tab->editor(), nullptr);
    ReleaseEditor *editor = tab->editor()->model();
    const auto release = editor->release();
    ASSERT_NE(release, older);
    // Looks the row up on each call, because a step may have replaced the widget.
    auto row = [&](const char *name) {
        return tab->editor()->findChild<ReleaseFieldRow *>(QStringLiteral("releaseFieldRow.") + QLatin1String(name));
    };
    ASSERT_NE(row("whatsNew"), nullptr);
    ASSERT_NE(row("promoText"), nullptr);

    // The steps build on each other and must stay in this order. The decisive one is typing after
    // the undo: the row must hold the restored "Old notes", so "?" gives "Old notes?". A row that
    // had kept its stale text would give "Old notes!?".
    struct Step
    {
        const char *what;
        std::function<void()> act;
        const char *row;
        QString shown;
    };
    const Step steps[] = {
        {"copy from the previous release", [&] { editor->requestCopy(ReleaseField::whatsNew); }, "whatsNew",
            QStringLiteral("Old notes")},
        {"typing", [&] { QTest::keyClicks(row("whatsNew")->editor(), QStringLiteral("!")); }, "whatsNew",
            QStringLiteral("Old notes!")},
        {"undo", [&] { context()->undoStack()->undo(); }, "whatsNew", QStringLiteral("Old notes")},
        {"redo", [&] { context()->undoStack()->redo(); }, "whatsNew", QStringLiteral("Old notes!")},
        {"undo again", [&] { context()->undoStack()->undo(); }, "whatsNew", QStringLiteral("Old notes")},
        {"typing after the undo", [&] { QTest::keyClicks(row("whatsNew")->editor(), QStringLiteral("?")); },
            "whatsNew", QStringLiteral("Old notes?")},
        {"fill with AI", [&] { testsupport::runTask(editor->fillPromoText()); }, "promoText", QStringLiteral("Spring sale")},
    };
    for (const Step &step : steps) {
        step.act();
        QApplication::processEvents();
        EXPECT_EQ(row(step.row)->editor()->toPlainText(), step.shown) << step.what;
    }
    // The rows were checked above; this confirms that the same texts reached the release.
    EXPECT_EQ(release->whatsNew().value(code("en-US")), QStringLiteral("Old notes?"));
    EXPECT_EQ(release->promoText().value(code("en-US")), QStringLiteral("Spring sale"));
}

// Without a mouse: Tab reaches the release rows and the header's status menu, each shows where
// the keyboard is, and Space picks the focused release.
TEST_F(ReleasesTabWidgetTest, TheListAndTheStatusMenuWorkFromTheKeyboard)
{
    std::unique_ptr<ReleasesTabWidget> tab(make());
    tab->resize(1100, 900);
    tab->show();
    tab->activateWindow();
    // Keyboard focus takes effect only in the active window, so the focus checks below would fail
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(tab.get()));
    const auto older = tab->model()->makeRelease();
    // Keeps the two creation times apart, so the release added next is clearly the newest and this
    // one the older.
    older->setCreatedAt(older->createdAt().addSecs(-60));
    tab->model()->addRelease();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ReleaseRow *olderRow = nullptr;
    for (ReleaseRow *row : tab->findChildren<ReleaseRow *>()) {
        // Rows are told apart by their accessible name. The visibility check skips rows that are
        // hidden.
        if (row->isVisible() && row->accessibleName() == older->versionLabel())
            olderRow = row;
    }
    ASSERT_NE(olderRow, nullptr);
    QApplication::processEvents();
    // Taken before the row gets the focus, as the image to compare with.
    const QImage before = olderRow->grab().toImage();
    olderRow->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(olderRow->hasFocus());
    // The ring runs along the edge, where the unfocused row shows its background.
    auto edge = [](const QImage &image) { return image.pixelColor(1, image.height() / 2); };
    EXPECT_NE(edge(olderRow->grab().toImage()), edge(before)) << "a focused row shows it";
    // Adding the newer release selected it, so the selection can reach the older one only through
    // this key.
    QTest::keyClick(olderRow, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(selection, older->id());

    // Picking another release changes the editor, so leftovers of the former one are cleared
    // before the status menu is looked up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(tab->editor(), nullptr);
    auto *status = tab->editor()->findChild<StatusMenu *>();
    ASSERT_NE(status, nullptr);
    // Checked on its own because setFocus works whatever the focus policy is, so the lines below
    // would not show that Tab gets here.
    EXPECT_NE(status->focusPolicy() & Qt::TabFocus, 0);
    const QImage plain = status->grab().toImage();
    status->setFocus(Qt::TabFocusReason);
    EXPECT_NE(edge(status->grab().toImage()), edge(plain)) << "a focused status menu shows it";
}

// A Mac that shares the iPhone and iPad Promotional Text cannot fill its own with AI, also after
// other edits have redrawn the editor; and a link chip pressed from the keyboard keeps the
// keyboard on the chip after the boxes are rebuilt.
TEST_F(ReleasesTabWidgetTest, TheMacsSharedBoxesStayLockedAndTheKeyboardStaysOnTheChip)
{
    std::unique_ptr<ReleasesTabWidget> tab(make());
    tab->resize(1100, 900);
    tab->show();
    tab->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(tab.get()));
    tab->model()->addRelease();
    QApplication::processEvents();
    ReleaseEditor *editor = tab->editor()->model();
    editor->setPickedDevice(AppleDevice::mac);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Finds the current button on each call, as redraws may replace it.
    auto fill = [&] { return tab->editor()->findChild<QAbstractButton *>(QStringLiteral("fillPromoText")); };
    ASSERT_NE(fill(), nullptr);
    // The Mac starts out linked to the iPhone and iPad text, so there is no text of its own to
    // fill.
    EXPECT_FALSE(fill()->isEnabled());
    // Edits a different text than the promotional one, to cause a redraw that has no reason to
    // change the button.
    editor->release()->setWhatsNew({{code("en-US"), QStringLiteral("Typed on iPhone")}}, PlatformFamily::apple);
    QApplication::processEvents();
    EXPECT_FALSE(fill()->isEnabled()) << "a redraw does not unlock it";

    auto chip = [&] {
        // The search is limited to this section so that a chip belonging to another text is not
        // picked up.
        QWidget *box = tab->editor()->findChild<QWidget *>(QStringLiteral("promoSection"));
        return box ? box->findChild<DeviceLinkChip *>() : nullptr;
    };
    ASSERT_NE(chip(), nullptr);
    chip()->setFocus(Qt::TabFocusReason);
    // Space on the chip breaks the link for the Mac, which also rebuilds the boxes.
    QTest::keyClick(chip(), Qt::Key_Space);
    QApplication::processEvents();
    // The old chip has to be gone before the next lookup, so that the focus check asks the new
    // one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(editor->release()->isDevicePartLinked(Release::DevicePart::promoText, AppleDevice::mac));
    ASSERT_NE(chip(), nullptr);
    EXPECT_TRUE(chip()->hasFocus()) << "the keyboard is on the new chip";
    EXPECT_TRUE(fill()->isEnabled()) << "the Mac's own text can be filled";
}

// Typing in the middle of a field goes on where the user types; a rejected letter in the build
// number leaves the cursor where it was.
TEST_F(ReleasesTabWidgetTest, TypingInTheMiddleOfAFieldKeepsTheCursorThere)
{
    std::unique_ptr<ReleasesTabWidget> tab(make());
    tab->resize(1100, 900);
    tab->show();
    tab->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(tab.get()));
    tab->model()->addRelease();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto release = project->releases().first();
    // Each field wraps a line edit, and that inner widget holds the cursor and the focus. It is
    // fetched anew on each call because a keystroke may rebuild the field.
    auto edit = [&](const char *name) {
        auto *field = tab->editor()->findChild<BrandInputField *>(QLatin1String(name));
        return field ? field->findChild<QLineEdit *>() : nullptr;
    };
    // A case puts the cursor at index "at" in "start", types the keys, and expects the text
    // "shown" with the cursor at index "cursor".
    struct Case
    {
        const char *field;
        QString start;
        int at;
        QString typed;
        QString shown;
        int cursor;
    };
    // Each start is the text the previous case for that field left behind, except for "20", which
    // is typed in first. In the last case the cursor is at 2 in "250": the 7 is accepted, giving
    // "2570" with the cursor at 3, and the x is rejected without moving it.
    const Case cases[] = {
        {"version", QStringLiteral("1.0.0"), 1, QStringLiteral("2"), QStringLiteral("12.0.0"), 2},
        {"version", QStringLiteral("12.0.0"), 0, QStringLiteral("3."), QStringLiteral("3.12.0.0"), 2},
        {"build", QStringLiteral("20"), 1, QStringLiteral("5"), QStringLiteral("250"), 2},
        {"build", QStringLiteral("250"), 1, QStringLiteral("b"), QStringLiteral("250"), 1},
        {"build", QStringLiteral("250"), 2, QStringLiteral("7x"), QStringLiteral("2570"), 3},
    };
    for (const Case &c : cases) {
        const QString what = QLatin1String(c.field) + u' ' + c.typed;
        QLineEdit *line = edit(c.field);
        ASSERT_NE(line, nullptr) << what.toStdString();
        if (line->text() != c.start) {
            line->setFocus();
            // Typing over a full selection replaces the old text instead of adding to it.
            line->selectAll();
            QTest::keyClicks(line, c.start);
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            line = edit(c.field);
        }
        ASSERT_EQ(line->text(), c.start) << what.toStdString();
        line->setFocus();
        line->setCursorPosition(c.at);
        // Keys go in one at a time with a full round of events between them, so the field may be
        // rebuilt after each. The next key lands correctly only if the text, the cursor and the
        // focus survived that.
        for (const QChar ch : c.typed) {
            QTest::keyClicks(edit(c.field), QString(ch));
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        line = edit(c.field);
        EXPECT_EQ(line->text(), c.shown) << what.toStdString();
        EXPECT_EQ(line->cursorPosition(), c.cursor) << what.toStdString();
        EXPECT_TRUE(line->hasFocus()) << what.toStdString();
    }
    // The build field edits the iPhone's number, and the rejected letters never reached the
    // release.
    EXPECT_EQ(release->deviceBuildNumber(AppleDevice::iphone), QStringLiteral("2570"));

    // The same check for the multi-line texts, which start empty. "ab" typed at position 3 of
    // "Fixes" gives "Fixabes" with the cursor at 5. Had the cursor jumped to the end after the
    // "a", the result would be "Fixaesb".
    for (const char *name : {"whatsNew", "promoText"}) {
        auto text = [&] {
            auto *row = tab->editor()->findChild<ReleaseFieldRow *>(QStringLiteral("releaseFieldRow.") + QLatin1String(name));
            return row ? row->editor() : nullptr;
        };
        ASSERT_NE(text(), nullptr) << name;
        text()->setFocus();
        QTest::keyClicks(text(), QStringLiteral("Fixes"));
        QTextCursor cursor = text()->textCursor();
        cursor.setPosition(3);
        text()->setTextCursor(cursor);
        QTest::keyClicks(text(), QStringLiteral("ab"));
        QApplication::processEvents();
        EXPECT_EQ(text()->toPlainText(), QStringLiteral("Fixabes")) << name;
        EXPECT_EQ(text()->textCursor().position(), 5) << name;
    }
}
