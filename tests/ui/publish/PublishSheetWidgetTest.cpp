/*
 * Drives the publish sheet's widget from its model and checks what the user would see. A test
 * changes the model through its setters, calls rebuild() to bring the pages up to date, then looks
 * up children by object name and compares text, geometry or visibility. Replaced content can still
 * be among the children, so lookups must filter by visibility. Signals and answers travel the
 * other way: an alert's answer, Escape or a closing wizard changes the model.
 */
#include "app/model/CredentialSet.h"
#include "app/publish/UploadBoard.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/LineLimitedLabel.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/publish/PublishSheetParts.h"
#include "app/ui/publish/PublishSheetWidget.h"
#include "app/ui/publish/UploadBoardView.h"
#include "tests/ui/kit/KitFakes.h"
#include "tests/ui/publish/PublishFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

using namespace publishtest;

namespace {

class PublishSheetWidgetTest : public PublishSheetFixture
{ };

// Applies the model's changes at once, so a test can check the page directly after a setter
// without running the event loop.
void rebuild(PublishSheetWidget &widget)
{
    widget.syncNow();
}

// A widget of the shown content (what was replaced is hidden until it is deleted).
template<typename T = QPushButton>
T *shownButton(const PublishSheetWidget &widget, const QString &name)
{
    // isVisibleTo() asks whether the child would be visible if the widget itself were, so this
    // also works in tests that never call show(). A plain findChild() could return a hidden
    // leftover with the same name.
    for (T *button : widget.findChildren<T *>(name))
        if (button->isVisibleTo(&widget))
            return button;
    // Null means that the shown page has no such widget, which the tests also use to prove that a
    // button is absent.
    return nullptr;
}

} // namespace

TEST_F(PublishSheetWidgetTest, TheStepFollowsTheStateAndInterruptionsAreShownOnce)
{
    // Collects the alerts instead of leaving them to a user, so the test can count them and answer
    // one by index.
    kittest::RecordedAlerts alerts;
    PublishSheet::ChoiceServices choice;
    choice.scheduleVault = [](const std::shared_ptr<Project> &) {};
    // release() gives up the unique pointer's hold before the widget receives the model. The raw
    // pointer stays in use for as long as the widget lives.
    auto *model = makeSheet(choice).release();
    PublishSheetWidget widget(model);
    EXPECT_EQ(widget.shownStep(), PublishSheet::Step::choosing);
    auto *primary = shownButton(widget, QStringLiteral("primaryAction"));
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->text(), QStringLiteral("Publish"));

    // A name of 40 characters against a limit of 30 in German only. Of the selected en and de, one
    // locale is skipped and one is left, which gives the numbers in the button's text below.
    model->setListingViolations({{PlatformFamily::apple, de, Listing::Field::name, 40, 30}});
    rebuild(widget);
    EXPECT_EQ(widget.shownStep(), PublishSheet::Step::listingCheck);
    EXPECT_EQ(shownButton(widget, QStringLiteral("primaryAction")), nullptr); // no bottom bar
    auto *skip = shownButton(widget, QStringLiteral("skipLocales"));
    ASSERT_NE(skip, nullptr);
    EXPECT_EQ(skip->text(), QStringLiteral("Skip 1 locale and Publish (1 left)"));

    // The violations are emptied before the run starts, so the page that follows depends on the
    // run alone.
    model->setListingViolations({});
    model->setInFlight(true);
    rebuild(widget);
    EXPECT_EQ(widget.shownStep(), PublishSheet::Step::progress);
    EXPECT_NE(shownButton(widget, QStringLiteral("cancelRun")), nullptr);
    model->setInFlight(false);

    PublishExporter::Summary summary;
    summary.ascUploaded = 2;
    model->setSummary(summary);
    rebuild(widget);
    EXPECT_EQ(widget.shownStep(), PublishSheet::Step::success);
    // The same summary now also holds a failure. Setting it again moves the sheet from success to
    // results, although the two uploads still count.
    summary.translationFailures.append({de, QStringLiteral("offline")});
    model->setLastRunWasStoreUpload(true);
    model->setSummary(summary);
    rebuild(widget);
    EXPECT_EQ(widget.shownStep(), PublishSheet::Step::results);
    // After a store run there is no folder to open.
    EXPECT_EQ(shownButton(widget, QStringLiteral("openFolder")), nullptr);
    EXPECT_NE(shownButton(widget, QStringLiteral("retryFailed")), nullptr);

    // "Publish failed" once per error; its OK clears it.
    model->setHardError(QStringLiteral("Nothing to send"));
    // The second rebuild finds the same error still set. One recorded alert after both shows that
    // rebuilding does not repeat it.
    rebuild(widget);
    rebuild(widget);
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.first().alert.title, QStringLiteral("Publish failed"));
    // Index 0 is the alert's first button. Answering it must reach back into the model, or the
    // error would stay set.
    alerts.answer(0);
    EXPECT_FALSE(model->hardError());
}

