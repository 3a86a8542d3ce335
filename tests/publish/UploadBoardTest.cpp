/*
 * Drives an upload board through its calls and checks the cell states, unit counts and change
 * signals that come out. Rows are keyed by store and job, and each cell in a row holds an id, a
 * unit count, the units sent so far and a state. Marks move single cells, while finishRow, failRow
 * and abort settle many at once, so the order of the calls decides the expected states. The cells
 * an aborted board left unfinished feed an UploadRetry, whose own queries are checked at the end.
 */
#include "app/publish/UploadBoard.h"
#include "app/publish/UploadRetry.h"

#include <gtest/gtest.h>

namespace {

using Job = UploadBoard::Job;
using State = UploadBoard::State;
using Store = UploadBoard::Store;

const QString de = QStringLiteral("de-DE");
const QString fr = QStringLiteral("fr-FR");
const QString en = QStringLiteral("en-US");

// The row is dereferenced unchecked, so it must exist, and the index must be in range. The
// reference points into the board: read it before the next call that changes the rows.
const UploadBoard::Cell &cell(const UploadBoard &board, Store store, const Job &job, int index)
{
    return board.row(store, job)->cells.at(index);
}

TEST(UploadBoardTest, AddRowDropsEmptyPairsAndReplacesInPlace)
{
    UploadBoard board;
    int changed = 0;
    QObject::connect(&board, &UploadBoard::changed, [&changed]() { ++changed; });
    // The fr pair has 0 units and gets no cell, so de and en end up at indexes 0 and 1.
    board.addRow(Store::google, Job::listing(), {{de, 3}, {fr, 0}, {en, 2}});
    const UploadBoard::Row *row = board.row(Store::google, Job::listing());
    ASSERT_TRUE(row);
    ASSERT_EQ(row->cells.size(), 2);
    EXPECT_EQ(row->cells[0].id, de);
    EXPECT_EQ(row->cells[0].flag, QStringLiteral("🇩🇪"));
    EXPECT_EQ(row->cells[1].units, 2);
    EXPECT_EQ(row->cells[1].state, State::waiting());

    board.addRow(Store::apple, Job::screenshots(TargetPlatform::ios), {{en, 4}});
    // With no pair left after dropping the empty ones, the call leaves the existing row alone and
    // emits nothing.
    board.addRow(Store::google, Job::listing(), {{fr, 0}});
    board.addRow(Store::google, Job::listing(), {});
    EXPECT_EQ(board.row(Store::google, Job::listing())->cells.size(), 2);
    board.addRow(Store::google, Job::listing(), {{fr, 1}});
    ASSERT_EQ(board.rows().size(), 2);
    EXPECT_EQ(board.rows()[0].job, Job::listing()); // kept its place
    EXPECT_EQ(board.rows()[0].cells.size(), 1);
    // The google row was added first, yet apple comes first here: the stores have an order of
    // their own, unlike the rows.
    EXPECT_EQ(board.stores(), (QList<Store> {Store::apple, Store::google}));
    // One signal each for the first google row, the apple row and the replacement; the two calls
    // without units add none.
    EXPECT_EQ(changed, 3);
    EXPECT_NE(board.rows()[0].id(), board.rows()[1].id());
    EXPECT_NE(Job::screenshots(TargetPlatform::ios), Job::screenshots(TargetPlatform::ipados));
}

TEST(UploadBoardTest, CellStatesFollowReportsMarksAndEndings)
{
    UploadBoard board;
    const Job job = Job::screenshots(TargetPlatform::ios);
    board.addRow(Store::apple, job, {{de, 3}, {en, 1}});
    // No mark means the cell has started: it turns to working and no unit is counted.
    board.setCellState(Store::apple, job, de, std::nullopt);
    EXPECT_EQ(cell(board, Store::apple, job, 0).state, State::working());
    board.setCellState(Store::apple, job, en, std::nullopt); // closes de
    EXPECT_EQ(cell(board, Store::apple, job, 0).state, State::done());
    EXPECT_EQ(cell(board, Store::apple, job, 1).state, State::working());
    // Closing de left its sent count at 0, so these two marks bring it to 2 of 3 and the cell
    // opens again. The third mark below completes it.
    board.setCellState(Store::apple, job, de, UploadMark::done());
    board.setCellState(Store::apple, job, de, UploadMark::done());
    EXPECT_EQ(cell(board, Store::apple, job, 0).state, State::working()); // back from done: 2 of 3
    EXPECT_EQ(cell(board, Store::apple, job, 0).sent, 2);
    board.setCellState(Store::apple, job, de, UploadMark::done());
    EXPECT_EQ(cell(board, Store::apple, job, 0).state, State::done());
    // A failure sticks: the later done mark doesn't clear it, and sent stays within the cell's
    // single unit.
    board.setCellState(Store::apple, job, en, UploadMark::failed("bad"));
    board.setCellState(Store::apple, job, en, UploadMark::done());
    EXPECT_EQ(cell(board, Store::apple, job, 1).state, State::failed("bad"));
    EXPECT_EQ(cell(board, Store::apple, job, 1).sent, 1);
    // Marks for an unknown cell or row are ignored; these two calls only have to return without a
    // crash.
    board.setCellState(Store::apple, job, fr, UploadMark::done()); // no such cell
    board.setCellState(Store::google, job, de, UploadMark::done()); // no such row

    UploadBoard finish;
    finish.addRow(Store::apple, Job::listing(), {{de, 1}, {fr, 1}, {en, 1}});
    finish.setCellState(Store::apple, Job::listing(), en, UploadMark::failed("old"));
    // For a repeated id the first message counts, and the unknown id is ignored. Cells without a
    // message become done, as fr does, but en keeps the failure it already had.
    finish.finishRow(Store::apple, Job::listing(), {{de, "first"}, {de, "second"}, {"xx", "none"}});
    EXPECT_EQ(cell(finish, Store::apple, Job::listing(), 0).state, State::failed("first"));
    EXPECT_EQ(cell(finish, Store::apple, Job::listing(), 1).state, State::done());
    EXPECT_EQ(cell(finish, Store::apple, Job::listing(), 2).state, State::failed("old"));
    // Unlike finishRow, this overrides a finished cell: fr was done a moment ago and now fails.
    finish.failRow(Store::apple, {Job::listing()}, "whole");
    EXPECT_EQ(cell(finish, Store::apple, Job::listing(), 1).state, State::failed("whole"));

    UploadBoard aborted;
    aborted.addRow(Store::google, Job::notes(), {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}});
    aborted.setCellState(Store::google, Job::notes(), "c", UploadMark::done());
    aborted.setCellState(Store::google, Job::notes(), "d", UploadMark::failed("old"));
    // Started last, so b is the cell at work when abort runs. It takes the abort's message, the
    // untouched a becomes not sent, and c and d keep their endings.
    aborted.setCellState(Store::google, Job::notes(), "b", std::nullopt);
    aborted.abort("Cancelled");
    const QList<State> expected {State::notSent(), State::failed("Cancelled"), State::done(), State::failed("old")};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cell(aborted, Store::google, Job::notes(), i).state, expected[i]) << i;
    // Whatever isn't done is to be retried, whether it failed or was never sent.
    const UploadRetry retry = aborted.unfinishedCells();
    EXPECT_EQ(retry.ids(Store::google, Job::notes()), (QSet<QString> {"a", "b", "d"}));
}

