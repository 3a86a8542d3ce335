#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/ChipFlow.h"
#include "app/ui/kit/KitButton.h"
#include "tests/ui/core/BrandLook.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

QRect capsuleIn(const KitButton *button, const QWidget *window)
{
    return QRect(button->mapTo(window, QPoint(0, 0)), button->size()).marginsRemoved(button->glowRoom());
}

// A plain container holding `items` in a row `spacing` apart, with no margins.
QWidget *group(const QList<QWidget *> &items, int spacing)
{
    auto *box = new QWidget;
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    for (QWidget *item : items)
        line->addWidget(item);
    return box;
}

QWidget *hidden(QWidget *widget)
{
    widget->hide();
    return widget;
}

KitButton *secondary(const char *text)
{
    return new BrandSecondaryButton(QString::fromUtf8(text));
}

KitButton *primary(const char *text)
{
    return new BrandButton(QString::fromUtf8(text), BrandButtonStyle {true, false});
}

struct Pair
{
    QString before;
    QString after;
    int gap;
};

// Every two shown kit buttons whose capsules share some height, left to right, and the room
// between their capsules.
QList<Pair> sideBySide(const QWidget *window)
{
    QList<const KitButton *> shown;
    for (const KitButton *button : window->findChildren<KitButton *>())
        if (button->isVisible())
            shown.append(button);
    QList<Pair> pairs;
    for (const KitButton *a : shown) {
        for (const KitButton *b : shown) {
            const QRect left = capsuleIn(a, window);
            const QRect right = capsuleIn(b, window);
            if (a == b || left.left() > right.left() || left.top() > right.bottom() || right.top() > left.bottom())
                continue;
            if (left.left() == right.left() && a > b)
                continue;
            pairs.append({a->text(), b->text(), right.left() - left.right() - 1});
        }
    }
    return pairs;
}

// How many lines the shown kit buttons stand on.
int lines(const QWidget *window)
{
    QList<int> tops;
    for (const KitButton *button : window->findChildren<KitButton *>())
        if (button->isVisible() && !tops.contains(capsuleIn(button, window).top()))
            tops.append(capsuleIn(button, window).top());
    return int(tops.size());
}

} // namespace

// Kit buttons side by side stand at least the kit's gap apart, capsule to capsule, in every layout
// that places them so, with no call of the screen's own: a row, a flow that fits on one line or
// wraps, a grid, and rows, flows and grids of groups that start or end with a button. Where the
// layout's own spacing is more, it keeps it.
TEST(CapsuleSpacing, KitButtonsSideBySideKeepTheGapInEveryLayout)
{
    const uitest::BrandLook look;
    struct Case
    {
        const char *name;
        std::function<void(QVBoxLayout *)> place;
        int least; // the smallest room between two capsules side by side
    };
    const Case cases[] = {
        {"row",
            [](QVBoxLayout *column) {
                auto *row = new QHBoxLayout;
                row->setSpacing(2);
                row->addWidget(secondary("Cancel"));
                row->addWidget(secondary("Verify"));
                row->addWidget(primary("Save Account"));
                row->addStretch(1);
                column->addLayout(row);
            },
            8},
        {"flow",
            [](QVBoxLayout *column) {
                auto *holder = new QWidget;
                auto *flow = new ChipFlow(6, holder);
                flow->addWidget(secondary("Apply style to all screens"));
                flow->addWidget(secondary("Copy all styles"));
                flow->addWidget(secondary("Paste style here"));
                flow->addWidget(primary("Fill with AI"));
                column->addWidget(holder);
            },
            8},
        {"flow with more spacing of its own",
            [](QVBoxLayout *column) {
                auto *holder = new QWidget;
                auto *flow = new ChipFlow(12, holder);
                flow->addWidget(secondary("Another style"));
                flow->addWidget(secondary("New headlines"));
                flow->addWidget(secondary("Undo"));
                column->addWidget(holder);
            },
            12},
        {"grid",
            [](QVBoxLayout *column) {
                auto *grid = new QGridLayout;
                grid->setHorizontalSpacing(0);
                grid->addWidget(secondary("Open in Finder"), 0, 0);
                grid->addWidget(primary("Publish"), 0, 1);
                grid->addWidget(secondary("Retry"), 1, 0);
                grid->addWidget(group({secondary("Details")}, 0), 1, 1);
                grid->setColumnStretch(2, 1);
                column->addLayout(grid);
            },
            8},
        {"row of groups",
            [](QVBoxLayout *column) {
                auto *row = new QHBoxLayout;
                row->setSpacing(0);
                row->addWidget(group({secondary("Undo"), secondary("Redo")}, 2));
                row->addWidget(secondary("Copy"));
                row->addWidget(group({hidden(new QLabel(QStringLiteral("Pasted"))), secondary("Paste")}, 0));
                row->addWidget(group({primary("Publish")}, 0));
                row->addStretch(1);
                column->addLayout(row);
            },
            8},
        {"flow of groups",
            [](QVBoxLayout *column) {
                auto *holder = new QWidget;
                auto *flow = new ChipFlow(4, holder);
                flow->addWidget(group({secondary("Move left"), secondary("Move right")}, 2));
                flow->addWidget(secondary("Apply style to all screens"));
                flow->addWidget(group({secondary("Copy all styles"), primary("Fill with AI")}, 3));
                flow->addWidget(new QLabel(QStringLiteral("Copied from a marketing screen")));
                column->addWidget(holder);
            },
            8},
    };
    for (const Case &c : cases) {
        // Wide enough for one line, and narrow enough that a flow wraps.
        for (const int width : {1100, 340}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
            QWidget window;
            auto *column = new QVBoxLayout(&window);
            column->setContentsMargins(20, 20, 20, 20);
            column->setSpacing(0);
            c.place(column);
            column->addStretch(1);
            window.resize(width, 400);
            window.show();
            uitest::settleLayouts();
            const QList<Pair> pairs = sideBySide(&window);
            EXPECT_FALSE(pairs.isEmpty());
            for (const Pair &pair : pairs)
                EXPECT_GE(pair.gap, c.least) << pair.before.toStdString() << " | " << pair.after.toStdString();
            // Not wider than needed: the closest two stand exactly the gap apart.
            int closest = INT_MAX;
            for (const Pair &pair : pairs)
                closest = std::min(closest, pair.gap);
            EXPECT_EQ(closest, c.least);
            if (QString::fromUtf8(c.name).startsWith(QStringLiteral("flow")))
                EXPECT_EQ(lines(&window) > 1, width < 1000);
        }
    }
}