TEST_F(PublishSheetWidgetTest, TheSuccessCardShowsEveryLineOfTheSummary)
{
    auto *model = makeSheet().release();
    PublishSheetWidget widget(model);
    // The label wraps by its real width, so the widget needs a fixed size and must be shown before
    // lines and heights mean anything.
    widget.resize(820, 760);
    widget.show();
    PublishExporter::Summary summary;
    summary.ascUploaded = 10;
    summary.playUploaded = 8;
    summary.ascListingUpdated = 2;
    summary.ascPreviewsUploaded = 1;
    model->setLastRunWasStoreUpload(true);
    model->setSummary(summary);
    rebuild(widget);
    ASSERT_EQ(widget.shownStep(), PublishSheet::Step::success);
    // Found by name and visibility, as in shownButton(), but the last visible match is kept.
    LineLimitedLabel *message = nullptr;
    for (auto *label : widget.findChildren<LineLimitedLabel *>(QStringLiteral("celebrationMessage")))
        if (label->isVisibleTo(&widget))
            message = label;
    ASSERT_NE(message, nullptr);
    // Four lines of counts and a preview note that wraps: nothing is cut.
    const QStringList lines = message->linesFor(message->contentsRect().width());
    ASSERT_GT(lines.size(), 4);
    // The message ends with the preview sentence, so a full stop at the very end shows that its
    // tail was not dropped.
    EXPECT_EQ(lines.last().right(1), QStringLiteral("."));
    // 0x2026 is the ellipsis character, which would mark a line that was cut short.
    for (const QString &line : lines)
        EXPECT_FALSE(line.endsWith(QChar(0x2026))) << qPrintable(line);
    // Complete line texts are not enough: the label must also be at least as tall as its own
    // wrapped text needs at this width, or the lower lines would be clipped.
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
}

TEST_F(PublishSheetWidgetTest, EscapeClosesTheResultsOnceTheRunHasEnded)
{
    auto *model = makeSheet().release();
    QWidget window;
    window.resize(1000, 800);
    auto *widget = new PublishSheetWidget(model);
    // The sheet is presented through the window's host because the key event below is sent to that
    // host, not to the widget.
    SheetHost::of(&window)->present(widget, {QSize(720, 640)}, &window);
    window.show();
    QSignalSpy closing(model, &PublishSheet::closeRequested);
    // One event on the stack serves both rounds, as sendEvent() delivers it directly and does not
    // delete it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);

    PublishExporter::Summary summary;
    summary.translationFailures.append({de, QStringLiteral("offline")});
    // The first round ends with a failure and the second with an empty summary, which counts as
    // success. Both run on the same sheet, so the second also shows that it can run again after
    // Escape.
    for (const bool failed : {true, false}) {
        SCOPED_TRACE(failed ? "results" : "success");
        model->setInFlight(true);
        rebuild(*widget);
        model->setInFlight(false);
        model->setSummary(failed ? summary : PublishExporter::Summary {});
        rebuild(*widget);
        ASSERT_EQ(widget->shownStep(), failed ? PublishSheet::Step::results : PublishSheet::Step::success);
        // The spy keeps its signals across the rounds, so the check is relative: 0 to 1 in the
        // first and 1 to 2 in the second.
        const int before = int(closing.size());
        QApplication::sendEvent(SheetHost::of(&window), &escape);
        EXPECT_EQ(closing.size(), before + 1);
        // Escape also drops the summary. The next round therefore starts without an old result.
        EXPECT_FALSE(model->summary());
    }
}

TEST_F(PublishSheetWidgetTest, ChangesShowInTheKeptPagesWhereTheUserLeftThem)
{
    auto *model = makeSheet().release();
    PublishSheetWidget widget(model);
    // The low height makes the form taller than its viewport, which gives it something to scroll.
    widget.resize(720, 420);
    widget.show();
    // A QPointer turns null when its object is deleted, so the check at the end can tell a kept
    // form from one that was rebuilt.
    QPointer<QScrollArea> form = widget.findChild<QScrollArea *>(QStringLiteral("choosingForm"));
    ASSERT_TRUE(form);
    QScrollBar *scroll = form->verticalScrollBar();
    // The range must reach beyond 100, because setValue() clamps to the maximum and the later
    // comparison would then fail for the wrong reason.
    ASSERT_GT(scroll->maximum(), 100);
    scroll->setValue(100);

    // A choice the user makes shows in the same page, scrolled where it was.
    model->setSelectedLocales({en});
    model->selectDestination(PublishSheet::Destination::download);
    rebuild(widget);
    QCoreApplication::processEvents(); // new chips show on the next turn of the loop
    // Comparing addresses proves that the page was updated in place. The unchanged scroll value
    // alone could also come from a new page that restored it.
    ASSERT_EQ(widget.findChild<QScrollArea *>(QStringLiteral("choosingForm")), form.data());
    EXPECT_EQ(scroll->value(), 100);
    auto *chip = shownButton<QAbstractButton>(widget, QStringLiteral("chip-") + de.rawValue);
    ASSERT_NE(chip, nullptr);
    // German was left out of the selection above, so its chip must still be there but unchecked.
    EXPECT_FALSE(chip->isChecked());
    EXPECT_EQ(shownButton(widget, QStringLiteral("primaryAction"))->text(), QStringLiteral("Choose folder…"));
    EXPECT_EQ(shownButton(widget, QStringLiteral("setUpNow")), nullptr); // no store, no credential rows

    // The progress keeps its board's view (and the rows opened in it) while the run reports.
    auto board = std::make_shared<UploadBoard>();
    // One row is enough to give the board some content for its view to show.
    board->addRow(UploadBoard::Store::apple, UploadBoard::Job::listing(), {{en.rawValue, 1}});
    model->setInFlight(true);
    model->setBoard(board);
    rebuild(widget);
    EXPECT_EQ(widget.shownStep(), PublishSheet::Step::progress);
    QPointer<UploadBoardView> view = widget.findChild<UploadBoardView *>();
    ASSERT_TRUE(view);
    // The log and its visibility change while the board stays the same, so the rebuild has a
    // reason to update the page but none to replace the board's view.
    model->setProgressLog({QStringLiteral("Uploading en-US")});
    model->setShowLog(true);
    rebuild(widget);
    EXPECT_EQ(widget.findChild<UploadBoardView *>(), view.data());
    EXPECT_TRUE(view->isVisibleTo(&widget));
    // The form is hidden during the run and not deleted, which is what lets it return afterwards.
    EXPECT_FALSE(form->isVisibleTo(&widget));

    // Back to choosing after the run: the same form again.
    model->setInFlight(false);
    model->setBoard(nullptr);
    rebuild(widget);
    EXPECT_EQ(widget.shownStep(), PublishSheet::Step::choosing);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisibleTo(&widget));
}

