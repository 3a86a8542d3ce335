// The line breaking and shaping that headlines, posters and wrapped labels share: how many lines a
// cut text reports, and where a shaped line's glyphs stand whatever its direction.
#include "app/compose/FontCatalog.h"
#include "app/compose/TextLines.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace {

QFont testFont()
{
    return FontCatalog::font(u"system", 40, false, false);
}

} // namespace

TEST(TextLines, WrapStopsOneLinePastTheLimit)
{
    // Four words, one to a line.
    const QString text = QStringLiteral("mmmm mmmm mmmm mmmm");
    const QFontMetricsF metrics(testFont(), FontCatalog::referenceDevice());
    const double width = metrics.horizontalAdvance(QStringLiteral("mmmm m"));
    struct Case
    {
        int limit;
        size_t lines;
    };
    for (const Case c : {Case {0, 1}, Case {2, 3}, Case {3, 4}, Case {4, 4}, Case {9, 4}}) {
        SCOPED_TRACE(c.limit);
        QTextLayout layout(text, testFont(), FontCatalog::referenceDevice());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        const std::vector<TextLines::Span> spans = TextLines::wrap(layout, width, c.limit);
        ASSERT_EQ(spans.size(), c.lines);
        for (size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].start, int(i) * 5);
            EXPECT_EQ(text.mid(spans[i].start, spans[i].length).trimmed(), QStringLiteral("mmmm"));
            EXPECT_NEAR(spans[i].naturalWidth, metrics.horizontalAdvance(QStringLiteral("mmmm")), 0.5);
        }
    }
}

TEST(TextLines, AShapedLineStandsOnItsBaselineFromItsLeftEnd)
{
    // A right-to-left paragraph is laid out against the right edge of the unbounded line; its
    // glyphs still come back from the line's left end.
    const QString text = QStringLiteral("Hxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(int(direction));
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(direction);
        const TextLines::Shaped shaped = TextLines::shapeLine(text, testFont(), option);
        ASSERT_FALSE(shaped.glyphs.isEmpty());
        EXPECT_GT(shaped.width, 0);
        EXPECT_EQ(TextLines::shapeLine(text, testFont(), option, {}, false).width, shaped.width);

        QPainterPath path;
        TextLines::addOutlines(path, shaped.glyphs, QPointF(10, 50));
        const QRectF box = path.boundingRect();
        EXPECT_NEAR(box.left(), 10, 6); // the H's side bearing
        EXPECT_NEAR(box.right(), 10 + shaped.width, 6);
        EXPECT_NEAR(box.bottom(), 50, 1); // no descenders: the letters sit on the baseline
        EXPECT_LT(box.top(), 50 - 20);
    }
}