TEST(UploadBoardTest, RowStateAndUnitsByRule)
{
    struct Row
    {
        const char *name;
        QList<State> states;
        State overall;
    };
    // A failure outranks not sent, which outranks waiting and done. Waiting beside done counts as
    // working, since part of the row is through, and a row without cells is done.
    const QList<Row> rows {
        {"all waiting", {State::waiting(), State::waiting()}, State::waiting()},
        {"waiting and done", {State::waiting(), State::done()}, State::working()},
        {"waiting and not sent", {State::waiting(), State::notSent()}, State::notSent()},
        {"failed and not sent", {State::failed("x"), State::notSent()}, State::failed("x")},
        {"done and not sent", {State::done(), State::notSent()}, State::notSent()},
        {"first failure wins", {State::done(), State::failed("a"), State::failed("b")}, State::failed("a")},
        {"no cells", {}, State::done()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        UploadBoard::Row boardRow;
        // Cells are built by hand with 0 of 1 units sent, even the done ones, so the row's state
        // can only come from the cell states.
        for (const State &state : row.states)
            boardRow.cells.append(UploadBoard::Cell {"x", "x", std::nullopt, 1, 0, state});
        EXPECT_EQ(boardRow.overallState(), row.overall);
    }

    UploadBoard board;
    board.addRow(Store::apple, Job::listing(), {{"a", 4}, {"b", 4}, {"c", 4}});
    board.setCellState(Store::apple, Job::listing(), "c", std::nullopt);
    // Six marks for a cell of 4 units: the surplus two aren't counted, or the total would read 6.
    for (int i = 0; i < 6; ++i)
        board.setCellState(Store::apple, Job::listing(), "c", UploadMark::done());
    EXPECT_EQ(board.completedUnits(), 4); // a waiting, sent 0; c done
    board.abort("Cancelled");
    // Cells that ended without being sent count in full, 4 + 4 + 4, so the progress reaches its
    // total after an abort too.
    EXPECT_EQ(board.completedUnits(), 12);
    EXPECT_EQ(board.totalUnits(), 12);
}

TEST(UploadBoardTest, JobTitlesAndSymbols)
{
    EXPECT_EQ(Job::previews(TargetPlatform::ios).title(), "iPhone app previews");
    // One job covers both tablet sizes, so its title names them; the phone job below has a title
    // of its own.
    EXPECT_EQ(Job::screenshots(TargetPlatform::androidTablet).title(), "Android tablet screenshots (7 and 10 inch)");
    EXPECT_EQ(Job::screenshots(TargetPlatform::android).title(), "Android screenshots");
    EXPECT_EQ(Job::screenshots(TargetPlatform::android).symbolName(), "smartphone");
    EXPECT_EQ(Job::notes().symbolName(), "sparkles");
    EXPECT_EQ(Job::creatives().title(), "Header and search images");
}

TEST(UploadRetryTest, InsertAndQueriesByRowAndKind)
{
    UploadRetry retry;
    // Inserting the same cell twice keeps one, so four inserts give three cells.
    retry.insert(Store::google, Job::featureGraphic(), de);
    retry.insert(Store::google, Job::featureGraphic(), de);
    retry.insert(Store::apple, Job::screenshots(TargetPlatform::ios), en);
    retry.insert(Store::google, Job::screenshots(TargetPlatform::android), fr);
    EXPECT_EQ(retry.cells().size(), 3);
    EXPECT_TRUE(retry.hasRowOfKind(Store::apple, Job::Kind::screenshots));
    EXPECT_FALSE(retry.hasRowOfKind(Store::apple, Job::Kind::previews));
    // The platform is part of the job: an iPhone cell doesn't answer for the iPad.
    EXPECT_FALSE(retry.lists(Store::apple, Job::screenshots(TargetPlatform::ipados), en));
    // Queries by kind reach across the stores: en comes from apple, fr from google.
    EXPECT_EQ(retry.idsOfKind(Job::Kind::screenshots), (QSet<QString> {en, fr}));
    EXPECT_EQ(retry.screenshotPlatforms(), (QSet<TargetPlatform> {TargetPlatform::ios, TargetPlatform::android}));
    EXPECT_EQ(retry.allIds().size(), 3);
}

} // namespace