// The credential wizard is the host's: a request opens it and its closing ends the request; with
// no wizard hosted the request ends at once instead of leaving the sheet waiting.
TEST_F(PublishSheetWidgetTest, AWizardRequestGoesToTheHostedWizard)
{
    std::optional<CredentialType> asked;
    std::function<void()> close;
    PublishSheetWidget::Hosted hosted;
    // Stores the closing function instead of calling it, so the test can look at the model while
    // the wizard still counts as open.
    hosted.credentialWizard = [&](QWidget *, CredentialType store, std::shared_ptr<Project>, bool, bool,
                                  std::function<void()> onClose) {
        asked = store;
        close = std::move(onClose);
    };
    auto *model = makeSheet().release();
    PublishSheetWidget widget(model, hosted);
    // No rebuild follows: the request reaches the host as soon as the setter runs.
    model->setWizardStore(CredentialType::googlePlay);
    EXPECT_EQ(asked, CredentialType::googlePlay);
    EXPECT_EQ(model->wizardStore(), CredentialType::googlePlay);
    ASSERT_TRUE(close);
    // Plays the user closing the wizard. Only then is the store cleared, so the same store can be
    // requested again later.
    close();
    EXPECT_EQ(model->wizardStore(), std::nullopt);

    auto *bare = makeSheet().release();
    PublishSheetWidget plain(bare);
    bare->setWizardStore(CredentialType::appStoreConnect);
    EXPECT_EQ(bare->wizardStore(), std::nullopt);
}

// With several credentials per store, the two stores' pickers stand one under the other with one
// left edge and one width, however long the names each store's picker offers.
TEST_F(PublishSheetWidgetTest, TheStoresCredentialPickersShareTheirLeftEdgeAndWidth)
{
    // The names differ greatly in length, so pickers sized by their own content would come out
    // with different widths.
    context().insert(CredentialSet::make(QStringLiteral("Northwind Studio release key"), CredentialType::appStoreConnect));
    context().insert(CredentialSet::make(QStringLiteral("Old"), CredentialType::googlePlay));
    auto *model = makeSheet().release();
    PublishSheetWidget widget(model);
    // The alignment must hold in a wide and in a narrow layout, and the same widget is resized
    // between them.
    for (const QSize size : {QSize(820, 1500), QSize(600, 1500)}) {
        SCOPED_TRACE(size.width());
        widget.resize(size);
        widget.show();
        QCoreApplication::processEvents();
        QList<QRect> pickers;
        QComboBox *shown = nullptr;
        for (auto *picker : widget.findChildren<QComboBox *>(QStringLiteral("credentialPicker")))
            if (picker->isVisibleTo(&widget)) {
                // Positions are mapped into the widget's coordinates, since those relative to
                // different parents could not be compared.
                pickers << QRect(picker->mapTo(&widget, QPoint(0, 0)), picker->size());
                // Keeps the last visible picker, whose font serves to measure the long name below.
                shown = picker;
            }
        // Stops here when a picker is missing, because both entries are indexed next.
        ASSERT_EQ(pickers.size(), 2);
        EXPECT_EQ(pickers[0].left(), pickers[1].left());
        EXPECT_EQ(pickers[0].width(), pickers[1].width());
        // The longest name fits (up to the pickers' widest), not only the shorter "Choose…".
        EXPECT_GT(pickers[0].width(),
            std::min(shown->fontMetrics().horizontalAdvance(QStringLiteral("Northwind Studio release key")),
                CredentialRow::maxPickerWidth - 40));
    }
}
