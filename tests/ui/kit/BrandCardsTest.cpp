/*
 * Checks the card headers: the wizard's step caption and progress segments, the beta badge, and
 * the title that folds its section. The wizard rules are static functions tested from a table,
 * then once through a real header; the foldable title is driven with mouse clicks at chosen
 * points.
 */
#include "app/ui/kit/CardHeader.h"
#include "app/ui/kit/FoldableTitle.h"
#include "app/ui/kit/StatusPill.h"
#include "app/ui/kit/WizardHeader.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(WizardHeader, CaptionAndSegmentsFollowStepAndTotal)
{
    struct Row
    {
        const char *name;
        int step, total;
        QString stepTitle;
        QString caption;
        int segments, filled;
    };
    // The total is raised to at least 1, so 0 and -2 both read "of 1" with one segment. The step
    // is shown as given, even 5 of 3, but can fill no more segments than there are.
    const Row rows[] = {
        {"middle step with title", 2, 4, QStringLiteral("Keys"), QStringLiteral("Step 2 of 4 \u00B7 Keys"), 4, 2},
        {"step 0", 0, 3, {}, QStringLiteral("Step 0 of 3"), 3, 0},
        {"step beyond the total", 5, 3, {}, QStringLiteral("Step 5 of 3"), 3, 3},
        {"no steps", 1, 0, {}, QStringLiteral("Step 1 of 1"), 1, 1},
        {"negative total", 0, -2, {}, QStringLiteral("Step 0 of 1"), 1, 0},
        {"empty step title", 1, 2, QString(), QStringLiteral("Step 1 of 2"), 2, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WizardHeader::stepCaption(row.step, row.total, row.stepTitle), row.caption);
        EXPECT_EQ(WizardHeader::segmentCount(row.total), row.segments);
        int filled = 0;
        for (int i = 0; i < WizardHeader::segmentCount(row.total); ++i)
            filled += WizardHeader::segmentFilled(i, row.step) ? 1 : 0;
        EXPECT_EQ(filled, row.filled);
    }
    WizardHeader header(QStringLiteral("New key"));
    header.setStep(2, 4, QStringLiteral("Keys"));
    EXPECT_EQ(header.captionLabel()->text(), QStringLiteral("Step 2 of 4 \u00B7 Keys"));
}

TEST(CardHeader, BetaBadgeOnlyWhenAsked)
{
    CardHeader plain(QStringLiteral("Settings"));
    EXPECT_EQ(plain.betaPill(), nullptr);
    CardHeader beta(QStringLiteral("Code folders"), QStringLiteral("folder"), true);
    // Stops here when the pill is missing, because the lines below read through the pointer.
    ASSERT_NE(beta.betaPill(), nullptr);
    EXPECT_EQ(beta.betaPill()->text(), QStringLiteral("Beta"));
    EXPECT_EQ(beta.betaPill()->toolTip(),
        QStringLiteral("Releasing from the app is new. It may not work for every project yet."));
    // Titles are plain text.
    EXPECT_EQ(plain.titleLabel()->textFormat(), Qt::PlainText);
}

TEST(FoldableTitle, EachPressFlipsOnceWherever)
{
    FoldableTitle title(new QLabel(QStringLiteral("Screens")));
    title.resize(300, 24);
    title.show();
    QSignalSpy changed(&title, &FoldableTitle::collapsedChanged);
    // The tip names what the next press will do, so an open title says "Hide".
    EXPECT_EQ(title.toolTip(), QStringLiteral("Hide"));
    // A press in the gap after the label folds too.
    QTest::mouseClick(&title, Qt::LeftButton, {}, QPoint(200, 12));
    EXPECT_TRUE(title.isCollapsed());
    EXPECT_EQ(title.toolTip(), QStringLiteral("Show"));
    QTest::mouseClick(&title, Qt::LeftButton, {}, QPoint(5, 12));
    EXPECT_FALSE(title.isCollapsed());
    EXPECT_EQ(changed.count(), 2);
    // Folding from code changes the state without the signal: the count stays at the two presses.
    title.setCollapsed(true);
    EXPECT_EQ(changed.count(), 2);
}
