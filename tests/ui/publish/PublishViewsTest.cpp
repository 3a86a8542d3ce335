#include "app/ui/kit/FoldableTitle.h"
#include "app/ui/publish/ScreenReviewView.h"
#include "app/ui/publish/UploadBoardView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using Job = UploadBoard::Job;
using Store = UploadBoard::Store;
using Screen = ScreenReview::Screen;

QStringList texts(QWidget &root)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList result;
    for (QLabel *label : root.findChildren<QLabel *>())
        result.append(label->text());
    return result;
}

TEST(UploadBoardViewTest, RowsOpenByStateOrClickAndShowCountsAndFailures)
{
    auto board = std::make_shared<UploadBoard>();
    board->addRow(Store::google, Job::listing(), {{"de-DE", 1}, {"fr-FR", 1}, {"en-US", 1}});
    UploadBoardView view(board);
    const UploadBoard::Row *row = board->row(Store::google, Job::listing());
    EXPECT_FALSE(view.isExpanded(*row));
    EXPECT_TRUE(texts(view).contains("Play Store"));
    EXPECT_FALSE(texts(view).contains("App Store"));
    view.toggle(row->id());
    EXPECT_TRUE(view.isExpanded(*board->row(Store::google, Job::listing())));

    board->setCellState(Store::google, Job::listing(), "de-DE", UploadMark::failed("Too long"));
    board->setCellState(Store::google, Job::listing(), "fr-FR", UploadMark::done());
    board->setCellState(Store::google, Job::listing(), "en-US", UploadMark::done());
    view.toggle(row->id()); // closed by the user, still open: it failed
    row = board->row(Store::google, Job::listing());
    EXPECT_TRUE(view.isExpanded(*row));
    EXPECT_EQ(UploadBoardView::countText(*row), "2 of 3 languages");
    board->addRow(Store::apple, Job::listing(), {{"en-US", 1}});
    EXPECT_EQ(UploadBoardView::countText(*board->row(Store::apple, Job::listing())), "0 of 1 language");
    EXPECT_TRUE(texts(view).contains("de-DE: Too long"));
    EXPECT_EQ(view.findChild<QWidget *>("uploadCell-de-DE")->toolTip(), "Too long");

    UploadBoard::Cell cell {"x", "x", std::nullopt, 5, 2, UploadBoard::State::working()};
    EXPECT_EQ(UploadBoardView::pieceText(cell), "3/5");
    cell.sent = 5;
    EXPECT_EQ(UploadBoardView::pieceText(cell), "5/5");
    cell.units = 1;
    EXPECT_EQ(UploadBoardView::pieceText(cell), "");
    EXPECT_EQ(StateIcon::symbolName(UploadBoard::State::notSent()), "minus.circle");

    // A click on the header toggles the row.
    board->addRow(Store::apple, Job::icon(), {{"en-US", 1}});
    const QString id = board->row(Store::apple, Job::icon())->id();
    auto *header = view.findChild<QAbstractButton *>("uploadRowHeader-" + id);
    ASSERT_TRUE(header);
    header->click();
    EXPECT_TRUE(view.opened().contains(id));
}

std::shared_ptr<ScreenReview> review(ScreenChange second, bool play = false)
{
    ScreenReview::Group group;
    group.store = play ? PublishStore::play : PublishStore::asc;
    group.platform = play ? TargetPlatform::android : TargetPlatform::ios;
    group.locale = LocaleCode("en-US");
    group.screens = {Screen {0, ScreenChange::same, false, {}, {}}, Screen {1, second, second != ScreenChange::same, {}, {}},
        Screen {2, ScreenChange::same, false, {}, {}}};
    return std::make_shared<ScreenReview>(QList<ScreenReview::Group> {group});
}

TEST(ScreenReviewViewTest, TextsFollowTheCountsAndTheSwitches)
{
    struct Row
    {
        const char *name;
        ScreenChange change;
        bool play;
        QString summary;
        QString send;
    };
    const QList<Row> rows {
        {"unchanged", ScreenChange::same, false, "All 3 screenshots match what the stores show now.", "Continue"},
        {"one changed", ScreenChange::changed, false,
            "1 of 3 screenshots changed. Only those are sent, and everything else in the stores stays as it is.",
            "Send 1 screenshot"},
        {"only a removal", ScreenChange::removed, false,
            "1 of 2 screenshots changed. Only those are sent, and everything else in the stores stays as it is.",
            "Update the stores"},
        {"Play sends again", ScreenChange::changed, true,
            "1 of 3 screenshots changed. 2 will be sent, and everything else in the stores stays as it is.",
            "Send 2 screenshots"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto r = review(row.change, row.play);
        EXPECT_EQ(ScreenReviewView::summary(*r), row.summary);
        EXPECT_EQ(ScreenReviewView::sendTitle(*r), row.send);
    }
    EXPECT_EQ(ScreenReviewView::badge(ScreenAction::keep, ScreenChange::removed).text, "Kept as it is");
    EXPECT_EQ(ScreenReviewView::badge(ScreenAction::resend, ScreenChange::same).text, "Sent again");
}

TEST(ScreenReviewViewTest, SwitchAndButtonsReachTheReview)
{
    const auto r = review(ScreenChange::changed);
    int sent = 0;
    int cancelled = 0;
    ScreenReviewView view(r, [&sent]() { ++sent; }, [&cancelled]() { ++cancelled; });
    auto *send = view.findChild<QPushButton *>("reviewSend");
    ASSERT_TRUE(send);
    EXPECT_EQ(send->text(), "Send 1 screenshot");
    auto *toggle = view.findChild<QAbstractButton *>("reviewSwitch-asc|ios|en-US-1");
    ASSERT_TRUE(toggle);
    toggle->click();
    EXPECT_FALSE(r->groups()[0].screens[1].include);
    EXPECT_EQ(send->text(), "Continue");
    EXPECT_TRUE(texts(view).contains("Kept as it is"));
    send->click();
    view.findChild<QPushButton *>("reviewCancel")->click();
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(cancelled, 1);

    ScreenReviewView clear(review(ScreenChange::same), {}, {});
    EXPECT_TRUE(clear.findChild<QWidget *>("reviewAllClear"));
    EXPECT_TRUE(texts(clear).contains("1 set with no changes"));
    EXPECT_FALSE(clear.findChild<QWidget *>("reviewGroup-asc|ios|en-US"));
    // The disclosure points as the section is: folded while its sets are hidden.
    EXPECT_TRUE(clear.findChild<FoldableTitle *>("reviewUnchanged")->isCollapsed());
    clear.findChild<QAbstractButton *>("reviewUnchanged")->click();
    EXPECT_TRUE(clear.findChild<QWidget *>("reviewGroup-asc|ios|en-US"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(clear.findChild<FoldableTitle *>("reviewUnchanged")->isCollapsed());
}

} // namespace