// A button hidden between two others leaves no gap of its own: the two shown stand the kit's gap
// apart, and once it shows again the three do.
TEST(CapsuleSpacing, AHiddenButtonBetweenTwoLeavesOneGap)
{
    const uitest::BrandLook look;
    for (const bool inFlow : {false, true}) {
        SCOPED_TRACE(inFlow ? "flow" : "row");
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(20, 20, 20, 20);
        auto *holder = new QWidget;
        QLayout *layout = inFlow ? static_cast<QLayout *>(new ChipFlow(0, holder)) : new QHBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        KitButton *left = secondary("Left");
        KitButton *middle = secondary("Middle");
        KitButton *right = group({secondary("Right")}, 0)->findChild<KitButton *>();
        layout->addWidget(left);
        layout->addWidget(middle);
        layout->addWidget(right->parentWidget());
        if (auto *row = qobject_cast<QHBoxLayout *>(layout))
            row->addStretch(1);
        column->addWidget(holder);
        column->addStretch(1);
        window.resize(600, 200);
        window.show();
        uitest::settleLayouts();
        middle->hide();
        uitest::settleLayouts();
        EXPECT_EQ(capsuleIn(right, &window).left() - capsuleIn(left, &window).right() - 1, CapsuleLayout::buttonGap);
        middle->show();
        uitest::settleLayouts();
        EXPECT_EQ(capsuleIn(middle, &window).left() - capsuleIn(left, &window).right() - 1, CapsuleLayout::buttonGap);
        EXPECT_EQ(capsuleIn(right, &window).left() - capsuleIn(middle, &window).right() - 1, CapsuleLayout::buttonGap);
    }
}

// A row holds one height of capsule: a secondary button beside a full-size primary takes the
// primary's height, its label centred, and its own again once the primary is hidden; a compact
// primary, as high as a secondary, changes nothing.
TEST(CapsuleSpacing, KitButtonsInOneRowStandOneHeight)
{
    const uitest::BrandLook look;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *row = new QHBoxLayout;
    auto *later = new BrandSecondaryButton(QStringLiteral("Later"));
    auto *update = new BrandButton(QStringLiteral("Update"), BrandButtonStyle {});
    auto *compact = new BrandButton(QStringLiteral("Compact"), BrandButtonStyle {true, false});
    row->addStretch(1);
    row->addWidget(later);
    row->addWidget(update);
    column->addLayout(row);
    auto *other = new QHBoxLayout;
    auto *alone = new BrandSecondaryButton(QStringLiteral("Alone"));
    other->addWidget(alone);
    other->addWidget(compact);
    other->addStretch(1);
    column->addLayout(other);
    column->addStretch(1);
    window.resize(600, 300);
    window.show();
    uitest::settleLayouts();

    ASSERT_GT(update->naturalCapsuleHeight(), later->naturalCapsuleHeight());
    EXPECT_EQ(capsuleIn(later, &window).height(), capsuleIn(update, &window).height());
    EXPECT_EQ(capsuleIn(later, &window).center().y(), capsuleIn(update, &window).center().y());
    EXPECT_EQ(capsuleIn(alone, &window).height(), alone->naturalCapsuleHeight());
    EXPECT_EQ(capsuleIn(compact, &window).height(), compact->naturalCapsuleHeight());

    update->hide();
    uitest::settleLayouts();
    EXPECT_EQ(capsuleIn(later, &window).height(), later->naturalCapsuleHeight());
    update->show();
    uitest::settleLayouts();
    EXPECT_EQ(capsuleIn(later, &window).height(), capsuleIn(update, &window).height());
}
