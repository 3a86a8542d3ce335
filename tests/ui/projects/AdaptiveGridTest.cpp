#include "app/ui/projects/AdaptiveGrid.h"

#include <QApplication>
#include <QMap>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// An item that asks for a size of its own, as a chip or a tile does.
class Item : public QWidget
{
public:
    explicit Item(QSize hint)
        : m_hint(hint)
    { }
    QSize sizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

QList<int> rowLengths(const AdaptiveGrid &grid)
{
    QMap<int, int> rows;
    for (const QWidget *item : grid.items())
        ++rows[item->y()];
    return rows.values();
}

} // namespace

// Two groups of chips of one width stand in the same columns, whatever their names ask for and
// however many each holds; seven chips in three columns fill their rows evenly, none alone on the
// last. Tiles that keep their own width stand centred in the grid's width.
TEST(AdaptiveGrid, GridsOfOneWidthShareTheirColumnsAndTilesStandCentred)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *apple = new AdaptiveGrid(140, 8, 8, &window);
    auto *android = new AdaptiveGrid(140, 8, 8, &window);
    for (AdaptiveGrid *grid : {apple, android}) {
        grid->setEvenRows(true);
        grid->setColumnsForItems(7);
    }
    for (int i = 0; i < 7; ++i)
        apple->addItem(new Item(QSize(140 + 9 * i, 32)));
    for (int i = 0; i < 3; ++i)
        android->addItem(new Item(QSize(190 - 20 * i, 32)));
    column->addWidget(apple);
    column->addWidget(android);
    column->addStretch();
    window.resize(560, 400);
    window.show();
    QCoreApplication::processEvents();

    ASSERT_EQ(apple->columns(), 3);
    ASSERT_EQ(android->columns(), 3);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(apple->items().at(c)->geometry().left(), android->items().at(c)->geometry().left());
        EXPECT_EQ(apple->items().at(c)->width(), android->items().at(c)->width());
    }
    EXPECT_EQ(apple->items().at(0)->x(), 0);
    EXPECT_EQ(apple->items().at(2)->geometry().right(), 559);
    EXPECT_EQ(rowLengths(*apple), (QList<int> {3, 2, 2}));
    EXPECT_EQ(rowLengths(*android), (QList<int> {3}));
    EXPECT_GE(android->y(), apple->geometry().bottom()) << "the grid's height holds all its rows";

    AdaptiveGrid tiles(146, 16, 18);
    tiles.setMaxItemWidth(176);
    for (int i = 0; i < 5; ++i)
        tiles.addItem(new Item(QSize(146, 200)));
    tiles.resize(600, tiles.heightForWidth(600));
    tiles.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(tiles.columns(), 3);
    // Three tiles of 146 span the 600: the first at the leading edge (lined up with what stands
    // above the grid), the last at the trailing edge, 81 between each two.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tiles.items().at(i)->geometry(), QRect(i * (146 + 81), 0, 146, 200));
        EXPECT_EQ(tiles.items().at(3 + i % 2)->y(), 200 + 18);
    }
}

// Where six columns would fit, seven chips in even rows take four columns (4, 3) that span the
// width, and the smaller group keeps the same columns: no empty columns at the trailing end.
TEST(AdaptiveGrid, EvenRowsSpanTheWidth)
{
    struct Row
    {
        int width;
        int columns;
        QList<int> appleRows;
    };
    const Row rows[] = {{560, 3, {3, 2, 2}}, {950, 4, {4, 3}}, {1560, 7, {7}}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.width);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto *apple = new AdaptiveGrid(140, 8, 8, &window);
        auto *android = new AdaptiveGrid(140, 8, 8, &window);
        for (AdaptiveGrid *grid : {apple, android}) {
            grid->setEvenRows(true);
            grid->setColumnsForItems(7);
            column->addWidget(grid);
        }
        for (int i = 0; i < 7; ++i)
            apple->addItem(new Item(QSize(150, 32)));
        for (int i = 0; i < 3; ++i)
            android->addItem(new Item(QSize(150, 32)));
        column->addStretch();
        window.resize(row.width, 400);
        window.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(apple->columns(), row.columns);
        EXPECT_EQ(android->columns(), row.columns);
        EXPECT_EQ(rowLengths(*apple), row.appleRows);
        EXPECT_EQ(apple->items().first()->x(), 0);
        EXPECT_EQ(apple->items().at(row.columns - 1)->geometry().right(), row.width - 1);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(android->items().at(c)->geometry().left(), apple->items().at(c)->geometry().left());
    }
}
