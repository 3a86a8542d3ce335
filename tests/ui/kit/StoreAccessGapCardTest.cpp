/*
 * Exercises three kit widgets through what a user would see or press. The step list and the gap
 * card are read back by the object names of their labels, while the editor well is measured after
 * it has been laid out. Expected card texts come from the same StoreAccessGap that built the card,
 * so those checks cover the wiring between gap and labels, not the wording. Button presses end in
 * a recording URL handler instead of a browser.
 */
#include "app/ui/kit/UrlOpener.h"
#include "app/ui/kit/GlassEditor.h"
#include "app/ui/kit/NumberedSteps.h"
#include "app/ui/kit/StoreAccessGapCard.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Collects the texts of labels with this object name at any depth. Comparing the whole list also
// checks the count: a missing label gives an empty list, and a duplicate gives an extra entry.
QStringList labelTexts(const QWidget &widget, const QString &name)
{
    QStringList texts;
    for (const QLabel *label : widget.findChildren<QLabel *>(name))
        texts << label->text();
    return texts;
}

} // namespace

TEST(NumberedSteps, OneNumberedPlainTextRowPerStepAndReplacedWhole)
{
    // The markup in the first step must come back literally, which is why the text format is
    // checked for each label too.
    NumberedSteps steps({QStringLiteral("Open <b>it</b>"), QStringLiteral("Pick the key")});
    EXPECT_EQ(labelTexts(steps, QStringLiteral("stepText")), (QStringList {QStringLiteral("Open <b>it</b>"), QStringLiteral("Pick the key")}));
    for (const QLabel *label : steps.findChildren<QLabel *>(QStringLiteral("stepText")))
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // The index counts from zero and the badge from one, so index 9 reads "10".
    EXPECT_EQ(NumberedSteps::badgeText(0), QStringLiteral("1"));
    EXPECT_EQ(NumberedSteps::badgeText(9), QStringLiteral("10"));
    steps.setSteps({QStringLiteral("Only one")});
    EXPECT_EQ(labelTexts(steps, QStringLiteral("stepText")), QStringList {QStringLiteral("Only one")});
    // No event loop runs between setSteps and the lookup, so old labels must already be out of the
    // child tree; one merely waiting for deleteLater would still be found.
    steps.setSteps({});
    EXPECT_TRUE(labelTexts(steps, QStringLiteral("stepText")).isEmpty());
}

TEST(StoreAccessGapCard, ShowsTheGapsTextsAndOpensItsConsole)
{
    QList<QUrl> opened;
    const auto previous = UrlOpener::setHandler([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    // Both rows need a non-empty technical text, since every string contains the empty one and the
    // absence check below would then fail.
    const StoreAccessGap gaps[] = {
        {StoreAccessGap::Store::appStore, StoreAccessGap::Purpose::publishing, QStringLiteral("com.Example.App"),
            std::nullopt, QStringLiteral("403 FORBIDDEN")},
        {StoreAccessGap::Store::playStore, StoreAccessGap::Purpose::importing, QStringLiteral("com.example.App"),
            QStringLiteral("bot@project.iam.gserviceaccount.com"), QStringLiteral("caller does not have permission")},
    };
    for (const StoreAccessGap &gap : gaps) {
        StoreAccessGapCard card(gap);
        EXPECT_EQ(labelTexts(card, QStringLiteral("gapTitle")), QStringList {gap.title()});
        EXPECT_EQ(labelTexts(card, QStringLiteral("gapDescription")), QStringList {gap.errorDescription()});
        EXPECT_EQ(labelTexts(card, QStringLiteral("stepText")), gap.steps());
        EXPECT_EQ(labelTexts(card, QStringLiteral("gapClosingNote")), QStringList {gap.closingNote()});
        // The store's technical answer is not on the card.
        for (const QLabel *label : card.findChildren<QLabel *>())
            EXPECT_FALSE(label->text().contains(gap.technical()));
        EXPECT_EQ(card.consoleButton()->text(), gap.consoleLink().title);
        card.consoleButton()->click();
        ASSERT_FALSE(opened.isEmpty());
        EXPECT_EQ(opened.last(), gap.consoleLink().url);
    }
    // Two gaps with one click each: a button that opened its link twice would still pass the
    // last() check but not this count.
    EXPECT_EQ(opened.size(), 2);
    UrlOpener::setHandler(previous);
}

TEST(GlassEditor, PadsTenPointsAndHonoursTheLeastHeight)
{
    struct Row
    {
        const char *name;
        std::optional<double> minHeight;
        int editorHeight;
        int expectedHeight;
    };
    const Row rows[] = {
        {"no least height", std::nullopt, 220, 240},
        {"least height below the padded editor", 100, 220, 240},
        {"least height above the padded editor", 300, 220, 300},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto *edit = new QPlainTextEdit;
        edit->setFixedHeight(row.editorHeight);
        // The expected heights are the larger of padded editor and least height: 220 + 2 * 10 =
        // 240 beats 100, but 300 beats 240.
        GlassEditor look(edit, row.minHeight, 12);
        look.resize(400, look.sizeHint().height());
        look.show();
        EXPECT_EQ(look.height(), row.expectedHeight);
        // At a width of 400 the padding on both sides leaves 380 for the editor.
        EXPECT_EQ(edit->width(), 400 - 2 * GlassEditor::padding);
        // The editor sits centred in the well.
        EXPECT_EQ(edit->geometry().center().y(), look.rect().center().y());
        EXPECT_FALSE(edit->viewport()->autoFillBackground());
    }
}
