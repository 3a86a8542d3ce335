/*
 * Checks a wrapping layout from two sides: the line breaks and measured size for a given width,
 * then the geometry it gives real child widgets. Each layout has a gap of 8, used both between
 * children and between lines. The hosts are never shown, so the numbers follow from the fixed
 * child sizes alone.
 */
#include "app/ui/kit/ChipFlow.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <limits>

namespace {

// A child of a fixed ideal size.
QWidget *chip(QWidget *parent, int width, int height)
{
    auto *widget = new QWidget(parent);
    widget->setFixedSize(width, height);
    return widget;
}

constexpr double open = std::numeric_limits<double>::infinity();

} // namespace

TEST(ChipFlow, BreaksIntoRowsAndMeasures)
{
    struct Row
    {
        const char *name;
        QVector<QSize> children;
        double width;
        QVector<QVector<int>> lines;
        QSize measured;
    };
    // Gaps count towards the width: 40 + 8 + 40 = 88 just fits in 88, and the third child wraps,
    // for a height of 20 + 8 + 20 = 48. The measured width is the widest line's, so it can exceed
    // the width offered. No children still means one empty line.
    const Row rows[] = {
        {"no children", {}, 300, {{}}, {0, 0}},
        {"an exact fit stays on the line", {{40, 20}, {40, 20}, {40, 20}}, 88, {{0, 1}, {2}}, {88, 48}},
        {"open width keeps one line", {{40, 20}, {60, 30}, {10, 10}}, open, {{0, 1, 2}}, {126, 30}},
        {"zero width: a line each", {{40, 20}, {60, 30}, {10, 10}}, 0, {{0}, {1}, {2}}, {60, 76}},
        {"an over-wide child stands alone", {{30, 10}, {200, 10}, {30, 10}}, 100, {{0}, {1}, {2}}, {200, 46}},
        {"over-wide first child keeps its line", {{200, 10}, {30, 10}, {30, 10}}, 100, {{0}, {1, 2}}, {200, 28}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QWidget host;
        auto *flow = new ChipFlow(8, &host);
        for (const QSize &size : row.children)
            flow->addWidget(chip(&host, size.width(), size.height()));
        const auto lines = flow->rows(row.width);
        ASSERT_EQ(lines.size(), row.lines.size());
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].items, row.lines[i]);
        EXPECT_EQ(flow->sizeThatFits(row.width), row.measured);
    }
}

TEST(ChipFlow, PlacesLinesFlushLeftAndCentresChildrenOnTheirLine)
{
    QWidget host;
    auto *flow = new ChipFlow(8, &host);
    QWidget *a = chip(&host, 40, 20);
    QWidget *b = chip(&host, 40, 30);
    QWidget *c = chip(&host, 40, 10);
    QWidget *hidden = chip(&host, 500, 500);
    flow->addWidget(a);
    flow->addWidget(hidden);
    flow->addWidget(b);
    flow->addWidget(c);
    // Only this explicit hide takes the chip out of the layout; its siblings count although their
    // host is not shown.
    hidden->hide();

    flow->setGeometry(QRect(10, 5, 90, 200));
    EXPECT_EQ(a->geometry(), QRect(10, 10, 40, 20)); // centred on the 30-high line
    EXPECT_EQ(b->geometry(), QRect(58, 5, 40, 30));
    EXPECT_EQ(c->geometry(), QRect(10, 43, 40, 10)); // below the tallest child plus the gap
    // The hint is the single-line size without the hidden chip: 3 * 40 + 2 * 8 = 136.
    EXPECT_EQ(flow->sizeHint(), QSize(136, 30));
    EXPECT_EQ(flow->minimumSize().width(), 40);
    EXPECT_TRUE(flow->hasHeightForWidth());
    EXPECT_EQ(flow->heightForWidth(90), 48);
}
